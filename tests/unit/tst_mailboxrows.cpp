// Mailbox rows from service replies, the poll merge, heading order, folder entries, counter line and badge.
#include "messages/badge.h"
#include "messages/rows.h"
#include "service/timefmt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// The signed-in member's number; rows with it as sender or recipient are treated as the member's
// own.
const QString kOwn = QStringLiteral("1234");

// The date cell shows the timestamp itself, so the tables can see how "created" was read.
QString plainDate(qint64 created) {
    return QString::number(created);
}

// Parses a JSON array literal; unparsable text gives an empty array.
QJsonArray arrayOf(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

QJsonObject entry(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestMailboxRows : public QObject {
    Q_OBJECT
private slots:
    void listingRow_data();
    void listingRow();
    void listingKeyErrors_data();
    void listingKeyErrors();
    void listingCountsUnread();
    void historyRow_data();
    void historyRow();
    void pollMergeOrderAndDuplicates();
    void pollMergeAlertAndKeyError();
    void leadingNumber_data();
    void leadingNumber();
    void createdSeconds_data();
    void createdSeconds();
    void compareCells_data();
    void compareCells();
    void folderEntries_data();
    void folderEntries();
    void counterLine_data();
    void counterLine();
    void abbreviatedDate_data();
    void abbreviatedDate();
    void listingDatesMatchConversion_data();
    void listingDatesMatchConversion();
    void badge_data();
    void badge();
    void noBadgeAtZero();
    void trayBadge_data();
    void trayBadge();
};

// Each row feeds one msglist entry into a view chosen by index and expects six cells (mark, other
// party, date, preview, message id, member number) plus whether the row gets the unread help tag.
void TestMailboxRows::listingRow_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("unreadTag");

    const QString dot = QStringLiteral("\u2022");
    const QString tick = QStringLiteral("\u2714");
    QTest::newRow("inbox unread")
        << 0
        << entry(
               R"({"msgid":"m1","created":"1700000000","opened":"n","preview":"hi","sender":"77","recipient":"1234","replied":"n"})")
        << QStringList{dot, "77", "1700000000", "hi", "m1", "77"} << true;
    // "opened" is compared without case, so "N" counts as unread just like "n".
    QTest::newRow("opened compared without case")
        << 0
        << entry(R"({"msgid":"m1","created":"5","opened":"N","preview":"","sender":"77","recipient":"1234"})")
        << QStringList{dot, "77", "5", "", "m1", "77"} << true;
    // An opened inbox message the member answered, with replied "Y" in any case, shows the tick.
    QTest::newRow("inbox answered")
        << 0
        << entry(
               R"({"msgid":"m2","created":"5","opened":"y","preview":"p","sender":"77","recipient":"1234","replied":"Y"})")
        << QStringList{tick, "77", "5", "p", "m2", "77"} << false;
    QTest::newRow("inbox read")
        << 0
        << entry(
               R"({"msgid":"m3","created":"5","opened":"y","preview":"p","sender":"77","recipient":"1234","replied":"n"})")
        << QStringList{"", "77", "5", "p", "m3", "77"} << false;
    // Sender "-1" shows the fixed sender text, and the last cell holds member number "0".
    QTest::newRow("alert from the service")
        << 0
        << entry(
               R"({"msgid":"m4","created":"5","opened":"y","preview":"p","sender":"-1","recipient":"1234","replied":"n"})")
        << QStringList{"", "SKEV", "5", "p", "m4", "0"} << false;
    // Replied "y" gives no tick here because the recipient is not the member; only a message to
    // the member's own number shows as answered.
    QTest::newRow("sent: recipient, never answered")
        << 1
        << entry(
               R"({"msgid":"m5","created":"5","opened":"y","preview":"p","sender":"1234","recipient":"55","replied":"y"})")
        << QStringList{"", "55", "5", "p", "m5", "55"} << false;
    QTest::newRow("sent to oneself, answered")
        << 1
        << entry(
               R"({"msgid":"m6","created":"5","opened":"y","preview":"p","sender":"1234","recipient":"1234","replied":"y"})")
        << QStringList{tick, "1234", "5", "p", "m6", "1234"} << false;
    // In view 2 a message the member sent shows the recipient after a mark and a space.
    QTest::newRow("starred, sent by the member")
        << 2
        << entry(
               R"({"msgid":"m7","created":"5","opened":"y","preview":"p","sender":"1234","recipient":"55","replied":"n"})")
        << QStringList{"", "\u00BB 55", "5", "p", "m7", "55"} << false;
    QTest::newRow("folder, received")
        << 7
        << entry(
               R"({"msgid":"m8","created":"5","opened":"n","preview":"p","sender":"77","recipient":"1234"})")
        << QStringList{dot, "77", "5", "p", "m8", "77"} << true;
    // Numbers where strings are expected read as their decimal text.
    QTest::newRow("numbers where text is read")
        << 0
        << entry(
               R"({"msgid":42,"created":1700000000,"opened":"y","preview":"p","sender":77,"recipient":1234,"replied":"y"})")
        << QStringList{tick, "77", "1700000000", "p", "42", "77"} << false;
    // Only the leading number of "created" counts, so "1700000000abc" reads 1700000000; text with
    // no leading number gives 0 in the next row.
    QTest::newRow("created with trailing text")
        << 1
        << entry(R"({"msgid":"m9","created":"1700000000abc","opened":"y","preview":"p","recipient":"55"})")
        << QStringList{"", "55", "1700000000", "p", "m9", "55"} << false;
    QTest::newRow("created without a number")
        << 1 << entry(R"({"msgid":"m9","created":"soon","opened":"y","preview":"p","recipient":"55"})")
        << QStringList{"", "55", "0", "p", "m9", "55"} << false;
}

void TestMailboxRows::listingRow() {
    QFETCH(int, view);
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, cells);
    QFETCH(bool, unreadTag);
    // mailboxViewAt turns the index into a view and listingViewOf into the listing's view;
    // plainDate makes cell 2 the parsed seconds, so created must equal that cell read as a number.
    const MailboxListing listing =
        mailboxListing(QJsonArray{entry}, listingViewOf(mailboxViewAt(view)), kOwn, plainDate);
    QVERIFY(!listing.keyError);
    QCOMPARE(listing.rows.size(), 1);
    QCOMPARE(listing.rows[0].cells, cells);
    QCOMPARE(listing.rows[0].created, cells[2].toLongLong());
    QCOMPARE(listing.rows[0].unreadHelpTag, unreadTag);
}

