#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skev {

// Whether an Accept-Encoding header value takes gzip: "gzip" or "*" listed with a q value above 0, names
// compared without regard to case, an explicit "gzip" deciding over "*".
bool acceptsGzip(std::string_view acceptEncoding);

// The gzip form of data at zlib's fastest level; nothing when zlib fails.
std::optional<std::string> gzipFast(std::string_view data);

} // namespace skev
