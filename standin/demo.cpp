/*
 * Fills an empty database with a repeatable demo club. It creates thirty members with portraits,
 * photos, tags and profiles, ten events, a thread between the two demo members, and several
 * hundred messages with replies and mailbox placements. Alerts, visits and notes follow. Seeder
 * takes every choice from one mt19937 in a fixed order, and the picture seeds come from the same
 * seed, so the same seed and now always give the same data. seedDemo runs it inside one
 * Transaction and only when members is empty, and the meta row written last is what hasDemoData
 * looks for.
 */
#include "demo.h"

#include "artwork.h"
#include "auth.h"
#include "messages.h"

#include <array>
#include <ctime>
#include <random>

namespace skev {

namespace {

// Seconds in a day; every offset below is a multiple of it, counted back from now.
constexpr int64_t day = 24 * 3600;
// firstNames and lastNames are sized by this, so every member index has one of each.
constexpr int memberCount = 30;

struct Place {
    const char* city;
    const char* country;
};

constexpr std::array<const char*, memberCount> firstNames = {
    "Marc",  "Jonas",  "Pieter", "Tom",    "Lukas", "Henrik", "Mateo", "Sven", "Olivier", "Kai",
    "Dario", "Felix",  "Rafael", "Anders", "Niels", "Stefan", "Liam",  "Hugo", "Bastian", "Emil",
    "Jan",   "Tobias", "Ruben",  "Ole",    "Max",   "Jakob",  "Karel", "Seán", "Paweł",   "Yannick"};
constexpr std::array<const char*, memberCount> lastNames = {
    "Feldmann", "Berg",    "de Vries", "Walker",    "Huber",    "Lund",   "García",  "Svensson",
    "Dubois",   "Becker",  "Rossi",    "Wagner",    "Costa",    "Nilsen", "Jensen",  "Krüger",
    "O'Brien",  "Lefèvre", "Schmid",   "Andersson", "Novák",    "Meyer",  "Janssen", "Haugen",
    "Müller",   "Fischer", "Dvořák",   "Murphy",    "Kowalski", "Peeters"};
constexpr std::array<const char*, 12> nicknames = {"BootsBerlin", "Uniform_Tom", "Ranger",      "BikerLuk",
                                                   "Cap&Boots",   "NordicHide",  "Leatherhead", "MC_Sven",
                                                   "Breeches",    "Oldtimer",    "Motorrad",    "Trooper"};
constexpr std::array<Place, 16> places = {{{"Berlin", "Germany"},
                                           {"Amsterdam", "Netherlands"},
                                           {"London", "UK"},
                                           {"Manchester", "UK"},
                                           {"Paris", "France"},
                                           {"Antwerpen", "Belgium"},
                                           {"Zürich", "Switzerland"},
                                           {"Wien", "Austria"},
                                           {"København", "Denmark"},
                                           {"Madrid", "Spain"},
                                           {"Milano", "Italy"},
                                           {"Oslo", "Norway"},
                                           {"Dublin", "Ireland"},
                                           {"Praha", "Czech Republic"},
                                           {"Stockholm", "Sweden"},
                                           {"Hamburg", "Germany"}}};
constexpr std::array<const char*, 14> tagWords = {"Leather uniform", "Breeches",   "Police bike leathers",
                                                  "Boots",           "Motorbikes", "Travel",
                                                  "Photography",     "Cooking",    "Hiking",
                                                  "Club nights",     "Caps",       "Vintage uniforms",
                                                  "Boot polishing",  "Music"};
constexpr std::array<const char*, 8> captions = {"", "At the Berlin meeting", "On the bike", "Full uniform",
                                                 "", "Summer camp",           "New boots",   "With friends"};

// {n} the recipient's name, {c} the sender's city, {m} another member's number.
constexpr std::array<const char*, 26> templates = {
    "Hi {n}, nice profile! Where did you get those breeches?",
    "Hello {n}, are you going to the weekend in Berlin? See /e/1 for the details.",
    "Thanks for the message. I will be in {c} next month, maybe we can meet for a beer?",
    "Hey {n}! Long time no see. How are things?",
    "Did you see the photos from the club night? Have a look at #{m}, he took most of them.",
    "Good morning {n}. Just back from a ride along the coast, 300 km in one day. Tired but happy.",
    "Can you recommend a good boot maker? Mine need new soles. Somebody told me about www.example.com/boots",
    "Welcome to SKEV, {n}! If you have questions about the club, just ask.",
    "I'm organising a small ride on Sunday, leaving {c} at 10:00. Interested?",
    "Your uniform looks great in the new photos. Is the cap original?",
    "Sorry for the late answer, I was travelling. Yes, Saturday works for me.",
    "Are you coming to the summer camp? Registration closes soon: /e/4",
    "Great to meet you at the bar last night, {n}. Let's keep in touch.",
    "Do you know #{m}? He is looking for someone to share a room at the winter gathering.",
    "I found this shop with second-hand police leathers: https://shop.example.org/leathers?size=52",
    "Happy birthday {n}! 🎂 Have a great day.",
    "Thanks! The jacket is from a small workshop near {c}. They do made-to-measure.",
    "Could you send me the address of the meeting point again?",
    "The boot polishing workshop was fun. Next time bring your own brushes! /e/7",
    "I liked your profile text. How long have you been a member?",
    "Ça va? I'm in Paris next week for work, any tips for the evening?",
    "Hallo {n}, schöne Grüße aus {c}! See you at the parade.",
    "Is the photo shoot still on for next week?",
    "Just a reminder: bring your membership card to the club night.",
    "I agree with you about the dress code. It keeps the events special.",
    "Hi {n},\nthanks for the tip about the bike route.\nI rode it last weekend and it was perfect.\nCheers"};

// Texts of the system messages; alertsForAll cycles through them by member and alert index.
constexpr std::array<const char*, 4> alerts = {
    "Welcome to SKEV! Please complete your profile and upload a photo.",
    "Your photo has been approved by the SKEV team.",
    "Reminder: the annual general meeting is coming up. See /e/3",
    "SKEV will be offline for maintenance on Sunday between 02:00 and 04:00 UTC."};

// Days count from today's UTC midnight; a negative startDay puts the event in the past.
struct DemoEvent {
    const char* title;
    int startDay;
    int endDay; // 0: no end date
    // Time strings are stored as given; an empty one means none.
    const char* time;
    const char* finish;
    const char* description;
    const char* location;
    int imgWidth; // 0: no picture
    int imgHeight;
};

// Event ids come from position, so the first entry is event 1 for every seed.
constexpr std::array<DemoEvent, 10> demoEvents = {{
    {"Leather Weekend Berlin", 5, 0, "1930", "2300",
     "The big spring weekend: welcome party, bar night and brunch.", "Club house, Fuggerstraße, Berlin", 400,
     200},
    {"Bike ride to the coast", 9, 0, "1000", "", "A day ride of about 250 km. Full leathers required.",
     "Meeting point: petrol station at the motorway exit", 150, 300},
    {"Annual General Meeting", 12, 0, "", "", "Reports of the board, elections and the plans for next year.",
     "Online and in Amsterdam", 0, 0},
    {"Summer Camp", 20, 23, "", "", "Four days of camping, rides and campfire evenings.", "Camping Zeeland",
     50, 50},
    {"Club night Amsterdam", 2, 0, "2200", "0300", "Dress code strictly enforced.",
     "Warmoesstraat, Amsterdam", 300, 300},
    {"Uniform parade", -3, 0, "1400", "1700", "The yearly parade through the old town.", "Marktplatz, Köln",
     0, 0},
    {"Boot polishing workshop", 30, 0, "1800", "2000", "Learn to care for your boots. Materials provided.",
     "Workshop room, London", 600, 400},
    {"Winter Gathering Wien", 45, 47, "", "", "Three days of meetings, a ball and a city tour.", "Wien", 200,
     300},
    {"Photo shoot", 15, 0, "1100", "", "Portraits in full uniform for the new website.", "Studio 4, Hamburg",
     0, 0},
    {"New members' welcome drinks", 7, 0, "2000", "2330", "Meet the board and other new members.",
     "Bar Nord, København", 250, 250},
}};

// Turns the stored comma list into readable text: "Boots,Travel" becomes "Boots, Travel".
std::string listText(const std::string& tags) {
    std::string out;
    for (char c : tags)
        out += c == ',' ? std::string(", ") : std::string(1, c);
    return out;
}

// Formats a Unix time as a UTC calendar date; its 10 characters and the terminator fit the 16-byte
// buffer.
std::string isoDate(int64_t t) {
    std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&time, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Every random choice comes from rng_, so the order of calls in run, and within each step, defines
// what a seed produces. Adding a draw anywhere changes all the data generated after it.
class Seeder {
public:
    Seeder(Service& service, uint32_t seed, int64_t now)
        : s_(service)
        , rng_(seed)
        , seed_(seed)
        , now_(now) {}

    // members must come first because later steps look up names, cities and folders. topUpUnread
    // runs after messages and alerts so it counts their unread mail. The meta row is written last,
    // inside the caller's transaction.
    void run(int extraInbox) {
        members();
        events();
        conversation();
        messages(360);
        alertsForAll();
        topUpUnread(demoMemberA);
        topUpUnread(demoMemberB);
        visitsAndNotes();
        bulkInbox(extraInbox);
        db().run("INSERT OR REPLACE INTO meta(key, value) VALUES('demo', ?)", std::to_string(seed_));
    }

private:
    Db& db() { return s_.db; }
    // Returns 0 to n-1 by modulo; n must be nonzero.
    uint32_t next(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    // Member i has id demoMemberA + i, so the members occupy consecutive ids.
    int64_t memberId(int i) const { return demoMemberA + i; }
    // Draws again until the member differs from except; with 30 members a repeat is rare.
    int64_t randomMember(int64_t except) {
        for (;;) {
            int64_t m = memberId(static_cast<int>(next(memberCount)));
            if (m != except) return m;
        }
    }

    void members() {
        for (int i = 0; i < memberCount; ++i) {
            const int64_t id = memberId(i);
            // Index 0 has a fixed nickname and index 1 has none; every other member gets one from
            // the list two times in three.
            std::string nic = i == 0    ? "LeatherMarc"
                              : i == 1  ? ""
                              : next(3) ? nicknames[next(nicknames.size())]
                                        : "";
            // Indexes 5, 16 and 27 have no first name and 3, 10, 17 and 24 have no city, so
            // displayNameOf and cityOf meet empty values.
            std::string fname = (i % 11 == 5) ? "" : firstNames[i];
            std::string lname = lastNames[i];
            const Place place = i == 0 ? places[0] : i == 1 ? places[1] : places[next(places.size())];
            std::string city = (i % 7 == 3) ? "" : place.city;
            std::string tags;
            // Two to five tag draws; a tag already in the list is skipped, so a member can end up
            // with fewer.
            const int tagCount = 2 + static_cast<int>(next(4));
            for (int k = 0; k < tagCount; ++k) {
                std::string tag = tagWords[next(tagWords.size())];
                if (tags.find(tag) != std::string::npos) continue;
                tags += (tags.empty() ? "" : ",") + tag;
            }
            // These five joined 1 to 13 days ago and the rest 30 to 1529 days ago.
            const bool recent = i == 3 || i == 8 || i == 17 || i == 24 || i == 28;
            const int64_t joined = recent ? now_ - day * (1 + next(13)) : now_ - day * (30 + next(1500));
            std::optional<int64_t> lastLogon;
            // Members at indexes 6, 15 and 24 get no last logon and are stored with NULL.
            if (i % 9 != 6 || i < 2) lastLogon = now_ - next(20 * day);
            // True for indexes 2, 7, 12, 17, 22 and 27.
            const bool alwaysOnline = i % 5 == 2;
            const std::string name = displayNameOf(nic, fname, lname);
            // The name and the tag list pass through htmlEscape; the year is the first four
            // characters of the join date.
            std::string profile = "<p>Hello, I'm " + htmlEscape(name) +
                                  (city.empty() ? "" : " from " + city) + ".</p><p>Member since " +
                                  isoDate(joined).substr(0, 4) + ". I enjoy " + htmlEscape(listText(tags)) +
                                  ".</p>";
            if (i % 4 == 0)
                profile += "<p><b>Looking for:</b> riding partners and a good <i>bar night</i>.</p>";

            // Portrait seeds mix the run seed with the member id, so portraits differ between
            // members yet repeat for the same seed; each is 100 by 150 pixels.
            const Picture portrait = drawPortrait(seed_ * 7919u + static_cast<uint32_t>(id), 100, 150);
            const int64_t picture =
                s_.pictures.add(db(), portrait.jpeg, portrait.width, portrait.height, now_);
            db().run(
                "INSERT INTO members(id, authcode_digest, nic, fname, lname, city, country, tags, profile, "
                "joined, "
                "last_logon, always_online, preview_picture) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                id, authCodeDigest(demoAuthCode(id)), nic, fname, lname, city, place.country, tags, profile,
                joined, lastLogon, alwaysOnline ? 1 : 0, picture);
            // Called for every member before any message exists, since insert later files messages
            // into the folder this returns.
            savedFolder(db(), id);

            // Index 0 gets 3 photos and index 1 gets one; all others get i % 4, from 0 to 3.
            const int photoCount = i == 0 ? 3 : i == 1 ? 1 : i % 4;
            for (int k = 0; k < photoCount; ++k) {
                static constexpr int sizes[][2] = {{600, 450}, {450, 600}, {600, 600}};
                // Landscape, portrait and square sizes rotate with i + k.
                const auto* size = sizes[(i + k) % 3];
                const Picture photo =
                    drawScene(seed_ * 104729u + static_cast<uint32_t>(id * 10 + k), size[0], size[1]);
                const int64_t pic = s_.pictures.add(db(), photo.jpeg, photo.width, photo.height, now_);
                db().run("INSERT INTO photos(member, picture, caption, created) VALUES(?, ?, ?, ?)", id, pic,
                         captions[(i + k) % captions.size()], now_ - day * (k + 1));
            }
        }
        // These folders take the default builtin 0, so folderOf with custom set finds Friends, the
        // lower id, for these two members. Every other member falls back to savedFolder.
        for (int64_t id : {demoMemberA, demoMemberB}) {
            db().run("INSERT INTO folders(member, name) VALUES(?, 'Friends')", id);
            db().run("INSERT INTO folders(member, name) VALUES(?, 'Events')", id);
        }
        // A member who was given a new number: 1000 is now 1013.
        db().run("INSERT INTO renumbered(old_id, new_id) VALUES(1000, 1013)");
    }

    // The nickname comes first; otherwise first and last name are joined, or whichever of the two
    // is not empty is used.
    static std::string displayNameOf(const std::string& nic, const std::string& fname,
                                     const std::string& lname) {
        if (!nic.empty()) return nic;
        return fname.empty() ? lname : lname.empty() ? fname : fname + " " + lname;
    }

    std::string nameOf(int64_t id) {
        auto stmt = db().query("SELECT nic, fname, lname FROM members WHERE id = ?", id);
        stmt.step();
        std::string name = displayNameOf(stmt.text(0), stmt.text(1), stmt.text(2));
        return name;
    }

    std::string cityOf(int64_t id) {
        auto stmt = db().query("SELECT city, country FROM members WHERE id = ?", id);
        stmt.step();
        // Falls back to the country when the city is empty.
        return stmt.text(0).empty() ? stmt.text(1) : stmt.text(0);
    }

    // Replaces the three-character tokens {n}, {c} and {m}. Any other letter in braces is dropped,
    // since the pointer skips the token either way. {m} takes a draw from rng_, so filling uses up
    // random numbers.
    std::string fill(const char* pattern, int64_t sender, int64_t recipient) {
        std::string out;
        for (const char* p = pattern; *p; ++p) {
            // p[1] is checked before p[2], so a brace at the end of the string never reads past
            // its terminator.
            if (p[0] == '{' && p[1] && p[2] == '}') {
                if (p[1] == 'n')
                    out += nameOf(recipient);
                else if (p[1] == 'c')
                    out += cityOf(sender);
                else if (p[1] == 'm')
                    out += std::to_string(randomMember(sender));
                p += 2;
            } else {
                out.push_back(*p);
            }
        }
        return out;
    }

    // With custom set, uses the member's first non-builtin folder if there is one; otherwise the
    // folder that savedFolder returns.
    int64_t folderOf(int64_t member, bool custom) {
        if (custom) {
            if (auto id = db().scalar(
                    "SELECT id FROM folders WHERE member = ? AND builtin = 0 ORDER BY id LIMIT 1", member))
                return *id;
        }
        return savedFolder(db(), member);
    }

    int64_t insert(int64_t sender, int64_t recipient, int64_t created, const std::string& content,
                   bool opened, std::optional<int64_t> irt = std::nullopt) {
        // A negative sender marks a system alert, which has no sender copy, so its sender box is
        // gone from the start.
        std::string rBox = "inbox", sBox = sender < 0 ? "gone" : "sent";
        std::optional<int64_t> rFolder, sFolder;
        // Only opened messages leave the inbox. Star, fave, saved folder, custom folder and gone
        // each get 1 in 14, and the other 9 in 14 stay in the inbox.
        if (opened) {
            switch (next(14)) {
            case 0:
                rBox = "star";
                break;
            case 1:
                rBox = "fave";
                break;
            case 2:
                rBox = "folder";
                rFolder = folderOf(recipient, false);
                break;
            case 3:
                rBox = "folder";
                rFolder = folderOf(recipient, true);
                break;
            case 4:
                rBox = "gone";
                break;
            default:
                break;
            }
        }
        // The sender copy is star, fave or gone 1 in 12 each, and a folder 1 in 12, saved or
        // custom by a coin flip; the other 8 in 12 stay in sent.
        if (sender > 0) {
            switch (next(12)) {
            case 0:
                sBox = "star";
                break;
            case 1:
                sBox = "fave";
                break;
            case 2:
                sBox = "gone";
                break;
            case 3:
                sBox = "folder";
                sFolder = folderOf(sender, next(2) == 0);
                break;
            default:
                break;
            }
        }
        db().run("INSERT INTO messages(sender, recipient, created, content, preview, opened, irt, r_box, "
                 "r_folder, "
                 "s_box, s_folder) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 sender, recipient, created, content, makePreview(content), opened ? 1 : 0, irt, rBox,
                 rFolder, sBox, sFolder);
        // The id is read right after the insert, so nothing may run on the connection in between.
        return db().lastInsertId();
    }

    void conversation() {
        // A thread between the two demo members, ending with one unread message for each.
        static constexpr const char* lines[] = {
            "Hi Jonas, good to meet you at the club night!",
            "Hi Marc, same here. Are you coming to Amsterdam again soon?",
            "Probably in two weeks. Do you know a good place to stay?",
            "You can stay with me, I have a guest room. See my photos at #1002 :)",
            "That's very kind, thanks! I'll bring the new boots.",
            "Great. The bike ride is on the same weekend: /e/2",
            "Perfect, count me in. I'll send you my arrival time.",
            "Looking forward to it. Let me know when you have the train ticket."};
        // Starts six days back and adds 14 to 16 hours per message, so the eighth lands about 0.7
        // to 1.3 days before now.
        int64_t t = now_ - 6 * day;
        for (int k = 0; k < 8; ++k) {
            const bool fromA = k % 2 == 0;
            t += 14 * 3600 + next(7200);
            // The first six are opened; the last two, one in each direction, stay unread.
            insert(fromA ? demoMemberA : demoMemberB, fromA ? demoMemberB : demoMemberA, t, lines[k], k < 6);
        }
    }

    void messages(int count) {
        for (int k = 0; k < count; ++k) {
            const uint32_t pick = next(10);
            // Three in ten go to demoMemberA, three in ten to demoMemberB and the rest to any
            // member.
            int64_t recipient = pick < 3   ? demoMemberA
                                : pick < 6 ? demoMemberB
                                           : memberId(static_cast<int>(next(memberCount)));
            int64_t sender = randomMember(recipient);
            // A message between two other members gets a demo member as sender one time in four,
            // which fills the demo members' sent boxes as well.
            if (recipient != demoMemberA && recipient != demoMemberB && next(4) == 0)
                sender = next(2) ? demoMemberA : demoMemberB;
            if (sender == recipient) continue;
            const int64_t age = next(30 * day);
            const int64_t created = now_ - age;
            // Mail older than three days is always opened; newer mail is opened half the time.
            const bool opened = age > 3 * day || next(2) == 0;
            const std::string content = fill(templates[next(templates.size())], sender, recipient);
            const int64_t id = insert(sender, recipient, created, content, opened);
            // A third of opened messages get an answer 10 minutes to about a day later, unless
            // that would fall after now. The original is flagged replied, and the answer points
            // back to it through irt.
            if (opened && next(3) == 0) {
                const int64_t answered = created + 600 + next(day);
                if (answered < now_) {
                    db().run("UPDATE messages SET replied = 1 WHERE id = ?", id);
                    const std::string reply = fill(templates[next(templates.size())], recipient, sender);
                    insert(recipient, sender, answered, reply, now_ - answered > 3 * day || next(2) == 0, id);
                }
            }
        }
    }

    void alertsForAll() {
        for (int i = 0; i < memberCount; ++i) {
            const int64_t id = memberId(i);
            // The two demo members get three alerts each; everyone else gets one or two.
            const int n = id == demoMemberA || id == demoMemberB ? 3 : 1 + static_cast<int>(next(2));
            for (int k = 0; k < n; ++k) {
                const int64_t created = now_ - day * (1 + next(25));
                // Only the first alert of each demo member stays unread; all other alerts are
                // opened.
                insert(-1, id, created, alerts[(i + k) % alerts.size()],
                       k != 0 || (id != demoMemberA && id != demoMemberB));
            }
        }
    }

    // Counts unread inbox mail and adds messages until there are six, so four unread gives two
    // more. These rely on column defaults, so they are unopened and sit in the inbox and in sent.
    void topUpUnread(int64_t member) {
        int64_t unread =
            db().scalar("SELECT COUNT(*) FROM messages WHERE recipient = ? AND r_box = 'inbox' AND "
                        "opened = 0",
                        member)
                .value_or(0);
        for (; unread < 6; ++unread) {
            const int64_t sender = randomMember(member);
            const std::string content = fill(templates[next(templates.size())], sender, member);
            db().run(
                "INSERT INTO messages(sender, recipient, created, content, preview) VALUES(?, ?, ?, ?, ?)",
                sender, member, now_ - next(2 * day), content, makePreview(content));
        }
    }

    void visitsAndNotes() {
        for (int64_t visited : {demoMemberA, demoMemberB}) {
            for (int k = 0; k < 12; ++k) {
                const int64_t visitor = randomMember(visited);
                // Nine visits fall within the last 13 days and three between 15 and 25 days ago; a
                // repeat visitor keeps the latest time.
                const int64_t at = now_ - (k < 9 ? next(13 * day) : 15 * day + next(10 * day));
                db().run("INSERT INTO visits(visitor, visited, at) VALUES(?, ?, ?) "
                         "ON CONFLICT(visitor, visited) DO UPDATE SET at = max(at, excluded.at)",
                         visitor, visited, at);
            }
        }
        // Replaces any earlier row, so demoMemberB's visit to demoMemberA is exactly two days old
        // whatever the loop drew.
        db().run("INSERT OR REPLACE INTO visits(visitor, visited, at) VALUES(?, ?, ?)", demoMemberB,
                 demoMemberA, now_ - 2 * day);
        db().run("INSERT INTO notes(owner, about, text) VALUES(?, ?, ?)", demoMemberA, demoMemberB,
                 "<p>Met Jonas at the Amsterdam club night. Has a guest room.</p>");
        db().run("INSERT INTO notes(owner, about, text) VALUES(?, ?, ?)", demoMemberB, demoMemberA,
                 "<p>Marc from Berlin, rides a <b>BMW</b>.</p>");
    }

    void events() {
        // Rounds now down to midnight UTC, so event dates do not depend on the time of day.
        const int64_t today = now_ - now_ % day;
        for (size_t k = 0; k < demoEvents.size(); ++k) {
            const DemoEvent& e = demoEvents[k];
            const int64_t id = static_cast<int64_t>(k) + 1;
            std::string img;
            std::optional<int64_t> picture;
            // Events with imgWidth 0 keep an empty img and a NULL picture.
            if (e.imgWidth) {
                const Picture pic =
                    drawScene(seed_ * 31u + static_cast<uint32_t>(id), e.imgWidth, e.imgHeight);
                picture = s_.pictures.add(db(), pic.jpeg, pic.width, pic.height, now_);
                // The client caches event pictures by file name alone, so names must not repeat.
                img = "skev_event" + std::to_string(id) + "_" + std::to_string(seed_) + ".jpg";
            }
            // An endDay of 0 stores an empty end date.
            db().run("INSERT INTO events(id, title, eventstart, eventend, time, finish, description, "
                     "location, img, "
                     "picture) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     id, e.title, isoDate(today + e.startDay * day),
                     e.endDay ? isoDate(today + e.endDay * day) : "", e.time, e.finish, e.description,
                     e.location, img, picture);
        }
    }

    // Adds opened mail to demoMemberA aged 40 to 405 days, which makes a large inbox without
    // changing the recent unread counts.
    void bulkInbox(int count) {
        for (int k = 0; k < count; ++k) {
            const int64_t sender = randomMember(demoMemberA);
            const std::string content = fill(templates[next(templates.size())], sender, demoMemberA);
            db().run("INSERT INTO messages(sender, recipient, created, content, preview, opened) "
                     "VALUES(?, ?, ?, ?, ?, 1)",
                     sender, demoMemberA, now_ - 40 * day - next(365 * day), content, makePreview(content));
        }
    }

    Service& s_;
    // The single random stream behind every choice.
    std::mt19937 rng_;
    // Kept to derive picture seeds and to store in the meta row.
    uint32_t seed_;
    // Reference time for every created, joined, logon and visit time.
    int64_t now_;
};

} // namespace

// login accepts only 8-character codes, so this works for four-digit ids: 1013 gives DEMO1013.
std::string demoAuthCode(int64_t member) {
    return "DEMO" + std::to_string(member);
}

// True once Seeder::run has finished in a committed transaction, since the meta row is its last
// write.
bool hasDemoData(Db& db) {
    return db.scalar("SELECT 1 FROM meta WHERE key = 'demo'").has_value();
}

bool seedDemo(Service& service, uint32_t seed, int extraInbox, int64_t now) {
    // Returns false for any database that already has a member, so existing data is not mixed with
    // demo data.
    if (service.db.scalar("SELECT 1 FROM members LIMIT 1")) return false;
    // If any step throws, the Transaction destructor rolls back and the database stays empty, as
    // it was.
    Transaction transaction(service.db);
    Seeder(service, seed, now).run(extraInbox);
    transaction.commit();
    return true;
}

} // namespace skev
