// Rows of the message search: which columns show whom, the unread marker, and broken replies.
#include "messages/searchrows.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// The member's own id; an entry whose sender equals it shows the recipient instead.
const QString kOwnId = QStringLiteral("99");

// Formats a date as "D" followed by the seconds it receives, so a cell shows which integer
// searchRows passed on: "1700000000.75" arrives as 1700000000 and gives "D1700000000".
QString fakeDate(qint64 created) {
    return QStringLiteral("D") + QString::number(created);
}

// Parses a JSON object from text; text that does not parse as an object yields an empty
// QJsonObject.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestSearchRows : public QObject {
    Q_OBJECT
private slots:
    void buildsRow_data();
    void buildsRow();
    void stopsAtBrokenEntry_data();
    void stopsAtBrokenEntry();
    void readsReply_data();
    void readsReply();
};

// The cells in order are: unread marker, who, date, preview, message id, and the other party's id.
// Index 4, the message id, is what stopsAtBrokenEntry checks.
void TestSearchRows::buildsRow_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<qint64>("created");
    QTest::addColumn<bool>("unread");

    // "opened":"n" gives the bullet marker and sets unreadHelpTag; the sender 55 fills both the
    // second and the last cell.
    QTest::newRow("received, unread")
        << QByteArray(
               R"({"msgid":"7","created":"1700000000","opened":"n","preview":"hi","sender":"55","recipient":"99"})")
        << QStringList{QStringLiteral("\u2022"), "55", "D1700000000", "hi", "7", "55"} << qint64(1700000000)
        << true;
    QTest::newRow("received, read")
        << QByteArray(
               R"({"msgid":"7","created":"5","opened":"y","preview":"hi","sender":"55","recipient":"99"})")
        << QStringList{"", "55", "D5", "hi", "7", "55"} << qint64(5) << false;
    // The sender equals kOwnId, so the second cell shows "» " before the recipient and the last
    // cell holds the recipient.
    QTest::newRow("sent by the member shows the recipient")
        << QByteArray(
               R"({"msgid":"8","created":"5","opened":"y","preview":"yo","sender":"99","recipient":"1234"})")
        << QStringList{"", QStringLiteral("\u00bb 1234"), "D5", "yo", "8", "1234"} << qint64(5) << false;
    // "N" counts as unopened just as "n" does.
    QTest::newRow("unread marker ignores letter case")
        << QByteArray(
               R"({"msgid":"7","created":"5","opened":"N","preview":"","sender":"55","recipient":"99"})")
        << QStringList{QStringLiteral("\u2022"), "55", "D5", "", "7", "55"} << qint64(5) << true;
    // Numbers in place of text are turned into their decimal digits, both in the cells and for
    // created.
    QTest::newRow("numbers are read as their decimal text")
        << QByteArray(
               R"({"msgid":17,"created":1700000001,"opened":"y","preview":"p","sender":55,"recipient":99})")
        << QStringList{"", "55", "D1700000001", "p", "17", "55"} << qint64(1700000001) << false;
    QTest::newRow("replied is not shown in search results")
        << QByteArray(
               R"({"msgid":"7","created":"5","opened":"y","replied":"y","preview":"","sender":"55","recipient":"99"})")
        << QStringList{"", "55", "D5", "", "7", "55"} << qint64(5) << false;
    // The fraction is dropped: both created and the date cell use 1700000000.
    QTest::newRow("creation time with a fraction")
        << QByteArray(
               R"({"msgid":"7","created":"1700000000.75","opened":"y","preview":"","sender":"55","recipient":"99"})")
        << QStringList{"", "55", "D1700000000", "", "7", "55"} << qint64(1700000000) << false;
    // Text without digits in created gives 0, which reaches the date formatter as "D0".
    QTest::newRow("creation time without digits counts as 0")
        << QByteArray(
               R"({"msgid":"7","created":"soon","opened":"y","preview":"","sender":"55","recipient":"99"})")
        << QStringList{"", "55", "D0", "", "7", "55"} << qint64(0) << false;
}

// Each row is given as a one-entry array; a well-formed entry gives exactly one row and a complete
// result.
void TestSearchRows::buildsRow() {
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, cells);
    QFETCH(qint64, created);
    QFETCH(bool, unread);
    const SearchRows result =
        searchRows(QJsonArray{QJsonDocument::fromJson(entry).object()}, kOwnId, fakeDate);
    QVERIFY(result.complete);
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.rows[0].cells, cells);
    QCOMPARE(result.rows[0].created, created);
    QCOMPARE(result.rows[0].unreadHelpTag, unread);
}

