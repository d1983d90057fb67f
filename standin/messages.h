#pragma once

#include "api.h"

#include <string>
#include <string_view>

namespace skev {

// The listing text of a message: its start on one line.
std::string makePreview(std::string_view content);

// References a message text carries, found when it is read.
struct Attachments {
    std::vector<std::string> profiles; // member numbers written as "#1234"
    std::string calendar;              // event id written as "/e/12"
    std::string url;                   // first web address
};
Attachments findAttachments(std::string_view content);

int64_t savedFolder(Db& db, int64_t member);

} // namespace skev