// Rows give a view, a msglist, whether a key error is expected and how many rows are kept from
// before it.
void TestMailboxRows::listingKeyErrors_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QJsonArray>("msglist");
    QTest::addColumn<bool>("keyError");
    QTest::addColumn<int>("rowsBefore");

    // The first entry yields a row and the second lacks msgid: the error is reported and the row
    // already built stays.
    QTest::newRow("second entry without msgid")
        << 0 << arrayOf(R"([{"msgid":"a","created":"1","opened":"n","preview":"p","sender":"7"},
                       {"created":"1","opened":"n","preview":"p","sender":"7"}])")
        << true << 1;
    QTest::newRow("sender an array")
        << 0 << arrayOf(R"([{"msgid":"a","created":"1","opened":"n","preview":"p","sender":[]}])") << true
        << 0;
    QTest::newRow("object where text is read")
        << 2
        << arrayOf(
               R"([{"msgid":"a","created":"1","opened":{},"preview":"p","sender":"7","recipient":"1234"}])")
        << true << 0;
    QTest::newRow("entry is not an object") << 0 << arrayOf(R"([3])") << true << 0;
    // An opened message needs "recipient", while an unopened one in the inbox does not, as the
    // last row shows.
    QTest::newRow("read message needs recipient")
        << 0 << arrayOf(R"([{"msgid":"a","created":"1","opened":"y","preview":"p","sender":"7"}])") << true
        << 0;
    // When the recipient is the member's own number, "replied" is required too.
    QTest::newRow("own message needs replied")
        << 0
        << arrayOf(
               R"([{"msgid":"a","created":"1","opened":"y","preview":"p","sender":"7","recipient":"1234"}])")
        << true << 0;
    // In view 1, with recipient 55, both "replied" and "sender" are absent, yet no error arises
    // because neither is read there.
    QTest::newRow("replied not read for others' messages")
        << 1 << arrayOf(R"([{"msgid":"a","created":"1","opened":"y","preview":"p","recipient":"55"}])")
        << false << 1;
    QTest::newRow("unread needs no recipient in the inbox")
        << 0 << arrayOf(R"([{"msgid":"a","created":"1","opened":"n","preview":"p","sender":"7"}])") << false
        << 1;
}

