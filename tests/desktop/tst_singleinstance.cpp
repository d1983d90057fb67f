// One instance per user and preferences folder: later starts of the built program hand over to the first.
#include "windowtest.h"

#include "shell/app.h"
#include "shell/orvelle.h"
#include "shell/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(ORVELLE_PROGRAM);

QTemporaryDir* g_runtime = nullptr;

// The built program, offscreen, with its own preferences folder (XDG_CONFIG_HOME).
std::unique_ptr<QProcess> start(const QString& configHome, const QString& program = kProgram) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtime->path());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, {});
    return p;
}

QString socketFor(const QString& preferencesFolder) {
    return SingleInstance::socketPath(g_runtime->path(), ::getuid(), preferencesFolder);
}

// Someone answers on the socket. A connection that says nothing asks for nothing.
bool listening(const QString& socket) {
    QLocalSocket probe;
    probe.connectToServer(socket);
    return probe.waitForConnected(200);
}

// Ends a process the way a crash does: no chance to close its socket.
void crash(QProcess& p) {
    p.kill();
    p.waitForFinished(5000);
}

} // namespace

class TestSingleInstance : public WindowTest {
    Q_OBJECT
private slots:
    void init() {} // each test function makes its window when it needs it

    void socketPerUserAndFolder_data();
    void socketPerUserAndFolder();
    void secondStartShowsFirstWindow();
    void staleSocketDoesNotBlock();
    void portableCopyIsItsOwnInstance();
    void strayRequestsAreRefused_data();
    void strayRequestsAreRefused();
};

void TestSingleInstance::socketPerUserAndFolder_data() {
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<uint>("userA");
    QTest::addColumn<QString>("folderB");
    QTest::addColumn<uint>("userB");
    QTest::addColumn<bool>("same");
    QTest::newRow("same folder and user") << "/home/a/.config" << 1000u << "/home/a/.config" << 1000u << true;
    QTest::newRow("spelled differently")
        << "/home/a/.config/" << 1000u << "/home/a/x/../.config" << 1000u << true;
    QTest::newRow("portable copy") << "/home/a/.config" << 1000u << "/media/stick/Orvelle" << 1000u << false;
    QTest::newRow("another user") << "/srv/shared" << 1000u << "/srv/shared" << 1001u << false;
    QTest::newRow("no preferences folder") << "" << 1000u << "/home/a/.config" << 1000u << false;
}

void TestSingleInstance::socketPerUserAndFolder() {
    QFETCH(QString, folderA);
    QFETCH(uint, userA);
    QFETCH(QString, folderB);
    QFETCH(uint, userB);
    QFETCH(bool, same);
    const QString a = SingleInstance::socketPath(QStringLiteral("/run/user/1000"), userA, folderA);
    const QString b = SingleInstance::socketPath(QStringLiteral("/run/user/1000"), userB, folderB);
    QCOMPARE(a == b, same);
    QVERIFY(a.startsWith(QLatin1String("/run/user/1000/orvelle-")));
    QVERIFY(a.toUtf8().size() < 100); // a Unix socket path holds at most 107 bytes
    QCOMPARE(SingleInstance::socketPath(QString(), userA, folderA), QString());
}

void TestSingleInstance::secondStartShowsFirstWindow() {
    // This process is the first instance, with the real window; its preferences are in the user's folder.
    Orvelle* window = f.make();
    auto* app = qobject_cast<App*>(qApp);
    QVERIFY(app->claimInstance());
    QVERIFY(QFileInfo::exists(socketFor(f.userFolder())));
    window->hide();

    std::unique_ptr<QProcess> second = start(f.userFolder());
    QVERIFY(second->waitForStarted());
    // The event loop runs while waiting, so this process can answer.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(window->isVisible());

    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    std::unique_ptr<QProcess> third = start(f.userFolder());
    QTRY_COMPARE_WITH_TIMEOUT(third->state(), QProcess::NotRunning, 20000);
    QCOMPARE(third->exitCode(), 0);
    QTRY_VERIFY(!window->isMinimized());
}

