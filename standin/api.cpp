#include "api.h"

namespace skev {

const std::string& Call::field(std::string_view name) const {
    auto it = fields.find(name);
    if (it == fields.end())
        throw ApiError("Missing field " + std::string(name));
    return it->second;
}

std::optional<std::string_view> Call::optionalField(std::string_view name) const {
    auto it = fields.find(name);
    if (it == fields.end())
        return std::nullopt;
    return std::string_view(it->second);
}

int64_t Call::id(std::string_view name) const {
    auto value = parseId(field(name));
    if (!value)
        throw ApiError("Invalid " + std::string(name));
    return *value;
}

const ActionTable& actionTable() {
    static const ActionTable table = [] {
        ActionTable t;
        addMessageActions(t);
        addMemberActions(t);
        addEventActions(t);
        return t;
    }();
    return table;
}

} // namespace skev