void TestMailboxRows::listingKeyErrors() {
    QFETCH(int, view);
    QFETCH(QJsonArray, msglist);
    QFETCH(bool, keyError);
    QFETCH(int, rowsBefore);
    const MailboxListing listing =
        mailboxListing(msglist, listingViewOf(mailboxViewAt(view)), kOwn, plainDate);
    QCOMPARE(listing.keyError, keyError);
    QCOMPARE(listing.rows.size(), rowsBefore);
}

void TestMailboxRows::listingCountsUnread() {
    // Two of three entries are unopened, one of them from sender "-1", and both count; the opened
    // one does not.
    const QJsonArray list = arrayOf(R"([
        {"msgid":"a","created":"1","opened":"n","preview":"p","sender":"7"},
        {"msgid":"b","created":"1","opened":"y","preview":"p","sender":"7","recipient":"1234","replied":"n"},
        {"msgid":"c","created":"1","opened":"n","preview":"p","sender":"-1"}])");
    QCOMPARE(mailboxListing(list, ListingView::Inbox, kOwn, plainDate).unread, 2);
    // A history listing reports unread as 0 even with an unopened entry.
    QCOMPARE(
        historyListing(
            arrayOf(R"([{"msgid":"a","created":"1","opened":"n","preview":"p","sender":"7","deleted":"n"}])"),
            kOwn, plainDate)
            .unread,
        0);
}

// In history rows column 1 is always the sender, and the last column is the other party, which is
// the recipient when the member sent the message.
void TestMailboxRows::historyRow_data() {
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("keyError");

    QTest::newRow("received unread")
        << entry(R"({"msgid":"a","created":"9","opened":"n","preview":"p","sender":"77","deleted":"n"})")
        << QStringList{"\u2022", "77", "9", "p", "a", "77"} << false;
    QTest::newRow("sent: other party is the recipient")
        << entry(
               R"({"msgid":"a","created":"9","opened":"y","preview":"p","sender":"1234","recipient":"77","deleted":"n"})")
        << QStringList{"", "1234", "9", "p", "a", "77"} << false;
    // "deleted" set to Y in any case gives its own mark in place of the unread dot.
    QTest::newRow("deleted wins over unread")
        << entry(R"({"msgid":"a","created":"9","opened":"n","preview":"p","sender":"77","deleted":"Y"})")
        << QStringList{"\u25CA", "77", "9", "p", "a", "77"} << false;
    // "deleted" is required in history, and the error leaves no row for the single entry.
    QTest::newRow("deleted missing")
        << entry(R"({"msgid":"a","created":"9","opened":"n","preview":"p","sender":"77"})") << QStringList()
        << true;
    QTest::newRow("own message without recipient")
        << entry(R"({"msgid":"a","created":"9","opened":"n","preview":"p","sender":"1234","deleted":"n"})")
        << QStringList() << true;
}

void TestMailboxRows::historyRow() {
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, cells);
    QFETCH(bool, keyError);
    const MailboxListing listing = historyListing(QJsonArray{entry}, kOwn, plainDate);
    QCOMPARE(listing.keyError, keyError);
    if (keyError) {
        QVERIFY(listing.rows.isEmpty());
        return;
    }
    QCOMPARE(listing.rows.size(), 1);
    QCOMPARE(listing.rows[0].cells, cells);
    QVERIFY(!listing.rows[0].unreadHelpTag);
}

