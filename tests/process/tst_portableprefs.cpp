// A preferences file beside the program counts only when it is the member's own: the built program run
// as a second Unix user (the member), its folder open to others, signs in with the member's own
// preferences whenever the file beside it is anything else.
#include "otheruser.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <sys/stat.h>

// Each row puts a different kind of file at bin/com.skev.orvelle.ini beside a copy of the program,
// starts that copy as the member, and reads which authcode reached the fake service's login:
// PORTABLE comes from the file beside the program, MEMBER01 from the member's home preferences.
class TestPortablePrefs : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }
    // Stays empty when OtherUser::get() finds no second user; initTestCase then skips, so every
    // later dereference happens only after a value was found.
    std::optional<OtherUser> m_member;
    QString m_base;

    // Builds a path under the mkdtemp base, e.g. at("bin/orvelle") gives "<base>/bin/orvelle"; the
    // name is read as Latin-1.
    QString at(const char* name) const { return m_base + QLatin1Char('/') + QLatin1String(name); }
    // The chmod after mkdir sets the whole mode, because mkdir's mode is cut by the umask, which
    // would drop the world-write bit of 01777. Returns false at the first failing step, and a
    // folder that already exists fails at mkdir.
    bool makeFolder(const char* name, mode_t mode) const {
        const QByteArray path = QFile::encodeName(at(name));
        return ::mkdir(path.constData(), mode) == 0 && ::chmod(path.constData(), mode) == 0 &&
               m_member->own(at(name));
    }

private slots:
    void initTestCase() {
        m_member = OtherUser::get();
        if (!m_member) QSKIP("needs root and useradd, to run the program as a second user");
        // mkdtemp overwrites the six X in place, so the template must sit in a writable buffer and
        // not in the literal.
        QByteArray base = "/tmp/orvelle-pp.XXXXXX";
        QVERIFY(::mkdtemp(base.data()));
        m_base = QFile::decodeName(base);
        // mkdtemp makes the base 0700; 0755 lets the member, another user, pass through it to the
        // folders below.
        QVERIFY(::chmod(base.constData(), 0755) == 0);
        // The program's folder: anyone may write there, as in a shared tools folder.
        QVERIFY(makeFolder("bin", 01777));
        // The copy belongs to this process's user and lies in the folder anyone may write, so any
        // user could put a file beside it.
        QVERIFY(QFile::copy(QStringLiteral(ORVELLE_PROGRAM), at("bin/orvelle")));
        // Owner rwx and others rx: the member runs the copy through the "other" bits.
        QVERIFY(QFile::setPermissions(at("bin/orvelle"), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadOther |
                                                             QFile::ExeOther));
        for (const char* folder : {"home", "home/config", "home/data", "home/tmp", "run"})
            QVERIFY(makeFolder(folder, 0700));
        QFile prefs(at("home/config/com.skev.orvelle.ini"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        // The home preferences hold MEMBER01, so any row whose file beside the program is refused
        // signs in with this code.
        prefs.write("authcode=MEMBER01\nautologin=true\n");
        prefs.close();
        QVERIFY(m_member->own(prefs.fileName()));
        // The fake service's CA, where the member can read it.
        QVERIFY(QFile::copy(qEnvironmentVariable("ORVELLE_CA_FILE"), at("ca.pem")));
        QVERIFY(QFile::setPermissions(at("ca.pem"), QFile::ReadOwner | QFile::ReadOther));
    }
    void cleanupTestCase() {
        if (!m_base.isEmpty()) QDir(m_base).removeRecursively();
    }
    // Resetting before each row leaves count("login") and last("login") to this row's program
    // alone.
    void init() { svc().reset(); }

    void trustsOnlyTheMembersOwnFile_data();
    void trustsOnlyTheMembersOwnFile();
};

void TestPortablePrefs::trustsOnlyTheMembersOwnFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("signsInWith");
    QTest::newRow("the member's own file") << "own"
                                           << "PORTABLE";
    QTest::newRow("another user's file") << "other"
                                         << "MEMBER01";
    QTest::newRow("the member's, but group may write") << "groupwritable"
                                                       << "MEMBER01";
    QTest::newRow("the member's, but anyone may write") << "worldwritable"
                                                        << "MEMBER01";
    QTest::newRow("link to the member's file") << "link"
                                               << "MEMBER01";
    QTest::newRow("pipe") << "fifo"
                          << "MEMBER01";
    QTest::newRow("another user's file the member cannot read") << "unreadable"
                                                                << "MEMBER01";
}

