// The program's own temporary folder, and how it reads and deletes what lies there.
#include "service/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void setMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

class TestTempFolder : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString tmp;
    QString runtime;

private slots:
    void init() {
        QVERIFY(root.isValid());
        tmp = root.filePath(QStringLiteral("tmp"));
        runtime = root.filePath(QStringLiteral("run"));
        QDir(root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(runtime));
        setMode(runtime, 0700);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    void ownFolderInTheRuntimeFolder() {
        const QString folder = TempFolder::path();
        QCOMPARE(folder, runtime + QStringLiteral("/orvelle"));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(TempFolder::filePath(QStringLiteral("preview.jpg")),
                 folder + QStringLiteral("/preview.jpg"));
    }

    // A runtime folder others may enter, or none: a new folder of this run's own in the system's one,
    // kept for the run.
    void fallsBackToAFreshFolder_data() {
        QTest::addColumn<QByteArray>("runtimeValue");
        QTest::addColumn<int>("runtimeMode");
        QTest::newRow("no runtime folder") << QByteArray() << 0700;
        QTest::newRow("runtime folder open to others") << QByteArray("run") << 0777;
    }
    void fallsBackToAFreshFolder() {
        QFETCH(QByteArray, runtimeValue);
        QFETCH(int, runtimeMode);
        setMode(runtime, mode_t(runtimeMode));
        qputenv("XDG_RUNTIME_DIR", runtimeValue.isEmpty() ? QByteArray() : QFile::encodeName(runtime));
        const QString folder = TempFolder::path();
        QVERIFY2(folder.startsWith(tmp + QStringLiteral("/orvelle-")), qPrintable(folder));
        QCOMPARE(folder.size(), tmp.size() + int(sizeof "/orvelle-XXXXXX") - 1);
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(TempFolder::path(), folder);
        // Removed meanwhile: a new one.
        QVERIFY(QDir(folder).removeRecursively());
        const QString again = TempFolder::path();
        QVERIFY(!again.isEmpty() && again != folder);
        QCOMPARE(modeOf(again), mode_t(0700));
    }

    // What another user of the system's folder put under the names the program once used takes nothing
    // away: the program's folder has a name of its own.
    void otherUsersNamesAreNoObstacle_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("link to a folder") << "link";
        QTest::newRow("folder open to others") << "open";
        QTest::newRow("file") << "file";
    }
    void otherUsersNamesAreNoObstacle() {
        QFETCH(QString, what);
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = tmp + QStringLiteral("/orvelle-") + QString::number(::getuid());
        if (what == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
            setMode(root.filePath(QStringLiteral("elsewhere")), 0700);
            QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), name));
        } else if (what == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(name));
            setMode(name, 0777);
        } else {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString folder = TempFolder::path();
        QVERIFY(!folder.isEmpty() && folder != name);
        QCOMPARE(QFileInfo(folder).absolutePath(), tmp);
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    // No folder can be made there: no folder, rather than a shared one.
    void noFolderWhereNoneCanBeMade() {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("missing/tmp"))));
        QCOMPARE(TempFolder::path(), QString());
        QCOMPARE(TempFolder::filePath(QStringLiteral("preview.jpg")), QString());
    }

    // Only a regular file is read; a pipe would hold the caller until someone wrote to it.
    void readsOnlyRegularFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("read");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("file past the cap") << "large" << false;
        QTest::newRow("named pipe") << "pipe" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a file") << "link" << false;
        QTest::newRow("nothing") << "none" << false;
    }
    void readsOnlyRegularFiles() {
        QFETCH(QString, what);
        QFETCH(bool, read);
        const QString target = root.filePath(QStringLiteral("target.txt"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QString path = root.filePath(QStringLiteral("entry"));
        if (what == QLatin1String("file") || what == QLatin1String("large"))
            path = target;
        else if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (what == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        const std::optional<QByteArray> bytes =
            readRegularFile(path, what == QLatin1String("large") ? 4 : 100);
        QCOMPARE(bytes.has_value(), read);
        if (read) QCOMPARE(*bytes, QByteArray("hello"));
        QCOMPARE(isRegularFile(path), what == QLatin1String("file") || what == QLatin1String("large"));

        // Deleting goes the same way: the link, the pipe and the folder stay, and so does the linked file.
        QCOMPARE(removeRegularFile(path), what == QLatin1String("file") || what == QLatin1String("large"));
        QCOMPARE(isTaken(path), !(what == QLatin1String("file") || what == QLatin1String("large") ||
                                  what == QLatin1String("none")));
        if (what == QLatin1String("link")) QVERIFY(QFile::exists(target));
    }
};

QTEST_APPLESS_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