// The callback reports whether a message id is already listed; listed entries are skipped, and a
// repeated id within the poll keeps only its first occurrence.
void TestMailboxRows::pollMergeOrderAndDuplicates() {
    const QJsonArray list = arrayOf(R"([
        {"msgid":"A","created":"10","preview":"first","sender":"7"},
        {"msgid":"L","created":"11","preview":"listed","sender":"7"},
        {"msgid":"B","created":"12","preview":"second","sender":"8"},
        {"msgid":"A","created":"10","preview":"again","sender":"7"}])");
    QStringList asked;
    const PollMerge merge = pollMerge(
        list,
        [&](const QString& id) {
            asked << id;
            return id == QLatin1String("L");
        },
        plainDate);
    QVERIFY(!merge.keyError);
    QCOMPARE(merge.rows.size(), 2);
    // Poll entries carry no "opened" key, and every merged row here takes the unread dot and help
    // tag; "again", the second "A", is dropped.
    QCOMPARE(merge.rows[0].cells, (QStringList{"\u2022", "7", "10", "first", "A", "7"}));
    QCOMPARE(merge.rows[1].cells, (QStringList{"\u2022", "8", "12", "second", "B", "8"}));
    QVERIFY(merge.rows[0].unreadHelpTag && merge.rows[1].unreadHelpTag);
    QCOMPARE(merge.rows[1].created, 12);
}

// Entries already listed are skipped before their other keys are read, so "L" without "created"
// raises no error; "X" lacks "preview" and stops the merge there, so "Y" gets no row.
void TestMailboxRows::pollMergeAlertAndKeyError() {
    const QJsonArray list = arrayOf(R"([
        {"msgid":"S","created":"10","preview":"alert","sender":"-1"},
        {"msgid":"L","preview":"listed, other keys unread","sender":"7"},
        {"msgid":"X","created":"10","sender":"7"},
        {"msgid":"Y","created":"10","preview":"after the fault","sender":"7"}])");
    const PollMerge merge = pollMerge(
        list, [](const QString& id) { return id == QLatin1String("L"); }, plainDate);
    QVERIFY(merge.keyError);
    QCOMPARE(merge.rows.size(), 1);
    // In a poll row the last cell for sender "-1" stays empty, where a listing row gives "0".
    QCOMPARE(merge.rows[0].cells, (QStringList{"\u2022", "SKEV", "10", "alert", "S", ""}));
    // A poll entry without msgid, or one that is not an object, is a key error.
    QVERIFY(pollMerge(
                arrayOf(R"([{"created":"1","preview":"p","sender":"7"}])"),
                [](const QString&) { return false; }, plainDate)
                .keyError);
    QVERIFY(pollMerge(
                arrayOf(R"(["S"])"), [](const QString&) { return false; }, plainDate)
                .keyError);
}

// leadingNumber reads the longest decimal number at the start of the text, with sign, fraction and
// exponent, and ignores what follows; text with no digits gives 0.
void TestMailboxRows::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("member number and name") << "1001 Marc" << 1001.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("negative zero") << "-0" << -0.0;
    QTest::newRow("fifteen digits") << "999999999999999" << 999999999999999.0;
    // 9007199254740993 is one above 2^53 and has no double of its own, so it rounds to the even
    // neighbour 9007199254740992.
    QTest::newRow("sixteen digits") << "9007199254740993" << 9007199254740992.0;
    QTest::newRow("twenty digits") << "-12345678901234567890" << -12345678901234567890.0;
    QTest::newRow("fraction") << "12.5" << 12.5;
    QTest::newRow("exponent") << "15e2" << 1500.0;
    QTest::newRow("point without digits after") << "3." << 3.0;
    QTest::newRow("point first") << ".5" << 0.5;
    // A sign without digits yields plain 0.0, not negative zero.
    QTest::newRow("no digits") << "-.e" << 0.0;
}

void TestMailboxRows::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    const double got = ::leadingNumber(text);
    QCOMPARE(got, number);
    // Negative and positive zero compare equal, so the sign bit is checked on its own.
    QCOMPARE(std::signbit(got), std::signbit(number));
}

