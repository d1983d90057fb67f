#pragma once

#include "form.h"
#include "json.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skev {

enum class FaultKind { Delay, Drip, Stall, Empty, NotJson, Http500, Omit, Reauth };

// A switch for tests: requests of one API action, or to paths under a prefix, misbehave.
struct FaultRule {
    std::string action; // matches API requests with this ACTION
    std::string path;   // or requests whose path starts with this
    FaultKind kind = FaultKind::Delay;
    int64_t ms = 0;     // delay; pause between drip chunks; stall length (0 = until cleared)
    int64_t bytes = 16; // drip chunk size
    std::string key;    // the member that Omit leaves out
    int64_t count = -1; // how many requests it hits; -1 = until cleared
};

// From "action=inbox,kind=delay,ms=2000" (command line) or from control request fields.
std::optional<FaultRule> faultFromFields(const Fields& fields, std::string& error);
std::optional<FaultRule> parseFaultRule(std::string_view text, std::string& error);

class Faults {
public:
    void add(FaultRule rule);
    void clear();
    // The first rule matching the request, counted as used.
    std::optional<FaultRule> take(std::string_view action, std::string_view path);
    // Sleeps up to ms (0 = without limit), but returns as soon as the rules are cleared or the service stops.
    void wait(int64_t ms);
    void shutdown();
    Json describe() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<FaultRule> rules_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

} // namespace skev
