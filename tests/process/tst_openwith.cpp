// "Open with Orvelle": picture files given to the built program, on its command line or by a later start
// while one runs, reach the upload window and go the way of a dropped file.
#include "drop.h"
#include "inmodal.h"
#include "replies.h"
#include "windowtest.h"
#include "xdotool.h"

#include "shell/app.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Reply = FakeService::Reply;

namespace {

const QString kProgram = QStringLiteral(ORVELLE_PROGRAM);
const QString kUploadPath = QStringLiteral("/v4/upload.php");
const QString kConfirm =
    QStringLiteral("Does this photo match the SKEV dresscode? Click Yes to start the upload");
const QString kDressCodeStart = QStringLiteral("All photos will be reviewed by the SKEV team after upload.");
const QString kFailed = QStringLiteral("Sorry, an error occurred during uploading");
const QString kThanks = QStringLiteral("Thank you, your photo will be reviewed");
// What this test's own window does once another start has handed it files: taking them, deciding and
// uploading, which under the sanitizers on a busy machine can take longer than Qt Test's 5 s.
constexpr int kHandOverMs = 30000;

QTemporaryDir* g_runtime = nullptr;

// A photo with a few areas of colour, so that a wrong or half-decoded picture shows in the bytes sent.
QImage photo(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QPainter p(&picture);
    p.fillRect(0, 0, size.width() / 3, size.height() / 2, Qt::yellow);
    p.fillRect(size.width() / 2, size.height() / 2, size.width() / 4, size.height() / 3, Qt::darkRed);
    return picture;
}

// Makes the named file in `dir`: a photo for a picture name, a pipe for "pipe.jpg", words for the rest.
// "IMG_0001" is a PNG photo whose name does not tell its type; "gone.jpg" is not made at all.
bool makeFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (name == QLatin1String("gone.jpg")) return true;
    if (name == QLatin1String("pipe.jpg"))
        return ::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
    if (name == QLatin1String("IMG_0001")) return photo({640, 480}, QColor(40, 160, 90)).save(path, "PNG");
    if (name.endsWith(QLatin1String(".png"))) return photo({500, 400}, QColor(200, 80, 40)).save(path, "PNG");
    if (name.endsWith(QLatin1String(".jpg")) && name != QLatin1String("fake.jpg"))
        return photo({800, 600}, QColor(30, 120, 200)).save(path, "JPEG", 95);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("Not a picture: \xff\xd8 words only\n") > 0;
}

// The built program with this environment, in a private temporary folder of its own.
QProcessEnvironment programEnvironment(const QString& configHome, const QString& temp, const char* platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtime->path());
    env.insert(QStringLiteral("TMPDIR"), temp);
    return env;
}

QList<qulonglong> visibleWindows(const QString& title) {
    QList<qulonglong> ids;
    const QByteArray found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    for (const QByteArray& id : found.split('\n'))
        if (!id.isEmpty()) ids.append(id.toULongLong());
    return ids;
}

// The message box the program has open over its main window, other than `previous`; 0 when there is none.
// Both are titled "Orvelle"; the box is made later, and an X client numbers its windows upwards.
qulonglong openBox(qulonglong previous) {
    const QList<qulonglong> ids = visibleWindows(QStringLiteral("Orvelle"));
    if (ids.size() < 2) return 0;
    const qulonglong newest = *std::max_element(ids.begin(), ids.end());
    return newest == previous ? 0 : newest;
}

// Types keys into the window, as a member does.
void typeInto(qulonglong window, const QString& keys) {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

} // namespace

class TestOpenWith : public WindowTest {
    Q_OBJECT
    uploader* up() { return w()->uploaderWindow(); }

    // A fresh window of this process that answers later starts of the program, as the running instance.
    void makeInstance() {
        f.make();
        QVERIFY(qobject_cast<App*>(qApp)->claimInstance());
    }

    // Starts the program again, in `folder`, with these arguments, for this process's preferences folder.
    std::unique_ptr<QProcess> startAgain(const QString& folder, const QStringList& arguments) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(programEnvironment(f.userFolder(), m_temp.path(), "offscreen"));
        p->setWorkingDirectory(folder);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(kProgram, arguments);
        return p;
    }

    void uploadAnswersThanks() {
        svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    }

    // The body a drop of this file onto the open upload window sends, with the answer to its question Yes.
    QByteArray droppedBody(const QString& file) {
        const qsizetype before = svc().requestsTo(kUploadPath).size();
        QMimeData item;
        item.setUrls({QUrl::fromLocalFile(file)});
        if (!up() || !dropOnto(up()->uploadImage, &item)) return {};
        if (!QTest::qWaitFor([&] { return svc().requestsTo(kUploadPath).size() > before; }, 20000)) return {};
        return svc().requestsTo(kUploadPath).last().body;
    }

    QTemporaryDir m_temp;

