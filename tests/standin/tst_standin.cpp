// API tests of skev-standin: the real process on a free loopback port with its demo data.
#include "standin_process.h"
#include "standinclient.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <zlib.h>

#include <memory>

namespace {

// Application key sent with every login. The login tests contrast it with a key of the same length
// but a different value.
const QString appKey = "faf41437a9ab82386db2f6552052995d444ea9d4";
// Application id used in two places: appended to "KWX" to form the upload boundary, and passed to
// the auth page.
const QString appId = "3d3aadfd35f59295e75f6e41fd9bd99c28f52ded";

// A missing or non-array value gives an empty array, so an error reply reads as an empty list.
QJsonArray list(const QJsonObject& reply, const char* key = "msglist") {
    return reply.value(key).toArray();
}

// An entry lacking the key contributes an empty string, so the result has as many items as there
// are entries.
QStringList ids(const QJsonArray& entries, const char* key = "msgid") {
    QStringList out;
    for (const auto& e : entries)
        out << e.toObject().value(key).toString();
    return out;
}

// Returns an empty object when no entry has that msgid, so a following value() call reads as an
// empty string and the comparison fails.
QJsonObject entry(const QJsonArray& entries, const QString& msgid) {
    for (const auto& e : entries)
        if (e.toObject().value("msgid").toString() == msgid) return e.toObject();
    return {};
}

QByteArray gunzip(const QByteArray& packed) {
    z_stream stream{};
    // Window bits of 15 + 16 make zlib expect a gzip header and trailer instead of a raw zlib
    // stream.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    QByteArray out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    int result = Z_OK;
    // Repeats while inflate returns Z_OK. Each pass offers the whole 64 KiB buffer and appends
    // only the bytes actually produced.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    // Succeeds only if the stream reached its end and all input was consumed. Truncated data or
    // trailing bytes give an empty result, which fails the comparison with the plain body.
    return result == Z_STREAM_END && stream.avail_in == 0 ? out : QByteArray();
}

// Builds a solid-colour JPEG of the given size at quality 80, to serve as upload payload and as
// the expected download.
QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The upload body exactly as the client lays it out.
QByteArray uploadBody(const QByteArray& boundary, const QByteArray& key, const QByteArray& picture) {
    // Layout: a leading CRLF, then the AUTH part, then the file part named SKEVupload, then the
    // boundary closed with a trailing "--".
    return "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"AUTH\"\r\n\r\n" + key +
           "\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\"\r\n"
           "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
           picture + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// One service process and one client are shared by every test, with demo members A and B signed in
// once in initTestCase. cleanup() runs the control endpoint's clear after each test. Tests that
// need untouched demo data start their own StandinProcess.
class TestStandin : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<StandinClient> m_client;
    // Session keys of members A and B. signOutAndExpiry replaces both after it expires sessions.
    QString m_keyA, m_keyB;

    StandinClient& client() { return *m_client; }
    // Returns the new message's id, or an empty string when the send is refused.
    QString send(const QString& fromKey, const QString& to, const QString& text) {
        const QJsonObject reply = client().api(fromKey, "send", {{"ID", to}, {"TEXT", text}});
        return reply.value("msgid").toString();
    }
    // Joins the compact JSON of all four mailbox listings, so two snapshots compare byte for byte.
    // Equal snapshots prove that a request changed nothing visible.
    QByteArray mailboxState(const QString& key) {
        QByteArray state;
        for (const char* action : {"inbox", "outbox", "starmsgs", "favemsgs"})
            state += QJsonDocument(client().api(key, action)).toJson(QJsonDocument::Compact);
        return state;
    }
    // Installs one fault rule through the control endpoint and fails the current test unless the
    // service answers "ok".
    void fault(const FormFields& fields) {
        const auto answer = client().post("/_control/fault", StandinClient::encode(fields),
                                          "application/x-www-form-urlencoded");
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("status").toString(), QString("ok"));
    }

private slots:
    void initTestCase() {
        // This process serves every test. purgeAndFileReadMessages and demoData start fresh ones
        // so their checks see demo data untouched by earlier tests.
        m_service = std::make_unique<StandinProcess>();
        QVERIFY2(m_service->isReady(), qPrintable(m_service->errorString()));
        QCOMPARE(m_service->authCodeA(), QString("DEMO1001"));
        QCOMPARE(m_service->authCodeB(), QString("DEMO1002"));
        QVERIFY(QFile::exists(m_service->caFile()));
        m_client = std::make_unique<StandinClient>(*m_service);
        m_keyA = client().login(m_service->authCodeA());
        m_keyB = client().login(m_service->authCodeB());
        // Keys are 32 characters long. The "unknown key" row in badRequests uses a 32-character
        // value, so only its content is wrong.
        QCOMPARE(m_keyA.size(), 32);
        QCOMPARE(m_keyB.size(), 32);
    }

    // Runs after every test. faultsOnPicturesAndFromTheCommandLine calls it directly to lift a
    // fault rule that has no count.
    void cleanup() { client().post("/_control/clear", {}, "application/x-www-form-urlencoded"); }

