// Form bodies, reply reading, dates, display names and replacement service addresses.
#include "members/memberrows.h"
#include "messages/rows.h"
#include "service/endpoints.h"
#include "service/formencode.h"
#include "service/names.h"
#include "service/reply.h"
#include "service/timefmt.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <ctime>
#include <limits>

class TestService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void encodesText_data();
    void encodesText();
    void encodesFields();
    void parsesReplies_data();
    void parsesReplies();
    void listKeptApartReadsAsWhole_data();
    void listKeptApartReadsAsWhole();
    void largeReplyKeepsListApart();
    void readsText_data();
    void readsText();
    void checksStatus_data();
    void checksStatus();
    void formatsCalendarDate_data();
    void formatsCalendarDate();
    void convertsTimestamps();
    void datesAgreeOnEveryPath_data();
    void datesAgreeOnEveryPath();
    void offsetFollowsClock();
    void buildsDisplayName_data();
    void buildsDisplayName();
    void readsEntryDisplayName_data();
    void readsEntryDisplayName();
    void readsBaseAddress_data();
    void readsBaseAddress();
};

void TestService::initTestCase() {
    // A zone with daylight saving, so that a date in its gap or overlap would show if any path asked the
    // system's zone; set before any date is converted.
    qputenv("TZ", "Europe/London");
    // The C runtime rereads TZ only on tzset, so the zone change made above takes effect for the
    // time functions in this process.
    tzset();
}

// Form encoding: a space becomes +, while + and the separators & = % are percent-escaped.
// Non-ASCII text is escaped byte by byte from UTF-8 in upper-case hex, unreserved characters are
// kept, and empty text gives an empty byte array.
void TestService::encodesText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("space is plus") << "a b" << QByteArray("a+b");
    QTest::newRow("plus is escaped") << "1+1" << QByteArray("1%2B1");
    QTest::newRow("separators") << "a&b=c%d" << QByteArray("a%26b%3Dc%25d");
    // ë is the two bytes C3 AB and € the three bytes E2 82 AC; the space between them becomes +.
    QTest::newRow("UTF-8") << QString::fromUtf8("Zoë €") << QByteArray("Zo%C3%AB+%E2%82%AC");
    QTest::newRow("line ends") << "a\r\nb" << QByteArray("a%0D%0Ab");
    QTest::newRow("unreserved stay") << "A-z_0.9~" << QByteArray("A-z_0.9~");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestService::encodesText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(formEncode(text), encoded);
}

// Each pair is written as name=value with the value encoded, and the pairs are joined with &.
void TestService::encodesFields() {
    const Fields fields{{QStringLiteral("ACTION"), QStringLiteral("send")},
                        {QStringLiteral("MSG"), QStringLiteral("hi there")}};
    QCOMPARE(encodeForm(fields), QByteArray("ACTION=send&MSG=hi+there"));
}

// Any body that is not a JSON object becomes an error status with info "Connection failed" and
// counts as having a status. An object whose status is not text counts as having none, even though
// statusOf still reads a number as its digits ("200").
void TestService::parsesReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasStatus");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("info");
    QTest::newRow("ok") << QByteArray(R"({"status":"ok"})") << true << "ok" << QString();
    QTest::newRow("empty") << QByteArray() << true << "error"
                           << "Connection failed";
    QTest::newRow("not JSON") << QByteArray("<html>500</html>") << true << "error"
                              << "Connection failed";
    QTest::newRow("array") << QByteArray("[1,2]") << true << "error"
                           << "Connection failed";
    QTest::newRow("truncated") << QByteArray(R"({"status":"o)") << true << "error"
                               << "Connection failed";
    QTest::newRow("no status") << QByteArray("{}") << false << QString() << QString();
    // Counts as no status: the envelope's key error, not each operation's.
    QTest::newRow("status of wrong type")
        << QByteArray(R"({"status":[1]})") << false << QString() << QString();
    QTest::newRow("status a number") << QByteArray(R"({"status":200})") << false << "200" << QString();
}

// The info is read through readText, with absent info compared as an empty string.
void TestService::parsesReplies() {
    QFETCH(QByteArray, body);
    QFETCH(bool, hasStatus);
    QFETCH(QString, status);
    QFETCH(QString, info);
    const ParsedReply r = parseReply(body);
    QCOMPARE(r.hasStatus, hasStatus);
    QCOMPARE(statusOf(r.object), status);
    QCOMPARE(readText(r.object, QStringLiteral("info")).value_or(QString()), info);
}

