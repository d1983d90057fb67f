#pragma once

#include "api.h"

namespace skev {

// The member's display name, as the client forms it.
std::string displayName(std::string_view nic, std::string_view fname, std::string_view lname);

std::string photoAddress(const Service& service, int64_t photoId);

} // namespace skev
