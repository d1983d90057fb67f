// One instance per user and preferences folder: later starts of the built program hand over to the first.
#include "windowfixture.h"

#include "shell/app.h"
#include "shell/orvelle.h"
#include "shell/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(ORVELLE_PROGRAM);

QTemporaryDir* g_runtime = nullptr;

// The built program, offscreen, with its own preferences folder (XDG_CONFIG_HOME).
std::unique_ptr<QProcess> start(const QString& configHome, const QString& program = kProgram)
{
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

QString socketFor(const QString& preferencesFolder)
{
    return SingleInstance::socketPath(g_runtime->path(), ::getuid(), preferencesFolder);
}

// Someone answers on the socket. A connection that says nothing asks for nothing.
bool listening(const QString& socket)
{
    QLocalSocket probe;
    probe.connectToServer(socket);
    return probe.waitForConnected(200);
}

// Ends a process the way a crash does: no chance to close its socket.
void crash(QProcess& p)
{
    p.kill();
    p.waitForFinished(5000);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    void cleanup() { f.destroy(); }

    void socketPerUserAndFolder_data();
    void socketPerUserAndFolder();
    void secondStartShowsFirstWindow();
    void staleSocketDoesNotBlock();
    void portableCopyIsItsOwnInstance();
};

void TestSingleInstance::socketPerUserAndFolder_data()
{
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<uint>("userA");
    QTest::addColumn<QString>("folderB");
    QTest::addColumn<uint>("userB");
    QTest::addColumn<bool>("same");
    QTest::newRow("same folder and user") << "/home/a/.config" << 1000u << "/home/a/.config" << 1000u << true;
    QTest::newRow("spelled differently") << "/home/a/.config/" << 1000u << "/home/a/x/../.config" << 1000u << true;
    QTest::newRow("portable copy") << "/home/a/.config" << 1000u << "/media/stick/Orvelle" << 1000u << false;
    QTest::newRow("another user") << "/srv/shared" << 1000u << "/srv/shared" << 1001u << false;
    QTest::newRow("no preferences folder") << "" << 1000u << "/home/a/.config" << 1000u << false;
}

void TestSingleInstance::socketPerUserAndFolder()
{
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

void TestSingleInstance::secondStartShowsFirstWindow()
{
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

void TestSingleInstance::staleSocketDoesNotBlock()
{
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

void TestSingleInstance::portableCopyIsItsOwnInstance()
{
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

int main(int argc, char** argv)
{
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