void TestService::listKeptApartReadsAsWhole_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("apart"); // whether the list is kept apart (else the whole reply is parsed)
    // The preview's text holds ]},{" and ends in an escaped backslash, so a scan that looked at
    // brackets without tracking strings would end the list too early.
    const QByteArray entry = R"({"msgid":"1","sender":"77","preview":"a \"]},{\" b \\"})";
    QTest::newRow("objects") << R"({"status":"ok","msglist":[)" + entry + "," + entry + "]}" << true;
    QTest::newRow("empty list") << QByteArray(R"({"status":"ok","msglist":[]})") << true;
    // The list comes before the status, surrounded by every kind of JSON whitespace, and holds
    // nested arrays, null and nested objects.
    QTest::newRow("list first, spaces everywhere")
        << QByteArray(
               " {\n\t\"msglist\" :\r\n[ 1 , \"two\" ,null,[3,[4]] , {\"x\":{}} ] , \"status\" : \"ok\" } ")
        << true;
    // A "msglist" inside an earlier nested value does not count; only the top-level key does, and
    // a ] inside a string does not end its list.
    QTest::newRow("other values around")
        << QByteArray(R"({"a":[1,{"msglist":[9]}],"msglist":[{"b":"]"}],"c":"x"})") << true;
    // From here on, every row is a body that must be read whole; for malformed bodies, that whole
    // read gives the "Connection failed" object.
    QTest::newRow("a faulty entry") << QByteArray(R"({"status":"ok","msglist":[{"msgid":}]})") << false;
    // Qt's parser takes a tab inside a string; so does the list kept apart.
    QTest::newRow("a control character in an entry")
        << QByteArray("{\"status\":\"ok\",\"msglist\":[\"a\tb\"]}") << true;
    QTest::newRow("brackets crossed in an entry")
        << QByteArray(R"({"status":"ok","msglist":[[}]]})") << false;
    QTest::newRow("no comma between entries") << QByteArray(R"({"status":"ok","msglist":[{} {}]})") << false;
    QTest::newRow("a comma after the last entry")
        << QByteArray(R"({"status":"ok","msglist":[{},]})") << false;
    QTest::newRow("two entries without a comma") << QByteArray(R"({"status":"ok","msglist":[1 2]})") << false;
    // A key spelled with an escape is the same key once parsed, but it is not taken apart, and the
    // body is read whole instead.
    QTest::newRow("key written with an escape")
        << QByteArray(R"({"status":"ok","msg\u006cist":[1]})") << false;
    // A key written twice, plainly or through an escape, is also read whole rather than kept
    // apart.
    QTest::newRow("key written twice")
        << QByteArray(R"({"status":"ok","msglist":[1],"msglist":[2]})") << false;
    QTest::newRow("escaped twin after it")
        << QByteArray(R"({"status":"ok","msglist":[1],"msg\u006cist":[2]})") << false;
    QTest::newRow("list is an object") << QByteArray(R"({"status":"ok","msglist":{"a":1}})") << false;
    QTest::newRow("no list") << QByteArray(R"({"status":"ok"})") << false;
    QTest::newRow("something after the reply") << QByteArray(R"({"status":"ok","msglist":[1]} x)") << false;
    QTest::newRow("unended list") << QByteArray(R"({"status":"ok","msglist":[1,2)") << false;
    QTest::newRow("unended string") << QByteArray(R"({"status":"ok","msglist":["a\"]})") << false;
    QTest::newRow("not an object") << QByteArray(R"(["msglist",[1]])") << false;
    // Nesting 600 deep is kept apart. At 5000 deep, Qt's own parser refuses the body, so the
    // kept-apart read has to refuse it as well to stay equal to the whole read.
    QTest::newRow("deeply nested entry")
        << R"({"status":"ok","msglist":[)" + QByteArray(600, '[') + QByteArray(600, ']') + "]}" << true;
    QTest::newRow("nested past the parser's depth")
        << R"({"status":"ok","msglist":[)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "]}" << false;
}

