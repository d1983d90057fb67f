// The program on a Wayland compositor (a headless Weston of the test's own): the built program signs
// in, keeps to one instance and ends cleanly; the main window and every auxiliary window are shown by the
// compositor; Quit signs out and ends the event loop with 0. Exits 77 (skipped) where Weston cannot start.
#include "replies.h"
#include "windowtest.h"

#include "shell/orvelle.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

using Reply = FakeService::Reply;

namespace {

// A headless Weston on a private runtime folder; WAYLAND_DISPLAY and XDG_RUNTIME_DIR then name it.
class Compositor {
public:
    bool start() {
        if (!m_runtime.isValid() ||
            !QFile::setPermissions(m_runtime.path(), QFileDevice::Permissions(0x7700)))
            return false;
        const QString socket = QStringLiteral("orvelle-test-%1").arg(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.path()); // no weston.ini of the user's
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
                        QStringLiteral("--idle-time=0"), QStringLiteral("--width=1280"),
                        QStringLiteral("--height=900")});
        if (!m_weston.waitForStarted(10000)) return false;
        const QString path = m_runtime.filePath(socket);
        for (int i = 0; i < 200 && !QFile::exists(path); ++i)
            if (m_weston.waitForFinished(50)) return false;
        if (!QFile::exists(path)) return false;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("WAYLAND_DISPLAY", socket.toUtf8());
        qputenv("QT_QPA_PLATFORM", "wayland");
        return true;
    }
    QByteArray output() { return m_weston.readAll(); }
    ~Compositor() {
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000)) m_weston.kill();
    }

private:
    // Socket paths hold at most 108 bytes, so the folder stays short wherever the build lies.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/orvelle-wl-XXXXXX")};
    QProcess m_weston;
};

} // namespace

class TestWayland : public WindowTest {
    Q_OBJECT
    void script() {
        svc().on("login", Reply::json(WindowFixture::loginReply()));
        svc().on("newmsgs", listReply());
        svc().on("inbox", listReply());
        answerPreviewsWithBob(svc());
        svc().on("logout", okReply());
    }

private slots:
    void init() {} // each test function makes its window when it needs it
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    void builtProgramSignsInOnceAndEndsCleanly();
    void everyWindowIsShown();
    // Last: a real Quit ends every event loop of this process.
    void quitSignsOutAndEndsTheLoop();
};

void TestWayland::builtProgramSignsInOnceAndEndsCleanly() {
    f.make();
    f.destroy();
    script();
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")) &&
            QDir(home.path()).mkpath(QStringLiteral("tmp")));
    QFile prefs(home.filePath(QStringLiteral("config/com.skev.orvelle.ini")));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write("authcode=ABCD1234\nautologin=TRUE\nusername=\naudio=0\n");
    prefs.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // WAYLAND_DISPLAY, wayland platform
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("DISPLAY")); // no way back to X

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Downloads go to the program's own folder in the runtime folder.
    const QString preview =
        QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/orvelle/preview.jpg");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(preview), 60000);
    QCOMPARE(svc().last("login").field("USERKEY"), QStringLiteral("ABCD1234"));
    QCOMPARE(svc().count("inbox"), 1);

    // A second start hands over to the first and ends.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(svc().count("login"), 1);
    QCOMPARE(program.state(), QProcess::Running);

    // The end of the session.
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestWayland::everyWindowIsShown() {
    f.make();
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    script();
    f.signInWithCode(QStringLiteral("ABCD1234"));
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(userInfo()->text(), QStringLiteral("Welcome to Orvelle, Bob (1234)"));
    for (const char* item :
         {"prefsMenu", "aboutMenu", "gotoProfile", "findMembers", "msgSearch", "FileUpload"}) {
        const QWidgetList before = QApplication::topLevelWidgets();
        w()->menuItem(QLatin1String(item))->trigger();
        QWidget* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top->isWindow()) shown = top;
        QVERIFY2(shown, item);
        QVERIFY2(QTest::qWaitForWindowExposed(shown), item);
        shown->close();
    }
}

void TestWayland::quitSignsOutAndEndsTheLoop() {
    f.make();
    script();
    f.signInWithCode(QStringLiteral("ABCD1234"));
    QVERIFY(w()->SKEVconnected());
    Orvelle::setQuitHandlerForTesting({}); // the real ending
    QEventLoop loop;
    QTimer::singleShot(0, w(), [this] { w()->menuItem(QStringLiteral("FileQuit"))->trigger(); });
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(svc().count("logout"), 1);
}

int main(int argc, char** argv) {
    Compositor weston;
    if (!weston.start()) {
        std::printf("Weston cannot start here: skipped\n%s\n", weston.output().constData());
        return 77;
    }
    TestWayland test;
    return runWindowTest(argc, argv, &test);
}

#include "tst_wayland.moc"