private slots:
    void initTestCase() { QVERIFY(m_temp.isValid()); }
    void init() {} // each test function makes its window as the running instance
    void cleanup() {
        MessageBox::startRecording();
        f.destroy();
    }

    void startedWithPhotoUploadsAfterYes();
    void laterStartHandsItsFiles_data();
    void laterStartHandsItsFiles();
    void fileWaitsForSignIn_data();
    void fileWaitsForSignIn();
    void pictureWaitsForOpenBox();
    void options_data();
    void options();
};

// The real program in a real X session; its message boxes are answered with keys, as a member does.
void TestOpenWith::startedWithPhotoUploadsAfterYes() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(QStringLiteral(XDOTOOL)))
        QSKIP("needs an X display and xdotool (run through tests/desktop/on-x-display)");
    svc().reset();
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    svc().on("newmsgs", listReply());
    svc().on("inbox", listReply());
    uploadAnswersThanks();

    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("tmp")));
    QFile prefs(home.filePath(QStringLiteral("config/com.skev.orvelle.ini")));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write("authcode=ABCD1234\nautologin=true\nusername=\naudio=0\n");
    prefs.close();
    QTemporaryDir pictures;
    QVERIFY(makeFile(pictures, QStringLiteral("holiday.jpg")));
    // As a file manager passes it: one argument, spaces and all.
    const QString file = pictures.filePath(QStringLiteral("summer holiday.jpg"));
    QVERIFY(QFile::rename(pictures.filePath(QStringLiteral("holiday.jpg")), file));

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.filePath(QStringLiteral("config")),
                                                     home.filePath(QStringLiteral("tmp")), "xcb"));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(kProgram, {file});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });

    // Signed in at start, the program opens the upload window and its dress-code box.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(QStringLiteral("SKEV photo upload")).isEmpty(), 60000);
    QCOMPARE(svc().count("login"), 1);
    qulonglong dressCode = 0;
    QTRY_VERIFY_WITH_TIMEOUT((dressCode = openBox(0)) != 0, 30000);
    QVERIFY(svc().requestsTo(kUploadPath).isEmpty());
    typeInto(dressCode, QStringLiteral("Return"));

    // The photo is in the well and the member is asked; nothing goes up before Yes.
    qulonglong question = 0;
    QTRY_VERIFY_WITH_TIMEOUT((question = openBox(dressCode)) != 0, 30000);
    QVERIFY(svc().requestsTo(kUploadPath).isEmpty());
    typeInto(question, QStringLiteral("y"));
    QTRY_COMPARE_WITH_TIMEOUT(svc().requestsTo(kUploadPath).size(), 1, 30000);
    const QByteArray sent = svc().requestsTo(kUploadPath).first().body;
    QCOMPARE(program.state(), QProcess::Running);

    // Byte for byte what the same file dropped on the upload window sends.
    f.make();
    QVERIFY(f.signInAndClear());
    uploadAnswersThanks();
    w()->menuItem(QStringLiteral("FileUpload"))->trigger();
    QCOMPARE(droppedBody(file), sent);
}

void TestOpenWith::laterStartHandsItsFiles_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("uploaded"); // empty: none is
    QTest::newRow("a photo") << QStringList{"holiday.jpg"} << "holiday.jpg";
    QTest::newRow("a text file, then photos")
        << QStringList{"notes.txt", "portrait.png", "holiday.jpg"} << "portrait.png";
    // Each file is one argument: spaces and line breaks in a name stay in it on the way to the running one.
    QTest::newRow("spaces and a line break in the name")
        << QStringList{"my\nsummer holiday.jpg"} << "my\nsummer holiday.jpg";
    QTest::newRow("a photo whose name does not say so") << QStringList{"IMG_0001"} << "IMG_0001";
    QTest::newRow("a text file") << QStringList{"notes.txt"} << "";
    QTest::newRow("named .jpg but no picture") << QStringList{"fake.jpg"} << "";
    QTest::newRow("a file that is not there") << QStringList{"gone.jpg"} << "";
    QTest::newRow("a pipe named like a photo") << QStringList{"pipe.jpg"} << "";
}