// Whatever the body, a reply read with its list kept apart is the reply read whole: the same object
// (the list's place holding null) and the same entries in the same order.
void TestService::listKeptApartReadsAsWhole() {
    QFETCH(QByteArray, body);
    QFETCH(bool, apart);
    const ParsedReply whole = parseReply(body);
    // With 0 as the last argument even these short bodies may keep the list apart; with the
    // default, as largeReplyKeepsListApart shows, a small body is parsed whole.
    ParsedReply parsed = parseReply(body, kConnectionFailed, "msglist", 0);
    QCOMPARE(parsed.list.has_value(), apart);
    QCOMPARE(parsed.hasStatus, whole.hasStatus);
    // When the list is not kept apart, the object must equal the whole read exactly, error object
    // included.
    if (!apart) {
        QCOMPARE(parsed.object, whole.object);
        return;
    }
    // The expected object is the whole read with msglist's value set to null, which is where the
    // list kept apart stood.
    QJsonObject expected = whole.object;
    const QJsonArray entries = expected.value(QStringLiteral("msglist")).toArray();
    expected.insert(QStringLiteral("msglist"), QJsonValue::Null);
    QCOMPARE(parsed.object, expected);
    QCOMPARE(parsed.list->size(), entries.size());
    // The entries are compared one by one and in order through take.
    for (qsizetype i = 0; i < entries.size(); ++i)
        QCOMPARE(parsed.list->take(i), entries.at(i));
    // takeList hands the list kept apart over once; without one it takes the reply's own array.
    QJsonObject reply = parsed.object;
    std::optional<ReplyEntries> list = takeList(reply, parsed.list, QStringLiteral("msglist"));
    // The list is handed over and the source left empty, so a second takeList cannot get the same
    // entries again.
    QVERIFY(list && !parsed.list);
    QCOMPARE(list->size(), entries.size());
}

void TestService::largeReplyKeepsListApart() {
    QByteArray body = R"({"status":"ok","msglist":[)";
    // Entries are added until the body reaches kListApartFrom bytes, so with the closing "]}" it
    // ends at or just past that size.
    for (int i = 0; body.size() < kListApartFrom; ++i) {
        if (i > 0) body += ',';
        body += R"({"msgid":")" + QByteArray::number(i) + R"(","preview":"Hello there"})";
    }
    body += "]}";
    // The default threshold applies here, and this body is large enough to keep its list apart.
    ParsedReply large = parseReply(body, kConnectionFailed, "msglist");
    QVERIFY(large.list);
    const QJsonArray whole = parseReply(body).object.value(QStringLiteral("msglist")).toArray();
    QCOMPARE(large.list->size(), whole.size());
    // The last entry matches, showing that no entry was lost near the end of a large list.
    QCOMPARE(large.list->take(whole.size() - 1), whole.last());
    // A small reply is parsed whole: its list stays in the object.
    const QByteArray small = R"({"status":"ok","msglist":[{"msgid":"1"}]})";
    ParsedReply parsed = parseReply(small, kConnectionFailed, "msglist");
    QVERIFY(!parsed.list);
    QCOMPARE(parsed.object.value(QStringLiteral("msglist")).toArray().size(), 1);
}

// Strings come back as they are, integers as decimal text (including 1700000000123, beyond 32
// bits), null as present but empty text; Booleans, objects and missing keys count as absent.
void TestService::readsText_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << QByteArray(R"({"v":"12"})") << true << "12";
    QTest::newRow("integer") << QByteArray(R"({"v":1234})") << true << "1234";
    QTest::newRow("large integer") << QByteArray(R"({"v":1700000000123})") << true << "1700000000123";
    QTest::newRow("null is empty text") << QByteArray(R"({"v":null})") << true << QString();
    QTest::newRow("Boolean") << QByteArray(R"({"v":true})") << false << QString();
    QTest::newRow("object") << QByteArray(R"({"v":{}})") << false << QString();
    QTest::newRow("missing") << QByteArray(R"({})") << false << QString();
}

void TestService::readsText() {
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(QString, text);
    const auto v = readText(QJsonDocument::fromJson(json).object(), QStringLiteral("v"));
    QCOMPARE(v.has_value(), present);
    if (present) QCOMPARE(*v, text);
}

