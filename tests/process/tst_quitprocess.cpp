// Quit as a member ends the program: the built program in a real X session, Ctrl+Q typed into its window.
// SIGTERM, SIGINT and SIGHUP end it as well, and leave none of its pictures behind either.
#include "replies.h"
#include "windowfixture.h"
#include "xdotool.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using Reply = FakeService::Reply;

// Each row starts the program under X, waits until it has signed in and written the member's
// preview, then types a shortcut into its window or sends it a signal, and checks a clean exit,
// the logout count and an empty runtime folder.
class TestQuitProcess : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run through tests/desktop/on-x-display)");
    }
    void quitEndsTheProgram_data();
    void quitEndsTheProgram();
};

void TestQuitProcess::quitEndsTheProgram_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("signal"); // sent instead of the keys when not 0
    QTest::newRow("Quit") << "ctrl+q" << 0;
    QTest::newRow("Purge all & quit") << "ctrl+shift+q" << 0;
    // Signal rows leave keys empty; a non-zero signal chooses the kill branch.
    QTest::newRow("SIGTERM") << "" << int(SIGTERM);
    QTest::newRow("SIGINT") << "" << int(SIGINT);
    QTest::newRow("SIGHUP") << "" << int(SIGHUP);
}

void TestQuitProcess::quitEndsTheProgram() {
    QFETCH(QString, keys);
    QFETCH(int, signal);
    // Reset in every row so the counts start at zero; the replies cover login, both lists, both
    // purges, the previews and logout.
    svc().reset();
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    svc().on("newmsgs", listReply());
    svc().on("inbox", listReply());
    svc().on("purgein", okReply());
    svc().on("purgeout", okReply());
    answerPreviewsWithBob(svc());
    svc().on("logout", okReply());

    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("tmp")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
    // The runtime folder is made private to this user, as XDG_RUNTIME_DIR should be.
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("run")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile prefs(home.filePath(QStringLiteral("config/com.skev.orvelle.ini")));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    // TRUE in capitals is still expected to sign in automatically.
    prefs.write("authcode=ABCD1234\nautologin=TRUE\nusername=\naudio=0\n");
    prefs.close();
    // The program's own folder in the runtime folder.
    const QString preview = home.filePath(QStringLiteral("run/orvelle/preview.jpg"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Kills only a program still running, since the passing path has already waited for its end.
    const auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    // Signed in, with the member's own picture in the temporary folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(preview), 60000);
    // --sync waits until a visible window named exactly Orvelle exists; the first id printed is
    // taken, or an empty one when nothing is printed.
    const QByteArray window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Orvelle$")})
            .split('\n')
            .value(0);
    QVERIFY(!window.isEmpty());
    // Focus comes first so the typed keys reach the program's window.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    if (signal)
        ::kill(pid_t(program.processId()), signal);
    else
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});

    QVERIFY2(program.waitForFinished(60000), "the program is still running after Quit");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Only a quit by keys logs out; a signal row expects no logout request yet still exit code 0.
    QCOMPARE(svc().count("logout"), signal ? 0 : 1);
    QVERIFY(!QFile::exists(preview));
    QCOMPARE(
        QDir(home.filePath(QStringLiteral("run/orvelle"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    // The rows with shift are "Purge all & quit", which must send one purgein and one purgeout.
    if (keys.contains(QLatin1String("shift"))) {
        QCOMPARE(svc().count("purgein"), 1);
        QCOMPARE(svc().count("purgeout"), 1);
    }
}

ORVELLE_WINDOW_TEST_MAIN(TestQuitProcess)
#include "tst_quitprocess.moc"
