/*
 * Helpers shared by the service's signed-in API actions: they read request fields, raising
 * ApiError on failure, split search text into words, build LIKE patterns, and make the one table
 * of actions by name.
 */
#include "api.h"

namespace skev {

const std::string& Call::field(std::string_view name) const {
    auto it = fields.find(name);
    if (it == fields.end()) throw ApiError("Missing field " + std::string(name));
    return it->second;
}

std::optional<std::string_view> Call::optionalField(std::string_view name) const {
    auto it = fields.find(name);
    // The view points into the fields map and is valid only while that map lives.
    if (it == fields.end()) return std::nullopt;
    return std::string_view(it->second);
}

int64_t Call::id(std::string_view name) const {
    auto value = parseId(field(name));
    if (!value) throw ApiError("Invalid " + std::string(name));
    return *value;
}

std::vector<std::string> Call::searchWords() const {
    const std::string& text = field("TEXT");
    std::vector<std::string> words;
    size_t pos = 0;
    // Runs of spaces, tabs and line breaks separate words and yield no empty words: " a  b " gives
    // "a" and "b".
    while ((pos = text.find_first_not_of(" \t\r\n", pos)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\r\n", pos);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    if (words.empty()) throw ApiError("Please enter a search term");
    // The 200 counts the raw text, whitespace included.
    if (words.size() > 10 || text.size() > 200) throw ApiError("Please use fewer search words");
    return words;
}

std::string containsPattern(std::string_view word) {
    std::string pattern = "%";
    for (char ch : word) {
        // Example: "50%_off" becomes "%50\%\_off%".
        if (ch == '%' || ch == '_' || ch == '\\') pattern.push_back('\\');
        pattern.push_back(ch);
    }
    pattern.push_back('%');
    return pattern;
}

const ActionTable& actionTable() {
    // Built once, on the first call, by each add function filling the same map.
    static const ActionTable table = [] {
        ActionTable t;
        addMessageActions(t);
        addMemberActions(t);
        addEventActions(t);
        return t;
    }();
    return table;
}

} // namespace skev
