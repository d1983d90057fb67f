/*
 * Builds the website's HTML pages and its stylesheet as Page values. Every HTML page passes
 * through layout, which escapes only the title, so each caller escapes database values itself
 * before they go into the body. Pages that read the database hold its mutex for all their queries.
 * Any id from the URL goes through parseId first, and a failed parse or a missing row gives the
 * 404 page.
 */
#include "web.h"

#include "demo.h"
#include "members.h"

namespace skev {

namespace {

// Wraps body in the shared document shell. The title is escaped here and gets " - SKEV" appended,
// while body is inserted exactly as given.
std::string layout(std::string_view title, std::string_view body) {
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    out += htmlEscape(title);
    out += " - SKEV</title><link rel=\"stylesheet\" href=\"/api/styles.css\"></head><body>"
           "<header><a href=\"/\">SKEV</a></header><main>";
    out += body;
    out += "</main><footer>SKEV stand-in service</footer></body></html>\n";
    return out;
}

Page page(std::string_view title, std::string_view body, int status = 200) {
    return Page{status, layout(title, body)};
}

// Puts a dot between the decimal digits, one digit per part: 123 gives "1.2.3" and 10 gives "1.0".
std::string versionText(int version) {
    std::string digits = std::to_string(version), out;
    for (char d : digits) {
        if (!out.empty()) out.push_back('.');
        out.push_back(d);
    }
    return out;
}

} // namespace

Page notFoundPage() {
    return page("Not found", "<h1>Not found</h1><p>There is no such page.</p>", 404);
}

Page homePage(Service& service) {
    std::lock_guard lock(service.db.mutex());
    std::string body =
        "<h1>SKEV</h1><p>The members' service for leather and uniform enthusiasts.</p><h2>Events</h2><ul>";
    // Sorted by start, with the id breaking ties, so events that start together keep a stable
    // order.
    auto stmt = service.db.query("SELECT id, title, eventstart FROM events ORDER BY eventstart, id");
    while (stmt.step())
        body += "<li><a href=\"/e/" + std::to_string(stmt.i64(0)) + "\">" + htmlEscape(stmt.text(1)) +
                "</a> " + htmlEscape(stmt.text(2)) + "</li>";
    body += "</ul><p><a href=\"/apps/mac\">Orvelle for Mac</a> &middot; <a href=\"/dresscode\">Dress "
            "code</a></p>";
    return page("Home", body);
}

Page eventPage(Service& service, std::string_view text) {
    auto id = parseId(text);
    if (!id) return notFoundPage();
    std::lock_guard lock(service.db.mutex());
    auto e = service.db.query("SELECT title, eventstart, eventend, time, finish, description, location, img "
                              "FROM events WHERE id = ?",
                              *id);
    if (!e.step()) return notFoundPage();
    std::string when = e.text(1);
    // time and finish are split after their first two characters, so "1930" becomes "19:30". With
    // all columns set, the heading reads start, 19:30 to 23:00 until end.
    if (!e.text(3).empty()) when += ", " + e.text(3).substr(0, 2) + ":" + e.text(3).substr(2);
    if (!e.text(4).empty()) when += " to " + e.text(4).substr(0, 2) + ":" + e.text(4).substr(2);
    if (!e.text(2).empty()) when += " until " + e.text(2);
    std::string body = "<h1>" + htmlEscape(e.text(0)) + "</h1><h2>" + htmlEscape(when) + "</h2>";
    if (!e.text(7).empty())
        body += "<p><img src=\"/v4/photos/events/" + std::to_string(*id) + "/" + htmlEscape(e.text(7)) +
                "\" alt=\"\"></p>";
    body += "<p>" + htmlEscape(e.text(5)) + "</p><p><em>" + htmlEscape(e.text(6)) + "</em></p>";
    return page(e.text(0), body);
}

Page profilePage(Service& service, std::string_view text) {
    auto id = parseId(text);
    if (!id) return notFoundPage();
    std::lock_guard lock(service.db.mutex());
    // The renumbering is checked before the members table, so an old number answers with a link to
    // the new one even if a row for it still exists.
    if (auto moved = service.db.scalar("SELECT new_id FROM renumbered WHERE old_id = ?", *id))
        return page("Member moved", "<h1>New number</h1><p>This member is now <a href=\"/profiles/" +
                                        std::to_string(*moved) + "\">#" + std::to_string(*moved) +
                                        "</a>.</p>");
    auto m = service.db.query(
        "SELECT nic, fname, lname, city, country, tags, profile FROM members WHERE id = ?", *id);
    if (!m.step()) return notFoundPage();
    const std::string name = displayName(m.text(0), m.text(1), m.text(2));
    // The tags are escaped before the commas become " &bull; ", so the inserted entity stays
    // intact. The replacement holds no comma, so the loop ends: "boots,caps" gives "boots &bull;
    // caps".
    std::string tags = htmlEscape(m.text(5));
    for (size_t pos; (pos = tags.find(',')) != std::string::npos;)
        tags.replace(pos, 1, " &bull; ");
    // The heading shows the country alone when the city is empty, else "city, country". Name and
    // location are escaped here, and the tags were escaped above.
    std::string body = "<h1>" + htmlEscape(name) + " <small>#" + std::to_string(*id) +
                       "</small></h1><h2>From " +
                       htmlEscape(m.text(3).empty() ? m.text(4) : m.text(3) + ", " + m.text(4)) + "</h2><p>" +
                       tags + "</p><hr>" + m.text(6); // the profile text is HTML by design
    auto photos = service.db.query("SELECT id, caption FROM photos WHERE member = ? ORDER BY id", *id);
    body += "<div class=\"photos\">";
    // Photos are listed in id order and addressed by their own photo id under /v4/photos/members/,
    // not by the member's id.
    while (photos.step())
        body += "<figure><img src=\"/v4/photos/members/" + std::to_string(photos.i64(0)) +
                ".jpg\" alt=\"\"><figcaption>" + htmlEscape(photos.text(1)) + "</figcaption></figure>";
    body += "</div>";
    return page(name, body);
}

Page downloadPage(Service& service) {
    // Reads only options, so no database lock is taken. The version text is only digits and dots
    // and needs no escaping.
    const std::string version = versionText(service.options.latestVersion);
    return page("Orvelle for Mac", "<h1>Orvelle for Mac</h1><p>The desktop messenger for SKEV members.</p>"
                                   "<p>Latest version: <strong>" +
                                       version +
                                       "</strong></p><p>Sign in with the auth code from your "
                                       "account page.</p>");
}

Page dressCodePage() {
    return page(
        "Dress code",
        "<h1>SKEV dress code</h1><p>Photos are reviewed by the SKEV team after upload.</p>"
        "<h2>What's allowed</h2><ul><li>Leather uniform</li><li>Breeches</li><li>Police bike "
        "leathers</li></ul>"
        "<h2>What's NOT allowed</h2><ul><li>Other bike leathers</li><li>Chaps</li><li>Harnesses</li>"
        "<li>Rubber</li><li>Skinhead</li><li>Sports gear</li><li>T-shirts, underwear</li><li>Nudity</li>"
        "<li>Nazi or SS</li></ul>");
}

// Served with a CSS content type instead of the Page default. Layout pages link it at
// /api/styles.css.
Page styleSheet() {
    return Page{
        200,
        "body{font-family:Helvetica,Arial,sans-serif;margin:0;color:#222;background:#fafafa}\n"
        "header{background:#111;padding:8px 16px}header "
        "a{color:#f5c518;font-weight:bold;text-decoration:none}\n"
        "main{padding:8px 16px}h1{color:#7a0c0c;font-size:1.6em}h2{font-size:1.1em;color:#444}\n"
        "h1 small{color:#888;font-weight:normal}em{color:#555}hr{border:0;border-top:1px solid #ccc}\n"
        ".photos figure{display:inline-block;margin:4px}.photos img{max-width:180px}\n"
        "footer{color:#999;font-size:.8em;padding:16px}\n",
        "text/css; charset=utf-8"};
}

Page authCodePage(Service& service, std::string_view appId) {
    // An appId other than the configured one gets a 400 page before the database lock is taken.
    if (appId != service.options.appId)
        return page("Unknown application",
                    "<h1>Unknown application</h1><p>This application is not registered.</p>", 400);
    std::string body =
        "<h1>Auth code for Orvelle</h1><p>Copy your auth code into Orvelle's settings and click "
        "Save.</p>";
    std::lock_guard lock(service.db.mutex());
    // Demo codes are listed only while the database holds the demo data. The lock covers that
    // check and the codes built for both demo members.
    if (hasDemoData(service.db)) {
        body += "<p>Demo members of this stand-in service:</p><table>";
        for (int64_t member : {demoMemberA, demoMemberB})
            body += "<tr><td>#" + std::to_string(member) + "</td><td><code>" + demoAuthCode(member) +
                    "</code></td></tr>";
        body += "</table><p>Every demo member's code is DEMO followed by the member number.</p>";
    } else {
        body += "<p>This service has no demo members; auth codes are issued by its operator.</p>";
    }
    return page("Auth code", body);
}

} // namespace skev
