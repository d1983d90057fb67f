#pragma once

#include "api.h"

#include <string>
#include <string_view>

namespace skev {

constexpr size_t maxPhotoBytes = 10 * 1024 * 1024;

// The boundary of an upload body: "KWX" followed by the application identifier.
std::string uploadBoundary(const Service& service);
std::string boundaryOf(std::string_view contentType);

// Stores an uploaded JPEG among the member's photos. auth and photo are the two form parts, if sent.
Json storeUpload(Service& service, std::string_view contentType, const std::string* auth,
                 const std::string* photo, int64_t now);

} // namespace skev