// createdSeconds skips leading spaces, reads the leading number, truncates it toward zero and
// gives 0 when there is none.
void TestMailboxRows::createdSeconds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("plain") << "1700000000" << qint64(1700000000);
    QTest::newRow("leading spaces, trailing text") << "  1700000000x" << qint64(1700000000);
    QTest::newRow("fraction dropped") << "12.9" << qint64(12);
    QTest::newRow("exponent") << "1.7e9" << qint64(1700000000);
    // A trailing "e" without exponent digits ends the number, so "12e" reads 12.
    QTest::newRow("e without digits is text") << "12e" << qint64(12);
    QTest::newRow("negative") << "-5" << qint64(-5);
    QTest::newRow("none") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("sign only") << "-" << qint64(0);
    // 1e300 is beyond qint64, so the result is pinned to the largest qint64.
    QTest::newRow("far too large") << "1e300" << std::numeric_limits<qint64>::max();
}

void TestMailboxRows::createdSeconds() {
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(::createdSeconds(text), seconds);
}

// mailboxSortKey gives a numeric key for the member column 1 and the date column 2 and none for
// the other columns; an order of 2 in the table stands for no key, so the list sorts by text.
void TestMailboxRows::compareCells_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<qint64>("created1");
    QTest::addColumn<qint64>("created2");
    QTest::addColumn<int>("order"); // 2: the list's own text order

    QTest::newRow("member numbers, not text") << 1 << "900"
                                              << "1000" << qint64(0) << qint64(0) << -1;
    QTest::newRow("greater") << 1 << "1000"
                             << "900" << qint64(0) << qint64(0) << 1;
    // Text without a leading number, such as the fixed sender text or the sent-by mark before
    // "55", keys as 0.
    QTest::newRow("SKEV is 0") << 1 << "SKEV"
                               << "0" << qint64(0) << qint64(0) << 0;
    QTest::newRow("sent-by mark is 0") << 1 << "\u00BB 55"
                                       << "1" << qint64(0) << qint64(0) << -1;
    // The date column keys on created seconds, so "b" with 5 sorts before "a" with 9.
    QTest::newRow("date by tag, not text") << 2 << "b"
                                           << "a" << qint64(5) << qint64(9) << -1;
    QTest::newRow("same tag") << 2 << "a"
                              << "b" << qint64(5) << qint64(5) << 0;
    QTest::newRow("later tag") << 2 << "a"
                               << "a" << qint64(9) << qint64(5) << 1;
    QTest::newRow("marker column by text") << 0 << "a"
                                           << "b" << qint64(0) << qint64(0) << 2;
    QTest::newRow("message column by text") << 3 << "a"
                                            << "b" << qint64(0) << qint64(0) << 2;
}

void TestMailboxRows::compareCells() {
    QFETCH(int, column);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(qint64, created1);
    QFETCH(qint64, created2);
    QFETCH(int, order);
    // The list orders key columns by the rows' keys, the others by their texts.
    const std::optional<double> key1 = mailboxSortKey(column, text1, created1);
    const std::optional<double> key2 = mailboxSortKey(column, text2, created2);
    QCOMPARE(key1.has_value(), key2.has_value());
    // When both keys are present they compare as numbers into -1, 0 or 1; when neither is, the
    // result is 2.
    const int result = key1 ? (*key1 > *key2 ? 1 : (*key1 < *key2 ? -1 : 0)) : 2;
    QCOMPARE(result, order);
}

// folderEntries reads "folderlist" into names and ids; a missing or wrong-typed list or key gives
// no value at all, never a partial list.
void TestMailboxRows::folderEntries_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ids");

    // An id given as the number 17 reads as the text "17".
    QTest::newRow("two folders") << QByteArray(
                                        R"({"folderlist":[{"name":"Work","id":"3"},{"name":"Fun","id":17}]})")
                                 << true << QStringList{"Work", "Fun"} << QStringList{"3", "17"};
    QTest::newRow("none") << QByteArray(R"({"folderlist":[]})") << true << QStringList() << QStringList();
    QTest::newRow("list missing") << QByteArray(R"({"status":"ok"})") << false << QStringList()
                                  << QStringList();
    QTest::newRow("list is an object") << QByteArray(R"({"folderlist":{"name":"Work","id":"3"}})") << false
                                       << QStringList() << QStringList();
    QTest::newRow("id missing") << QByteArray(R"({"folderlist":[{"name":"Work"}]})") << false << QStringList()
                                << QStringList();
    QTest::newRow("name an array") << QByteArray(R"({"folderlist":[{"name":[],"id":"3"}]})") << false
                                   << QStringList() << QStringList();
}

