/*
 * Answers the member actions: each handler reads the database through c.db() and returns okReply()
 * with a list or object added, and addMemberActions registers them by action name. Every member
 * row is selected with memberColumns and shaped by memberEntry, so the column order and the online
 * cutoff each query binds as ?1 must stay in step. Ids are checked through memberOrRedirect, which
 * rejects unknown members with ApiError; only profile answers a renumbered id with its new number
 * instead of failing.
 */
#include "members.h"

namespace skev {

namespace {

// 1209600 seconds: the window for visitors, recent joiners and correspondents.
constexpr int64_t fortnight = 14 * 24 * 3600;

// Columns of memberColumns in this order: id, nic, fname, lname, city, country, tags, last_logon, online.
std::string memberColumns(const char* alias) {
    std::string a = alias;
    return a + ".id, " + a + ".nic, " + a + ".fname, " + a + ".lname, " + a + ".city, " + a + ".country, " +
           a + ".tags, " + a + ".last_logon, (" + a +
           ".always_online OR EXISTS(SELECT 1 FROM sessions s WHERE s.member = " + a +
           ".id AND s.last_used >= ?1))";
}

// Splits on commas, drops empty pieces and joins the rest: "a,,b," with "/" gives "a/b". Letting
// pos reach tags.size() takes the last piece; pos then passes the end and the loop stops.
std::string joinTags(const std::string& tags, std::string_view separator) {
    std::string out;
    size_t pos = 0;
    while (pos <= tags.size()) {
        size_t comma = tags.find(',', pos);
        if (comma == std::string::npos) comma = tags.size();
        if (comma > pos) {
            if (!out.empty()) out += separator;
            out += tags.substr(pos, comma - pos);
        }
        pos = comma + 1;
    }
    return out;
}

// Every field is text for the client: ids and times as decimal strings, online as "y" or "n", a
// null last_logon as an empty string.
Json memberEntry(const Stmt& row) {
    Json entry = Json::object();
    entry.set("memberid", std::to_string(row.i64(0)))
        .set("nic", row.text(1))
        .set("fname", row.text(2))
        .set("lname", row.text(3))
        .set("city", row.text(4))
        .set("country", row.text(5))
        .set("tagtext", joinTags(row.text(6), "&nbsp;&bull;"))
        .set("online", row.i64(8) ? "y" : "n")
        .set("last_logon", row.isNull(7) ? std::string() : std::to_string(row.i64(7)));
    return entry;
}

// With idleTimeout 900 and now 10000, sessions used at 9100 or later count as online.
int64_t onlineSince(const Call& c) {
    return c.now - c.service.options.idleTimeout;
}

// Resolves an id to a current member; a renumbered one is answered with its new number.
int64_t memberOrRedirect(Call& c, int64_t id, std::optional<int64_t>* redirect = nullptr) {
    if (c.db().scalar("SELECT 1 FROM members WHERE id = ?", id)) return id;
    if (auto moved = c.db().scalar("SELECT new_id FROM renumbered WHERE old_id = ?", id)) {
        // With a redirect pointer the old id comes back and the new one lands in *redirect;
        // without one, the ApiError names the new number.
        if (redirect) {
            *redirect = moved;
            return id;
        }
        throw ApiError("Member has a new number: " + std::to_string(*moved));
    }
    throw ApiError("There is no member with that number");
}

template <class... Args>
Json memberList(Call& c, std::string_view listKey, std::string_view sql, const Args&... args) {
    auto stmt = c.db().query(sql, onlineSince(c), args...);
    Json list = Json::array();
    while (stmt.step())
        list.push(memberEntry(stmt));
    Json reply = okReply();
    reply.set("info", listKey);
    // Only visitors files its entries under "visitors"; every other listing uses "members", while
    // "info" carries the listing's name.
    reply.set(listKey == "visitors" ? "visitors" : "members", std::move(list));
    return reply;
}

Json preview(Call& c) {
    const int64_t id = memberOrRedirect(c, c.id());
    auto stmt =
        c.db().query("SELECT " + memberColumns("m") + " FROM members m WHERE m.id = ?2", onlineSince(c), id);
    // memberOrRedirect only returns ids present in members, so this step finds the row.
    stmt.step();
    Json reply = okReply();
    reply.set("preview", memberEntry(stmt));
    return reply;
}

Json online(Call& c) {
    return memberList(
        c, "online",
        "SELECT " + memberColumns("m") +
            " FROM members m WHERE m.always_online = 1 OR "
            "EXISTS(SELECT 1 FROM sessions s WHERE s.member = m.id AND s.last_used >= ?1) ORDER BY m.id");
}

// Members who opened the caller's profile in the last fortnight, latest first; profile() keeps one
// visits row per pair, so each appears once.
Json visitors(Call& c) {
    return memberList(
        c, "visitors",
        "SELECT " + memberColumns("m") +
            " FROM visits v JOIN members m ON m.id = v.visitor WHERE v.visited = ?2 AND v.at >= ?3 "
            "ORDER BY v.at DESC",
        c.member, c.now - fortnight);
}

Json recent(Call& c) {
    return memberList(c, "recent",
                      "SELECT " + memberColumns("m") +
                          " FROM members m WHERE m.joined >= ?2 ORDER BY m.joined DESC",
                      c.now - fortnight);
}

// The IN subquery lists each addressee once however many messages went out.
Json correspondents(Call& c) {
    return memberList(
        c, "correspondents",
        "SELECT " + memberColumns("m") +
            " FROM members m WHERE m.id IN (SELECT recipient FROM messages WHERE sender = ?2 AND "
            "created >= ?3) ORDER BY m.id",
        c.member, c.now - fortnight);
}

Json search(Call& c) {
    const std::vector<std::string> words = c.searchWords();
    // A member number finds that member; words must each appear in a name, the place or the tags.
    std::string sql = "SELECT " + memberColumns("m") + " FROM members m WHERE ";
    // Parameters start at ?2 because ?1 is the online cutoff; the words are bound after query()
    // prepares the statement, since their count varies. Two words give ?2 and ?3, each tried
    // against all six columns.
    if (words.size() == 1 && parseId(words[0])) {
        sql += "m.id = ?2";
    } else {
        for (size_t i = 0; i < words.size(); ++i) {
            if (i) sql += " AND ";
            const std::string p = "?" + std::to_string(i + 2);
            sql += "(m.nic LIKE " + p + " ESCAPE '\\' OR m.fname LIKE " + p +
                   " ESCAPE '\\' OR m.lname LIKE " + p + " ESCAPE '\\' OR m.city LIKE " + p +
                   " ESCAPE '\\' OR m.country LIKE " + p + " ESCAPE '\\' OR m.tags LIKE " + p +
                   " ESCAPE '\\')";
        }
    }
    sql += " ORDER BY m.id LIMIT 100";
    Stmt stmt = c.db().query(sql, onlineSince(c));
    if (words.size() == 1 && parseId(words[0])) {
        stmt.bind(2, *parseId(words[0]));
    } else {
        for (size_t i = 0; i < words.size(); ++i)
            stmt.bind(static_cast<int>(i + 2), containsPattern(words[i]));
    }
    Json list = Json::array();
    while (stmt.step())
        list.push(memberEntry(stmt));
    Json reply = okReply();
    reply.set("info", "search");
    reply.set("members", std::move(list));
    return reply;
}

Json profile(Call& c) {
    std::optional<int64_t> redirect;
    const int64_t id = memberOrRedirect(c, c.id(), &redirect);
    // A renumbered id is answered with both numbers only, and no visit is recorded.
    if (redirect) {
        Json reply = okReply();
        reply.set(
            "profile",
            Json::object().set("redirect", std::to_string(*redirect)).set("memberid", std::to_string(id)));
        return reply;
    }
    // One visits row per visitor and visited pair, holding the latest time.
    if (id != c.member)
        c.db().run("INSERT INTO visits(visitor, visited, at) VALUES(?, ?, ?) "
                   "ON CONFLICT(visitor, visited) DO UPDATE SET at = excluded.at",
                   c.member, id, c.now);
    auto stmt = c.db().query("SELECT " + memberColumns("m") + ", m.profile FROM members m WHERE m.id = ?2",
                             onlineSince(c), id);
    stmt.step();
    Json p = Json::object();
    p.set("redirect", "0")
        .set("memberid", std::to_string(id))
        .set("nic", stmt.text(1))
        .set("fname", stmt.text(2))
        .set("lname", stmt.text(3))
        .set("city", stmt.text(4))
        .set("country", stmt.text(5))
        .set("tagtext", joinTags(stmt.text(6), ","))
        .set("online", stmt.i64(8) ? "y" : "n")
        .set("last_logon", stmt.isNull(7) ? std::string() : std::to_string(stmt.i64(7)))
        .set("profile", stmt.text(9));
    // viewdate is when the shown member last opened the caller's profile, the reverse of the visit
    // just recorded.
    if (auto viewed = c.db().scalar("SELECT at FROM visits WHERE visitor = ? AND visited = ?", id, c.member))
        p.set("viewdate", std::to_string(*viewed));
    auto notes = c.db().query("SELECT text FROM notes WHERE owner = ? AND about = ?", c.member, id);
    if (notes.step()) p.set("notes", notes.text(0));
    Json reply = okReply();
    reply.set("profile", std::move(p));
    return reply;
}

Json photos(Call& c) {
    const int64_t id = memberOrRedirect(c, c.id());
    auto stmt = c.db().query("SELECT id, caption FROM photos WHERE member = ? ORDER BY id", id);
    Json list = Json::array();
    while (stmt.step())
        list.push(
            Json::object().set("src", photoAddress(c.service, stmt.i64(0))).set("caption", stmt.text(1)));
    Json reply = okReply();
    reply.set("photos", std::move(list));
    return reply;
}

Json version(Call& c) {
    Json reply = okReply();
    reply.set("version", Json::object().set("version", std::to_string(c.service.options.latestVersion)));
    return reply;
}

} // namespace

// ("", "Ann", "Lee") gives "Ann Lee"; ("", "", "Lee") gives "Lee", with no stray space.
std::string displayName(std::string_view nic, std::string_view fname, std::string_view lname) {
    if (!nic.empty()) return std::string(nic);
    std::string name(fname);
    if (!lname.empty()) {
        if (!name.empty()) name += ' ';
        name += lname;
    }
    return name;
}

std::string photoAddress(const Service& service, int64_t photoId) {
    return service.baseUrl + "/v4/photos/members/" + std::to_string(photoId) + ".jpg";
}

void addMemberActions(ActionTable& t) {
    t["preview"] = preview;
    t["online"] = online;
    t["visitors"] = visitors;
    t["recent"] = recent;
    t["correspondents"] = correspondents;
    t["search"] = search;
    t["profile"] = profile;
    t["photos"] = photos;
    t["version"] = version;
}

} // namespace skev
