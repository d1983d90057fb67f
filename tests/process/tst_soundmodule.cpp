// The alert sound's module is code the program runs as the member: the built program, copied into a
// folder of its own, loads a module only from beside itself or where the install puts it, and only one that
// nobody but root and the member can have written. Pictures and sounds need no folder at all.
#include "otheruser.h"
#include "replies.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <sys/stat.h>

// Each row places a copy of the fake sound module at one place and in one form, starts a copied
// program whose first check finds one unread message, and then reads the marker file named by
// ORVELLE_TEST_MARKER: "loaded\nplayed\n" when the module was used, nothing when it was refused.
class TestSoundModule : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }
    QString m_base;

    QString at(const QString& name) const { return m_base + QLatin1Char('/') + name; }
    // A missing or unreadable marker gives an empty array, the value a refused module must leave.
    QByteArray marker() const {
        QFile file(at(QStringLiteral("marker")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // A new base is made for every row and removed in cleanup, so a module from one row never lies
    // in the next row's folders.
    void init() {
        QByteArray base = "/tmp/orvelle-sm.XXXXXX";
        QVERIFY(::mkdtemp(base.data()));
        m_base = QFile::decodeName(base);
        QVERIFY(::chmod(base.constData(), 0755) == 0);
        for (const char* folder : {"app/bin", "home/config", "run"})
            QVERIFY(QDir(m_base).mkpath(QLatin1String(folder)));
        // The runtime folder is made private to this user.
        QVERIFY(::chmod(QFile::encodeName(at(QStringLiteral("run"))).constData(), 0700) == 0);
        // The copy in app/bin gives the places "." and INSTALLED_LIBDIR a folder of this test to
        // resolve against.
        QVERIFY(QFile::copy(QStringLiteral(ORVELLE_PROGRAM), at(QStringLiteral("app/bin/orvelle"))));
        QFile prefs(at(QStringLiteral("home/config/com.skev.orvelle.ini")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        // audio=1 lets the unread message sound the alert, the only use of the module here.
        prefs.write("authcode=ABCD1234\nautologin=true\naudio=1\n");

        svc().reset();
        svc().on("login", FakeService::Reply::json(WindowFixture::loginReply()));
        // One unread message at the first check: the alert sounds.
        svc().on("newmsgs", listReply({listEntry(QStringLiteral("9001"), QStringLiteral("77"),
                                                 QStringLiteral("1234"), QStringLiteral("y"))}));
        svc().on("inbox", listReply());
    }
    void cleanup() {
        if (!m_base.isEmpty()) QDir(m_base).removeRecursively();
    }

    void loadsOnlyATrustedModule_data();
    void loadsOnlyATrustedModule();
};

void TestSoundModule::loadsOnlyATrustedModule_data() {
    QTest::addColumn<QString>("place"); // where the module lies, from the program's folder
    QTest::addColumn<QString>("kind");  // what it is
    QTest::addColumn<bool>("loaded");
    const QString installed = QStringLiteral(INSTALLED_LIBDIR);
    QTest::newRow("where the install puts it") << installed << "own" << true;
    QTest::newRow("beside the program") << "."
                                        << "own" << true;
    QTest::newRow("another user's module") << "."
                                           << "other" << false;
    QTest::newRow("module anyone may write") << "."
                                             << "worldwritable" << false;
    // The install's place with a group-writable module: the right place does not make a module
    // trusted.
    QTest::newRow("module the group may write") << installed << "groupwritable" << false;
    QTest::newRow("folder anyone may write") << "."
                                             << "openfolder" << false;
    QTest::newRow("link to a trusted module") << "."
                                              << "link" << false;
    // An empty place means the folder the program is started in.
    QTest::newRow("in the current folder only") << ""
                                                << "own" << false;
}

void TestSoundModule::loadsOnlyATrustedModule() {
    QFETCH(QString, place);
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    const QString bin = at(QStringLiteral("app/bin"));
    // An empty place: the folder the program is started in, which is no place of the program's.
    const QString folder = place.isEmpty() ? at(QStringLiteral("home")) : QDir::cleanPath(bin + '/' + place);
    QVERIFY(QDir().mkpath(folder));
    const QString module = folder + QStringLiteral("/liborvelle_sound.so");
    const QByteArray path = QFile::encodeName(module);
    if (kind == "link") {
        // The link in the searched folder points to trusted.so in the base; the row expects a
        // refusal even though the target itself is a copy of the same module.
        QVERIFY(QFile::copy(QStringLiteral(FAKE_SOUND_MODULE), at(QStringLiteral("trusted.so"))));
        QVERIFY(QFile::link(at(QStringLiteral("trusted.so")), module));
    } else {
        QVERIFY(QFile::copy(QStringLiteral(FAKE_SOUND_MODULE), module));
        // chmod after the copy sets the exact bits: 0757 lets anyone write, 0775 the group, and
        // 0755 neither.
        QVERIFY(::chmod(path.constData(), kind == "worldwritable"   ? 0757
                                          : kind == "groupwritable" ? 0775
                                                                    : 0755) == 0);
    }
    if (kind == "other") {
        const std::optional<OtherUser> other = OtherUser::get();
        // The skip comes after the module was copied; cleanup still removes the base.
        if (!other) QSKIP("needs root and useradd, for a second user");
        QVERIFY(other->own(module));
    }
    // The module stays 0755, but its folder becomes world-writable and sticky.
    if (kind == "openfolder") QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), at(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("home/config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), at(QStringLiteral("run")));
    env.insert(QStringLiteral("ORVELLE_TEST_MARKER"), at(QStringLiteral("marker")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(at(QStringLiteral("home")));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(at(QStringLiteral("app/bin/orvelle")), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    // The inbox is asked for after the first check has sounded its alert.
    QTRY_VERIFY_WITH_TIMEOUT(svc().count("inbox") > 0, 60000);
    // A used module needs time to write the marker, hence the retrying compare; a refused one is
    // checked at once, because the inbox request already followed the alert.
    if (loaded)
        QTRY_COMPARE(marker(), QByteArray("loaded\nplayed\n"));
    else
        QCOMPARE(marker(), QByteArray());
    // Whether or not the module was refused, the program must keep running.
    QCOMPARE(program.state(), QProcess::Running);
}

ORVELLE_WINDOW_TEST_MAIN(TestSoundModule)
#include "tst_soundmodule.moc"
