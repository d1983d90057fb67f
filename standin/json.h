#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace skev {

// A reply is built as a tree so that a fault rule can leave out a named key anywhere in it.
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    Json(const char* s)
        : value_(std::string(s)) {}
    Json(std::string s)
        : value_(std::move(s)) {}
    Json(std::string_view s)
        : value_(std::string(s)) {}
    Json(int64_t n)
        : value_(n) {}
    Json(int n)
        : value_(int64_t{n}) {}
    Json(bool b)
        : value_(b) {}

    // An array of objects that share these keys, in this order, and hold only text: a listing of thousands
    // of entries, kept as its written cells rather than as an object per entry. Filled row by row with
    // cell(), one text per key.
    static Json table(std::vector<std::string> keys);
    Json& cell(std::string_view text);

    static Json array() { return Json(Array{}); }
    static Json object() { return Json(Object{}); }
    static Json object(size_t expectedMembers);

    // Adds (or replaces) a member of an object.
    Json& set(std::string_view key, Json value);
    Json& push(Json value);
    const Json* find(std::string_view key) const;
    bool isObject() const { return std::holds_alternative<Object>(value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    size_t size() const;

    // Serialises compactly; members named omitKey are left out at every depth.
    std::string dump(std::string_view omitKey = {}) const;

private:
    explicit Json(Array a)
        : value_(std::move(a)) {}
    explicit Json(Object o)
        : value_(std::move(o)) {}
    struct Table {
        std::vector<std::string> keys; // each as written before its value: "key":
        std::string cells;             // each cell as JSON text, row after row
        std::vector<size_t> ends;      // where each cell ends in cells
    };
    explicit Json(Table t)
        : value_(std::move(t)) {}
    void write(std::string& out, std::string_view omitKey) const;
    static void writeTable(const Table& table, std::string& out, std::string_view omitKey);

    std::variant<std::nullptr_t, bool, int64_t, std::string, Array, Object, Table> value_ = nullptr;
};

void appendJsonString(std::string& out, std::string_view s);

// The usual reply shapes of the API.
Json okReply();
Json errorReply(std::string_view info);

} // namespace skev
