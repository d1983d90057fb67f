// The member preview: its line, its picture and where that goes, and the picture files at quit.
#include "duringrequest.h"
#include "jsonchanges.h"
#include "replies.h"
#include "samplemember.h"
#include "windowtest.h"

#include "service/http.h"
#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using Reply = FakeService::Reply;
// Lets Reply values sit in QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Hint that follows the tags in a tooltip, with a carriage return (character 13) before it;
// helpTagShowsItsLineBreak checks that the return is shown as a line break.
const QString kHint = QChar(13) + QStringLiteral("Double click to view profile");

// Sam with tags written as the preview gives them.
QJsonObject sam(const QJsonObject& changes = {}) {
    // Sam's tags use &nbsp; and &bull;, which the tooltip must show as "Music • Film"; the changes
    // are applied on top of them.
    return withChanges(sampleMember({{"tagtext", "Music&nbsp;&bull;Film"}}), changes);
}

} // namespace

class TestPreview : public WindowTest {
    Q_OBJECT
    QTemporaryDir temp;
    // Path inside the folder set by useTemporaryFolder, so picture files go into the
    // QTemporaryDir.
    QString tempFile(const char* name) const { return TempFolder::filePath(QLatin1String(name)); }

private slots:
    // Every test in this class writes its picture files into the one QTemporaryDir.
    void initTestCase() { useTemporaryFolder(temp); }
    // Each test starts with a new fixture, signed in and cleared, and without a preview.jpg left
    // by an earlier test, so the file checks reflect only the current test.
    void init() {
        f.make();
        QVERIFY(f.signInAndClear());
        QFile::remove(tempFile("preview.jpg"));
    }

    void showsLineAndPicture();
    void helpTagShowsItsLineBreak();
    void formsLine_data();
    void formsLine();
    void offlineLineShowsLastSignIn();
    void pictureFollowsTabShownAfterDownload();
    void noLineOutsideMessagesTab();
    void errorShowsInfoOnly();
    void unusableReplies_data();
    void unusableReplies();
    void tagsMissingAfterPicture();
    void failedDownloadChangesNothing();
    void nextPictureOfSameFileSizeShows();
    void undecodablePictureLeavesCanvasEmpty_data();
    void undecodablePictureLeavesCanvasEmpty();
    void addressPartsStayInTheirSegments_data();
    void addressPartsStayInTheirSegments();
    void signInShowsOwnPreview();
    void cleanupDeletesPictureFiles();
    void quitDeletesPictureFiles();
};

// One preview request carries the key, the action and the member id; then exactly one GET with an
// empty body fetches /v4/previews/<key>/<id>, stores it as preview.jpg, and shows it in the
// thumbnail at 100×150.
void TestPreview::showsLineAndPicture() {
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(100, 150));

    w()->getSKEVpreview("555");

    QCOMPARE(svc().last("preview").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "preview"}, {"ID", "555"}}));
    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from Leeds, UK. Online now"));
    const QList<FakeService::Request> gets = pictureRequests();
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().target, QByteArray("/v4/previews/KEY-1/555"));
    QVERIFY(gets.first().body.isEmpty());
    QVERIFY(QFile::exists(tempFile("preview.jpg")));
    QCOMPARE(thumbnail()->backdrop().size(), QSize(100, 150));
    // The entities are turned into a bullet with a space on each side, followed by the hint;
    // previewPic gets only the hint, without the carriage return.
    QCOMPARE(thumbnail()->toolTip(), QString::fromUtf8("Music \u2022 Film") + kHint);
    QCOMPARE(previewPic()->toolTip(), QStringLiteral("Double click to view profile"));
    QVERIFY(f.boxes().isEmpty());
}