    void login_data() {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("info");
        QTest::newRow("demo member") << FormFields{{"ACTION", "login"},
                                                   {"APPKEY", appKey},
                                                   {"USERKEY", "DEMO1001"}}
                                     << "ok"
                                     << "";
        // A key of the right length (40 characters) with the wrong content.
        QTest::newRow("wrong application key")
            << FormFields{{"ACTION", "login"}, {"APPKEY", QString(40, 'a')}, {"USERKEY", "DEMO1001"}}
            << "error"
            << "not registered";
        QTest::newRow("unknown auth code")
            << FormFields{{"ACTION", "login"}, {"APPKEY", appKey}, {"USERKEY", "DEMO9999"}} << "error"
            << "not valid";
        // One digit shorter than the demo codes.
        QTest::newRow("short auth code")
            << FormFields{{"ACTION", "login"}, {"APPKEY", appKey}, {"USERKEY", "DEMO100"}} << "error"
            << "not valid";
        QTest::newRow("SQL in auth code")
            << FormFields{{"ACTION", "login"}, {"APPKEY", appKey}, {"USERKEY", "' OR 1--"}} << "error"
            << "not valid";
        QTest::newRow("no auth code") << FormFields{{"ACTION", "login"}, {"APPKEY", appKey}} << "error"
                                      << "USERKEY";
        QTest::newRow("no application key")
            << FormFields{{"ACTION", "login"}, {"USERKEY", "DEMO1001"}} << "error"
            << "APPKEY";
    }
    // Each row names the expected status; for errors it also gives a substring of info. An error
    // reply must also carry no auth object.
    void login() {
        QFETCH(FormFields, fields);
        QFETCH(QString, status);
        QFETCH(QString, info);
        const QJsonObject reply = client().api(fields);
        QCOMPARE(reply.value("status").toString(), status);
        if (status == "error") {
            QVERIFY2(reply.value("info").toString().contains(info),
                     qPrintable(reply.value("info").toString()));
            QVERIFY(!reply.contains("auth"));
            return;
        }
        const QJsonObject auth = reply.value("auth").toObject();
        QCOMPARE(auth.value("memberid").toString(), QString("1001"));
        QCOMPARE(auth.value("nic").toString(), QString("LeatherMarc"));
        QCOMPARE(auth.value("fname").toString(), QString("Marc"));
        QCOMPARE(auth.value("lname").toString(), QString("Feldmann"));
        // A fresh login for the same code gives a new key, not the one initTestCase received.
        QVERIFY(auth.value("key").toString() != m_keyA);
        const qint64 stamp = reply.value("server").toObject().value("timestamp").toInteger();
        // The server timestamp is in seconds since the epoch and must be within a minute of the
        // test's clock.
        QVERIFY(qAbs(stamp - QDateTime::currentSecsSinceEpoch()) < 60);
    }

