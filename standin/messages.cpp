/*
 * Implements the message actions: box and folder listings, reading, sending, revoking, filing,
 * purging and search. Each row has one box per side, r_box for its recipient and s_box for its
 * sender (inbox, sent, star, fave, folder or gone), so one party's filing or deleting never moves
 * the other's copy. Listings go through listing() and entriesOf(), which select entryColumns and
 * write each row as text cells of a table; actions on one message first check access through
 * ownMessage().
 */
#include "messages.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace skev {

namespace {

// makePreview counts UTF-8 lead bytes, so this limit is in characters, not bytes.
constexpr size_t previewLength = 60; // characters
constexpr size_t maxMessageBytes = 20000;
// entriesOf reads these by index: 0 id, 1 created, 2 opened, 3 preview, 4 sender, 5 recipient, 6
// replied, 7 r_box, 8 s_box.
constexpr const char* entryColumns = "id, created, opened, preview, sender, recipient, replied, r_box, s_box";

// The entries of a listing, which may hold the whole mailbox: written as they are read.
Json entriesOf(Stmt& rows, int64_t viewer) {
    Json list =
        Json::table({"msgid", "created", "opened", "preview", "sender", "recipient", "replied", "deleted"});
    while (rows.step()) {
        const int64_t sender = rows.i64(4), recipient = rows.i64(5);
        const bool received = recipient == viewer;
        // "opened" tells whether the viewer has read it; the viewer wrote what they sent.
        const bool opened = !received || rows.i64(2) != 0;
        // The deleted flag follows the viewer's own side: r_box for what they received, s_box for
        // what they sent.
        const bool deleted = (received ? rows.textView(7) : rows.textView(8)) == "gone";
        list.cell(std::to_string(rows.i64(0)))
            .cell(std::to_string(rows.i64(1)))
            .cell(opened ? "y" : "n")
            .cell(rows.textView(3))
            .cell(std::to_string(sender))
            .cell(std::to_string(recipient))
            .cell(rows.i64(6) ? "y" : "n")
            .cell(deleted ? "y" : "n");
    }
    return list;
}

// where carries the filter and ORDER BY; args bind to ?1, ?2 in order, and every caller passes the
// member as ?1.
template <class... Args> Json listing(Call& call, std::string_view where, const Args&... args) {
    std::string sql = std::string("SELECT ") + entryColumns + " FROM messages WHERE " + std::string(where);
    auto stmt = call.db().query(sql, args...);
    Json list = entriesOf(stmt, call.member);
    Json reply = okReply();
    reply.set("msglist", std::move(list));
    return reply;
}

struct MessageRow {
    int64_t id, sender, recipient;
    bool opened, revoked;
    std::string content;
};

// The message if the caller is one of its two parties and may still see it.
MessageRow ownMessage(Call& call, int64_t id) {
    auto stmt =
        call.db().query("SELECT sender, recipient, opened, revoked, content FROM messages WHERE id = ?", id);
    if (!stmt.step()) throw ApiError("Message not found");
    MessageRow row{id, stmt.i64(0), stmt.i64(1), stmt.i64(2) != 0, stmt.i64(3) != 0, stmt.text(4)};
    // The sender always sees their message; the recipient loses it once it is revoked. Someone
    // else's message gets the same error as a missing id.
    const bool mine = row.sender == call.member || (row.recipient == call.member && !row.revoked);
    if (!mine) throw ApiError("Message not found");
    return row;
}

void placeMessage(Call& call, const MessageRow& row, std::string_view box, std::optional<int64_t> folder) {
    // The side is chosen by whether the caller is the recipient, so each party only moves their
    // own copy.
    if (row.recipient == call.member)
        call.db().run("UPDATE messages SET r_box = ?, r_folder = ? WHERE id = ?", box, folder, row.id);
    else
        call.db().run("UPDATE messages SET s_box = ?, s_folder = ? WHERE id = ?", box, folder, row.id);
}

// A renumbered member is refused here, not followed, so sending and history always use a current
// number.
int64_t existingMember(Call& call, int64_t id) {
    if (call.db().scalar("SELECT 1 FROM members WHERE id = ?", id)) return id;
    if (auto moved = call.db().scalar("SELECT new_id FROM renumbered WHERE old_id = ?", id))
        throw ApiError("Member has a new number: " + std::to_string(*moved));
    throw ApiError("There is no member with that number");
}

// Formats as year-month-day, hours:minutes and "UTC", in UTC whatever the local zone.
std::string dateText(int64_t t) {
    std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&time, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

Json inbox(Call& c) {
    return listing(c, "recipient = ?1 AND r_box = 'inbox' ORDER BY created DESC, id DESC", c.member);
}
Json outbox(Call& c) {
    return listing(c, "sender = ?1 AND s_box = 'sent' ORDER BY created DESC, id DESC", c.member);
}
Json starred(Call& c) {
    return listing(
        c, "(recipient = ?1 AND r_box = 'star') OR (sender = ?1 AND s_box = 'star') ORDER BY created DESC",
        c.member);
}
Json favourites(Call& c) {
    return listing(
        c, "(recipient = ?1 AND r_box = 'fave') OR (sender = ?1 AND s_box = 'fave') ORDER BY created DESC",
        c.member);
}
// Oldest first: the client puts each new one on top of its list.
Json newMessages(Call& c) {
    return listing(c, "recipient = ?1 AND r_box = 'inbox' AND opened = 0 ORDER BY created, id", c.member);
}

Json folder(Call& c) {
    const int64_t id = c.id();
    // A folder of another member is reported as not found.
    if (!c.db().scalar("SELECT 1 FROM folders WHERE id = ? AND member = ?", id, c.member))
        throw ApiError("Folder not found");
    return listing(c,
                   "(recipient = ?1 AND r_box = 'folder' AND r_folder = ?2) OR "
                   "(sender = ?1 AND s_box = 'folder' AND s_folder = ?2) ORDER BY created DESC",
                   c.member, id);
}

Json history(Call& c) {
    const int64_t other = existingMember(c, c.id());
    // The caller's own messages appear even when revoked, the other's only while not revoked;
    // boxes are not filtered, so deleted ones come with deleted "y".
    return listing(c,
                   "((sender = ?1 AND recipient = ?2) OR (sender = ?2 AND recipient = ?1 AND revoked = 0)) "
                   "ORDER BY created DESC, id DESC",
                   c.member, other);
}

Json listFolders(Call& c) {
    // Makes sure the built-in Saved folder exists, so it is always listed, first through builtin
    // DESC.
    savedFolder(c.db(), c.member);
    auto stmt =
        c.db().query("SELECT id, name FROM folders WHERE member = ? ORDER BY builtin DESC, id", c.member);
    Json list = Json::array();
    while (stmt.step())
        list.push(Json::object().set("name", stmt.text(1)).set("id", std::to_string(stmt.i64(0))));
    Json reply = okReply();
    reply.set("folderlist", std::move(list));
    return reply;
}

Json message(Call& c) {
    const MessageRow row = ownMessage(c, c.id());
    // The recipient's first read sets opened, which from then on blocks revoke().
    if (row.recipient == c.member && !row.opened)
        c.db().run("UPDATE messages SET opened = 1 WHERE id = ?", row.id);
    Json msg = Json::object();
    msg.set("msgid", std::to_string(row.id))
        .set("content", row.content)
        .set("sender", std::to_string(row.sender))
        .set("recipient", std::to_string(row.recipient));
    const Attachments found = findAttachments(row.content);
    std::vector<std::string> profiles;
    // A #number is kept only if it names a current member or a renumbered old id.
    for (const auto& number : found.profiles) {
        auto id = parseId(number);
        if (id && (c.db().scalar("SELECT 1 FROM members WHERE id = ?", *id) ||
                   c.db().scalar("SELECT 1 FROM renumbered WHERE old_id = ?", *id)))
            profiles.push_back(number);
    }
    if (!profiles.empty()) {
        // The client reads this member as text holding a JSON array.
        Json array = Json::array();
        for (auto& number : profiles)
            array.push(number);
        msg.set("profiles", array.dump());
    }
    if (!found.calendar.empty()) {
        auto id = parseId(found.calendar);
        if (id && c.db().scalar("SELECT 1 FROM events WHERE id = ?", *id))
            msg.set("calendar", found.calendar);
    }
    if (!found.url.empty()) msg.set("url", found.url);
    Json reply = okReply();
    reply.set("message", std::move(msg));
    return reply;
}

Json send(Call& c) {
    const int64_t to = existingMember(c, c.id());
    if (to == c.member) throw ApiError("You cannot send a message to yourself");
    const std::string& text = c.field("TEXT");
    // Text of only spaces, tabs and line breaks counts as empty; the length check is in bytes.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw ApiError("Your message is empty");
    if (text.size() > maxMessageBytes) throw ApiError("Your message is too long");
    std::optional<int64_t> irt;
    // An absent or empty IRT means no reply; a value that is not an id is refused.
    if (auto value = c.optionalField("IRT"); value && !value->empty()) {
        irt = parseId(*value);
        if (!irt) throw ApiError("Invalid IRT");
        // Only an answer to a message this member received from the addressee marks it answered.
        c.db().run(
            "UPDATE messages SET replied = 1 WHERE id = ? AND recipient = ? AND sender = ? AND revoked = 0",
            *irt, c.member, to);
    }
    c.db().run(
        "INSERT INTO messages(sender, recipient, created, content, preview, irt) VALUES(?, ?, ?, ?, ?, ?)",
        c.member, to, c.now, text, makePreview(text), irt);
    // Read right after the insert, lastInsertId() is the new message's id.
    return okReply().set("info", "Message sent").set("msgid", std::to_string(c.db().lastInsertId()));
}

Json deleteMessage(Call& c) {
    const MessageRow row = ownMessage(c, c.id());
    // Only the caller's box becomes gone; the row and the other party's copy stay.
    placeMessage(c, row, "gone", std::nullopt);
    return okReply();
}

Json toNotes(Call& c) {
    const MessageRow row = ownMessage(c, c.id());
    const int64_t other = row.recipient == c.member ? row.sender : row.recipient;
    // A negative party id is refused.
    if (other < 0) throw ApiError("Alerts from SKEV cannot be added to your notes");
    // Escaped before the markup is added; then "a\r\nb" becomes "a<br />b".
    std::string body = htmlEscape(row.content);
    std::string withBreaks;
    for (char ch : body) {
        if (ch == '\n')
            withBreaks += "<br />";
        else if (ch != '\r')
            withBreaks.push_back(ch);
    }
    const std::string note = "<p><em>" + dateText(c.now) +
                             (row.sender == c.member ? ", you wrote" : ", they wrote") + ":</em> " +
                             withBreaks + "</p>";
    // A later note about the same member is appended to the earlier one, not put in its place.
    c.db().run("INSERT INTO notes(owner, about, text) VALUES(?, ?, ?) "
               "ON CONFLICT(owner, about) DO UPDATE SET text = text || excluded.text",
               c.member, other, note);
    return okReply();
}

Json fileTo(Call& c, std::string_view box) {
    const MessageRow row = ownMessage(c, c.id());
    // "home" returns the message to inbox or sent by the caller's side, "saved" puts it in the
    // built-in folder, and any other box is stored as given, without a folder.
    if (box == "home")
        placeMessage(c, row, row.recipient == c.member ? "inbox" : "sent", std::nullopt);
    else if (box == "saved")
        placeMessage(c, row, "folder", savedFolder(c.db(), c.member));
    else
        placeMessage(c, row, box, std::nullopt);
    return okReply();
}

Json toInbox(Call& c) {
    return fileTo(c, "home");
}
Json toSaved(Call& c) {
    return fileTo(c, "saved");
}
Json toStarred(Call& c) {
    return fileTo(c, "star");
}
Json toFavourites(Call& c) {
    return fileTo(c, "fave");
}

Json revoke(Call& c) {
    const MessageRow row = ownMessage(c, c.id());
    if (row.sender != c.member) throw ApiError("You can only revoke messages you sent");
    if (row.opened) throw ApiError("This message has already been read and cannot be revoked");
    // Both boxes become gone, and revoked hides it from the recipient through ownMessage.
    c.db().run("UPDATE messages SET revoked = 1, r_box = 'gone', s_box = 'gone' WHERE id = ?", row.id);
    return okReply();
}

Json purgeIn(Call& c) {
    // Purging marks rows gone on the caller's side and clears their folder; no row is deleted.
    c.db().run("UPDATE messages SET r_box = 'gone', r_folder = NULL WHERE recipient = ? AND r_box = 'inbox'",
               c.member);
    return okReply();
}

Json purgeOut(Call& c) {
    c.db().run("UPDATE messages SET s_box = 'gone', s_folder = NULL WHERE sender = ? AND s_box = 'sent'",
               c.member);
    return okReply();
}

Json fileReadIn(Call& c) {
    // Only opened inbox messages move to Saved; unread ones stay.
    c.db().run("UPDATE messages SET r_box = 'folder', r_folder = ? WHERE recipient = ? AND r_box = 'inbox' "
               "AND opened = 1",
               savedFolder(c.db(), c.member), c.member);
    return okReply();
}

// Everything in the sent box counts as read: the member wrote it.
Json fileReadOut(Call& c) {
    c.db().run("UPDATE messages SET s_box = 'folder', s_folder = ? WHERE sender = ? AND s_box = 'sent'",
               savedFolder(c.db(), c.member), c.member);
    return okReply();
}

Json search(Call& c) {
    const std::vector<std::string> words = c.searchWords();
    // Covers every box but gone on the caller's side and skips messages revoked from them; each
    // word adds one LIKE, and all must match.
    std::string sql = std::string("SELECT ") + entryColumns +
                      " FROM messages WHERE ((recipient = ?1 AND r_box <> 'gone' AND revoked = 0) OR "
                      "(sender = ?1 AND s_box <> 'gone'))";
    for (size_t i = 0; i < words.size(); ++i)
        sql += " AND content LIKE ?" + std::to_string(i + 2) + " ESCAPE '\\'";
    sql += " ORDER BY created DESC, id DESC LIMIT 500";
    // Only ?1 is bound here; the word patterns from ?2 on follow once the statement is prepared.
    Stmt stmt = c.db().query(sql, c.member);
    for (size_t i = 0; i < words.size(); ++i)
        stmt.bind(static_cast<int>(i + 2), containsPattern(words[i]));
    Json list = entriesOf(stmt, c.member);
    Json reply = okReply();
    reply.set("msglist", std::move(list));
    return reply;
}

bool isWordChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0;
}

} // namespace