// Sends a real tooltip help event to the thumbnail and finds the shown tooltip label by its object
// name among the top-level widgets.
void TestPreview::helpTagShowsItsLineBreak() {
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(100, 150));
    w()->getSKEVpreview("555");
    const QString tag = QString::fromUtf8("Music \u2022 Film") + kHint;
    QCOMPARE(thumbnail()->toolTip(), tag);

    const QPoint at(10, 10);
    QHelpEvent ask(QEvent::ToolTip, at, thumbnail()->mapToGlobal(at));
    QApplication::sendEvent(thumbnail(), &ask);
    QTRY_VERIFY(QToolTip::isVisible());
    QLabel* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("qtooltip_label")) tip = qobject_cast<QLabel*>(top);
    QVERIFY(tip);
    // Two lines on the screen, where a carriage return would have been drawn as a space.
    QVERIFY(!QToolTip::text().contains(QChar(13)));
    // The label must be at least two line spacings tall; the tooltip text is printed when this
    // fails.
    QVERIFY2(tip->height() >= 2 * tip->fontMetrics().lineSpacing(), qPrintable(QToolTip::text()));
    QVERIFY(tip->text().contains(QStringLiteral("Double click to view profile")));
    // The tag itself stays as it was given.
    QCOMPARE(thumbnail()->toolTip(), tag);
    // Hidden so that later tests do not start with a tooltip on the screen.
    QToolTip::hideText();
}

// The name is the nickname; without one it is first and last name; with only a last name, that
// name alone. With no name at all the line starts with " from". An empty city drops "Leeds, ", and
// online matches "Y" in capitals.
void TestPreview::formsLine_data() {
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("line");

    QTest::newRow("online, city") << QJsonObject{} << "Sam from Leeds, UK. Online now";
    QTest::newRow("online in capitals, no city")
        << QJsonObject{{"online", "Y"}, {"city", ""}} << "Sam from UK. Online now";
    QTest::newRow("no nickname") << QJsonObject{{"nic", ""}} << "Samuel Jones from Leeds, UK. Online now";
    QTest::newRow("last name only") << QJsonObject{{"nic", ""}, {"fname", ""}}
                                    << "Jones from Leeds, UK. Online now";
    QTest::newRow("no name") << QJsonObject{{"nic", ""}, {"fname", ""}, {"lname", ""}}
                             << " from Leeds, UK. Online now";
    QTest::newRow("names absent beside a nickname")
        << QJsonObject{{"fname", kAbsent}, {"lname", kAbsent}} << "Sam from Leeds, UK. Online now";
}

void TestPreview::formsLine() {
    QFETCH(QJsonObject, changes);
    QFETCH(QString, line);
    svc().on("preview", previewReply(sam(changes)));

    // Each row checks only the line; no row may raise a message box.
    w()->getSKEVpreview("555");

    QCOMPARE(previewInfo()->text(), line);
    QVERIFY(f.boxes().isEmpty());
}

// An offline member gets "Last logged on " followed by a time; the exact format is not checked,
// only that the times differ.
void TestPreview::offlineLineShowsLastSignIn() {
    svc().on("preview", previewReply(sam({{"online", "n"}, {"city", ""}, {"last_logon", "0"}})));
    w()->getSKEVpreview("555");
    const QString epoch = previewInfo()->text();
    QVERIFY2(epoch.startsWith(QStringLiteral("Sam from UK. Last logged on ")), qPrintable(epoch));

    // Not a number reads as 0, the same moment.
    svc().on("preview", previewReply(sam({{"online", "n"}, {"city", ""}, {"last_logon", "never"}})));
    // Text that is not a number gives the same line as 0.
    w()->getSKEVpreview("555");
    QCOMPARE(previewInfo()->text(), epoch);

    svc().on("preview", previewReply(sam({{"online", "n"}, {"city", ""}, {"last_logon", "1700000000"}})));
    w()->getSKEVpreview("555");
    QVERIFY(previewInfo()->text() != epoch);
    QVERIFY(previewInfo()->text().startsWith(QStringLiteral("Sam from UK. Last logged on ")));
    QVERIFY(f.boxes().isEmpty());
}