void TestPortablePrefs::trustsOnlyTheMembersOwnFile() {
    QFETCH(QString, kind);
    QFETCH(QString, signsInWith);
    const QString file = at("bin/com.skev.orvelle.ini");
    const QByteArray path = QFile::encodeName(file);
    ::unlink(path.constData());
    const auto removeFile = qScopeGuard([&] { ::unlink(path.constData()); });
    const QByteArray content = "authcode=PORTABLE\nautologin=true\n";
    // QFile creates the file with the umask applied, so chmod afterwards sets the exact mode; a
    // short write returns false.
    const auto writeFile = [&](mode_t mode) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return false;
        f.close();
        return ::chmod(path.constData(), mode) == 0;
    };
    if (kind == "own" || kind == "groupwritable" || kind == "worldwritable") {
        // Modes 0600, 0660 and 0666, each file then passed to own(), so only the group and world
        // write bits tell these three rows apart.
        QVERIFY(writeFile(kind == "own" ? 0600 : kind == "groupwritable" ? 0660 : 0666));
        QVERIFY(m_member->own(file));
    } else if (kind == "other") {
        // The file keeps this process's user as owner and the member can read it at 0644, yet it
        // is not the member's.
        QVERIFY(writeFile(0644));
    } else if (kind == "unreadable") {
        // At 0600 and owned by this process's user, the member cannot even open it.
        QVERIFY(writeFile(0600));
    } else if (kind == "link") {
        // The target is made in the member's home and overwritten with PORTABLE, so only the link
        // itself separates this row from "own".
        QVERIFY(QFile::copy(at("home/config/com.skev.orvelle.ini"), at("home/linked.ini")));
        QFile linked(at("home/linked.ini"));
        QVERIFY(linked.open(QIODevice::WriteOnly));
        linked.write(content);
        linked.close();
        QVERIFY(m_member->own(linked.fileName()));
        QVERIFY(::symlink(QFile::encodeName(linked.fileName()).constData(), path.constData()) == 0);
        QVERIFY(m_member->own(file));
    } else if (kind == "fifo") {
        // A pipe that nobody writes would hold the start forever if it were opened as a file.
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        QVERIFY(m_member->own(file));
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), at("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at("home/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), at("home/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), at("home/data"));
    env.insert(QStringLiteral("TMPDIR"), at("home/tmp"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), at("run"));
    env.insert(QStringLiteral("ORVELLE_CA_FILE"), at("ca.pem"));
    // This process's session bus address is not the member's, so the child gets none.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.setProcessEnvironment(env);
    // The program starts in home, not in bin, so bin is reached only as the program's own folder.
    program.setWorkingDirectory(at("home"));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const OtherUser member = *m_member;
    // The modifier runs in the forked child before exec, so only the child becomes the member; the
    // copy taken by value is what the child uses.
    program.setChildProcessModifier([member] { member.become(); });
    program.start(at("bin/orvelle"), QStringList{});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Kills the program on every way out of the test, including a failed check.
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    // Waits up to 60 s for a login or an early end; the next line turns an early end into a
    // failure of its own.
    QTRY_VERIFY_WITH_TIMEOUT(svc().count("login") > 0 || program.state() == QProcess::NotRunning, 60000);
    QCOMPARE(program.state(), QProcess::Running);
    // USERKEY carries the authcode that won, e.g. PORTABLE only for the "own" row.
    QCOMPARE(svc().last("login").field("USERKEY"), signsInWith);
}

ORVELLE_WINDOW_TEST_MAIN(TestPortablePrefs)
#include "tst_portableprefs.moc"
