/*
 * Decides from an Accept-Encoding header value whether a reply may be sent gzip-compressed, and
 * produces that compressed form with zlib. acceptsGzip splits the header on commas, reads each
 * element's name and, through weight, its q value, and remembers the weight given to gzip (or
 * x-gzip) and to "*". gzipFast runs one deflate stream to its end into a string that grows as
 * output arrives.
 */
#include "encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace skev {

namespace {

// Only spaces and tabs are stripped, from both ends.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The four-iterator std::equal returns false when the lengths differ, so this is a whole-name,
// ASCII case-insensitive match.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The q value of one list element ("gzip;q=0.5"): 1 without one, 0 for a malformed one.
double weight(std::string_view parameters) {
    // Walks the parameters after the coding name. Only the first "q=" parameter decides; any
    // others are skipped.
    while (!parameters.empty()) {
        const size_t semicolon = parameters.find(';');
        const std::string_view parameter = trim(parameters.substr(0, semicolon));
        parameters =
            semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
        // For "level=1; q=0.5" the first parameter is skipped and the second yields 0.5.
        if (parameter.size() < 2 || !sameName(parameter.substr(0, 2), "q=")) continue;
        const std::string_view number = trim(parameter.substr(2));
        double q = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), q);
        // "q=abc" or "q=0.5x" give 0, which acceptsGzip reads as a refusal.
        return error == std::errc() && end == number.data() + number.size() ? q : 0;
    }
    return 1;
}

} // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
    std::optional<double> gzip, any;
    while (!acceptEncoding.empty()) {
        const size_t comma = acceptEncoding.find(',');
        const std::string_view element = acceptEncoding.substr(0, comma);
        acceptEncoding =
            comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
        const size_t semicolon = element.find(';');
        const std::string_view name = trim(element.substr(0, semicolon));
        // An element without a semicolon has no parameters, so its weight is 1.
        const double q = semicolon == std::string_view::npos ? 1 : weight(element.substr(semicolon + 1));
        // A later listing of the same name overwrites an earlier one.
        if (sameName(name, "gzip") || sameName(name, "x-gzip"))
            gzip = q;
        else if (name == "*")
            any = q;
    }
    // "*;q=1, gzip;q=0" gives false because the explicit gzip weight wins. "br, *" gives true
    // through "*". An empty header gives false.
    return gzip ? *gzip > 0 : any && *any > 0;
}

std::optional<std::string> gzipFast(std::string_view data) {
    // Inputs over 1 GiB are refused, which keeps the size well inside the uInt that avail_in and
    // avail_out take.
    if (data.size() > (size_t{1} << 30)) return std::nullopt;
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer rather than a zlib one.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // JSON deflates to about a tenth: room for a fifth, grown as needed, rather than the bound (more than
    // the data itself, and written full of zeros first).
    const size_t bound = deflateBound(&stream, static_cast<uLong>(data.size()));
    std::string out(std::min(bound, data.size() / 5 + 1024), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        // When the buffer is full it doubles, capped at deflateBound, which is zlib's upper bound
        // for the whole output.
        if (stream.total_out == out.size()) out.resize(std::min(bound, out.size() * 2));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        // With Z_FINISH, deflate returns Z_OK while output is still pending and Z_STREAM_END once
        // done. Any other code ends the loop and the call yields nothing.
        result = deflate(&stream, Z_FINISH);
    }
    // The string is cut to the bytes actually written, and the stream is freed before the result
    // is checked, so no path leaks it.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

} // namespace skev