void TestMailboxRows::folderEntries() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(QStringList, names);
    QFETCH(QStringList, ids);
    const auto folders = ::folderEntries(QJsonDocument::fromJson(reply).object());
    QCOMPARE(folders.has_value(), valid);
    if (!folders) return;
    QStringList gotNames, gotIds;
    for (const Folder& f : *folders) {
        gotNames << f.name;
        gotIds << f.id;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotIds, ids);
}

// The singular "message" is used only for exactly 1; 0 and negative counts take the plural.
void TestMailboxRows::counterLine_data() {
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("line");
    QTest::newRow("none") << 0 << "You have 0 new messages";
    QTest::newRow("one") << 1 << "You have 1 new message";
    QTest::newRow("three") << 3 << "You have 3 new messages";
    QTest::newRow("below zero") << -1 << "You have -1 new messages";
}

void TestMailboxRows::counterLine() {
    QFETCH(int, unread);
    QFETCH(QString, line);
    QCOMPARE(::counterLine(unread), line);
}

// The expected texts carry no weekday and no seconds: 14:07:30 shows as 14:07 in each locale.
void TestMailboxRows::abbreviatedDate_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_GB") << "en_GB"
                           << "5 Mar 2018 14:07";
    QTest::newRow("en_US") << "en_US"
                           << "Mar 5, 2018 2:07 PM";
    QTest::newRow("de_DE") << "de_DE"
                           << "5. M\u00E4rz 2018 14:07";
    QTest::newRow("C: its short time carries seconds, the cell none") << "C"
                                                                      << "5 Mar 2018 14:07";
    QTest::newRow("weekday at the end") << "ja_JP"
                                        << "2018\u5E743\u67085\u65E5 14:07";
}

void TestMailboxRows::abbreviatedDate() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // DateText takes the locale once and is then called on each QDateTime.
    const DateText format{QLocale(locale)};
    QCOMPARE(format(QDateTime(QDate(2018, 3, 5), QTime(14, 7, 30))), text);
}

// created is in UTC seconds and offset is in seconds; the rows include times before the epoch and
// offsets of either sign.
void TestMailboxRows::listingDatesMatchConversion_data() {
    QTest::addColumn<qint64>("created");
    QTest::addColumn<int>("offset");
    QTest::newRow("plain") << qint64(1700000000) << 0;
    // 3600 * 5 + 1800 = 19800 seconds, five and a half hours.
    QTest::newRow("offset east") << qint64(1700000000) << 3600 * 5 + 1800;
    QTest::newRow("offset crosses midnight") << qint64(1699999200) << -7200;
    QTest::newRow("epoch") << qint64(0) << 0;
    QTest::newRow("before the epoch") << qint64(-86401) << 0;
    QTest::newRow("before the epoch, offset") << qint64(-1) << 60;
}

void TestMailboxRows::listingDatesMatchConversion() {
    QFETCH(qint64, created);
    QFETCH(int, offset);
    const QLocale locale(QStringLiteral("en_GB"));
    // listingDates builds the per-row date function from offset and locale, and it must agree with
    // converting by UTCtoDate and then formatting with DateText.
    const DateTextOf dates = listingDates(offset, locale);
    const QString expected = DateText(locale)(UTCtoDate(created, offset));
    QCOMPARE(dates(created), expected);
    // The second call must give the same text when it is served from the cache.
    QCOMPARE(dates(created), expected); // from the cache
}

