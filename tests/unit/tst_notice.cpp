// The words of the new-message notification: which messages of a poll are new, and what is said of them.
#include "messages/notice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

// The data columns below carry std::optional<Notice>, which QTest can only hold once it is
// registered as a metatype.
Q_DECLARE_METATYPE(std::optional<Notice>)

namespace {

QJsonArray arrayOf(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

} // namespace

class TestNotice : public QObject {
    Q_OBJECT
private slots:
    void newMessages_data();
    void newMessages();
    void body_data();
    void body();
};

// Each row gives a poll's message list, the ids already seen, and the expected notice, or none.
void TestNotice::newMessages_data() {
    QTest::addColumn<QJsonArray>("msglist");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<std::optional<Notice>>("notice");

    const char* two = R"([{"msgid":"1","created":"1700000000","sender":"77","preview":"Hello there"},
                          {"msgid":"2","created":"1700000100","sender":"78","preview":"Meeting?"}])";
    QTest::newRow("nothing unread") << QJsonArray() << QStringList() << std::optional<Notice>();
    // A single new message puts its sender in the summary and its preview in the body.
    QTest::newRow("one new names sender and preview")
        << arrayOf(R"([{"msgid":"1","created":"1700000000","sender":"77","preview":"Hello there"}])")
        << QStringList() << std::optional<Notice>(Notice{"New message from 77", "Hello there"});
    // Sender "-1" is replaced by the service's name instead of the number.
    QTest::newRow("alert from the service")
        << arrayOf(R"([{"msgid":"9","created":"1","sender":"-1","preview":"Maintenance tonight"}])")
        << QStringList() << std::optional<Notice>(Notice{"New message from SKEV", "Maintenance tonight"});
    // Two or more new messages give only their count, with an empty body.
    QTest::newRow("several give the count")
        << arrayOf(two) << QStringList() << std::optional<Notice>(Notice{"2 new messages", QString()});
    QTest::newRow("all known before") << arrayOf(two) << QStringList{"1", "2"} << std::optional<Notice>();
    // Known ids are left out, so a single unknown message gets the one-message form.
    QTest::newRow("one new among known ones")
        << arrayOf(two) << QStringList{"1"}
        << std::optional<Notice>(Notice{"New message from 78", "Meeting?"});
    // A repeated msgid counts once, so this gives the one-message form and not "2 new messages".
    QTest::newRow("a repeated entry counts once")
        << arrayOf(R"([{"msgid":"1","created":"1","sender":"77","preview":"a"},
                       {"msgid":"1","created":"1","sender":"77","preview":"a"}])")
        << QStringList() << std::optional<Notice>(Notice{"New message from 77", "a"});
    QTest::newRow("numbers as numbers")
        << arrayOf(R"([{"msgid":5,"created":1700000000,"sender":77,"preview":"x"}])") << QStringList()
        << std::optional<Notice>(Notice{"New message from 77", "x"});
    // Reading stops at the entry with no sender, so message 3 is never counted, and one new
    // message remains.
    QTest::newRow("a faulty entry ends the list")
        << arrayOf(R"([{"msgid":"1","created":"1","sender":"77","preview":"a"},
                       {"msgid":"2","created":"1","preview":"no sender"},
                       {"msgid":"3","created":"1","sender":"79","preview":"c"}])")
        << QStringList() << std::optional<Notice>(Notice{"New message from 77", "a"});
    // A faulty first entry leaves nothing counted, so no notice is given.
    QTest::newRow("faulty first entry: no notice")
        << arrayOf(R"([{"created":"1","sender":"77","preview":"a"}])") << QStringList()
        << std::optional<Notice>();
}

void TestNotice::newMessages() {
    QFETCH(QJsonArray, msglist);
    QFETCH(QStringList, known);
    QFETCH(std::optional<Notice>, notice);
    const QSet<QString> knownIds(known.cbegin(), known.cend());
    // The callback answers, for each id, whether it was seen before, and here it checks against
    // the set of known ids.
    const std::optional<Notice> got =
        newMessageNotice(msglist, [&](const QString& id) { return knownIds.contains(id); });
    // The fields are compared only when a notice is expected.
    QCOMPARE(got.has_value(), notice.has_value());
    if (notice) {
        QCOMPARE(got->summary, notice->summary);
        QCOMPARE(got->body, notice->body);
    }
}

// With the markup flag set, the characters <, >, & and " are escaped into entities, and without it
// the text is passed through as it is.
void TestNotice::body_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain service keeps the text")
        << "a <b>bold</b> & more" << false << "a <b>bold</b> & more";
    QTest::newRow("markup service gets it escaped")
        << "a <b>bold</b> & <a href=\"https://x\">link</a>" << true
        << "a &lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&quot;https://x&quot;&gt;link&lt;/a&gt;";
    QTest::newRow("nothing to escape") << "Hello there" << true << "Hello there";
}

void TestNotice::body() {
    QFETCH(QString, text);
    QFETCH(bool, markup);
    QFETCH(QString, body);
    QCOMPARE(noticeBody(text, markup), body);
}

// QTEST_MAIN is used here, not the GUI-less main of the other two files.
QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