// Any status text other than error or reauth counts as Ok. Reauth in any case is NotDone, and a
// status that is not text, null or missing is a KeyError. Error needs an info key: with text or
// null it is Error, without one it is a KeyError.
void TestService::checksStatus_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("info");
    QTest::newRow("ok") << QByteArray(R"({"status":"ok"})") << int(StatusCheck::Ok) << QString();
    QTest::newRow("any other word") << QByteArray(R"({"status":"queued"})") << int(StatusCheck::Ok)
                                    << QString();
    QTest::newRow("reauth left over")
        << QByteArray(R"({"status":"ReAuth"})") << int(StatusCheck::NotDone) << QString();
    QTest::newRow("status a number") << QByteArray(R"({"status":1})") << int(StatusCheck::KeyError)
                                     << QString();
    QTest::newRow("error") << QByteArray(R"({"status":"error","info":"No such member"})")
                           << int(StatusCheck::Error) << "No such member";
    QTest::newRow("error in capitals")
        << QByteArray(R"({"status":"ERROR","info":"x"})") << int(StatusCheck::Error) << "x";
    QTest::newRow("error without info")
        << QByteArray(R"({"status":"error"})") << int(StatusCheck::KeyError) << QString();
    QTest::newRow("info null") << QByteArray(R"({"status":"error","info":null})") << int(StatusCheck::Error)
                               << QString();
    QTest::newRow("status null") << QByteArray(R"({"status":null})") << int(StatusCheck::KeyError)
                                 << QString();
    QTest::newRow("no status") << QByteArray(R"({"info":"x"})") << int(StatusCheck::KeyError) << QString();
    QTest::newRow("status an array") << QByteArray(R"({"status":[]})") << int(StatusCheck::KeyError)
                                     << QString();
}

void TestService::checksStatus() {
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, info);
    const StatusCheck check = checkStatus(QJsonDocument::fromJson(json).object());
    QCOMPARE(int(check.kind), kind);
    QCOMPARE(check.info, info);
}

// Only three dash-separated pieces with a month from 1 to 12 are reformatted. The day is copied as
// written ("05" stays "05", "7" stays "7") and the year is cut to its last two digits; anything
// else comes back unchanged.
void TestService::formatsCalendarDate_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("leading zero kept") << "2018-03-05"
                                       << "05 Mar '18";
    QTest::newRow("two-digit year") << "18-03-05"
                                    << "05 Mar '18";
    QTest::newRow("December") << "2020-12-31"
                              << "31 Dec '20";
    QTest::newRow("month 1") << "2021-1-7"
                             << "7 Jan '21";
    QTest::newRow("month 01") << "2021-01-07"
                              << "07 Jan '21";
    QTest::newRow("month 13 unchanged") << "2021-13-07"
                                        << "2021-13-07";
    QTest::newRow("month 0 unchanged") << "2021-00-07"
                                       << "2021-00-07";
    QTest::newRow("two pieces unchanged") << "2021-07"
                                          << "2021-07";
    QTest::newRow("not a date") << "soon"
                                << "soon";
}

void TestService::formatsCalendarDate() {
    QFETCH(QString, date);
    QFETCH(QString, shown);
    QCOMPARE(FormatSKEVdate(date), shown);
}

void TestService::convertsTimestamps() {
    // UTCtoDate(seconds, offset) adds the offset to the UTC time; with both at 0 it gives
    // 1970-01-01 00:00.
    const QDateTime epoch = UTCtoDate(0, 0);
    QCOMPARE(epoch.date(), QDate(1970, 1, 1));
    QCOMPARE(epoch.time(), QTime(0, 0));
    // 12:00 UTC, one hour east and five minutes fast: shown as 13:05.
    const QDateTime shifted = UTCtoDate(1520251200, 3600 + 300);
    QCOMPARE(shifted.date(), QDate(2018, 3, 5));
    QCOMPARE(shifted.time(), QTime(13, 5));
    // A timestamp from the service at the very end of the range is no real date, and no overflow.
    const QDateTime far = UTCtoDate(std::numeric_limits<qint64>::max(), std::numeric_limits<qint32>::max());
    // At the top of the range the result is either invalid or past year 9999; at the bottom it
    // falls before year 1. Neither end wraps around.
    QVERIFY(!far.isValid() || far.date().year() > 9999);
    QVERIFY(UTCtoDate(std::numeric_limits<qint64>::min(), std::numeric_limits<qint32>::min()).date() <
            QDate(1, 1, 1));
}

