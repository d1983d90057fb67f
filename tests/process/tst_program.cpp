// The built program as its own process: it signs in at the service address it is given, and refuses an
// unusable one before it makes any window.
#include "windowfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestProgram : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }
    QTemporaryDir m_config;
    QTemporaryDir m_temp;

    // The fake service's addresses (in this process's environment) and a preferences file that signs in
    // at start.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid() && m_temp.isValid());
        QFile prefs(m_config.filePath(QStringLiteral("com.skev.orvelle.ini")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("authcode=ABCD1234\nautologin=true\nusername=\naudio=0\n");
    }
    void init() { svc().reset(); }

    void signsInAtTheGivenAddress();
    void refusesUnusableAddresses_data();
    void refusesUnusableAddresses();
};

void TestProgram::signsInAtTheGivenAddress() {
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(svc().count("login") > 0, 60000);
    QCOMPARE(svc().last("login").field("USERKEY"), QStringLiteral("ABCD1234"));
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

void TestProgram::refusesUnusableAddresses_data() {
    QTest::addColumn<QString>("apiUrl"); // empty: the fake service's
    QTest::addColumn<QString>("webUrl");
    QTest::addColumn<QStringList>("expected"); // the lines of stderr, each as a start
    QTest::newRow("http API host") << "http://127.0.0.1:8443"
                                   << "" << QStringList{"orvelle: ORVELLE_API_URL is not an https address"};
    QTest::newRow("http website") << ""
                                  << "http://www.skev.example"
                                  << QStringList{"orvelle: ORVELLE_WEB_URL is not an https address"};
    QTest::newRow("not an address") << "https://127.0.0.1:8443/v4 path"
                                    << "" << QStringList{"orvelle: ORVELLE_API_URL is not a valid address"};
    QTest::newRow("no scheme") << "127.0.0.1:8443"
                               << "" << QStringList{"orvelle: ORVELLE_API_URL is not"};
    QTest::newRow("no host") << ""
                             << "https:///v4" << QStringList{"orvelle: ORVELLE_WEB_URL has no host name"};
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
    if (!apiUrl.isEmpty()) env.insert(QStringLiteral("ORVELLE_API_URL"), apiUrl);
    if (!webUrl.isEmpty()) env.insert(QStringLiteral("ORVELLE_WEB_URL"), webUrl);
    // No platform plugin of this name exists: making the application object would abort the program, so
    // a clean refusal proves that it stopped before any window.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
    QVERIFY2(program.waitForFinished(60000), "the program kept running");
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() != 0, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(QLatin1String("https://127.0.0.1:8443")),
                 qPrintable(lines[i])); // the remedy
    }
    QCOMPARE(svc().requests().size(), 0);
}

ORVELLE_WINDOW_TEST_MAIN(TestProgram)
#include "tst_program.moc"
