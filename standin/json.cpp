#include "json.h"

#include <cstdio>

namespace skev {

Json Json::object(size_t expectedMembers) {
    Object members;
    members.reserve(expectedMembers);
    return Json(std::move(members));
}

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
    if (!std::holds_alternative<Array>(value_)) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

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

Json okReply() {
    return Json::object().set("status", "ok");
}

Json errorReply(std::string_view info) {
    return Json::object().set("status", "error").set("info", info);
}

} // namespace skev
