// Without a private runtime folder the built program takes no fixed name in the shared temporary folder:
// what a second Unix user put there under the names it once used keeps neither the downloads nor the single
// instance from working. Where the instance can have no private socket, there is none, and the program says
// so once.
#include "otheruser.h"
#include "replies.h"
#include "samplemember.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

class TestSharedTemp : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }
    std::optional<OtherUser> m_other;
    QString m_base;

    QString at(const QString& name) const { return m_base + QLatin1Char('/') + name; }

    // The built program as the member (this process's user), with no runtime folder.
    std::unique_ptr<QProcess> start(const QString& cacheHome) const {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), at(QStringLiteral("shared")));
        env.insert(QStringLiteral("HOME"), at(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), at(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(ORVELLE_PROGRAM), {});
        return p;
    }
    // The folders of the shared temporary folder that the member's program made.
    QStringList membersFolders() const {
        QStringList found;
        const QDir shared(at(QStringLiteral("shared")));
        for (const QFileInfo& entry :
             shared.entryInfoList({QStringLiteral("orvelle-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (entry.ownerId() == ::getuid()) found << entry.absoluteFilePath();
        return found;
    }
    static void end(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
    }

private slots:
    void initTestCase() {
        m_other = OtherUser::get();
        if (!m_other) QSKIP("needs root and useradd, for a second user of the temporary folder");
        QByteArray base = "/tmp/orvelle-st.XXXXXX";
        QVERIFY(::mkdtemp(base.data()));
        m_base = QFile::decodeName(base);
        QVERIFY(::chmod(base.constData(), 0755) == 0);
        const QByteArray shared = base + "/shared";
        QVERIFY(::mkdir(shared.constData(), 0700) == 0 && ::chmod(shared.constData(), 01777) == 0);
        for (const char* folder : {"home", "home/config", "home/data", "cache"})
            QVERIFY(QDir(m_base).mkpath(QLatin1String(folder)));
        QFile prefs(at(QStringLiteral("home/config/com.skev.orvelle.ini")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("authcode=ABCD1234\nautologin=true\n");
        prefs.close();

        // The other user takes the names the program once used, open to everyone, and a socket in it.
        const QString taken = at(QStringLiteral("shared/orvelle-")) + QString::number(::getuid());
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0777) == 0);
        QVERIFY(m_other->own(taken));
        // A cache folder of the member's in which the other user owns the program's folder.
        const QString othersCache = at(QStringLiteral("otherscache/orvelle"));
        QVERIFY(QDir().mkpath(othersCache));
        QVERIFY(::chmod(QFile::encodeName(othersCache).constData(), 0700) == 0);
        QVERIFY(m_other->own(othersCache));
    }
    void cleanupTestCase() {
        if (!m_base.isEmpty()) QDir(m_base).removeRecursively();
    }
    void init() {
        svc().reset();
        svc().on("login", FakeService::Reply::json(WindowFixture::loginReply()));
        svc().on("newmsgs", listReply());
        svc().on("inbox", listReply());
        svc().on("preview", previewReply(sampleMember()));
        svc().onPathPrefix("/v4/previews/", pictureReply(100, 150));
    }

    void downloadsAndOneInstanceDespiteTakenNames();
    void noPrivateSocketNoInstanceSaidOnce();
};

void TestSharedTemp::downloadsAndOneInstanceDespiteTakenNames() {
    std::unique_ptr<QProcess> first = start(at(QStringLiteral("cache")));
    const auto stop = qScopeGuard([&] { end(*first); });
    QVERIFY(first->waitForStarted());
    // The member's own picture lands in a folder of this run, made new and private.
    QTRY_VERIFY_WITH_TIMEOUT(membersFolders().size() == 1 &&
                                 QFile::exists(membersFolders().value(0) + QStringLiteral("/preview.jpg")),
                             60000);
    const QString own = membersFolders().value(0);
    QVERIFY2(QFileInfo(own).fileName() != QStringLiteral("orvelle-") + QString::number(::getuid()),
             qPrintable(own));
    QCOMPARE(QFileInfo(own).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFileDevice::Permissions());
    QVERIFY(QDir(at(QStringLiteral("shared/orvelle-")) + QString::number(::getuid())).isEmpty());

    // A second start hands over to the first and ends.
    std::unique_ptr<QProcess> second = start(at(QStringLiteral("cache")));
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!second->readAllStandardError().contains("orvelle:"));
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(svc().count("login"), 1);

    // The end takes the run's folder along.
    end(*first);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(own));
}

void TestSharedTemp::noPrivateSocketNoInstanceSaidOnce() {
    const QString othersCache = at(QStringLiteral("otherscache"));
    std::unique_ptr<QProcess> first = start(othersCache);
    std::unique_ptr<QProcess> second;
    const auto stop = qScopeGuard([&] {
        end(*first);
        if (second) end(*second);
    });
    QTRY_VERIFY_WITH_TIMEOUT(svc().count("login") == 1, 60000);
    second = start(othersCache);
    // Each runs on its own and signs in.
    QTRY_VERIFY_WITH_TIMEOUT(svc().count("login") == 2, 60000);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
    end(*first);
    end(*second);
    const QString said =
        QStringLiteral("orvelle: no private folder for its socket, so this Orvelle runs on its "
                       "own: a later start opens another window\n");
    for (QProcess* p : {first.get(), second.get()}) {
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QCOMPARE(err.count(said), 1);
    }
}

ORVELLE_WINDOW_TEST_MAIN(TestSharedTemp)
#include "tst_sharedtemp.moc"
