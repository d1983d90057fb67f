/*
 * Builds JSON values in memory and serializes them to text. A Json holds a variant of null, bool,
 * integer, string, array, ordered object or Table. A Table is a compact array of same-shaped
 * objects: keys written once and cell text stored back to back. set and push turn the value into
 * an object or array as needed. write and writeTable serialize, leaving out one member name
 * wherever it appears when omitKey is given.
 */
#include "json.h"

#include <cstdio>

namespace skev {

Json Json::object(size_t expectedMembers) {
    Object members;
    members.reserve(expectedMembers);
    return Json(std::move(members));
}

// Each key is stored already written as "name": so writeTable can copy it as is.
Json Json::table(std::vector<std::string> keys) {
    Table table;
    for (const std::string& key : keys) {
        std::string written;
        appendJsonString(written, key);
        written.push_back(':');
        table.keys.push_back(std::move(written));
    }
    return Json(std::move(table));
}

// The value must already be a Table, or std::get throws. Cells fill row by row, one per key in
// order, and ends records each cell's end offset in cells.
Json& Json::cell(std::string_view text) {
    auto& table = std::get<Table>(value_);
    appendJsonString(table.cells, text);
    table.ends.push_back(table.cells.size());
    return *this;
}

// Any non-object value is replaced by an empty object first. A key already present has its value
// replaced in place, so member order stays that of first insertion. The lookup is linear.
Json& Json::set(std::string_view key, Json value) {
    if (!isObject()) value_ = Object{};
    auto& members = std::get<Object>(value_);
    for (auto& [name, existing] : members) {
        if (name == key) {
            existing = std::move(value);
            return *this;
        }
    }
    members.emplace_back(std::string(key), std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    // A non-array value, such as a default null, is replaced by an empty array first.
    if (!std::holds_alternative<Array>(value_)) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

// Returns null both for a non-object and for a missing key.
const Json* Json::find(std::string_view key) const {
    if (const auto* members = std::get_if<Object>(&value_)) {
        for (const auto& [name, value] : *members)
            if (name == key) return &value;
    }
    return nullptr;
}

size_t Json::size() const {
    if (const auto* a = std::get_if<Array>(&value_)) return a->size();
    if (const auto* o = std::get_if<Object>(&value_)) return o->size();
    if (const auto* t = std::get_if<Table>(&value_))
        return t->keys.empty() ? 0 : t->ends.size() / t->keys.size();
    return 0;
}

std::string Json::dump(std::string_view omitKey) const {
    std::string out;
    out.reserve(4096);
    write(out, omitKey);
    return out;
}

void appendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    size_t plain = 0; // start of the run of characters copied as they are
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes at or above 0x80 are copied raw, so UTF-8 passes through unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}

void Json::write(std::string& out, std::string_view omitKey) const {
    if (std::holds_alternative<std::nullptr_t>(value_)) {
        out += "null";
    } else if (const auto* b = std::get_if<bool>(&value_)) {
        out += *b ? "true" : "false";
    } else if (const auto* n = std::get_if<int64_t>(&value_)) {
        out += std::to_string(*n);
    } else if (const auto* s = std::get_if<std::string>(&value_)) {
        appendJsonString(out, *s);
    } else if (const auto* t = std::get_if<Table>(&value_)) {
        writeTable(*t, out, omitKey);
    } else if (const auto* a = std::get_if<Array>(&value_)) {
        out.push_back('[');
        bool first = true;
        for (const auto& item : *a) {
            if (!first) out.push_back(',');
            first = false;
            item.write(out, omitKey);
        }
        out.push_back(']');
    } else {
        out.push_back('{');
        bool first = true;
        for (const auto& [name, value] : std::get<Object>(value_)) {
            // omitKey is passed to every nested value, so the member is dropped at any depth, not
            // only at the top.
            if (!omitKey.empty() && name == omitKey) continue;
            if (!first) out.push_back(',');
            first = false;
            appendJsonString(out, name);
            out.push_back(':');
            value.write(out, omitKey);
        }
        out.push_back('}');
    }
}

// Writes what an array of objects with these members writes, byte for byte.
void Json::writeTable(const Table& table, std::string& out, std::string_view omitKey) {
    const size_t columns = table.keys.size();
    // With keys a and b, the cells "1""2" and ends 3 and 6 make one row written as
    // {"a":"1","b":"2"}.
    const size_t rows = columns ? table.ends.size() / columns : 0;
    // The key an omit rule leaves out, as written before its value.
    std::string omitted;
    // The omitted key is written in the same quoted, colon-ended form as the stored keys so the
    // two can be compared directly.
    if (!omitKey.empty()) {
        appendJsonString(omitted, omitKey);
        omitted.push_back(':');
    }
    size_t keyBytes = 0;
    for (const std::string& key : table.keys)
        keyBytes += key.size() + 1;
    // The estimate adds, per row, every key plus one byte, and three bytes for the braces and
    // separating comma.
    out.reserve(out.size() + table.cells.size() + rows * (keyBytes + 3));
    out.push_back('[');
    size_t cell = 0, start = 0;
    for (size_t row = 0; row < rows; ++row) {
        if (row) out.push_back(',');
        out.push_back('{');
        bool first = true;
        for (size_t k = 0; k < columns; ++k, ++cell) {
            const size_t end = table.ends[cell];
            if (omitted.empty() || table.keys[k] != omitted) {
                if (!first) out.push_back(',');
                first = false;
                out += table.keys[k];
                out.append(table.cells, start, end - start);
            }
            // start advances even past an omitted cell, so the following cells stay aligned.
            start = end;
        }
        out.push_back('}');
    }
    out.push_back(']');
}

Json okReply() {
    return Json::object().set("status", "ok");
}

// The info text becomes a JSON string member next to "status": "error".
Json errorReply(std::string_view info) {
    return Json::object().set("status", "error").set("info", info);
}

} // namespace skev
