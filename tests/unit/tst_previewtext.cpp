// The member preview line, its picture's help tag and the picture address.
#include "members/previewtext.h"

#include <QJsonDocument>
#include <QTest>

// Each slot pair is a data table and a checker that feeds its rows to one previewtext function.
class TestPreviewText : public QObject {
    Q_OBJECT
private slots:
    void formsLine_data();
    void formsLine();
    void readsLastLogon_data();
    void readsLastLogon();
    void formsHelpTag_data();
    void formsHelpTag();
    void encodesPictureAddress_data();
    void encodesPictureAddress();
};

// Rows pair a preview object with the line previewLine builds, with DATE as the formatted last
// sign-in. The nickname is used when not empty; otherwise the first and last name, joined by a
// space only when both exist. So a lone last name shows as Lee, and no name leaves the line
// starting with ' from'. An empty city drops the city-and-comma part, and online is compared in
// any letter case.
void TestPreviewText::formsLine_data() {
    QTest::addColumn<QByteArray>("preview");
    QTest::addColumn<QString>("line"); // "-": key error; the last sign-in shows as DATE

    QTest::newRow("online with city")
        << QByteArray(R"({"nic":"Sam","city":"Leeds","country":"UK","online":"y"})")
        << "Sam from Leeds, UK. Online now";
    QTest::newRow("offline without city")
        << QByteArray(R"({"nic":"Sam","city":"","country":"UK","online":"n","last_logon":"1"})")
        << "Sam from UK. Last logged on DATE";
    QTest::newRow("online in capitals")
        << QByteArray(R"({"nic":"Sam","city":"","country":"UK","online":"Y"})") << "Sam from UK. Online now";
    QTest::newRow("first and last name")
        << QByteArray(R"({"nic":"","fname":"Ann","lname":"Lee","city":"","country":"FR","online":"y"})")
        << "Ann Lee from FR. Online now";
    QTest::newRow("last name alone")
        << QByteArray(R"({"nic":"","fname":"","lname":"Lee","city":"","country":"FR","online":"y"})")
        << "Lee from FR. Online now";
    QTest::newRow("no name at all")
        << QByteArray(R"({"nic":"","fname":"","lname":"","city":"","country":"FR","online":"y"})")
        << " from FR. Online now";
    // Read only when they are needed.
    QTest::newRow("nickname, names absent")
        << QByteArray(R"({"nic":"Sam","city":"","country":"UK","online":"y"})") << "Sam from UK. Online now";
    // A numeric nickname becomes its decimal text rather than a key error.
    QTest::newRow("nickname as number")
        << QByteArray(R"({"nic":42,"city":"","country":"UK","online":"y"})") << "42 from UK. Online now";

    // readPreviewLine returns nothing in these cases: a missing nickname, country or online key;
    // missing names when the nickname is empty; or, when offline, a last sign-in that is absent or
    // an object.
    QTest::newRow("nickname missing") << QByteArray(R"({"city":"","country":"UK","online":"y"})") << "-";
    QTest::newRow("names missing") << QByteArray(R"({"nic":"","city":"","country":"UK","online":"y"})")
                                   << "-";
    // A null city counts as an empty city rather than a key error.
    QTest::newRow("city null reads as empty")
        << QByteArray(R"({"nic":"Sam","city":null,"country":"UK","online":"y"})")
        << "Sam from UK. Online now";
    QTest::newRow("country missing") << QByteArray(R"({"nic":"Sam","city":"","online":"y"})") << "-";
    QTest::newRow("online missing") << QByteArray(R"({"nic":"Sam","city":"","country":"UK"})") << "-";
    QTest::newRow("offline without last sign-in")
        << QByteArray(R"({"nic":"Sam","city":"","country":"UK","online":"n"})") << "-";
    QTest::newRow("last sign-in an object")
        << QByteArray(R"({"nic":"Sam","city":"","country":"UK","online":"n","last_logon":{}})") << "-";
}

void TestPreviewText::formsLine() {
    QFETCH(QByteArray, preview);
    QFETCH(QString, line);
    // An empty optional is shown as '-', so key errors are compared in the same column as lines.
    const std::optional<PreviewLineParts> parts = readPreviewLine(QJsonDocument::fromJson(preview).object());
    QCOMPARE(parts ? previewLine(*parts, QStringLiteral("DATE")) : QStringLiteral("-"), line);
}