void TestOpenWith::laterStartHandsItsFiles() {
    QFETCH(QStringList, files);
    QFETCH(QString, uploaded);
    QTemporaryDir dir;
    for (const QString& name : files)
        QVERIFY2(makeFile(dir, name), qPrintable(name));
    makeInstance();
    QVERIFY(f.signInAndClear());
    uploadAnswersThanks();

    // Named as a shell in that folder names them; this process works elsewhere.
    std::unique_ptr<QProcess> later = startAgain(dir.path(), files);
    QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 30000);
    QCOMPARE(later->exitStatus(), QProcess::NormalExit);
    QCOMPARE(later->exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(up(), kHandOverMs);
    QVERIFY(up()->isVisible());
    QCOMPARE(f.boxes().value(0).left(kDressCodeStart.size()), kDressCodeStart);
    if (uploaded.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(up()->uploadResults->text(), kFailed, kHandOverMs);
        QCOMPARE(up()->uploadImage->picture(),
                 Resources::picture(QStringLiteral("SKEVlogoTrans.png")).toImage());
        QCOMPARE(f.boxes().size(), 1);
        QVERIFY(svc().requests().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(up()->uploadResults->text(), kThanks, kHandOverMs);
    QCOMPARE(f.boxes().mid(1), QStringList{kConfirm});
    QCOMPARE(svc().requestsTo(kUploadPath).size(), 1);
    const QByteArray sent = svc().requestsTo(kUploadPath).first().body;
    // A drop takes files by their type's name only.
    const QString copy =
        dir.filePath(QStringLiteral("dropped-") + uploaded +
                     (uploaded.contains(QLatin1Char('.')) ? QString() : QStringLiteral(".png")));
    QVERIFY(QFile::copy(dir.filePath(uploaded), copy));
    QCOMPARE(droppedBody(copy), sent);
}

void TestOpenWith::fileWaitsForSignIn_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("status"); // the status line once a failed sign-in has ended
    QTest::newRow("signed in") << "ok"
                               << "";
    QTest::newRow("refused") << "error"
                             << "Unknown auth code";
    QTest::newRow("no answer") << "empty"
                               << "Connection failed in login";
}

void TestOpenWith::fileWaitsForSignIn() {
    QFETCH(QString, outcome);
    QFETCH(QString, status);
    QTemporaryDir dir;
    QVERIFY(makeFile(dir, QStringLiteral("holiday.jpg")));
    makeInstance();
    uploadAnswersThanks();

    std::unique_ptr<QProcess> later = startAgain(dir.path(), {QStringLiteral("holiday.jpg")});
    QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 30000);
    QCOMPARE(later->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(statusInfo()->text(), QStringLiteral("Sign in to upload holiday.jpg"),
                              kHandOverMs);
    QVERIFY(!up());
    QVERIFY(f.boxes().isEmpty());
    QVERIFY(svc().requests().isEmpty());

    if (outcome == QLatin1String("ok"))
        svc().queue("login", Reply::json(WindowFixture::loginReply(QStringLiteral("KEY-7"))));
    else
        svc().queue("login", outcome == QLatin1String("error") ? errorReply(status) : Reply::empty());
    svc().on("newmsgs", listReply());
    svc().on("inbox", listReply());
    f.signInWithCode(QStringLiteral("ABCD1234"));

    if (outcome == QLatin1String("ok")) {
        QTRY_COMPARE_WITH_TIMEOUT(svc().requestsTo(kUploadPath).size(), 1, kHandOverMs);
        QVERIFY(up());
        QCOMPARE(up()->uploadResults->text(), kThanks);
        QCOMPARE(f.boxes().size(), 2);
        QCOMPARE(f.boxes().value(0).left(kDressCodeStart.size()), kDressCodeStart);
        QCOMPARE(f.boxes().value(1), kConfirm);
        QVERIFY(svc().requestsTo(kUploadPath).first().body.contains("\r\n\r\nKEY-7\r\n"));
        // Sent once the sign-in was done: after the inbox it lists.
        const QList<FakeService::Request> order = svc().requests();
        const auto at = [&order](const QString& what) {
            for (qsizetype i = 0; i < order.size(); ++i)
                if (order[i].action == what || order[i].path == what) return i;
            return qsizetype(-1);
        };
        QVERIFY(at(QStringLiteral("inbox")) >= 0);
        QVERIFY(at(QStringLiteral("inbox")) < at(kUploadPath));
        return;
    }
    const QString given =
        QStringLiteral("Signing in failed, so holiday.jpg will not be uploaded. Open it with "
                       "Orvelle again once you are signed in.");
    QTRY_COMPARE_WITH_TIMEOUT(f.boxes(), QStringList{given}, kHandOverMs);
    QCOMPARE(statusInfo()->text(), status);
    QVERIFY(!up());

    // Given up, it does not come back with a later sign-in.
    QVERIFY(f.signInAndClear());
    QCoreApplication::processEvents();
    QVERIFY(!up());
    QVERIFY(svc().requestsTo(kUploadPath).isEmpty());
}

// The real, modal boxes: a photo handed over while one is open waits until the member has answered it, and
// is then asked about in a box of its own.
void TestOpenWith::pictureWaitsForOpenBox() {
    QTemporaryDir dir;
    QVERIFY(makeFile(dir, QStringLiteral("holiday.jpg")));
    QVERIFY(makeFile(dir, QStringLiteral("portrait.png")));
    const QString first = dir.filePath(QStringLiteral("holiday.jpg"));
    const QString second = dir.filePath(QStringLiteral("portrait.png"));
    makeInstance();
    QVERIFY(f.signInAndClear());
    uploadAnswersThanks();
    MessageBox::stopRecording();

    const auto press = [](QWidget* box, QMessageBox::StandardButton which) {
        auto* message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message);
        QVERIFY(message->button(which));
        message->button(which)->click();
    };
    QStringList seen; // what each box asked about, and what the well showed then
    actInModal(w(), [&](QWidget* dressCode) {
        seen << qobject_cast<QMessageBox*>(dressCode)->text().left(kDressCodeStart.size());
        w()->openPictureFiles({second});
        QCOMPARE(QApplication::activeModalWidget(), dressCode);
        actInModal(w(), [&](QWidget* aboutFirst) {
            seen << qobject_cast<QMessageBox*>(aboutFirst)->text()
                 << QString::number(up()->uploadImage->picture().size().width());
            actInModal(w(), [&](QWidget* aboutSecond) {
                seen << qobject_cast<QMessageBox*>(aboutSecond)->text()
                     << QString::number(up()->uploadImage->picture().size().width());
                press(aboutSecond, QMessageBox::Yes);
            });
            press(aboutFirst, QMessageBox::No);
        });
        press(dressCode, QMessageBox::Ok);
    });
    w()->openPictureFiles({first});

    QTRY_COMPARE_WITH_TIMEOUT(svc().requestsTo(kUploadPath).size(), 1, kHandOverMs);
    // The 800 wide photo shrunk to 600, then the 500 wide one as it is.
    QCOMPARE(seen, (QStringList{kDressCodeStart, kConfirm, "600", kConfirm, "500"}));
    QCOMPARE(up()->uploadResults->text(), kThanks);
    MessageBox::startRecording();
    uploadAnswersThanks();
    QCOMPARE(droppedBody(second), svc().requestsTo(kUploadPath).first().body);
}

