// Whatever the service sends as member numbers, keys or picture names, no download writes anywhere but
// straight into the program's own temporary folder. Each hostile value runs through every download, with
// the system's temporary folder (and so the program's, without a runtime folder) deep inside a scratch
// root whose whole tree is compared before and after.
#include "downloadpaths.h"
#include "foldertree.h"
#include "replies.h"
#include "windowtest.h"

#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFileSafety : public WindowTest {
    Q_OBJECT
    QTemporaryDir scratch;
    QString tempFolder; // scratch/a/b/tmp: "../../x" from it still lands inside the scratch root

private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        tempFolder = QDir(scratch.path()).filePath(QStringLiteral("a/b/tmp"));
        QVERIFY(QDir().mkpath(tempFolder));
        QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("etc")));
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QDir::tempPath(), QDir(tempFolder).canonicalPath());
        QVERIFY(TempFolder::path().startsWith(tempFolder + QLatin1Char('/')));
    }
    void init() {
        // Bait beside and above the temporary folder for a write that climbs out, laid anew for each row so
        // that a picture an earlier row left there cannot hide the next one.
        for (const char* name : {"x", "a/x", "a/b/x", "a/b/preview.jpg", "a/target", "etc/passwd"}) {
            QFile bait(QDir(scratch.path()).filePath(QLatin1String(name)));
            QVERIFY(bait.open(QIODevice::WriteOnly));
            bait.write("bait\n");
        }
        f.make();
    }

    void hostileValuesStayInTemporaryFolder_data();
    void hostileValuesStayInTemporaryFolder();
};

void TestFileSafety::hostileValuesStayInTemporaryFolder_data() {
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("value");
    // Every climb and absolute path ends inside the scratch root: a faulty program under test, run as root,
    // must not be able to overwrite a file of the machine.
    const QString root = scratch.path();
    const QList<std::pair<const char*, QString>> values{
        {"climbs two up", QStringLiteral("../../x")},
        {"climbs to the scratch root", QStringLiteral("../../../x")},
        {"backslashes", QStringLiteral("..\\..\\x")},
        {"absolute path of a system file", root + QStringLiteral("/etc/passwd")},
        {"absolute path beside the temporary folder", root + QStringLiteral("/a/target")},
        {"sub-folder", QStringLiteral("a/b")},
        {"dot-dot", QStringLiteral("..")},
        {"dot", QStringLiteral(".")},
        {"empty", QString()},
        {"encoded dot-dot", QStringLiteral("%2e%2e")},
        {"encoded climb", QStringLiteral("%2e%2e%2f%2e%2e%2fx")},
        {"home", QStringLiteral("~/x")},
        {"long name", QString(300, QLatin1Char('n'))},
        {"long path", QStringLiteral("./").repeated(2000) + QStringLiteral("../../x")},
        {"NUL inside", QStringLiteral("x") + QChar(0) + QStringLiteral("/../../y")},
        {"NUL alone", QString(QChar(0))},
        {"line end", QStringLiteral("x\n../../y")},
        {"the preview file's own name", QStringLiteral("preview.jpg")},
    };
    const QList<DownloadPath> paths = downloadPaths();
    for (int i = 0; i < paths.size(); ++i)
        for (const auto& [name, value] : values)
            QTest::addRow("%s: %s", qPrintable(paths.at(i).name), name) << i << value;
}

void TestFileSafety::hostileValuesStayInTemporaryFolder() {
    QFETCH(int, path);
    QFETCH(QString, value);
    const DownloadPath download = downloadPaths().at(path);
    const FolderTree before = FolderTree::of(scratch.path());
    svc().onRequestHook([](const FakeService::Request& r) -> std::optional<FakeService::Reply> {
        if (r.method == "GET") return pictureReply(40, 60);
        return std::nullopt;
    });

    download.prepare(f, value);
    svc().on(download.action, download.answer(value));
    download.run(f, value);
    QTRY_VERIFY(!working()->isVisible());

    const QString own = QDir(scratch.path()).relativeFilePath(TempFolder::path());
    const QString tempPrefix = own + QLatin1Char('/');
    const QStringList changes = FolderTree::of(scratch.path()).changesSince(before);
    for (const QString& change : changes) {
        const QString changed = change.mid(1);
        const bool straightIntoTemp =
            change.at(0) != QLatin1Char('-') &&
            (changed == own ||
             (changed.startsWith(tempPrefix) && !changed.mid(tempPrefix.size()).contains(QLatin1Char('/'))));
        QVERIFY2(straightIntoTemp, qPrintable(change));
    }
}

ORVELLE_WINDOW_TEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