void TestPreviewText::readsLastLogon_data() {
    QTest::addColumn<QByteArray>("lastLogon");
    QTest::addColumn<qint64>("seconds");

    // last_logon may be text or a JSON number. Text is read by its leading digits, so 12abc and
    // 12.9 give 12 and text with no leading digit gives 0. The huge row expects the value capped
    // at 9000000000000000.
    QTest::newRow("text") << QByteArray(R"("1700000000")") << qint64(1700000000);
    QTest::newRow("number") << QByteArray("1700000000") << qint64(1700000000);
    QTest::newRow("zero") << QByteArray(R"("0")") << qint64(0);
    QTest::newRow("not a number") << QByteArray(R"("never")") << qint64(0);
    QTest::newRow("leading number") << QByteArray(R"("12abc")") << qint64(12);
    QTest::newRow("fraction") << QByteArray(R"("12.9")") << qint64(12);
    QTest::newRow("huge stays convertible")
        << QByteArray(R"("99999999999999999999999")") << qint64(9000000000000000);
}

void TestPreviewText::readsLastLogon() {
    QFETCH(QByteArray, lastLogon);
    QFETCH(qint64, seconds);
    // Each value is put into an offline preview, so readPreviewLine must accept it and keep the
    // seconds in lastLogon.
    const QByteArray preview =
        R"({"nic":"Sam","city":"","country":"UK","online":"n","last_logon":)" + lastLogon + "}";
    const std::optional<PreviewLineParts> parts = readPreviewLine(QJsonDocument::fromJson(preview).object());
    QVERIFY(parts);
    QVERIFY(!parts->online);
    QCOMPARE(parts->lastLogon, seconds);
}

void TestPreviewText::formsHelpTag_data() {
    QTest::addColumn<QString>("tagtext");
    QTest::addColumn<QString>("tag");

    // Every help tag ends with a carriage return and the double-click hint, even with no tags.
    const QString hint = QChar(13) + QStringLiteral("Double click to view profile");
    // Only the pair &nbsp;&bull; becomes a space, a bullet and a space; either entity alone is
    // left as written.
    QTest::newRow("tags") << "Music&nbsp;&bull;Film&nbsp;&bull;Walks"
                          << QString::fromUtf8("Music \u2022 Film \u2022 Walks") + hint;
    QTest::newRow("empty") << "" << hint;
    QTest::newRow("other entities stay") << "a&nbsp;b&bull;c"
                                         << "a&nbsp;b&bull;c" + hint;
}

void TestPreviewText::formsHelpTag() {
    QFETCH(QString, tagtext);
    QFETCH(QString, tag);
    QCOMPARE(previewHelpTag(tagtext), tag);
}

// The picture address is the base URL, then v4/previews/, then the key and the member number, each
// encoded as one path segment. '/', '?', '#', space and '%' are percent-encoded, so ../x stays in
// its segment as ..%2Fx and no query or fragment can be added. A key or member that is exactly .
// or .. gives no address, while an empty member leaves a trailing slash.
void TestPreviewText::encodesPictureAddress_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("address"); // "-": no download

    const QString base = QStringLiteral("https://api.skev.example:8443/v4/previews/");
    QTest::newRow("plain") << "KEY-1"
                           << "1234" << base + "KEY-1/1234";
    QTest::newRow("member climbs up") << "KEY-1"
                                      << "../x" << base + "KEY-1/..%2Fx";
    QTest::newRow("member with query") << "KEY-1"
                                       << "1/2?x" << base + "KEY-1/1%2F2%3Fx";
    QTest::newRow("member with fragment") << "KEY-1"
                                          << "1#x" << base + "KEY-1/1%23x";
    QTest::newRow("key with slash") << "a/b"
                                    << "1234" << base + "a%2Fb/1234";
    QTest::newRow("spaces and percent") << "K"
                                        << "1 %41" << base + "K/1%20%2541";
    QTest::newRow("empty member") << "K"
                                  << "" << base + "K/";
    QTest::newRow("member is dot-dot") << "K"
                                       << ".."
                                       << "-";
    QTest::newRow("key is dot") << "."
                                << "1234"
                                << "-";
}

void TestPreviewText::encodesPictureAddress() {
    QFETCH(QString, key);
    QFETCH(QString, member);
    QFETCH(QString, address);
    // The base has its own port, which every expected address keeps.
    const std::optional<QUrl> url =
        previewPictureUrl(QUrl(QStringLiteral("https://api.skev.example:8443")), key, member);
    // FullyEncoded shows the percent escapes as sent, so the comparison sees exactly which
    // characters were encoded.
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("-"), address);
}

QTEST_GUILESS_MAIN(TestPreviewText)
#include "tst_previewtext.moc"
