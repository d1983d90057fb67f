// The About window's version line and the reading of the service's version.
#include "settings/updatecheck.h"

#include <QJsonDocument>
#include <QTest>

// Checks two things: the fixed version line, and the line updateLine() derives from the service's
// reply object.
class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void formsVersionLine();
    void readsVersion_data();
    void readsVersion();
};

// The portable flag appends " (portable)" to the same version number.
void TestUpdateCheck::formsVersionLine() {
    QCOMPARE(versionLine(false), QStringLiteral("1.4.7"));
    QCOMPARE(versionLine(true), QStringLiteral("1.4.7 (portable)"));
}

void TestUpdateCheck::readsVersion_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("line");

    const QString update = QStringLiteral("An update is available");
    const QString none = QStringLiteral("No updates available");
    // The service's number counts whether it arrives as a JSON number or as text. The rows show
    // 148 gives an update, while 147 and 100 do not.
    QTest::newRow("148") << QByteArray(R"({"status":"ok","version":{"version":148}})") << update;
    QTest::newRow("\"148\"") << QByteArray(R"({"status":"ok","version":{"version":"148"}})") << update;
    QTest::newRow("147") << QByteArray(R"({"status":"ok","version":{"version":147}})") << none;
    QTest::newRow("100") << QByteArray(R"({"status":"ok","version":{"version":"100"}})") << none;
    // The comparison keeps fractions: "147.5" is above 147, so it gives an update.
    QTest::newRow("147.5") << QByteArray(R"({"version":{"version":"147.5"}})") << update;
    // From a text, only its leading number is read. "150 beta" counts as 150.
    QTest::newRow("leading number of a text")
        << QByteArray(R"({"version":{"version":"150 beta"}})") << update;
    // A text with no leading number gives "No updates available", not an empty line.
    QTest::newRow("text without a number") << QByteArray(R"({"version":{"version":"new"}})") << none;
    // "status" is not looked at.
    QTest::newRow("error with a version")
        << QByteArray(R"({"status":"error","info":"x","version":{"version":200}})") << update;
    QTest::newRow("no status") << QByteArray(R"({"version":{"version":148}})") << update;

    // No version to compare: the line stays empty.
    QTest::newRow("failed connection")
        << QByteArray(R"({"status":"error","info":"Connection failed"})") << QString();
    // "version" has to be an object holding an inner "version". A bare number, text, array or null
    // at the outer level gives no line.
    QTest::newRow("version a number") << QByteArray(R"({"status":"ok","version":148})") << QString();
    QTest::newRow("version a text") << QByteArray(R"({"status":"ok","version":"148"})") << QString();
    QTest::newRow("version an array") << QByteArray(R"({"status":"ok","version":[148]})") << QString();
    QTest::newRow("version null") << QByteArray(R"({"status":"ok","version":null})") << QString();
    QTest::newRow("inner version missing")
        << QByteArray(R"({"status":"ok","version":{"latest":148}})") << QString();
    // The inner value has to be a number or text. A Boolean or an object gives an empty line.
    QTest::newRow("inner version Boolean")
        << QByteArray(R"({"status":"ok","version":{"version":true}})") << QString();
    QTest::newRow("inner version an object")
        << QByteArray(R"({"status":"ok","version":{"version":{}}})") << QString();
}

void TestUpdateCheck::readsVersion() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, line);
    // The raw reply is parsed and handed over as an object, so every row here starts out as a JSON
    // object.
    QCOMPARE(updateLine(QJsonDocument::fromJson(reply).object()), line);
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