// answerAfterStep holds back the picture GET, switches to the Members tab, and only then answers
// with 60×90; the picture and tags go to previewPic on the tab shown at that time, and the
// thumbnail stays as it was.
void TestPreview::pictureFollowsTabShownAfterDownload() {
    svc().on("preview", previewReply(sam()));
    const QSize before = thumbnail()->backdrop().size();
    // The member moves to the Members tab while the picture is on its way.
    answerAfterStep(
        svc(), [](const FakeService::Request& r) { return r.method == "GET"; },
        [&] { showTab(Tab::Members); }, [](const FakeService::Request&) { return pictureReply(60, 90); });

    w()->getSKEVpreview("555");

    QCOMPARE(shownTab(), Tab::Members);
    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from Leeds, UK. Online now"));
    QCOMPARE(previewPic()->backdrop().size(), QSize(60, 90));
    QCOMPARE(previewPic()->toolTip(), QString::fromUtf8("Music \u2022 Film") + kHint);
    QCOMPARE(thumbnail()->backdrop().size(), before);
}

// On the Events tab, the test waits for the working indicator to hide and clears the request log
// first. The line is left alone, but the picture still goes to previewPic, and with empty tags its
// tooltip is just the hint, return included.
void TestPreview::noLineOutsideMessagesTab() {
    showTab(Tab::Events);
    QTRY_VERIFY(!working()->isVisible());
    svc().clearRequests();
    previewInfo()->setText("earlier line");
    svc().on("preview", previewReply(sam({{"tagtext", ""}})));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(50, 75));

    w()->getSKEVpreview("555");

    QCOMPARE(previewInfo()->text(), QStringLiteral("earlier line"));
    QCOMPARE(previewPic()->backdrop().size(), QSize(50, 75));
    QCOMPARE(previewPic()->toolTip(), kHint);
}

// A service error shows only on the status line; no picture is fetched and no message box appears.
void TestPreview::errorShowsInfoOnly() {
    previewInfo()->setText("earlier line");
    svc().on("preview", errorReply("No such member"));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(50, 75));

    w()->getSKEVpreview("555");

    QCOMPARE(statusInfo()->text(), QStringLiteral("No such member"));
    QCOMPARE(previewInfo()->text(), QStringLiteral("earlier line"));
    QVERIFY(pictureRequests().isEmpty());
    QVERIFY(f.boxes().isEmpty());
}

// Columns: the preview reply, the expected status line, and the expected message box.
void TestPreview::unusableReplies_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");

    const QString key = QStringLiteral("Key error in getSKEVpreview");
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << QString();
    QTest::newRow("not JSON") << Reply::text("Service Unavailable").withStatus(503) << "Connection failed"
                              << QString();
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key;
    // A null status is the one case that sets both the status line and a box, from the general
    // call, quoting the raw reply.
    QTest::newRow("status null") << Reply::json(QByteArray(R"({"status":null})")) << "Connection failed"
                                 << QStringLiteral(R"(Key error in callSKEVapi; result = {"status":null})");
    // Replies that are JSON but the wrong shape give the key error box of getSKEVpreview and an
    // empty status line.
    QTest::newRow("no preview") << Reply::json(QByteArray(R"({"status":"ok"})")) << QString() << key;
    QTest::newRow("preview is text") << Reply::json(QByteArray(R"({"status":"ok","preview":"Sam"})"))
                                     << QString() << key;
    QTest::newRow("preview is null") << Reply::json(QByteArray(R"({"status":"ok","preview":null})"))
                                     << QString() << key;
    QTest::newRow("nickname missing") << previewReply(sam({{"nic", kAbsent}})) << QString() << key;
    QTest::newRow("country an array") << previewReply(sam({{"country", QJsonArray{}}})) << QString() << key;
    QTest::newRow("online an object") << previewReply(sam({{"online", QJsonObject{}}})) << QString() << key;
    QTest::newRow("offline, last sign-in missing")
        << previewReply(sam({{"online", "n"}, {"last_logon", kAbsent}})) << QString() << key;
}