void TestService::datesAgreeOnEveryPath_data() {
    QTest::addColumn<qint64>("created");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("abbreviated");
    QTest::addColumn<QString>("shortForm");
    // 2026-03-29 01:00 to 02:00 does not exist in London; 2026-10-25 01:00 to 02:00 happens twice. The
    // offset of the sign-in is applied as it is, whatever the zone says at that moment.
    QTest::newRow("in the spring gap, signed in during winter")
        << qint64(1774747800) << 0 << "29 Mar 2026 01:30"
        << "29/03/2026 01:30";
    QTest::newRow("after the spring gap, signed in during winter")
        << qint64(1774751400) << 0 << "29 Mar 2026 02:30"
        << "29/03/2026 02:30";
    QTest::newRow("in the autumn overlap, signed in during summer")
        << qint64(1792888200) << 3600 << "25 Oct 2026 01:30"
        << "25/10/2026 01:30";
    QTest::newRow("the overlap's second hour, signed in during summer")
        << qint64(1792891800) << 3600 << "25 Oct 2026 02:30"
        << "25/10/2026 02:30";
    // 1520251200 is 12:00 UTC, as convertsTimestamps states; adding 300 s gives 12:05.
    QTest::newRow("clock five minutes fast") << qint64(1520251200) << 300 << "5 Mar 2018 12:05"
                                             << "05/03/2018 12:05";
    QTest::newRow("offset crosses midnight") << qint64(1699999200) << -7200 << "14 Nov 2023 20:00"
                                             << "14/11/2023 20:00";
    QTest::newRow("epoch") << qint64(0) << 0 << "1 Jan 1970 00:00"
                           << "01/01/1970 00:00";
    // -86401 + 60 = -86341 s, which is 1969-12-31 00:00:59; only minutes are shown, so 00:00.
    QTest::newRow("before the epoch") << qint64(-86401) << 60 << "31 Dec 1969 00:00"
                                      << "31/12/1969 00:00";
}

// The preview, the profile viewer and the message search format UTCtoDate; the listings and the poll,
// and the member lists, format through a cache of their own: all show one text.
void TestService::datesAgreeOnEveryPath() {
    QFETCH(qint64, created);
    QFETCH(int, offset);
    QFETCH(QString, abbreviated);
    QFETCH(QString, shortForm);
    // The current default locale is captured before it changes, and the scope guard puts it back
    // even when a failing QCOMPARE returns early.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

    const QDateTime shown = UTCtoDate(created, offset);
    // The default DateText form is the abbreviated date followed by the short time.
    QCOMPARE(DateText()(shown), abbreviated);
    // The value formats as a whole too: a local time in the gap would be no valid date-time.
    QVERIFY(shown.isValid());
    // The format is rebuilt from abbreviatedDateFormat, a space and shortTimeFormat, so DateText
    // must use exactly these pieces.
    QCOMPARE(QLocale().toString(shown, abbreviatedDateFormat(QLocale()) + QLatin1Char(' ') +
                                           shortTimeFormat(QLocale())),
             abbreviated);
    QCOMPARE(DateText(QLocale(), DateText::Short)(UTCtoDate(created, offset)), shortForm);

    const DateTextOf listed = listingDates(offset);
    QCOMPARE(listed(created), abbreviated);
    // The second call is answered from the cache and must give the same text.
    QCOMPARE(listed(created), abbreviated); // from the cache
    const QJsonObject entry{{QStringLiteral("msgid"), QStringLiteral("m1")},
                            {QStringLiteral("created"), QString::number(created)},
                            {QStringLiteral("opened"), QStringLiteral("n")},
                            {QStringLiteral("preview"), QStringLiteral("p")},
                            {QStringLiteral("sender"), QStringLiteral("77")},
                            {QStringLiteral("recipient"), QStringLiteral("1234")}};
    // The listing's date is its third cell, index 2.
    const MailboxListing listing =
        mailboxListing({entry}, ListingView::Inbox, QStringLiteral("1234"), listed);
    QCOMPARE(listing.rows.value(0).cells.value(2), abbreviated);
    // The poll takes a fresh listingDates of its own, and its predicate answers false for every
    // id.
    const PollMerge poll = pollMerge(
        {entry}, [](const QString&) { return false; }, listingDates(offset));
    QCOMPARE(poll.rows.value(0).cells.value(2), abbreviated);

    const QJsonObject member{{QStringLiteral("memberid"), QStringLiteral("77")},
                             {QStringLiteral("nic"), QStringLiteral("Sam")},
                             {QStringLiteral("country"), QStringLiteral("UK")},
                             {QStringLiteral("online"), QStringLiteral("n")},
                             {QStringLiteral("last_logon"), QString::number(created)}};
    // The member list uses the short form, with last_logon in its fifth cell.
    const MemberListing members = memberRows({member}, cachedDateText(offset, DateText::Short));
    QCOMPARE(members.rows.value(0).cells.value(4), shortForm);
}