// textLeft is where the number's leftmost white pixel starts on a 128 x 128 icon: one digit sits
// further right, while two and three digits start at the same x.
void TestMailboxRows::badge_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("textLeft"); // where the number starts
    QTest::newRow("one digit") << 9 << 15;
    QTest::newRow("two digits") << 12 << 7;
    QTest::newRow("three digits") << 100 << 7;
}

void TestMailboxRows::badge() {
    QFETCH(int, count);
    QFETCH(int, textLeft);
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0, 0, 255));
    const QImage image = badgedIcon(icon, count);
    QCOMPARE(image.size(), icon.size());
    // The disc: red inside its 45 x 45 box, the icon outside it.
    QCOMPARE(image.pixelColor(3, 22), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(22, 42), QColor(255, 0, 0));
    // Outside the disc: (1, 1) is in the box corner beyond the circle, (41, 42) at its lower-right
    // corner, and (22, 47) below the box.
    QCOMPARE(image.pixelColor(1, 1), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(41, 42), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(22, 47), QColor(0, 0, 255));
    // The number: white, starting at its x, standing on the baseline y = 30.
    int left = image.width(), bottom = -1;
    // Scans the top 45 rows for pure white pixels to find the number's leftmost column and lowest
    // row; anti-aliased edges are not pure white and so are skipped.
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 128; ++x)
            if (image.pixelColor(x, y) == QColor(255, 255, 255)) {
                left = std::min(left, x);
                bottom = std::max(bottom, y);
            }
    // The leftmost white column may be up to 4 past textLeft and the lowest row from 26 to 30,
    // leaving room for differences between fonts.
    QVERIFY2(left >= textLeft && left <= textLeft + 4, qPrintable(QString::number(left)));
    QVERIFY2(bottom >= 26 && bottom <= 30, qPrintable(QString::number(bottom)));
}

// Counts of zero or below return the icon unchanged, pixel for pixel.
void TestMailboxRows::noBadgeAtZero() {
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0, 0, 255));
    QCOMPARE(badgedIcon(icon, 0), icon);
    QCOMPARE(badgedIcon(icon, -2), icon);
}

// Each row gives the tray icon's edge length in pixels and the count; the 256 x 256 source is
// scaled to that size.
void TestMailboxRows::trayBadge_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::newRow("16 px, one digit") << 16 << 3;
    QTest::newRow("22 px, two digits") << 22 << 42;
    QTest::newRow("64 px, one digit") << 64 << 7;
    QTest::newRow("64 px, none") << 64 << 0;
}

void TestMailboxRows::trayBadge() {
    QFETCH(int, size);
    QFETCH(int, count);
    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0, 0, 255));
    const QImage image = trayBadgedIcon(icon, count, size);
    QCOMPARE(image.size(), QSize(size, size));
    // The disc spans the top-left two thirds, with integer division: 16 gives 10, 22 gives 14 and
    // 64 gives 42.
    const int disc = size * 2 / 3;
    // Beyond the disc the icon shows; the bottom-right corner is never covered.
    QCOMPARE(image.pixelColor(size - 1, size - 1), QColor(0, 0, 255));
    // One pixel right of the disc, at its mid height, the icon still shows.
    QCOMPARE(image.pixelColor(disc + 1, disc / 2), QColor(0, 0, 255));
    if (count == 0) {
        // With count 0 no disc is drawn, so even its top middle stays blue.
        QCOMPARE(image.pixelColor(disc / 2, 1), QColor(0, 0, 255));
        return;
    }
    // The disc's left edge at mid height is red, and its middle holds white pixels of the number.
    QCOMPARE(image.pixelColor(1, disc / 2), QColor(255, 0, 0));
    // A pixel counts as white when its lightness is above 200 and its saturation below 80, which
    // admits near-white anti-aliased pixels; at least two must be found.
    int white = 0;
    for (int y = 0; y < disc; ++y)
        for (int x = 0; x < disc; ++x)
            white += image.pixelColor(x, y).lightness() > 200 && image.pixelColor(x, y).saturation() < 80;
    QVERIFY2(white >= 2, qPrintable(QString::number(white)));
}

QTEST_MAIN(TestMailboxRows)
#include "tst_mailboxrows.moc"