void TestOpenWith::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("out"); // what stdout holds
    QTest::addColumn<QString>("err");     // how stderr starts
    // No platform of that name exists: the application object would abort, so a clean answer comes before it.
    QTest::newRow("help") << QStringList{"--help"} << "no-such-platform" << true
                          << QStringList{"Usage: orvelle [options] [files...]", "--help", "--version",
                                         "files", "JPEG or PNG photos"}
                          << "";
    QTest::newRow("help among files")
        << QStringList{"a.jpg", "-h"} << "no-such-platform" << true << QStringList{"Usage: orvelle"} << "";
    QTest::newRow("version") << QStringList{"--version"} << "no-such-platform" << true
                             << QStringList{"Orvelle 1.4.7"} << "";
    QTest::newRow("unknown option") << QStringList{"--upload", "a.jpg"} << "offscreen" << false
                                    << QStringList{}
                                    << "orvelle: Unknown option 'upload'.\nTry 'orvelle --help'";
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << "offscreen" << false << QStringList{} << "orvelle: Unknown option 'x'.";
    // Qt takes its own options out first; only what is left is judged.
    QTest::newRow("Qt's own option is taken")
        << QStringList{"-platform", "offscreen", "--nope"} << "no-such-platform" << false << QStringList{}
        << "orvelle: Unknown option 'nope'.";
}

void TestOpenWith::options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    svc().reset();
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = programEnvironment(config.path(), m_temp.path(), "offscreen");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(env);
    program.start(kProgram, arguments);
    QVERIFY2(program.waitForFinished(60000), "the program kept running");
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2((program.exitCode() == 0) == succeeds, qPrintable(stdErr));
    for (const QString& part : out)
        QVERIFY2(stdOut.contains(part), qPrintable(stdOut));
    if (succeeds)
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.startsWith(err) && stdOut.isEmpty(), qPrintable(stdErr));
    QVERIFY(svc().requests().isEmpty());
}

int main(int argc, char** argv) {
    // The sockets of this test's instances live in a private folder of its own, kept short: a socket
    // path holds at most 108 bytes wherever the build lies.
    QTemporaryDir runtime(QStringLiteral("/tmp/orvelle-ow-XXXXXX"));
    ::chmod(QFile::encodeName(runtime.path()).constData(), S_IRWXU);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    g_runtime = &runtime;
    TestOpenWith test;
    return runWindowTest(argc, argv, &test);
}

#include "tst_openwith.moc"
