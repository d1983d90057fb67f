/*
 * Turns textual or form fault descriptions into FaultRule values and keeps the active rules in a
 * mutex-guarded list that request handling consults. Rules come from parseFaultRule
 * (comma-separated NAME=VALUE) or faultFromFields, are added with add, matched and counted down by
 * take, listed by describe and dropped by clear. clear and shutdown also release threads blocked
 * in wait: clear by bumping a generation counter, shutdown by setting a stop flag, each followed
 * by notify_all.
 */
#include "faults.h"

#include <chrono>

namespace skev {

namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};
// A single table maps kinds to names, used both to parse "kind" and to write it back in describe.
constexpr KindName kindNames[] = {
    {FaultKind::Delay, "delay"}, {FaultKind::Drip, "drip"},       {FaultKind::Stall, "stall"},
    {FaultKind::Empty, "empty"}, {FaultKind::NotJson, "notjson"}, {FaultKind::Http500, "http500"},
    {FaultKind::Omit, "omit"},   {FaultKind::Reauth, "reauth"},
};

const char* nameOf(FaultKind kind) {
    for (const auto& k : kindNames)
        if (k.kind == kind) return k.name;
    return "?";
}

} // namespace

std::optional<FaultRule> faultFromFields(const Fields& fields, std::string& error) {
    FaultRule rule;
    for (const auto& [name, value] : fields) {
        if (name == "action") {
            rule.action = value;
        } else if (name == "path") {
            rule.path = value;
        } else if (name == "kind") {
            bool known = false;
            for (const auto& k : kindNames)
                if (value == k.name) {
                    rule.kind = k.kind;
                    known = true;
                }
            if (!known) {
                error = "unknown fault kind " + value;
                return std::nullopt;
            }
        } else if (name == "key") {
            rule.key = value;
        } else if (name == "ms" || name == "bytes" || name == "count") {
            // parseId accepts only 1 to 18 plain digits, so these fields cannot be set negative
            // from text. count stays -1 only when it is not given.
            auto n = parseId(value);
            if (!n) {
                error = name + " must be a whole number";
                return std::nullopt;
            }
            (name == "ms" ? rule.ms : name == "bytes" ? rule.bytes : rule.count) = *n;
        } else {
            error = "unknown fault field " + name;
            return std::nullopt;
        }
    }
    // Exactly one of action and path must be given: both or neither is refused.
    if (rule.action.empty() == rule.path.empty()) {
        error = "a fault needs either action or path";
        return std::nullopt;
    }
    if (rule.kind == FaultKind::Omit && rule.key.empty()) {
        error = "an omit fault needs key";
        return std::nullopt;
    }
    // A bytes value of 0 is raised to 1 rather than refused.
    if (rule.bytes < 1) rule.bytes = 1;
    if (rule.count == 0) {
        error = "count must be at least 1";
        return std::nullopt;
    }
    return rule;
}

std::optional<FaultRule> parseFaultRule(std::string_view text, std::string& error) {
    Fields fields;
    size_t pos = 0;
    // The <= bound lets the text after the last comma be read. Empty parts are skipped, so "a,,b"
    // and a trailing comma are accepted.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view part = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (part.empty()) continue;
        size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            error = "fault parts are NAME=VALUE";
            return std::nullopt;
        }
        // Fields is a std::map and emplace keeps the first value, so "ms=1,ms=2" yields ms 1.
        fields.emplace(std::string(part.substr(0, eq)), std::string(part.substr(eq + 1)));
    }
    return faultFromFields(fields, error);
}

void Faults::add(FaultRule rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
}

void Faults::clear() {
    {
        std::lock_guard lock(mutex_);
        rules_.clear();
        // The generation bump lets a waiter tell a clear apart from a spurious wakeup.
        ++generation_;
    }
    wake_.notify_all();
}

std::optional<FaultRule> Faults::take(std::string_view action, std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // Path rules match by prefix: a path of "/img" hits "/img/a.png". Action rules need a
        // non-empty, equal action.
        const bool hit = it->action.empty() ? path.substr(0, it->path.size()) == it->path
                                            : !action.empty() && it->action == action;
        if (!hit) continue;
        FaultRule rule = *it;
        // A count of -1 is never decremented. With count 2, the first take leaves 1 and the second
        // erases the rule. The returned copy carries the count as it was before the decrement.
        if (it->count > 0 && --it->count == 0) rules_.erase(it);
        return rule;
    }
    return std::nullopt;
}

void Faults::wait(int64_t ms) {
    std::unique_lock lock(mutex_);
    // The snapshot is taken under the same lock that clear takes, so any clear after this point
    // releases the wait.
    const uint64_t generation = generation_;
    auto released = [&] { return stopping_ || generation_ != generation; };
    if (ms <= 0)
        wake_.wait(lock, released);
    else
        wake_.wait_for(lock, std::chrono::milliseconds(ms), released);
}

void Faults::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

Json Faults::describe() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& rule : rules_) {
        Json r = Json::object();
        if (!rule.action.empty())
            r.set("action", rule.action);
        else
            r.set("path", rule.path);
        // bytes is not listed. The path is shown only when there is no action.
        r.set("kind", nameOf(rule.kind)).set("ms", rule.ms).set("count", rule.count);
        if (!rule.key.empty()) r.set("key", rule.key);
        list.push(std::move(r));
    }
    Json reply = Json::object().set("status", "ok");
    reply.set("faults", std::move(list));
    return reply;
}

} // namespace skev