// Collapses each run of spaces, tabs and line breaks into one space and drops leading and trailing
// ones. Continuation bytes (10xxxxxx) are copied uncounted, so a character is never split.
std::string makePreview(std::string_view content) {
    std::string out;
    size_t characters = 0;
    bool space = false;
    for (size_t i = 0; i < content.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(content[i]);
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            space = !out.empty();
            continue;
        }
        if ((ch & 0xC0) != 0x80) { // a new character starts
            // A pending space counts toward the limit: 70 letters keep 60 and get "…", while 59
            // letters, a space and another word keep 59.
            if (characters + (space ? 1 : 0) >= previewLength) {
                out += "…";
                return out;
            }
            if (space) {
                out.push_back(' ');
                ++characters;
                space = false;
            }
            ++characters;
        }
        out.push_back(static_cast<char>(ch));
    }
    return out;
}

Attachments findAttachments(std::string_view content) {
    Attachments found;
    for (size_t i = 0; i < content.size(); ++i) {
        const bool wordStart = i == 0 || !isWordChar(content[i - 1]);
        if (content[i] == '#' && wordStart) {
            size_t end = i + 1;
            while (end < content.size() && std::isdigit(static_cast<unsigned char>(content[end])))
                ++end;
            const size_t digits = end - i - 1;
            if (digits >= 3 && digits <= 9 && (end == content.size() || !isWordChar(content[end]))) {
                std::string number(content.substr(i + 1, digits));
                if (std::find(found.profiles.begin(), found.profiles.end(), number) == found.profiles.end())
                    found.profiles.push_back(number);
            }
        } else if (found.calendar.empty() && content.substr(i, 3) == "/e/" &&
                   (i == 0 || content[i - 1] == ' ' || content[i - 1] == '\n' || content[i - 1] == '(')) {
            size_t end = i + 3;
            while (end < content.size() && std::isdigit(static_cast<unsigned char>(content[end])))
                ++end;
            // Longer digit runs are skipped and leave calendar empty, so a later "/e/" can still
            // be taken.
            if (end > i + 3 && end - i - 3 <= 9)
                found.calendar = std::string(content.substr(i + 3, end - i - 3));
        } else if (found.url.empty() && wordStart &&
                   (content.substr(i, 7) == "http://" || content.substr(i, 8) == "https://" ||
                    content.substr(i, 4) == "www.")) {
            size_t end = i;
            while (end < content.size() && !std::isspace(static_cast<unsigned char>(content[end])))
                ++end;
            std::string_view url = content.substr(i, end - i);
            while (!url.empty() && std::string_view(".,;:!?)\"'").find(url.back()) != std::string_view::npos)
                url.remove_suffix(1);
            found.url = std::string(url);
            // Scanning resumes after the link, so a # or /e/ inside it is not collected.
            i = end - 1;
        }
    }
    return found;
}