void TestService::offsetFollowsClock() {
    // Local noon in a fixed UTC+2 zone, with no daylight saving involved.
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone(7200));
    const qint64 serverTs = now.toSecsSinceEpoch() - 300; // the local clock runs 5 minutes fast
    // Offset = zone offset 7200 + clock lead 300 = 7500; the second compare shows that repeated
    // calls agree.
    QCOMPARE(timeOffsetFrom(serverTs, now), 7200 + 300);
    QCOMPARE(timeOffsetFrom(serverTs, now), timeOffsetFrom(serverTs, now));
    // A difference too large for 32 bits is clamped to qint32's maximum.
    QCOMPARE(timeOffsetFrom(-(qint64(1) << 40), now), std::numeric_limits<qint32>::max());
}

// A nickname wins over the other names. Without one, the first and last name are joined by a space
// when both are present, otherwise whichever is present is used, and with none the result is
// empty.
void TestService::buildsDisplayName_data() {
    QTest::addColumn<QString>("nic");
    QTest::addColumn<QString>("fname");
    QTest::addColumn<QString>("lname");
    QTest::addColumn<QString>("name");
    QTest::newRow("nickname wins") << "Bob"
                                   << "Robert"
                                   << "Smith"
                                   << "Bob";
    QTest::newRow("both names") << ""
                                << "Robert"
                                << "Smith"
                                << "Robert Smith";
    QTest::newRow("last only") << ""
                               << ""
                               << "Smith"
                               << "Smith";
    QTest::newRow("first only") << ""
                                << "Robert"
                                << ""
                                << "Robert";
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "";
}

void TestService::buildsDisplayName() {
    QFETCH(QString, nic);
    QFETCH(QString, fname);
    QFETCH(QString, lname);
    QFETCH(QString, name);
    QCOMPARE(displayName(nic, fname, lname), name);
}

// Member lists, previews and profiles read a member entry's name by one rule: the first and last name
// only matter, and are only required, when there is no nickname.
void TestService::readsEntryDisplayName_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("name"); // "-": no value, a key error
    QTest::newRow("nickname, no other names") << QByteArray(R"({"nic":"Bob"})") << "Bob";
    QTest::newRow("empty nickname, both names")
        << QByteArray(R"({"nic":"","fname":"Robert","lname":"Smith"})") << "Robert Smith";
    // A number is read as its text, and an empty last name is allowed as long as the key is
    // present.
    QTest::newRow("numbers as names") << QByteArray(R"({"nic":"","fname":7,"lname":""})") << "7";
    QTest::newRow("empty nickname, no last name") << QByteArray(R"({"nic":"","fname":"Robert"})") << "-";
    // Without a nic key there is no value, even when both names are present.
    QTest::newRow("no nickname key") << QByteArray(R"({"fname":"Robert","lname":"Smith"})") << "-";
    QTest::newRow("nickname not text") << QByteArray(R"({"nic":[],"fname":"Robert","lname":"Smith"})") << "-";
}

void TestService::readsEntryDisplayName() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, name);
    // An absent value is compared as "-", which the table uses to mean a key error.
    const std::optional<QString> read = entryDisplayName(QJsonDocument::fromJson(entry).object());
    QCOMPARE(read.value_or(QStringLiteral("-")), name);
}

// Only https addresses are accepted; the scheme is lower-cased and a path is kept. Each rejection
// is given as a phrase describing the problem.
void TestService::readsBaseAddress_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("url");     // empty: none
    QTest::addColumn<QString>("problem"); // empty: none
    QTest::newRow("not set") << QByteArray() << ""
                             << "";
    QTest::newRow("host and port") << QByteArray("https://127.0.0.1:8443") << "https://127.0.0.1:8443"
                                   << "";
    QTest::newRow("with a path") << QByteArray("https://skev.test/base/") << "https://skev.test/base/"
                                 << "";
    QTest::newRow("http") << QByteArray("http://skev.test") << ""
                          << "is not an https address";
    QTest::newRow("upper-case scheme") << QByteArray("HTTPS://skev.test") << "https://skev.test"
                                       << "";
    QTest::newRow("no scheme") << QByteArray("skev.test") << ""
                               << "is not a valid address";
    QTest::newRow("space in host") << QByteArray("https://skev test") << ""
                                   << "is not a valid address";
    QTest::newRow("no host") << QByteArray("https:/v4") << ""
                             << "has no host name";
}

// readBase returns the address as a QUrl, empty on any problem, and writes the problem phrase to
// found; found is expected to stay empty when there is none.
void TestService::readsBaseAddress() {
    QFETCH(QByteArray, value);
    QFETCH(QString, url);
    QFETCH(QString, problem);
    QString found;
    QCOMPARE(Endpoints::readBase(value, &found).toString(), url);
    QCOMPARE(found, problem);
}

QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
