#pragma once

#include "api.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace skev {

// Auth codes and sign-in keys are kept only as digests.
std::string digestOf(std::string_view purpose, std::string_view secret);
std::string authCodeDigest(std::string_view authCode);

struct Session {
    enum class State { Valid, Invalid, Expired } state = State::Invalid;
    int64_t member = 0;
};

// Looks up a sign-in key; a valid one is touched, so it expires only after idleTimeout of disuse.
Session authenticate(Service& service, std::string_view key, int64_t now);

Json login(Service& service, const Fields& fields, int64_t now);
Json logout(Service& service, const Fields& fields, int64_t now);

// Makes every current sign-in key expire (the fault control uses it to force "reauth").
void expireAllSessions(Service& service, int64_t now);

Json reauthReply();

} // namespace skev
