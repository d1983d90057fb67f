// The composer's text outlives the program: typed into the built program in a real X session, it is
// there again at the next start for the same member, whether the program was quit, ended by SIGTERM, SIGINT
// or SIGHUP, or killed outright with SIGKILL once the text had been typed a moment. On a full disk, Quit and
// the end signals still end it.
#include "replies.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>

using Reply = FakeService::Reply;

namespace {

QByteArray xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(XDOTOOL), args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed();
}

} // namespace

class TestDraftProcess : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }
    QTemporaryDir m_home;

    QString draftFile() const { return m_home.filePath(QStringLiteral("data/Orvelle/drafts/1234.json")); }
    QString savedText() const {
        QFile file(draftFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("text")).toString();
    }

    // Starts the program signed in as member 1234; the window id. Places in the window are those of the
    // content plus the menu bar above it.
    QByteArray start(QProcess& program, const QString& dataFolder = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   dataFolder.isEmpty() ? m_home.filePath(QStringLiteral("data")) : dataFolder);
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int signIns = svc().count("login");
        program.start(QStringLiteral(ORVELLE_PROGRAM), QStringList{});
        if (!program.waitForStarted()) return {};
        if (!QTest::qWaitFor([&] { return svc().count("preview") > signIns; }, 60000)) return {};
        const QByteArray window =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Orvelle$")})
                .split('\n')
                .value(0);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
        return window;
    }
    static void click(const QByteArray& window, int x, int y) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                 QString::fromLatin1(window), QString::number(x), QString::number(y), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run through tests/desktop/on-x-display)");
        QVERIFY(m_home.isValid());
        for (const char* dir : {"config", "data", "tmp"})
            QVERIFY(QDir(m_home.path()).mkpath(QLatin1String(dir)));
        QFile prefs(m_home.filePath(QStringLiteral("config/com.skev.orvelle.ini")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("authcode=ABCD1234\nautologin=TRUE\nusername=\naudio=0\n");
    }
    void init() {
        QFile::remove(draftFile());
        svc().reset();
        svc().on("login", Reply::json(WindowFixture::loginReply()));
        svc().on("newmsgs", listReply());
        QJsonObject entry = listEntry(QStringLiteral("9001"), QStringLiteral("77"), QStringLiteral("1234"),
                                      QStringLiteral("y"));
        entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
        entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
        svc().on("inbox", listReply({entry}));
        svc().on("message", messageReply(QStringLiteral("9001"), QStringLiteral("Shall we meet?")));
        svc().on("send", okReply());
        svc().on("FILEIN", errorReply(QStringLiteral("Nothing to file")));
        answerPreviewsWithBob(svc());
        svc().on("logout", okReply());
    }

    void textSurvivesTheEnd_data();
    void textSurvivesTheEnd();
    void fullDiskDoesNotHoldTheEnd_data();
    void fullDiskDoesNotHoldTheEnd();
};

void TestDraftProcess::textSurvivesTheEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("SIGKILL after a moment") << "kill";
    QTest::newRow("SIGTERM at once") << "term";
    QTest::newRow("SIGINT at once") << "int";
    QTest::newRow("SIGHUP at once") << "hup";
    QTest::newRow("Quit at once") << "quit";
}

void TestDraftProcess::textSurvivesTheEnd() {
    QFETCH(QString, end);
    const QString text = QStringLiteral("See you at the meeting");
    {
        QProcess program;
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });
        const QByteArray window = start(program);
        QVERIFY(!window.isEmpty());
        // The inbox's one message, which makes the text an answer to member 77, then the composer.
        click(window, 200, 150);
        QTRY_COMPARE_WITH_TIMEOUT(svc().count("message"), 1, 30000);
        click(window, 300, 455);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
        // Save read messages, after the keys in the same queue: once its request reaches the service,
        // every key has been handled. Its failure changes nothing but the status line.
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+s")});
        QTRY_COMPARE_WITH_TIMEOUT(svc().count("FILEIN"), 1, 30000);
        if (end == QLatin1String("kill")) {
            // The second that a crash may cost.
            QTRY_COMPARE_WITH_TIMEOUT(savedText(), text, 30000);
            program.kill();
            QVERIFY(program.waitForFinished(30000));
        } else {
            if (end == QLatin1String("term"))
                ::kill(pid_t(program.processId()), SIGTERM);
            else if (end == QLatin1String("int"))
                ::kill(pid_t(program.processId()), SIGINT);
            else if (end == QLatin1String("hup"))
                ::kill(pid_t(program.processId()), SIGHUP);
            else
                xdotool(
                    {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
            QVERIFY2(program.waitForFinished(60000), "the program is still running");
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        }
    }
    QCOMPARE(savedText(), text);
    QFile::Permissions privateFile =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QCOMPARE(QFile::permissions(draftFile()), privateFile);

    // The next start, for the same member, has it in the composer as the answer it was: Send sends it.
    QProcess again;
    const auto stop = qScopeGuard([&] {
        again.kill();
        again.waitForFinished();
    });
    const QByteArray window = start(again);
    QVERIFY(!window.isEmpty());
    // The draft comes back once the sign-in has shown the member's own preview; Send is enabled from then.
    for (int attempt = 0; attempt < 10 && svc().count("send") == 0; ++attempt) {
        click(window, 519, 501);
        if (QTest::qWaitFor([&] { return svc().count("send") > 0; }, 3000)) break;
    }
    QVERIFY(svc().count("send") > 0);
    QCOMPARE(svc().last("send").field("TEXT"), text);
    QCOMPARE(svc().last("send").field("ID"), QStringLiteral("77"));
    QCOMPARE(svc().last("send").field("IRT"), QStringLiteral("9001"));
    // Sent, so gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(draftFile()), 30000);
}

void TestDraftProcess::fullDiskDoesNotHoldTheEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("Quit") << "quit";
    QTest::newRow("SIGTERM") << "term";
}

void TestDraftProcess::fullDiskDoesNotHoldTheEnd() {
    QFETCH(QString, end);
    // A small disk of its own for the member's data, filled up.
    const QString data = m_home.filePath(QStringLiteral("fulldata"));
    QVERIFY(QDir().mkpath(data));
    const QByteArray mountPoint = QFile::encodeName(data);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        QSKIP("mounting a tmpfs is not permitted here");
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Orvelle/drafts")));
    {
        QFile ballast(data + QStringLiteral("/ballast"));
        QVERIFY(ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (ballast.write(block) == block.size()) {
        }
    }

    QProcess program;
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    const QByteArray window = start(program, data);
    QVERIFY(!window.isEmpty());
    click(window, 200, 150);
    QTRY_COMPARE_WITH_TIMEOUT(svc().count("message"), 1, 30000);
    click(window, 300, 455);
    xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("Lost?")});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+s")});
    QTRY_COMPARE_WITH_TIMEOUT(svc().count("FILEIN"), 1, 30000);
    if (end == QLatin1String("term"))
        ::kill(pid_t(program.processId()), SIGTERM);
    else
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    QVERIFY2(program.waitForFinished(60000), "the program is still running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(data + QStringLiteral("/Orvelle/drafts/1234.json")));
    // No half-written file is left beside it either.
    QCOMPARE(
        QDir(data + QStringLiteral("/Orvelle/drafts")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

ORVELLE_WINDOW_TEST_MAIN(TestDraftProcess)
#include "tst_draftprocess.moc"