void TestSingleInstance::staleSocketDoesNotBlock() {
    QTemporaryDir config;
    const QString socket = socketFor(config.path());
    std::unique_ptr<QProcess> first = start(config.path());
    QTRY_VERIFY_WITH_TIMEOUT(listening(socket), 20000);

    std::unique_ptr<QProcess> second = start(config.path());
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    crash(*first);
    QVERIFY(QFileInfo::exists(socket)); // left behind

    // The next start takes over; a start after it hands over to it.
    std::unique_ptr<QProcess> next = start(config.path());
    QTRY_VERIFY_WITH_TIMEOUT(listening(socket), 20000);
    std::unique_ptr<QProcess> later = start(config.path());
    QVERIFY(later->waitForFinished(20000));
    QCOMPARE(later->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    crash(*next);
}

void TestSingleInstance::portableCopyIsItsOwnInstance() {
    QTemporaryDir config;
    QTemporaryDir portable;
    const QString copy = portable.filePath(QStringLiteral("orvelle"));
    QVERIFY(QFile::copy(kProgram, copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile prefs(portable.filePath(QStringLiteral("com.skev.orvelle.ini")));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write("authcode=ABCD1234\nautologin=false\nusername=\naudio=0\n");
    prefs.close();

    std::unique_ptr<QProcess> installed = start(config.path());
    QTRY_VERIFY_WITH_TIMEOUT(listening(socketFor(config.path())), 20000);
    std::unique_ptr<QProcess> stick = start(config.path(), copy);
    QTRY_VERIFY_WITH_TIMEOUT(listening(socketFor(portable.path())), 20000);
    QCOMPARE(installed->state(), QProcess::Running);
    QCOMPARE(stick->state(), QProcess::Running);

    std::unique_ptr<QProcess> stickAgain = start(config.path(), copy);
    QVERIFY(stickAgain->waitForFinished(20000));
    QCOMPARE(stickAgain->exitCode(), 0);
    QCOMPARE(stick->state(), QProcess::Running);
    crash(*stick);
    crash(*installed);
}

void TestSingleInstance::strayRequestsAreRefused_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("files");
    const auto item = [](const QByteArray& path) { return ' ' + path.toBase64(); };
    QTest::newRow("unknown word") << QByteArray("hello\n") << false << QStringList();
    QTest::newRow("show without its line end, then more")
        << QByteArray("showshow\n") << false << QStringList();
    QTest::newRow("open, only the absolute path of the files taken")
        << QByteArray("open !!notbase64!!" + item("relative/photo.jpg") + item("/home/a/photo.jpg") + "\n")
        << true << QStringList{QStringLiteral("/home/a/photo.jpg")};
    // One line longer than any request: cut at the cap, it would name the folder "/home/a/x...x" instead.
    QTest::newRow("one line past the cap")
        << QByteArray("open" + item("/home/a/" + QByteArray(300 * 1024, 'x') + "/photo.jpg") + "\n") << false
        << QStringList();
    QTest::newRow("no line end, past the cap") << QByteArray(300 * 1024, 'A') << false << QStringList();
}

// Whatever another program of the user's writes to the socket, only a well-formed request is answered,
// and the instance still answers the next start.
void TestSingleInstance::strayRequestsAreRefused() {
    QFETCH(QByteArray, request);
    QFETCH(bool, answered);
    QFETCH(QStringList, files);
    QTemporaryDir config;
    SingleInstance instance(socketFor(config.path()));
    QVERIFY(instance.claim());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    QSignalSpy handed(&instance, &SingleInstance::filesHanded);

    // The instance lives in this process, so the client must not block its event loop.
    QLocalSocket stray;
    stray.connectToServer(socketFor(config.path()));
    QTRY_COMPARE(stray.state(), QLocalSocket::ConnectedState);
    stray.write(request);
    QTRY_COMPARE_WITH_TIMEOUT(stray.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(stray.readAll(), answered ? QByteArray("shown\n") : QByteArray());
    QCOMPARE(shown.size(), answered ? 1 : 0);
    QCOMPARE(handed.size(), answered ? 1 : 0);
    if (answered) QCOMPARE(handed.first().first().toStringList(), files);

    QLocalSocket next;
    next.connectToServer(socketFor(config.path()));
    QTRY_COMPARE(next.state(), QLocalSocket::ConnectedState);
    next.write("show\n");
    QTRY_COMPARE(next.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(next.readAll(), QByteArray("shown\n"));
    QCOMPARE(shown.size(), answered ? 2 : 1);
}

int main(int argc, char** argv) {
    // The sockets of this test's instances live in a private folder of its own.
    // Socket paths hold at most 108 bytes, so the folder stays short wherever the build lies.
    QTemporaryDir runtime(QStringLiteral("/tmp/orvelle-si-XXXXXX"));
    ::chmod(QFile::encodeName(runtime.path()).constData(), S_IRWXU);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    g_runtime = &runtime;
    TestSingleInstance test;
    return runWindowTest(argc, argv, &test);
}

#include "tst_singleinstance.moc"