// Creates the built-in folder, named Saved, only when the lookup finds none, and returns its id
// either way.
int64_t savedFolder(Db& db, int64_t member) {
    if (auto id = db.scalar("SELECT id FROM folders WHERE member = ? AND builtin = 1", member)) return *id;
    db.run("INSERT INTO folders(member, name, builtin) VALUES(?, 'Saved', 1)", member);
    return db.lastInsertId();
}

void addMessageActions(ActionTable& t) {
    t["newmsgs"] = newMessages;
    t["inbox"] = inbox;
    t["outbox"] = outbox;
    t["starmsgs"] = starred;
    t["favemsgs"] = favourites;
    t["folder"] = folder;
    t["history"] = history;
    t["listfolders"] = listFolders;
    t["message"] = message;
    t["send"] = send;
    t["delmsg"] = deleteMessage;
    t["msgtonote"] = toNotes;
    t["MSGINBOX"] = toInbox;
    t["MSGSAVE"] = toSaved;
    t["MSGSTAR"] = toStarred;
    t["MSGFAVE"] = toFavourites;
    t["REVOKE"] = revoke;
    t["purgein"] = purgeIn;
    t["purgeout"] = purgeOut;
    t["FILEIN"] = fileReadIn;
    t["FILEOUT"] = fileReadOut;
    t["msgsearch"] = search;
}

} // namespace skev