    void actionsAnswerTheirKeys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QStringList>("keys");
        const QStringList message{"msgid", "created", "opened", "preview", "sender", "recipient", "replied"};
        const QStringList member{"memberid", "nic", "fname", "lname", "country", "online", "last_logon"};
        QTest::newRow("newmsgs") << "newmsgs" << FormFields{} << "msglist" << message;
        QTest::newRow("inbox") << "inbox" << FormFields{} << "msglist" << message;
        QTest::newRow("outbox") << "outbox" << FormFields{} << "msglist" << message;
        QTest::newRow("starmsgs") << "starmsgs" << FormFields{} << "msglist" << message;
        QTest::newRow("favemsgs") << "favemsgs" << FormFields{} << "msglist" << message;
        // history lists the messages exchanged with member 1002 and, unlike the other listings,
        // carries a deleted flag.
        QTest::newRow("history") << "history" << FormFields{{"ID", "1002"}} << "msglist"
                                 << (message + QStringList{"deleted"});
        QTest::newRow("msgsearch") << "msgsearch" << FormFields{{"TEXT", "the"}} << "msglist" << message;
        QTest::newRow("listfolders") << "listfolders" << FormFields{} << "folderlist"
                                     << QStringList{"name", "id"};
        QTest::newRow("online") << "online" << FormFields{} << "members" << member;
        QTest::newRow("visitors") << "visitors" << FormFields{} << "visitors" << member;
        QTest::newRow("recent") << "recent" << FormFields{} << "members" << member;
        QTest::newRow("correspondents") << "correspondents" << FormFields{} << "members" << member;
        QTest::newRow("search by word") << "search" << FormFields{{"TEXT", "Berlin"}} << "members" << member;
        // search also takes a member number as its text.
        QTest::newRow("search by number") << "search" << FormFields{{"TEXT", "1005"}} << "members" << member;
        QTest::newRow("photos") << "photos" << FormFields{{"ID", "1001"}} << "photos"
                                << QStringList{"src", "caption"};
        QTest::newRow("calendar") << "calendar" << FormFields{} << "calendar"
                                  << QStringList{"title",       "eventstart", "eventend", "time", "finish",
                                                 "description", "location",   "event",    "img"};
    }
    void actionsAnswerTheirKeys() {
        QFETCH(QString, action);
        QFETCH(FormFields, fields);
        QFETCH(QString, listKey);
        QFETCH(QStringList, keys);
        const QJsonObject reply = client().api(m_keyA, action, fields);
        QCOMPARE(reply.value("status").toString(), QString("ok"));
        const QJsonArray entries = reply.value(listKey).toArray();
        // Every listing must be non-empty in the demo data. Otherwise the key loop below would
        // check nothing.
        QVERIFY2(!entries.isEmpty(), qPrintable(QJsonDocument(reply).toJson()));
        for (const auto& e : entries)
            for (const auto& key : keys)
                QVERIFY2(e.toObject().value(key).isString(), qPrintable(action + ": " + key));
        // A member list reply says in "info" which array it carries.
        if (listKey == "members" || listKey == "visitors")
            QCOMPARE(reply.value("info").toString() == "visitors", listKey == "visitors");
    }

    void singleObjectReplies() {
        const QJsonObject preview =
            client().api(m_keyA, "preview", {{"ID", "1002"}}).value("preview").toObject();
        QCOMPARE(preview.value("fname").toString(), QString("Jonas"));
        // An empty string here covers both an empty nickname and a missing key.
        QCOMPARE(preview.value("nic").toString(), QString());
        QCOMPARE(preview.value("city").toString(), QString("Amsterdam"));
        // The preview's tagtext contains HTML entities, whereas the profile's tagtext below must
        // not contain &bull;.
        QVERIFY(preview.value("tagtext").toString().contains("&nbsp;&bull;"));

        const QJsonObject profile =
            client().api(m_keyA, "profile", {{"ID", "1002"}}).value("profile").toObject();
        for (const char* key : {"redirect", "nic", "fname", "lname", "memberid", "city", "country", "tagtext",
                                "online", "last_logon", "profile", "viewdate", "notes"})
            QVERIFY2(profile.value(key).isString(), key);
        // "0" marks a member who was not renumbered. Member 1000 in profileVisitsAndRenumbering
        // gives "1013" instead.
        QCOMPARE(profile.value("redirect").toString(), QString("0"));
        QVERIFY(!profile.value("tagtext").toString().contains("&bull;"));

        const QJsonObject version = client().api(m_keyA, "version");
        // The version sits nested as version.version and is a string.
        QCOMPARE(version.value("version").toObject().value("version").toString(), QString("147"));
    }

    void badRequests_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("info");
        const QByteArray form = "application/x-www-form-urlencoded";
        // {A} is replaced with A's current key when the test runs.
        QTest::newRow("unknown action") << QByteArray("ACTION=dropall&AUTH={A}") << form << "Unknown action";
        QTest::newRow("no action") << QByteArray("AUTH={A}&ID=3") << form << "Missing field ACTION";
        QTest::newRow("no key") << QByteArray("ACTION=inbox") << form << "Missing field AUTH";
        QTest::newRow("malformed key") << QByteArray("ACTION=inbox&AUTH=abc") << form << "not signed in";
        QTest::newRow("unknown key") << QByteArray("ACTION=inbox&AUTH=0123456789abcdef0123456789abcdef")
                                     << form << "not signed in";
        // "1+OR+1%3D1" decodes to "1 OR 1=1", which must be rejected as an id.
        QTest::newRow("SQL in an id")
            << QByteArray("ACTION=delmsg&AUTH={A}&ID=1+OR+1%3D1") << form << "Invalid ID";
        QTest::newRow("negative id") << QByteArray("ACTION=history&AUTH={A}&ID=-1") << form << "Invalid ID";
        QTest::newRow("empty id") << QByteArray("ACTION=profile&AUTH={A}&ID=") << form << "Invalid ID";
        QTest::newRow("missing id") << QByteArray("ACTION=MSGSTAR&AUTH={A}") << form << "Missing field ID";
        QTest::newRow("unknown message")
            << QByteArray("ACTION=delmsg&AUTH={A}&ID=999999") << form << "not found";
        QTest::newRow("other member's folder")
            << QByteArray("ACTION=folder&AUTH={A}&ID=2") << form << "Folder not found";
        QTest::newRow("unknown member")
            << QByteArray("ACTION=preview&AUTH={A}&ID=424242") << form << "no member";
        // preview of renumbered member 1000 is an error naming the new number. profile of the same
        // member answers ok with a redirect.
        QTest::newRow("renumbered member")
            << QByteArray("ACTION=preview&AUTH={A}&ID=1000") << form << "new number: 1013";
        QTest::newRow("send without text")
            << QByteArray("ACTION=send&AUTH={A}&ID=1002") << form << "Missing field TEXT";
        // "+%0A+" decodes to space, newline, space. Whitespace-only text counts as empty.
        QTest::newRow("send blank text")
            << QByteArray("ACTION=send&AUTH={A}&ID=1002&TEXT=+%0A+") << form << "empty";
        QTest::newRow("send to self")
            << QByteArray("ACTION=send&AUTH={A}&ID=1001&TEXT=hi") << form << "yourself";
        QTest::newRow("send to nobody")
            << QByteArray("ACTION=send&AUTH={A}&ID=5&TEXT=hi") << form << "no member";
        // A semicolon makes IRT invalid, even though the rest of the send is well formed.
        QTest::newRow("bad IRT") << QByteArray("ACTION=send&AUTH={A}&ID=1002&TEXT=hi&IRT=7;DROP") << form
                                 << "Invalid IRT";
        QTest::newRow("empty search")
            << QByteArray("ACTION=msgsearch&AUTH={A}&TEXT=") << form << "search term";
        // "%zz" is not a valid escape, so the whole body is refused even though X is not a known
        // field.
        QTest::newRow("bad escape") << QByteArray("ACTION=inbox&AUTH={A}&X=%zz") << form << "Malformed";
        QTest::newRow("not UTF-8") << QByteArray("ACTION=send&AUTH={A}&ID=1002&TEXT=%ff%fe") << form
                                   << "UTF-8";
        // %00 decodes to valid UTF-8, yet a NUL character is refused with the same UTF-8 message.
        QTest::newRow("NUL character")
            << QByteArray("ACTION=send&AUTH={A}&ID=1002&TEXT=a%00b") << form << "UTF-8";
        QTest::newRow("JSON body") << QByteArray(R"({"ACTION":"inbox"})") << QByteArray("application/json")
                                   << "form fields";
        // 300 KiB already counts as too large. The 17 MiB row must get the same JSON refusal
        // rather than a dropped connection.
        QTest::newRow("large body") << "ACTION=send&AUTH={A}&ID=1002&TEXT=" + QByteArray(300 * 1024, 'x')
                                    << form << "too large";
        QTest::newRow("very large body")
            << "ACTION=send&AUTH={A}&ID=1002&TEXT=" + QByteArray(17 * 1024 * 1024, 'x') << form
            << "too large";
    }
    void badRequests() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, info);
        body.replace("{A}", m_keyA.toLatin1());
        // Snapshots of both members' mailboxes are taken before and after the request. A refused
        // request must leave both unchanged.
        const QByteArray before = mailboxState(m_keyA) + mailboxState(m_keyB);
        const auto answer = client().post("/v4/api.php", body, contentType);
        const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(reply.value("status").toString(), QString("error"));
        // info is matched ignoring case, so the rows need not follow the service's capitalisation.
        QVERIFY2(reply.value("info").toString().contains(info, Qt::CaseInsensitive),
                 qPrintable(reply.value("info").toString()));
        const QByteArray after = mailboxState(m_keyA) + mailboxState(m_keyB);
        QCOMPARE(after, before);
    }

    void sqlMetacharactersAreText() {
        // Wildcards are searched for, not expanded.
        QCOMPARE(list(client().api(m_keyA, "search", {{"TEXT", "%"}}), "members").size(), 0);
        QCOMPARE(list(client().api(m_keyA, "msgsearch", {{"TEXT", "%"}})).size(), 0);
        // Combines a quote, a statement terminator, a comment marker, both LIKE wildcards and a
        // trailing backslash.
        const QString text = "x'); DELETE FROM messages; -- 100% _sure_ \\";
        const QString id = send(m_keyA, "1002", text);
        QVERIFY(!id.isEmpty());
        const QJsonObject shown = client().api(m_keyB, "message", {{"ID", id}}).value("message").toObject();
        QCOMPARE(shown.value("content").toString(), text);
        // Searching for text containing '%' and '_' finds exactly this one message and no others.
        QCOMPARE(ids(list(client().api(m_keyB, "msgsearch", {{"TEXT", "100% _sure_"}}))), QStringList{id});
        // A's inbox still has more than five messages, so the text ran no DELETE.
        QVERIFY(list(client().api(m_keyA, "inbox")).size() > 5);
    }

    void deliveryReadingAndAnswering() {
        const QString text = "Hi Jonas, see #1003 and /e/5 or https://example.org/route, thanks";
        const QString id = send(m_keyA, "1002", text);
        QVERIFY(!id.isEmpty());

        QVERIFY(ids(list(client().api(m_keyA, "outbox"))).contains(id));
        const QJsonObject fresh = entry(list(client().api(m_keyB, "newmsgs")), id);
        QCOMPARE(fresh.value("opened").toString(), QString("n"));
        QCOMPARE(fresh.value("sender").toString(), QString("1001"));
        // The text is cut after 60 characters, here ending in "t", and an ellipsis is appended.
        QCOMPARE(fresh.value("preview").toString(),
                 QString("Hi Jonas, see #1003 and /e/5 or https://example.org/route, t…"));

        // Only the recipient's reading marks it opened.
        client().api(m_keyA, "message", {{"ID", id}});
        QVERIFY(ids(list(client().api(m_keyB, "newmsgs"))).contains(id));
        const QJsonObject message = client().api(m_keyB, "message", {{"ID", id}}).value("message").toObject();
        QCOMPARE(message.value("content").toString(), text);
        QCOMPARE(message.value("msgid").toString(), id);
        // "#1003" becomes a JSON array string of profile ids, "/e/5" becomes the event number, and
        // the https address is copied as url.
        QCOMPARE(message.value("profiles").toString(), QString(R"(["1003"])"));
        QCOMPARE(message.value("calendar").toString(), QString("5"));
        QCOMPARE(message.value("url").toString(), QString("https://example.org/route"));
        QVERIFY(!ids(list(client().api(m_keyB, "newmsgs"))).contains(id));
        QCOMPARE(entry(list(client().api(m_keyB, "inbox")), id).value("opened").toString(), QString("y"));

        const QJsonObject answer =
            client().api(m_keyB, "send", {{"ID", "1001"}, {"TEXT", "Thanks!"}, {"IRT", id}});
        QCOMPARE(answer.value("status").toString(), QString("ok"));
        // A reply with IRT marks the original message as replied in the replier's inbox.
        QCOMPARE(entry(list(client().api(m_keyB, "inbox")), id).value("replied").toString(), QString("y"));
        QVERIFY(ids(list(client().api(m_keyA, "inbox"))).contains(answer.value("msgid").toString()));

        const QJsonObject plain = client().api(m_keyB, "message", {{"ID", answer.value("msgid").toString()}});
        const QJsonObject plainMessage = plain.value("message").toObject();
        // A message with no references carries none of the profiles, calendar or url keys.
        QVERIFY(!plainMessage.contains("profiles") && !plainMessage.contains("calendar") &&
                !plainMessage.contains("url"));
    }

    void filing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("view");
        // Each row gives a filing action and the listing where the message should then appear.
        // delete has no listing and is checked through history instead.
        QTest::newRow("star") << "MSGSTAR"
                              << "starmsgs";
        QTest::newRow("favourite") << "MSGFAVE"
                                   << "favemsgs";
        QTest::newRow("save") << "MSGSAVE"
                              << "folder";
        QTest::newRow("delete") << "delmsg"
                                << "";
    }
    void filing() {
        QFETCH(QString, action);
        QFETCH(QString, view);
        const QString id = send(m_keyA, "1002", "File me: " + action);
        QCOMPARE(client().api(m_keyB, action, {{"ID", id}}).value("status").toString(), QString("ok"));
        // Any filing action takes the message out of the recipient's inbox.
        QVERIFY(!ids(list(client().api(m_keyB, "inbox"))).contains(id));
        // The sender's copy stays where it was.
        QVERIFY(ids(list(client().api(m_keyA, "outbox"))).contains(id));
        if (view.isEmpty()) {
            // A deleted message stays in history with deleted set to "y".
            QCOMPARE(entry(list(client().api(m_keyB, "history", {{"ID", "1001"}})), id)
                         .value("deleted")
                         .toString(),
                     QString("y"));
            return;
        }
        FormFields fields;
        if (view == "folder") {
            const QJsonArray folders = list(client().api(m_keyB, "listfolders"), "folderlist");
            // The first folder is "Saved". Its id becomes the ID field for the folder listing
            // below.
            QCOMPARE(folders.first().toObject().value("name").toString(), QString("Saved"));
            fields << qMakePair(QString("ID"), folders.first().toObject().value("id").toString());
        }
        QVERIFY(ids(list(client().api(m_keyB, view, fields))).contains(id));
        // MSGINBOX moves the message back to the inbox, and it must then be gone from the listing
        // where it was filed.
        QCOMPARE(client().api(m_keyB, "MSGINBOX", {{"ID", id}}).value("status").toString(), QString("ok"));
        QVERIFY(ids(list(client().api(m_keyB, "inbox"))).contains(id));
        QVERIFY(!ids(list(client().api(m_keyB, view, fields))).contains(id));
    }

    void revoke() {
        const QString unread = send(m_keyA, "1002", "Sorry, wrong person");
        // Member B, the recipient, cannot revoke a message that A sent.
        QCOMPARE(client().api(m_keyB, "REVOKE", {{"ID", unread}}).value("info").toString(),
                 QString("You can only revoke messages you sent"));
        QCOMPARE(client().api(m_keyA, "REVOKE", {{"ID", unread}}).value("status").toString(), QString("ok"));
        QVERIFY(!ids(list(client().api(m_keyA, "outbox"))).contains(unread));
        QVERIFY(!ids(list(client().api(m_keyB, "inbox"))).contains(unread));
        // A revoked unread message cannot be fetched by the recipient any more.
        QCOMPARE(client().api(m_keyB, "message", {{"ID", unread}}).value("status").toString(),
                 QString("error"));

        const QString read = send(m_keyA, "1002", "Too late to take back");
        // Once B has opened the message, A's revoke is refused and the message stays in B's inbox.
        client().api(m_keyB, "message", {{"ID", read}});
        const QJsonObject refused = client().api(m_keyA, "REVOKE", {{"ID", read}});
        QCOMPARE(refused.value("status").toString(), QString("error"));
        QVERIFY(ids(list(client().api(m_keyB, "inbox"))).contains(read));
    }

    void membersReachOnlyTheirOwnMessages() {
        // A message between two other members.
        const QString other = client().login("DEMO1003");
        const QString id = send(other, "1004", "Private between 1003 and 1004");
        const QByteArray before = mailboxState(other);
        // Every action that takes a message id answers the same "Message not found" for a message
        // A takes no part in.
        for (const char* action :
             {"message", "delmsg", "msgtonote", "MSGSTAR", "MSGFAVE", "MSGSAVE", "MSGINBOX", "REVOKE"}) {
            const QJsonObject reply = client().api(m_keyA, action, {{"ID", id}});
            QCOMPARE(reply.value("status").toString(), QString("error"));
            QCOMPARE(reply.value("info").toString(), QString("Message not found"));
        }
        QCOMPARE(mailboxState(other), before);
        // msgsearch must not find the other members' message either.
        QVERIFY(!list(client().api(m_keyA, "msgsearch", {{"TEXT", "Private between"}})).size());
    }

    void notesShowInTheProfile() {
        // The text contains HTML-special characters and a newline, to check how notes are escaped.
        const QString id = send(m_keyB, "1001", "Meet at <b>8</b>\nat the bar & grill");
        QCOMPARE(client().api(m_keyA, "msgtonote", {{"ID", id}}).value("status").toString(), QString("ok"));
        const QString notes = client()
                                  .api(m_keyA, "profile", {{"ID", "1002"}})
                                  .value("profile")
                                  .toObject()
                                  .value("notes")
                                  .toString();
        // In the note, <, > and & become entities and the newline becomes <br />.
        QVERIFY2(notes.contains("Meet at &lt;b&gt;8&lt;/b&gt;<br />at the bar &amp; grill"),
                 qPrintable(notes));
        QVERIFY(notes.startsWith("<p>Met Jonas")); // appended to the notes already there
        // Notes are private to their writer.
        QVERIFY(!client()
                     .api(m_keyB, "profile", {{"ID", "1001"}})
                     .value("profile")
                     .toObject()
                     .value("notes")
                     .toString()
                     .contains("bar &amp; grill"));
        // A system alert, whose sender is "-1", cannot be turned into a note.
        const QJsonObject alert = client().api(m_keyA, "msgtonote", {{"ID", firstAlert(m_keyA)}});
        QCOMPARE(alert.value("status").toString(), QString("error"));
    }

    // Returns the first inbox message whose sender is "-1", or an empty string if there is none.
    QString firstAlert(const QString& key) {
        for (const auto& e : list(client().api(key, "inbox")))
            if (e.toObject().value("sender").toString() == "-1")
                return e.toObject().value("msgid").toString();
        return {};
    }

    void profileVisitsAndRenumbering() {
        // Member 1010 views A's profile, so 1010 must then appear in A's visitors.
        const QString visitor = client().login("DEMO1010");
        client().api(visitor, "profile", {{"ID", "1001"}});
        QVERIFY(ids(list(client().api(m_keyA, "visitors"), "visitors"), "memberid").contains("1010"));
        const QJsonObject seen =
            client().api(m_keyA, "profile", {{"ID", "1010"}}).value("profile").toObject();
        // viewdate is a string of seconds since the epoch, within a minute of now.
        QVERIFY(qAbs(seen.value("viewdate").toString().toLongLong() - QDateTime::currentSecsSinceEpoch()) <
                60);
        // Looking at one's own profile is no visit.
        QVERIFY(!client()
                     .api(m_keyA, "profile", {{"ID", "1001"}})
                     .value("profile")
                     .toObject()
                     .contains("viewdate"));

        // profile of renumbered member 1000 answers ok, with the new number given in redirect.
        const QJsonObject moved = client().api(m_keyA, "profile", {{"ID", "1000"}});
        QCOMPARE(moved.value("status").toString(), QString("ok"));
        QCOMPARE(moved.value("profile").toObject().value("redirect").toString(), QString("1013"));
        // Signing in makes a member show as online.
        QVERIFY(ids(list(client().api(m_keyA, "online"), "members"), "memberid").contains("1010"));
    }

    void purgeAndFileReadMessages() {
        // Uses its own process, because filing and purging would empty the shared service's
        // mailboxes for later tests.
        StandinProcess fresh;
        QVERIFY2(fresh.isReady(), qPrintable(fresh.errorString()));
        StandinClient c(fresh);
        const QString key = c.login(fresh.authCodeB());
        const QJsonArray inbox = list(c.api(key, "inbox"));
        QStringList read, unread;
        for (const auto& e : inbox)
            (e.toObject().value("opened").toString() == "n" ? unread : read)
                << e.toObject().value("msgid").toString();
        // The demo inbox must hold both read and unread messages, or the filing checks below would
        // prove nothing.
        QVERIFY(!read.isEmpty() && !unread.isEmpty());
        QVERIFY(!list(c.api(key, "outbox")).isEmpty());

        // FILEIN leaves only unread messages in the inbox. FILEOUT empties the outbox. The read
        // messages must land in the first folder.
        QCOMPARE(c.api(key, "FILEIN").value("status").toString(), QString("ok"));
        QCOMPARE(c.api(key, "FILEOUT").value("status").toString(), QString("ok"));
        QCOMPARE(ids(list(c.api(key, "inbox"))), unread);
        QVERIFY(list(c.api(key, "outbox")).isEmpty());
        const QString saved =
            list(c.api(key, "listfolders"), "folderlist").first().toObject().value("id").toString();
        const QStringList filed = ids(list(c.api(key, "folder", {{"ID", saved}})));
        for (const auto& id : read)
            QVERIFY(filed.contains(id));

        // The client signs in as A through the static overload and sends to B; key still belongs
        // to B.
        const QString incoming = send(c, c.login(fresh.authCodeA()), "1002", "after filing");
        // purgein empties the inbox, unread messages included. The purged message stays in history
        // marked deleted.
        QCOMPARE(c.api(key, "purgein").value("status").toString(), QString("ok"));
        QVERIFY(list(c.api(key, "inbox")).isEmpty());
        QVERIFY(list(c.api(key, "newmsgs")).isEmpty());
        QCOMPARE(entry(list(c.api(key, "history", {{"ID", "1001"}})), incoming).value("deleted").toString(),
                 QString("y"));
        c.api(key, "send", {{"ID", "1001"}, {"TEXT", "one more"}});
        // purgeout empties the outbox but leaves the messages already filed in the Saved folder.
        QCOMPARE(c.api(key, "purgeout").value("status").toString(), QString("ok"));
        QVERIFY(list(c.api(key, "outbox")).isEmpty());
        QVERIFY(!list(c.api(key, "folder", {{"ID", saved}})).isEmpty());
    }
    // Same as the member function, but for a client other than the shared one.
    static QString send(StandinClient& c, const QString& key, const QString& to, const QString& text) {
        return c.api(key, "send", {{"ID", to}, {"TEXT", text}}).value("msgid").toString();
    }

    void signOutAndExpiry() {
        const QString key = client().login("DEMO1020");
        // After logout the same key is refused with "error", not with "reauth".
        QCOMPARE(client().api(key, "logout").value("status").toString(), QString("ok"));
        QCOMPARE(client().api(key, "inbox").value("status").toString(), QString("error"));

        // Expired keys answer "reauth" until the member signs in again.
        const QString stale = client().login("DEMO1021");
        // Expires sessions through the control endpoint. The stale key then answers "reauth" until
        // a new login.
        client().post("/_control/expire", {}, "application/x-www-form-urlencoded");
        QCOMPARE(client().api(stale, "inbox").value("status").toString(), QString("reauth"));
        QCOMPARE(client().api(stale, "newmsgs").value("status").toString(), QString("reauth"));
        const QString renewed = client().login("DEMO1021");
        QCOMPARE(client().api(renewed, "inbox").value("status").toString(), QString("ok"));
        // Signs in A and B again so later tests do not run with keys that the expiry may have made
        // stale.
        m_keyA = client().login(m_service->authCodeA());
        m_keyB = client().login(m_service->authCodeB());
    }

    void faults_data() {
        QTest::addColumn<FormFields>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // "" = empty; "json" = the normal reply
        QTest::addColumn<QString>("missingKey");
        QTest::newRow("empty") << FormFields{{"action", "inbox"}, {"kind", "empty"}} << 200 << QByteArray()
                               << "";
        // Each row installs one rule for inbox or a path and states the HTTP status and body
        // expected for the next request.
        QTest::newRow("not JSON") << FormFields{{"action", "inbox"}, {"kind", "notjson"}} << 200
                                  << QByteArray("<html><body>Service temporarily unavailable</body></html>\n")
                                  << "";
        QTest::newRow("HTTP 500") << FormFields{{"action", "inbox"}, {"kind", "http500"}} << 500
                                  << QByteArray("500") << "";
        QTest::newRow("reauth") << FormFields{{"action", "inbox"}, {"kind", "reauth"}} << 200
                                << QByteArray("reauth") << "";
        QTest::newRow("omit list") << FormFields{{"action", "inbox"}, {"kind", "omit"}, {"key", "msglist"}}
                                   << 200 << QByteArray("json") << "msglist";
        QTest::newRow("omit entry key") << FormFields{{"action", "inbox"}, {"kind", "omit"}, {"key", "msgid"}}
                                        << 200 << QByteArray("json") << "msgid";
        // A reply that is dripped out slowly must still arrive equal to the normal one.
        QTest::newRow("drip") << FormFields{{"action", "inbox"},
                                            {"kind", "drip"},
                                            {"ms", "1"},
                                            {"bytes", "997"}}
                              << 200 << QByteArray("json") << "";
        QTest::newRow("delay") << FormFields{{"action", "inbox"}, {"kind", "delay"}, {"ms", "30"}} << 200
                               << QByteArray("json") << "";
        // A short stall yields status 200 and an empty body.
        QTest::newRow("short stall") << FormFields{{"action", "inbox"}, {"kind", "stall"}, {"ms", "30"}}
                                     << 200 << QByteArray() << "";
        // The rule is matched by path, and "/v4/api" catches the /v4/api.php request.
        QTest::newRow("by path") << FormFields{{"path", "/v4/api"}, {"kind", "http500"}} << 500
                                 << QByteArray("500") << "";
        // A rule for outbox must leave the inbox request untouched.
        QTest::newRow("other action untouched")
            << FormFields{{"action", "outbox"}, {"kind", "empty"}} << 200 << QByteArray("json") << "";
    }
    void faults() {
        QFETCH(FormFields, rule);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, missingKey);
        // Captures the normal inbox reply before installing the rule, to compare against
        // afterwards.
        const QByteArray normal = QJsonDocument(client().api(m_keyA, "inbox")).toJson(QJsonDocument::Compact);
        // count=1 limits the rule to a single matching request.
        fault(rule + FormFields{{"count", "1"}});
        const auto answer =
            client().post("/v4/api.php", StandinClient::encode({{"ACTION", "inbox"}, {"AUTH", m_keyA}}),
                          "application/x-www-form-urlencoded");
        QCOMPARE(answer.status, status);
        const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
        if (body == "json") {
            QCOMPARE(reply.value("status").toString(), QString("ok"));
            // Both sides are reserialised as compact JSON, so whitespace differences do not count.
            if (missingKey.isEmpty())
                QCOMPARE(QJsonDocument::fromJson(answer.body).toJson(QJsonDocument::Compact), normal);
            else
                QVERIFY(!answer.body.contains("\"" + missingKey.toLatin1() + "\""));
        } else if (body == "reauth" || body == "500") {
            // The error status or word only has to appear somewhere in the body.
            QVERIFY(answer.body.contains(body));
        } else {
            QCOMPARE(answer.body, body);
        }
        // count=1: the next request is answered normally again.
        QCOMPARE(QJsonDocument(client().api(m_keyA, "inbox")).toJson(QJsonDocument::Compact), normal);
    }

    void faultsOnPicturesAndFromTheCommandLine() {
        // This rule has no count, so it applies to every matching request until cleanup; both
        // fetches below come back empty.
        fault({{"path", "/v4/previews/"}, {"kind", "empty"}});
        QCOMPARE(client().get("/v4/previews/" + m_keyA + "/1002").body, QByteArray());
        QCOMPARE(client().get("/v4/previews/" + m_keyA + "/1002").body, QByteArray());
        // After cleanup the preview is a real picture again, of more than 500 bytes.
        cleanup();
        QVERIFY(client().get("/v4/previews/" + m_keyA + "/1002").body.size() > 500);

        // A rule with an unknown kind is refused.
        const auto refused = client().post("/_control/fault", "action=inbox&kind=explode",
                                           "application/x-www-form-urlencoded");
        QCOMPARE(QJsonDocument::fromJson(refused.body).object().value("status").toString(), QString("error"));

        // The same rule, written as comma-separated pairs on the command line, is active from the
        // first request.
        StandinProcess faulty({"--fault", "action=version,kind=omit,key=version"});
        QVERIFY2(faulty.isReady(), qPrintable(faulty.errorString()));
        StandinClient c(faulty);
        const QJsonObject reply = c.api(c.login(faulty.authCodeA()), "version");
        QCOMPARE(reply.value("status").toString(), QString("ok"));
        QVERIFY(!reply.contains("version"));
    }

    void upload_data() {
        QTest::addColumn<QByteArray>("boundary");
        QTest::addColumn<bool>("validKey");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("info"); // empty = success
        // The boundary is "KWX" followed by the application id. The "other application" row keeps
        // the prefix but replaces the id with zeros and is refused as not registered.
        const QByteArray boundary = "KWX" + appId.toLatin1();
        QTest::newRow("photo") << boundary << true << jpeg(640, 480) << "";
        // The picture ends with CRLF, "--" and the start of the real boundary, so only a full
        // boundary match may end the part.
        QTest::newRow("photo containing the boundary's start")
            << boundary << true << jpeg(64, 64) + "\r\n--KWX3d3a"
            << "";
        QTest::newRow("other application")
            << QByteArray("KWX" + QByteArray(40, '0')) << true << jpeg(64, 64) << "not registered";
        // An AUTH of 32 'f' characters, the length of a real key.
        QTest::newRow("not signed in") << boundary << false << jpeg(64, 64) << "not signed in";
        QTest::newRow("not a JPEG") << boundary << true << QByteArray("GIF89a not really") << "not a JPEG";
        QTest::newRow("no picture") << boundary << true << QByteArray() << "No photo";
    }
    void upload() {
        QFETCH(QByteArray, boundary);
        QFETCH(bool, validKey);
        QFETCH(QByteArray, picture);
        QFETCH(QString, info);
        const QString key = client().login("DEMO1005");
        // The photo count is taken before the upload, so a refused upload can be shown to add
        // nothing.
        const int before = list(client().api(key, "photos", {{"ID", "1005"}}), "photos").size();
        const auto answer = client().post(
            "/v4/upload.php", uploadBody(boundary, validKey ? key.toLatin1() : QByteArray(32, 'f'), picture),
            "multipart/form-data; boundary=" + boundary);
        const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
        const QJsonArray photos = list(client().api(key, "photos", {{"ID", "1005"}}), "photos");
        if (!info.isEmpty()) {
            QCOMPARE(reply.value("status").toString(), QString("error"));
            QVERIFY2(reply.value("info").toString().contains(info),
                     qPrintable(reply.value("info").toString()));
            QCOMPARE(photos.size(), before);
            return;
        }
        QCOMPARE(reply.value("status").toString(), QString("ok"));
        QVERIFY(!reply.value("success").toString().isEmpty());
        QCOMPARE(photos.size(), before + 1);
        const QString src = photos.last().toObject().value("src").toString();
        // src is an absolute address on the service.
        QVERIFY(src.startsWith(m_service->baseUrl() + "/"));
        // Stripping the base gives the path. The bytes served must equal the uploaded picture
        // exactly.
        QCOMPARE(client().get(src.mid(m_service->baseUrl().size())).body, picture);
    }

    void pictures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size"); // invalid = not found
        QTest::newRow("preview") << "/v4/previews/{A}/1002" << QSize(100, 150);
        // A 32-character key that belongs to no session.
        QTest::newRow("preview, bad key") << "/v4/previews/0123456789abcdef0123456789abcdef/1002" << QSize();
        // An encoded slash inside the member number must not reach a file.
        QTest::newRow("preview, bad member") << "/v4/previews/{A}/10%2F02" << QSize();
        QTest::newRow("photo") << "/v4/photos/members/1.jpg" << QSize(600, 450);
        // An encoded "../" together with a NUL byte must give 404.
        QTest::newRow("photo, not a number") << "/v4/photos/members/..%2Fskev.sqlite%00.jpg" << QSize();
        QTest::newRow("event picture") << "/v4/photos/events/1/skev_event1_1001.jpg" << QSize(400, 200);
        // A picture name of event 1 requested under event 2 is not found.
        QTest::newRow("event picture, other event's name")
            << "/v4/photos/events/2/skev_event1_1001.jpg" << QSize();
        QTest::newRow("event picture, path") << "/v4/photos/events/1/..%2F..%2Fca.pem" << QSize();
        QTest::newRow("event without picture") << "/v4/photos/events/3/" << QSize();
    }
    void pictures() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        path.replace("{A}", m_keyA);
        const auto answer = client().get(path);
        if (!size.isValid()) {
            // Every refused path answers 404 rather than some other error.
            QCOMPARE(answer.status, 404);
            return;
        }
        QCOMPARE(answer.status, 200);
        // The body must decode as a JPEG of exactly the expected size.
        QCOMPARE(QImage::fromData(answer.body, "JPEG").size(), size);
    }

    void websitePages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("event") << "/e/1" << 200 << "Leather Weekend Berlin";
        QTest::newRow("unknown event") << "/e/99" << 404 << "Not found";
        QTest::newRow("member") << "/profiles/1001" << 200 << "LeatherMarc";
        // The page of renumbered member 1000 links to the new number.
        QTest::newRow("renumbered member") << "/profiles/1000" << 200 << "/profiles/1013";
        QTest::newRow("download page") << "/apps/mac" << 200 << "1.4.7";
        QTest::newRow("dress code") << "/dresscode" << 200 << "Police bike leathers";
        QTest::newRow("style sheet") << "/api/styles.css" << 200 << "body{";
        // The auth page, given the application id, shows the demo codes.
        QTest::newRow("auth page") << "/v4/app_auth.php?auth=" + appId << 200 << "DEMO1002";
        QTest::newRow("auth page, other application")
            << "/v4/app_auth.php?auth=abc" << 400 << "Unknown application";
    }
    void websitePages() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, text);
        const auto answer = client().get(path);
        QCOMPARE(answer.status, status);
        // On failure, the first 300 bytes of the body are shown.
        QVERIFY2(QString::fromUtf8(answer.body).contains(text), answer.body.left(300).constData());
    }

    // Whatever the client takes, a large listing is sent plain or gzipped at once, never in brotli at the
    // slowest setting that the HTTP library would pick for "br".
    void contentEncoding_data() {
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("encoding"); // empty: none
        // Each row pairs an Accept-Encoding header with the Content-Encoding expected back, which
        // is gzip or none.
        QTest::newRow("what the program sends")
            << QByteArray("zstd, br, gzip, deflate") << QByteArray("gzip");
        QTest::newRow("brotli only") << QByteArray("br") << QByteArray();
        // q=0 refuses gzip, so the reply is plain even though br is offered.
        QTest::newRow("gzip refused") << QByteArray("gzip;q=0, br") << QByteArray();
        QTest::newRow("anything") << QByteArray("*") << QByteArray("gzip");
        QTest::newRow("anything but gzip") << QByteArray("*, gzip;q=0") << QByteArray();
        // Coding names and "q" are matched ignoring case, and spaces around ';' are allowed.
        QTest::newRow("weighted, upper case") << QByteArray("br;q=1.0, GZIP ; Q=0.5") << QByteArray("gzip");
        QTest::newRow("plain only") << QByteArray("identity") << QByteArray();
    }
    void contentEncoding() {
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, encoding);
        const QByteArray request = StandinClient::encode({{"AUTH", m_keyA}, {"ACTION", "inbox"}});
        const auto plain = client().post("/v4/api.php", request, "application/x-www-form-urlencoded",
                                         {{"Accept-Encoding", "identity"}});
        QCOMPARE(plain.header("Content-Encoding"), QByteArray());
        // The inbox listing must have at least 20 entries, so the body is large.
        QVERIFY(list(QJsonDocument::fromJson(plain.body).object()).size() >= 20);

        const auto answer = client().post("/v4/api.php", request, "application/x-www-form-urlencoded",
                                          {{"Accept-Encoding", accept}});
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Encoding"), encoding);
        // A gzipped reply must unpack to exactly the plain bytes.
        QCOMPARE(encoding.isEmpty() ? answer.body : gunzip(answer.body), plain.body);
    }

    void demoData() {
        // Uses its own process, so the counts below see demo data untouched by other tests.
        StandinProcess fresh;
        QVERIFY2(fresh.isReady(), qPrintable(fresh.errorString()));
        StandinClient c(fresh);
        for (const QString& code : {fresh.authCodeA(), fresh.authCodeB()}) {
            const QString key = c.login(code);
            const QJsonArray inbox = list(c.api(key, "inbox"));
            int unread = 0, replied = 0, alerts = 0;
            for (const auto& e : inbox) {
                // Each true comparison adds 1 to its count.
                unread += e.toObject().value("opened").toString() == "n";
                replied += e.toObject().value("replied").toString() == "y";
                alerts += e.toObject().value("sender").toString() == "-1";
            }
            QVERIFY(inbox.size() >= 20);
            QVERIFY(unread >= 5);
            QVERIFY(replied >= 1);
            QVERIFY(alerts >= 1);
            QVERIFY(!list(c.api(key, "starmsgs")).isEmpty());
            QVERIFY(!list(c.api(key, "favemsgs")).isEmpty());
            const QJsonArray folders = list(c.api(key, "listfolders"), "folderlist");
            // Each demo member has exactly three folders, and together they hold at least one
            // filed message.
            QCOMPARE(folders.size(), 3);
            int filed = 0;
            for (const auto& f : folders)
                filed += list(c.api(key, "folder", {{"ID", f.toObject().value("id").toString()}})).size();
            QVERIFY(filed >= 1);
        }
        const QString key = c.login(fresh.authCodeA());
        // Demo members run from 1001 to 1030: every one has a preview and 1031 does not.
        for (int member = 1001; member <= 1030; ++member)
            QCOMPARE(c.api(key, "preview", {{"ID", QString::number(member)}}).value("status").toString(),
                     QString("ok"));
        QCOMPARE(c.api(key, "preview", {{"ID", "1031"}}).value("status").toString(), QString("error"));
        const QJsonArray events = list(c.api(key, "calendar"), "calendar");
        // Exactly ten events, among them an untimed event with an end date, an untimed event
        // without one, and an event without a picture.
        QCOMPARE(events.size(), 10);
        bool untimedWithEnd = false, untimedWithoutEnd = false, withoutPicture = false;
        for (const auto& e : events) {
            const QJsonObject o = e.toObject();
            untimedWithEnd |=
                o.value("time").toString().isEmpty() && !o.value("eventend").toString().isEmpty();
            untimedWithoutEnd |=
                o.value("time").toString().isEmpty() && o.value("eventend").toString().isEmpty();
            withoutPicture |= o.value("img").toString().isEmpty();
        }
        QVERIFY(untimedWithEnd && untimedWithoutEnd && withoutPicture);
        // The same seed gives the same data.
        StandinProcess twin;
        StandinClient t(twin);
        const QString twinKey = t.login(twin.authCodeA());
        QCOMPARE(ids(list(t.api(twinKey, "outbox"))), ids(list(c.api(key, "outbox"))));
    }
};

QTEST_GUILESS_MAIN(TestStandin)
#include "tst_standin.moc"
