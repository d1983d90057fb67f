/*
 * Decodes form-encoded request bodies into Fields and offers the checks and escapes around them.
 * parseForm splits on "&" and "=", percent-decodes each name and value with percentDecode, and
 * refuses the whole body when any escape is malformed or the decoded text fails isCleanUtf8.
 * parseId and htmlEscape are standalone helpers for ids and HTML output.
 */
#include "form.h"

namespace skev {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace, bool* ok) {
    std::string out;
    out.reserve(text.size());
    bool good = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c == '%') {
            // Missing or non-hex digits are reported through ok while the text stays as written.
            // For "%4" the "%" is kept, then the "4" is copied on the next pass.
            int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                good = false;
                out.push_back(c);
                continue;
            }
            // "%41" gives 'A'. "%00" gives a NUL byte here, which isCleanUtf8 later refuses.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    if (ok) *ok = good;
    return out;
}

bool isCleanUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        // NUL is refused even as a plain one-byte character.
        if (c == 0) return false;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte must be followed by all of its continuation bytes, so at least extra + 1
        // bytes must remain.
        if (end - p <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        static constexpr uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // E2 82 AC gives 0x20AC, at least 0x800, and passes. C0 80 gives 0, below 0x80, and is
        // refused as overlong.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

std::optional<Fields> parseForm(std::string_view body, std::string& error) {
    Fields fields;
    size_t pos = 0;
    // Like parseFaultRule, the <= bound reads the last pair, and empty pairs from "&&" or a
    // trailing "&" are skipped.
    while (pos <= body.size()) {
        size_t amp = body.find('&', pos);
        if (amp == std::string_view::npos) amp = body.size();
        std::string_view pair = body.substr(pos, amp - pos);
        pos = amp + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        bool okName = true, okValue = true;
        // A pair without "=" becomes a name with an empty value.
        std::string name = percentDecode(pair.substr(0, eq), true, &okName);
        std::string value =
            eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true, &okValue);
        // Bad escapes are checked before UTF-8, so a body with both reports "Malformed request".
        if (!okName || !okValue) {
            error = "Malformed request";
            return std::nullopt;
        }
        if (!isCleanUtf8(name) || !isCleanUtf8(value)) {
            error = "The request text is not valid UTF-8";
            return std::nullopt;
        }
        fields.emplace(std::move(name), std::move(value));
    }
    return fields;
}

std::optional<int64_t> parseId(std::string_view text) {
    // At most 18 digits: the largest, 999999999999999999, stays below the int64_t maximum, so the
    // loop cannot overflow. Signs, spaces and an empty string are refused.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Escapes the five characters significant in HTML text and attribute values, quotes included, and
// copies every other byte unchanged.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace skev
