/*
 * Registers the "calendar" API action, which reads every row of the events table ordered by start
 * and then id. It replies with an ok reply carrying a "calendar" array of one object per event.
 */
#include "api.h"

namespace skev {

namespace {

Json calendar(Call& c) {
    auto stmt =
        c.db().query("SELECT id, title, eventstart, eventend, time, finish, description, location, img "
                     "FROM events ORDER BY eventstart, id");
    Json list = Json::array();
    while (stmt.step()) {
        Json event = Json::object();
        // The id is sent as decimal text rather than a JSON number, matching the other text
        // columns.
        event.set("event", std::to_string(stmt.i64(0)))
            .set("title", stmt.text(1))
            .set("eventstart", stmt.text(2))
            .set("eventend", stmt.text(3))
            .set("time", stmt.text(4))
            .set("finish", stmt.text(5))
            .set("description", stmt.text(6))
            .set("location", stmt.text(7))
            .set("img", stmt.text(8));
        list.push(std::move(event));
    }
    Json reply = okReply();
    reply.set("calendar", std::move(list));
    return reply;
}

} // namespace

void addEventActions(ActionTable& t) {
    t["calendar"] = calendar;
}

} // namespace skev