// For each of the six required keys, two rows are made: one with the key missing and one with it
// set to an array.
void TestSearchRows::stopsAtBrokenEntry_data() {
    QTest::addColumn<QByteArray>("second");
    const char* keys[] = {"msgid", "created", "opened", "preview", "sender", "recipient"};
    for (const char* key : keys) {
        QJsonObject entry = object(
            R"({"msgid":"2","created":"5","opened":"y","preview":"p","sender":"55","recipient":"99"})");
        // The same object is changed twice: first the key is removed, then it is put back as an
        // array, so the second row still has every other key.
        entry.remove(QLatin1String(key));
        QTest::addRow("without %s", key) << QJsonDocument(entry).toJson(QJsonDocument::Compact);
        entry.insert(QLatin1String(key), QJsonArray{});
        QTest::addRow("%s is an array", key) << QJsonDocument(entry).toJson(QJsonDocument::Compact);
    }
    // Text fields reject other JSON types too: an object as preview and a Boolean as opened.
    QTest::newRow("preview is an object") << QByteArray(
        R"({"msgid":"2","created":"5","opened":"y","preview":{},"sender":"55","recipient":"99"})");
    QTest::newRow("opened is a Boolean") << QByteArray(
        R"({"msgid":"2","created":"5","opened":false,"preview":"p","sender":"55","recipient":"99"})");
    // Entries that are not objects at all also stop the reading.
    QTest::newRow("entry is text") << QByteArray(R"("hello")");
    QTest::newRow("entry is an array") << QByteArray(R"([1,2])");
}

// The broken entry sits between two good ones. Only the first row is kept and the third is not
// reached, so reading stops at the break and marks the result incomplete.
void TestSearchRows::stopsAtBrokenEntry() {
    QFETCH(QByteArray, second);
    const QByteArray list =
        R"([{"msgid":"1","created":"5","opened":"y","preview":"p","sender":"55","recipient":"99"},)" +
        second + R"(,{"msgid":"3","created":"5","opened":"y","preview":"p","sender":"55","recipient":"99"}])";
    const QJsonDocument doc = QJsonDocument::fromJson(list);
    QVERIFY(doc.isArray());
    const SearchRows result = searchRows(doc.array(), kOwnId, fakeDate);
    QVERIFY(!result.complete);
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.rows[0].cells.value(4), QStringLiteral("1"));
}

// An error with info gives Error and that info, in any case. Error without info, a null status, a
// missing msglist or one of the wrong type, and reauth all give KeyError. A null info still counts
// as Error, with empty info.
void TestSearchRows::readsReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("rows");

    QTest::newRow("error") << QByteArray(R"({"status":"error","info":"Not allowed"})")
                           << int(SearchOutcome::Error) << "Not allowed" << 0;
    QTest::newRow("error in capitals")
        << QByteArray(R"({"status":"ERROR","info":"x"})") << int(SearchOutcome::Error) << "x" << 0;
    QTest::newRow("error without info")
        << QByteArray(R"({"status":"error"})") << int(SearchOutcome::KeyError) << "" << 0;
    QTest::newRow("error with info null")
        << QByteArray(R"({"status":"error","info":null})") << int(SearchOutcome::Error) << "" << 0;
    QTest::newRow("status null") << QByteArray(R"({"status":null,"msglist":[]})")
                                 << int(SearchOutcome::KeyError) << "" << 0;
    QTest::newRow("no msglist") << QByteArray(R"({"status":"ok"})") << int(SearchOutcome::KeyError) << ""
                                << 0;
    QTest::newRow("msglist is an object")
        << QByteArray(R"({"status":"ok","msglist":{}})") << int(SearchOutcome::KeyError) << "" << 0;
    QTest::newRow("msglist is text") << QByteArray(R"({"status":"ok","msglist":"[]"})")
                                     << int(SearchOutcome::KeyError) << "" << 0;
    QTest::newRow("reauth after a failed sign-in")
        << QByteArray(R"({"status":"reauth"})") << int(SearchOutcome::KeyError) << "" << 0;
    QTest::newRow("nothing found") << QByteArray(R"({"status":"ok","msglist":[]})")
                                   << int(SearchOutcome::Rows) << "" << 0;
    // Two entries, one received and one sent by kOwnId, give two rows.
    QTest::newRow("two found") << QByteArray(R"({"status":"ok","msglist":[
               {"msgid":"1","created":"5","opened":"y","preview":"p","sender":"55","recipient":"99"},
               {"msgid":"2","created":"6","opened":"n","preview":"q","sender":"99","recipient":"56"}]})")
                               << int(SearchOutcome::Rows) << "" << 2;
}

// Every row here ends with a complete result, including the error rows that have no rows at all.
void TestSearchRows::readsReply() {
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(QString, info);
    QFETCH(int, rows);
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    QVERIFY(doc.isObject());
    const SearchOutcome outcome = readSearchReply(doc.object(), kOwnId, fakeDate);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.info, info);
    QCOMPARE(outcome.found.rows.size(), rows);
    QVERIFY(outcome.found.complete);
}

QTEST_GUILESS_MAIN(TestSearchRows)
#include "tst_searchrows.moc"
