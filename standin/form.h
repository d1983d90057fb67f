#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skev {

using Fields = std::map<std::string, std::string, std::less<>>;

// Decodes an application/x-www-form-urlencoded body ("+" is a space). The first occurrence of a
// name wins. Returns nothing and sets error when the body is malformed or not UTF-8.
std::optional<Fields> parseForm(std::string_view body, std::string& error);

std::string percentDecode(std::string_view text, bool plusIsSpace, bool* ok = nullptr);

// UTF-8 without NUL characters, overlong forms or surrogates.
bool isCleanUtf8(std::string_view text);

// Ids travel as decimal text; anything else is refused before it reaches SQL or a file name.
std::optional<int64_t> parseId(std::string_view text);

std::string htmlEscape(std::string_view text);

} // namespace skev
