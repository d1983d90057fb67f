// The built program as its own process: which service it reaches, and refusing an unusable one.
#include "fakeservice.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Each test starts the built executable as a child process with environment() as its base. The
// fake service, the configuration folder and the temporary folder live for the whole test run,
// shared by every test.
class TestProgram : public QObject {
    Q_OBJECT
    FakeService m_service;
    // Holds the preferences file that initTestCase writes. The program is pointed at it through
    // XDG_CONFIG_HOME.
    QTemporaryDir m_config;
    // Passed as TMPDIR so the program's temporary files land in a folder removed together with the
    // test object.
    QTemporaryDir m_temp;

    // The program's environment: the fake service, and a preferences file that signs in at start.
    QProcessEnvironment environment() const {
        // Starts from the test's own environment so settings such as PATH still reach the child.
        // Only the service addresses, CA file, folders and platform are overridden.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVELLE_API_URL", m_service.baseUrl());
        env.insert("ORVELLE_WEB_URL", m_service.baseUrl());
        env.insert("ORVELLE_CA_FILE", FakeService::caFile());
        env.insert("XDG_CONFIG_HOME", m_config.path());
        env.insert("TMPDIR", m_temp.path());
        // The offscreen platform lets the program create its application object without a display.
        // refusesUnusableAddresses replaces this with a platform that does not exist.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_service.start());
        QVERIFY(m_config.isValid() && m_temp.isValid());
        // autologin=true together with an auth code makes the program sign in without any input.
        // signsInAtTheGivenAddress expects that code to arrive as USERKEY.
        QFile prefs(m_config.filePath("com.skev.orvelle.ini"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("authcode=ABCD1234\nautologin=true\nusername=\naudio=0\n");
    }
    // Resets the fake service before each test, so login counts and the request list reflect only
    // this test's program.
    void init() { m_service.reset(); }

    void signsInAtTheGivenAddress();
    void refusesUnusableAddresses_data();
    void refusesUnusableAddresses();
};

void TestProgram::signsInAtTheGivenAddress() {
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(ORVELLE_EXECUTABLE, {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // The child signs in on its own schedule, so this polls for up to 20 s until the fake service
    // reports at least one login.
    QTRY_VERIFY_WITH_TIMEOUT(m_service.count("login") > 0, 20000);
    QCOMPARE(m_service.last("login").field("USERKEY"), QStringLiteral("ABCD1234"));
    // Still running after the sign-in means the program accepted the fake service's address and CA
    // file.
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

void TestProgram::refusesUnusableAddresses_data() {
    QTest::addColumn<QString>("apiUrl");
    QTest::addColumn<QString>("webUrl");
    QTest::addColumn<QStringList>("expected"); // the lines of stderr, each as a start
    // Marker for a column that keeps the fake service's address. refusesUnusableAddresses
    // overrides only the variables whose column differs from it.
    const QString good = QStringLiteral("(fake)");
    QTest::newRow("http API host") << "http://127.0.0.1:8443" << good
                                   << QStringList{"orvelle: ORVELLE_API_URL is not an https address"};
    QTest::newRow("http website") << good << "http://www.skev.example"
                                  << QStringList{"orvelle: ORVELLE_WEB_URL is not an https address"};
    QTest::newRow("not an address") << "https://127.0.0.1:8443/v4 path" << good
                                    << QStringList{"orvelle: ORVELLE_API_URL is not a valid address"};
    // Only the common prefix is required, so any "is not ..." wording for the API variable passes.
    QTest::newRow("no scheme") << "127.0.0.1:8443" << good << QStringList{"orvelle: ORVELLE_API_URL is not"};
    QTest::newRow("no host") << good << "https:///v4"
                             << QStringList{"orvelle: ORVELLE_WEB_URL has no host name"};
    // With both variables bad, two stderr lines are expected, the API line first and the website
    // line second.
    QTest::newRow("both") << "ftp://127.0.0.1"
                          << "https://"
                          << QStringList{"orvelle: ORVELLE_API_URL is not an https address",
                                         "orvelle: ORVELLE_WEB_URL"};
}

void TestProgram::refusesUnusableAddresses() {
    QFETCH(QString, apiUrl);
    QFETCH(QString, webUrl);
    QFETCH(QStringList, expected);
    QProcessEnvironment env = environment();
    if (apiUrl != QLatin1String("(fake)")) env.insert("ORVELLE_API_URL", apiUrl);
    if (webUrl != QLatin1String("(fake)")) env.insert("ORVELLE_WEB_URL", webUrl);
    // No platform plugin of this name exists: making the application object would abort the program, so
    // a clean refusal proves that it stopped before any window.
    env.insert("QT_QPA_PLATFORM", "no-such-platform");

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(ORVELLE_EXECUTABLE, {});
    // The program must exit within 20 s. Anything that got past the address checks would either
    // abort on the missing platform or keep running.
    QVERIFY2(program.waitForFinished(20000), "the program kept running");
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() != 0, qPrintable(lines.join('\n')));
    // Requires exactly one stderr line per expected entry, so an extra warning fails the row.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains("https://127.0.0.1:8443"), qPrintable(lines[i])); // says what would do
    }
    // The refusal must come before the program sends any request to the service.
    QCOMPARE(m_service.requests().size(), 0);
}

// Runs the tests without a GUI application. The program under test runs as a separate process.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
