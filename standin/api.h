#pragma once

#include "db.h"
#include "form.h"
#include "json.h"
#include "options.h"
#include "pictures.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skev {

// Thrown by an action to answer {"status":"error","info":...}; the request's transaction is rolled back.
struct ApiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What every request can reach.
struct Service {
    Options options;
    std::string baseUrl; // https address of this listener, for photo addresses
    Db& db;
    PictureStore& pictures;
};

// One signed-in API request.
struct Call {
    Service& service;
    const Fields& fields;
    int64_t member; // the signed-in member
    int64_t now;

    Db& db() const { return service.db; }
    const std::string& field(std::string_view name) const;
    std::optional<std::string_view> optionalField(std::string_view name) const;
    // The field as a decimal id; refuses anything else with an "error" reply.
    int64_t id(std::string_view name = "ID") const;
    // The words of the "TEXT" field of a search; refuses none and too many with an "error" reply.
    std::vector<std::string> searchWords() const;
};

// A LIKE pattern, used with ESCAPE '\', that matches text containing `word` literally.
std::string containsPattern(std::string_view word);

using Action = Json (*)(Call&);
using ActionTable = std::map<std::string, Action, std::less<>>;

void addMessageActions(ActionTable& table);
void addMemberActions(ActionTable& table);
void addEventActions(ActionTable& table);

const ActionTable& actionTable();

} // namespace skev
