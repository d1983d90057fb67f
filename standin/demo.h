#pragma once

#include "api.h"

#include <cstdint>

namespace skev {

// The two documented demo members: number and auth code. Every demo member's code is "DEMO" + number.
constexpr int64_t demoMemberA = 1001;
constexpr int64_t demoMemberB = 1002;
std::string demoAuthCode(int64_t member);

// Fills an empty database with the demo data; the same seed always gives the same members, messages and
// events (times are relative to now). Returns false when the database already holds members.
bool seedDemo(Service& service, uint32_t seed, int extraInbox, int64_t now);

bool hasDemoData(Db& db);

} // namespace skev