// An unusable reply changes neither the line nor the thumbnail, and no picture is fetched.
void TestPreview::unusableReplies() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QString, box);
    previewInfo()->setText("earlier line");
    svc().on("preview", reply);
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(50, 75));
    const QSize before = thumbnail()->backdrop().size();

    w()->getSKEVpreview("555");

    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(previewInfo()->text(), QStringLiteral("earlier line"));
    QVERIFY(pictureRequests().isEmpty());
    QCOMPARE(thumbnail()->backdrop().size(), before);
}

// The line and the picture are set before the tags are read, so a missing tagtext leaves the new
// picture in place, keeps the old tooltip and raises a key error box.
void TestPreview::tagsMissingAfterPicture() {
    thumbnail()->setToolTip("old tags");
    svc().on("preview", previewReply(sam({{"tagtext", kAbsent}})));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(50, 75));

    w()->getSKEVpreview("555");

    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from Leeds, UK. Online now"));
    QCOMPARE(thumbnail()->backdrop().size(), QSize(50, 75));
    QCOMPARE(thumbnail()->toolTip(), QStringLiteral("old tags"));
    QCOMPARE(f.boxes(), QStringList{"Key error in getSKEVpreview"});
}

void TestPreview::nextPictureOfSameFileSizeShows() {
    // Two pictures whose files are the same size, written within one second into the one file.
    const Reply tall = pictureReply(100, 150);
    const Reply wide = pictureReply(150, 100);
    // Equal body sizes are asserted first, so this really covers the case in the comment; the
    // second call must still show the 150×100 picture.
    QCOMPARE(tall.body.size(), wide.body.size());
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", tall);
    svc().onPath("/v4/previews/KEY-1/556", wide);
    w()->getSKEVpreview("555");
    QCOMPARE(thumbnail()->backdrop().size(), QSize(100, 150));
    w()->getSKEVpreview("556");
    QCOMPARE(thumbnail()->backdrop().size(), QSize(150, 100));
}

// The picture request stalls and runs into the 300 download timeout after exactly one attempt; the
// line is still set, but the thumbnail, its tooltip, the status line and the message boxes stay as
// they were.
void TestPreview::failedDownloadChangesNothing() {
    thumbnail()->setToolTip("old tags");
    const QSize before = thumbnail()->backdrop().size();
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", Reply::stalled());
    Http::setDownloadTimeout(300);

    w()->getSKEVpreview("555");

    QCOMPARE(pictureRequests().size(), 1);
    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from Leeds, UK. Online now"));
    QCOMPARE(thumbnail()->backdrop().size(), before);
    QCOMPARE(thumbnail()->toolTip(), QStringLiteral("old tags"));
    QVERIFY(f.boxes().isEmpty());
    QCOMPARE(statusInfo()->text(), QString());
}

void TestPreview::undecodablePictureLeavesCanvasEmpty_data() {
    QTest::addColumn<Reply>("answer");
    QTest::newRow("not a picture") << Reply::bytes("not a picture", "image/jpeg");
    // The status code is not looked at: an error page is a complete answer, just not a picture.
    QTest::newRow("404 page") << Reply::text("Not Found").withStatus(404);
    QTest::newRow("500 page") << Reply::text("Internal error").withStatus(500);
}

// A complete answer that does not decode leaves the thumbnail empty, but the tags are still set.
void TestPreview::undecodablePictureLeavesCanvasEmpty() {
    QFETCH(Reply, answer);
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", answer);

    w()->getSKEVpreview("555");

    QVERIFY(thumbnail()->backdrop().isNull());
    QCOMPARE(thumbnail()->toolTip(), QString::fromUtf8("Music \u2022 Film") + kHint);
    QVERIFY(f.boxes().isEmpty());
}

// The key and the member id each go into exactly one path segment, with /, ? and #
// percent-encoded, for example "../x" as "..%2Fx"; an empty target means no download is expected.
void TestPreview::addressPartsStayInTheirSegments_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("target"); // empty: no download

    QTest::newRow("member climbs up") << "KEY-1"
                                      << "../x" << QByteArray("/v4/previews/KEY-1/..%2Fx");
    QTest::newRow("member with query") << "KEY-1"
                                       << "1/2?x" << QByteArray("/v4/previews/KEY-1/1%2F2%3Fx");
    QTest::newRow("member with fragment") << "KEY-1"
                                          << "7#top" << QByteArray("/v4/previews/KEY-1/7%23top");
    QTest::newRow("key with slash") << "a/../b"
                                    << "555" << QByteArray("/v4/previews/a%2F..%2Fb/555");
    QTest::newRow("member is dot-dot") << "KEY-1"
                                       << ".." << QByteArray();
}

// The key set here takes the place of KEY-1 in the picture path.
void TestPreview::addressPartsStayInTheirSegments() {
    QFETCH(QString, key);
    QFETCH(QString, member);
    QFETCH(QByteArray, target);
    w()->setAuthKey(key);
    svc().on("preview", previewReply(sam()));

    w()->getSKEVpreview(member);

    // The preview request carries the member id exactly as given, even when the picture request is
    // skipped.
    QCOMPARE(svc().last("preview").field("ID"), member);
    const QList<FakeService::Request> gets = pictureRequests();
    QCOMPARE(gets.size(), target.isEmpty() ? 0 : 1);
    if (!target.isEmpty()) QCOMPARE(gets.first().target, target);
    QVERIFY(f.boxes().isEmpty());
}

// Signing in from the disconnected state fetches the member's own preview, id 1234; QTRY waits for
// the line because it arrives after sign-in returns.
void TestPreview::signInShowsOwnPreview() {
    w()->setSKEVconnected(false);
    svc().on("preview", previewReply(sam({{"nic", "Bob"}, {"city", ""}})));
    svc().onPath("/v4/previews/KEY-1/1234", pictureReply(100, 150));
    svc().clearRequests();

    f.signIn();

    QTRY_COMPARE(previewInfo()->text(), QStringLiteral("Bob from UK. Online now"));
    QCOMPARE(svc().last("preview").field("ID"), QStringLiteral("1234"));
    QCOMPARE(thumbnail()->backdrop().size(), QSize(100, 150));
}

void TestPreview::cleanupDeletesPictureFiles() {
    for (const char* name : {"preview.jpg", "profile.jpg", "uploadTMP.jpg"}) {
        QFile file(tempFile(name));
        // Opening for writing creates an empty file; it is closed when the QFile leaves scope at
        // the end of each pass.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    w()->cleanupImages();

    QVERIFY(!QFile::exists(tempFile("preview.jpg")));
    QVERIFY(!QFile::exists(tempFile("profile.jpg")));
    QVERIFY(QFile::exists(tempFile("uploadTMP.jpg")));
    // Files already gone are no error.
    w()->cleanupImages();
    QVERIFY(f.boxes().isEmpty());
}

// Quitting with a successful logout happens once and deletes both picture files, the downloaded
// preview included.
void TestPreview::quitDeletesPictureFiles() {
    svc().on("preview", previewReply(sam()));
    svc().onPath("/v4/previews/KEY-1/555", pictureReply(100, 150));
    w()->getSKEVpreview("555");
    QVERIFY(QFile::exists(tempFile("preview.jpg")));
    QFile profile(tempFile("profile.jpg"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    // Closed before the quit, so the file can be deleted.
    profile.close();
    svc().on("logout", okReply());

    w()->_FileQuit_Action();

    QCOMPARE(f.quits(), 1);
    QVERIFY(!QFile::exists(tempFile("preview.jpg")));
    QVERIFY(!QFile::exists(tempFile("profile.jpg")));
}

ORVELLE_WINDOW_TEST_MAIN(TestPreview)
#include "tst_preview.moc"
