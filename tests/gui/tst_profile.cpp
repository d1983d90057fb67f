// A member's full profile: the request and its renumbering rule, the viewer with its page, photos and
// website tab, the page's pictures, links, style sheet and file, and the member-number entry window.
#include "duringrequest.h"
#include "inmodal.h"
#include "jsonchanges.h"
#include "pictures.h"
#include "replies.h"
#include "samplemember.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "members/memberhtml.h"
#include "members/profileentry.h"
#include "members/profileviewer.h"
#include "service/http.h"
#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

using Reply = FakeService::Reply;
// Registers Reply as a metatype so the _data functions below can add Reply columns and the tests
// can QFETCH them.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Box text expected whenever a profile or photos reply lacks a key or has one of the wrong type;
// every row that expects it compares against this one string.
const QString kKeyError = QStringLiteral("Key error in getProfile");
// Box text expected when a photo step is asked for while the member's photo list is still missing,
// whether it has not arrived or was not usable.
const QString kWait = QStringLiteral("Please wait... images loading");
// Served as /api/styles.css in pageStyledOncePerRun, where the first heading of the page is
// checked against this h1 colour.
const QByteArray kStyles = "h1 { color: #7a0c0c; }\nem { color: #555555; }\n";

// Wraps a member object in the ok envelope that the profile request is answered with; the default
// argument builds a fresh sample member on each call.
Reply profileReply(const QJsonObject& profile = sampleMember()) {
    return Reply::json(QJsonObject{{"status", "ok"}, {"profile", profile}});
}
// Same envelope for the photos request; an empty array gives a member with zero photos, which
// disables the viewer's tabs.
Reply photosReply(const QJsonArray& photos) {
    return Reply::json(QJsonObject{{"status", "ok"}, {"photos", photos}});
}
// One photo list entry whose src points at the fake service, so each download of it shows up in
// the service's request log and can be counted with gets().
QJsonObject photo(const QString& path, const QString& caption) {
    return QJsonObject{{"src", WindowFixture::service().baseUrl() + path}, {"caption", caption}};
}

// Rectangle of a control in its top-level window's coordinates, so layout positions can be
// compared however deeply the control is nested.
QRect inWindow(QWidget* control) {
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

} // namespace

// Each test starts from a fresh signed-in main window (init) and drives the profile viewer, its
// page view and the member-number entry window against the fake service, then reads back the
// requests made, the boxes shown and the addresses opened.
class TestProfile : public WindowTest {
    Q_OBJECT
    QTemporaryDir temp;
    // Saved so cleanup can put it back after pageFileCannotBeMade points it at /proc.
    QByteArray runtime; // XDG_RUNTIME_DIR as the test began
    // The viewer the main window holds; null once it is closed, which is how tests check that
    // closing removed it.
    profileViewer* v() { return w()->profileViewerWindow(); }

    // Scripts the three photos of member 555 with pictures of three sizes.
    QJsonArray threePhotos() {
        // Each path gets a picture of its own size, so the backdrop size tells which photo is
        // shown: 300x200 is the first, 200x300 the second, 250x250 the third.
        svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
        svc().onPath("/v4/photos/members/2.jpg", pictureReply(200, 300));
        svc().onPath("/v4/photos/members/3.jpg", pictureReply(250, 250));
        // The array order is the stepping order: index 0 is shown on opening, Prev from it wraps
        // to index 2. The second entry's empty caption makes its caption line read "Photo 2 of 3"
        // with no " : " part.
        return QJsonArray{photo("/v4/photos/members/1.jpg", "On the bike"),
                          photo("/v4/photos/members/2.jpg", ""), photo("/v4/photos/members/3.jpg", "Rally")};
    }
    // Both replies are registered before getProfile, which asks for the profile and then the
    // photos. A failed QVERIFY here returns only from this helper; the test is still marked
    // failed.
    void openProfile(const QJsonObject& profile = sampleMember(), const QJsonArray& photos = {}) {
        svc().on("profile", profileReply(profile));
        svc().on("photos", photosReply(photos));
        w()->getProfile(profile.value("memberid").toString());
        QVERIFY(v());
        // Checked as soon as getProfile returns: the progress indicator must already be hidden.
        QVERIFY(!v()->profileProgress->isVisible());
    }
    // GET requests at exactly this path among all that the service logged since init cleared its
    // log; used to count photo and picture downloads.
    QList<FakeService::Request> gets(const QString& path) const {
        QList<FakeService::Request> found;
        const QList<FakeService::Request> all = WindowFixture::service().requests();
        for (const FakeService::Request& r : all)
            if (r.method == "GET" && r.path == path) found.append(r);
        return found;
    }
    // Where this text of the page is, in the viewport; a null point when the page does not show it.
    QPoint pointAt(const QString& text) {
        // The first match of the text is found; the cursor is put one character into it so that
        // cursorRect lands inside the match rather than on its left edge, which could fall in the
        // text before it. A match starting at 40 gives a cursor at 41.
        QTextBrowser* page = v()->profileView;
        const QTextCursor found = page->document()->find(text);
        if (found.isNull()) return QPoint();
        QTextCursor at(page->document());
        at.setPosition(found.selectionStart() + 1);
        return page->cursorRect(at).center();
    }
    // Clicks on the link whose text this is.
    void clickLink(const QString& text) {
        const QPoint point = pointAt(text);
        // A missing text fails with the text itself as the message, and no click is made.
        QVERIFY2(!point.isNull(), qPrintable(text));
        QTest::mouseClick(v()->profileView->viewport(), Qt::LeftButton, {}, point);
    }
    // The picture requests the fake service has had under this path.
    int picturesAsked(const QString& prefix) const {
        // Counted by prefix, so with "/pics/" both 1.png and 1500.png count; each matching GET
        // adds 1 through the bool's conversion.
        int n = 0;
        const QList<FakeService::Request> all = WindowFixture::service().requests();
        for (const FakeService::Request& r : all)
            n += r.method == "GET" && r.path.startsWith(prefix);
        return n;
    }

private slots:
    // Runs once before all tests: TMPDIR is pointed at the run's folder and XDG_RUNTIME_DIR is
    // saved as it was.
    void initTestCase() {
        QVERIFY(temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        runtime = qgetenv("XDG_RUNTIME_DIR");
    }
    // Before each test: a new window signs in, the test waits for its working indicator to hide,
    // then a preview reply and preview pictures are registered so that any getProfile's preview
    // step has answers. The request log and the recorded boxes are cleared last, so each test sees
    // only what it caused itself.
    void init() {
        f.make();
        f.signIn();
        QTRY_VERIFY(!working()->isVisible());
        svc().on("preview", Reply::json(QJsonObject{{"status", "ok"},
                                                    {"preview", QJsonObject{{"nic", "Sam"},
                                                                            {"city", ""},
                                                                            {"country", "UK"},
                                                                            {"online", "y"},
                                                                            {"tagtext", "Boots"}}}}));
        svc().onPathPrefix("/v4/previews/", pictureReply(100, 150));
        svc().clearRequests();
        MessageBox::clearShown();
    }
    // After each test the window is destroyed and both variables are set back, since
    // pageFileCannotBeMade points them at /proc.
    void cleanup() {
        f.destroy();
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // Each slot is defined below; a slot ending in _data supplies the rows for the slot of the
    // same name without that ending.
    void opensViewer();
    void viewerLayout();
    void renumberedMember_data();
    void renumberedMember();
    void profileFailures_data();
    void profileFailures();
    void missingKeyKeepsWhatWasDone();
    void currentMemberOnlyOnMembersTab_data();
    void currentMemberOnlyOnMembersTab();
    void openViewerTakesNextProfile();
    void onePhotoHasNoMore();
    void threePhotosGoRound();
    void noPhotosDisablesTabs();
    void photosFailures_data();
    void photosFailures();
    void photoAddressNotHttps();
    void stepBeforePhotoListAsksToWait();
    void failedStepKeepsItsPlace();
    void websiteTabOpensMemberPage();
    void pageShowsMemberTextAsText();
    void pageLinksOpenOnlyWebAddresses();
    void pageLinkShowsAddressOnHover();
    void misleadingLinkAsks_data();
    void misleadingLinkAsks();
    void misleadingLinkAsksInRealBox();
    void longWordLeavesWindowAnswering();
    void pagePicturesOnlyFromService();
    void pictureStormStaysWithinBudget();
    void pictureTooLargeShowsText();
    void pagePicturesGoWithPage();
    void viewReadsNoLocalStyleSheet_data();
    void viewReadsNoLocalStyleSheet();
    void pageUnstyledWithoutStyleSheet();
    void pageStyledOncePerRun();
    void pageFileLivesWithPage();
    void pageFileGoesAtQuit();
    void pageFileCannotBeMade();
    void viewerClosedDuringPhotosRequest();
    void anotherProfileDuringPhotosRequest();
    void editCommandsActOnPage();
    void closeKeyClosesViewer();
    void entryWindowLayout();
    void gotoProfileCommand();
    void entrySendsNumberAsTyped_data();
    void entrySendsNumberAsTyped();
    void doubleClicksOpenProfile();
    void profileButtonOfMessageOpensProfile();
};

// One getProfile with three photos: the profile, preview and photos requests each carry session
// key KEY-1 and ID 555, the preview and send button follow the member, and only the first photo is
// downloaded when the viewer opens.
void TestProfile::opensViewer() {
    openProfile(sampleMember(), threePhotos());

    QCOMPARE(svc().requests("profile").size(), 1);
    QCOMPARE(svc().last("profile").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "profile"}, {"ID", "555"}}));
    QCOMPARE(svc().last("preview").field("ID"), QStringLiteral("555"));
    QCOMPARE(svc().last("photos").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "photos"}, {"ID", "555"}}));
    QCOMPARE(w()->previewID(), QStringLiteral("555"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 555"));
    QVERIFY(sendMessage()->isEnabled());

    QVERIFY(v()->isVisible());
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #555 (3 photos)"));
    QCOMPARE(v()->profileID, QStringLiteral("555"));
    const QString text = v()->profileView->toPlainText();
    // Heading lines of the page: nic, then "From city, country", then tagtext with its comma
    // turned into a bullet between spaces, then the online line.
    QVERIFY2(text.startsWith(QString::fromUtf8("Sam\nFrom Leeds, UK\nBoots \u2022 Breeches\nOnline now\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Likes long rides.")));

    QCOMPARE(gets("/v4/photos/members/1.jpg").size(), 1);
    // Photo 2 is not fetched on opening; it is downloaded only when stepped to.
    QVERIFY(gets("/v4/photos/members/2.jpg").isEmpty());
    // The first photo is written as profile.jpg in the temporary folder; pageFileGoesAtQuit checks
    // that it is removed at quit.
    QVERIFY(QFile::exists(TempFolder::filePath(QStringLiteral("profile.jpg"))));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(300, 200));
    QCOMPARE(v()->photoBox->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(v()->photoInfoCaption->text(), QStringLiteral("On the bike"));
    // photoCount is the zero-based index of the shown photo: 0 here, 2 after Prev wraps round in
    // threePhotosGoRound.
    QCOMPARE(v()->photoCount, 0);
    QCOMPARE(v()->photoList->size(), 3);
    // With at least one photo the tab bar is enabled; noPhotosDisablesTabs checks the zero-photo
    // case.
    QVERIFY(v()->viewSwitch->tabBar()->isEnabled());
    QCOMPARE(v()->viewSwitch->currentIndex(), 0);
    QVERIFY(f.boxes().isEmpty());
}

void TestProfile::viewerLayout() {
    openProfile(sampleMember(), threePhotos());
    // A maximum width above 640 is taken as the window being resizable rather than fixed.
    QVERIFY(v()->maximumSize().width() > 640); // resizable
    QCOMPARE(v()->viewSwitch->count(), 3);
    QCOMPARE(v()->viewSwitch->tabText(0), QStringLiteral("Profile"));
    QCOMPARE(v()->viewSwitch->tabText(1), QStringLiteral("Photos"));
    QCOMPARE(v()->viewSwitch->tabText(2), QStringLiteral("127.0.0.1"));
    // The wheel sits left of the centred tabs.
    QVERIFY(v()->viewSwitch->tabBar()->mapTo(v(), QPoint(0, 0)).x() > 19 + 15);
    saveShot(v(), "profile-viewer-profile");

    v()->viewSwitch->setCurrentIndex(1);
    QCOMPARE(v()->prevPhoto->text(), QStringLiteral("<< Prev"));
    QCOMPARE(v()->nextPhoto->text(), QStringLiteral("Next >>"));
    QVERIFY(v()->photoInfoCaption->alignment() & Qt::AlignHCenter);
    // The caption font may be at most 13 pixels high.
    QVERIFY(QFontMetrics(v()->photoInfoCaption->font()).height() <= 13);
    for (QPushButton* button : {v()->prevPhoto, v()->nextPhoto})
        QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 <= button->width());
    saveShot(v(), "profile-viewer-photos");

    // The page grows with the window; the photo controls stay.
    v()->resize(800, 700);
    // Exact pixel figures after resizing to 800x700: the page takes the extra room while Prev
    // keeps its place and size, so any change of margins or tab heights shows up here.
    QCOMPARE(inWindow(v()->profileView).size(), QSize(758, 632));
    QCOMPARE(inWindow(v()->prevPhoto), QRect(21, 41, 70, 20));
}

void TestProfile::renumberedMember_data() {
    // A redirect that names another member stops getProfile with a status line; rows whose
    // redirect is zero, empty, not a number or negative show member 555 as usual. The string
    // "1013" and the JSON number 1013 give the same result.
    QTest::addColumn<QJsonValue>("redirect");
    QTest::addColumn<QString>("status"); // empty: the profile is shown
    QTest::newRow("new number") << QJsonValue("1013") << "Member has a new number: 1013";
    QTest::newRow("new number as a JSON number") << QJsonValue(1013) << "Member has a new number: 1013";
    QTest::newRow("zero") << QJsonValue("0") << "";
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("not a number") << QJsonValue("abc") << "";
    QTest::newRow("negative") << QJsonValue("-3") << "";
}

void TestProfile::renumberedMember() {
    QFETCH(QJsonValue, redirect);
    QFETCH(QString, status);
    // Preview ID is set to 1 first, so the test can see that getProfile left it alone when it
    // stopped at the redirect.
    w()->setPreviewID(QStringLiteral("1"));
    svc().on("profile", profileReply(sampleMember({{"redirect", redirect}})));
    svc().on("photos", photosReply({}));
    w()->getProfile("555");
    // Rows with an empty status end here: the viewer opened on 555 itself.
    if (status.isEmpty()) {
        QVERIFY(v());
        QCOMPARE(v()->profileID, QStringLiteral("555"));
        return;
    }
    // On a redirect no viewer appears, neither the preview nor the photos request is made, the
    // preview ID stays 1 and no box is shown.
    QCOMPARE(statusInfo()->text(), status);
    QVERIFY(!v());
    QCOMPARE(svc().count("preview"), 0);
    QCOMPARE(svc().count("photos"), 0);
    QCOMPARE(w()->previewID(), QStringLiteral("1"));
    QVERIFY(f.boxes().isEmpty());
}

void TestProfile::profileFailures_data() {
    // An error reply puts its message on the status line and an empty reply gives "Connection
    // failed". A missing profile, a profile that is text or an array, and a profile whose redirect
    // key is kAbsent (the row named "no redirect") each give the key-error box with an empty
    // status.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    const QStringList keyError{kKeyError};
    QTest::newRow("error") << errorReply("No such member") << "No such member" << QStringList();
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << QStringList();
    QTest::newRow("no profile") << Reply::json(QByteArray(R"({"status":"ok"})")) << "" << keyError;
    QTest::newRow("profile text") << Reply::json(QByteArray(R"({"status":"ok","profile":"Sam"})")) << ""
                                  << keyError;
    QTest::newRow("profile an array")
        << Reply::json(QByteArray(R"({"status":"ok","profile":[]})")) << "" << keyError;
    QTest::newRow("no redirect") << profileReply(sampleMember({{"redirect", kAbsent}})) << "" << keyError;
}

void TestProfile::profileFailures() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    // Each failure must leave preview ID 1, no viewer and no preview request.
    w()->setPreviewID(QStringLiteral("1"));
    svc().on("profile", reply);
    w()->getProfile("555");
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QVERIFY(!v());
    QCOMPARE(svc().count("preview"), 0);
    QCOMPARE(w()->previewID(), QStringLiteral("1"));
}

void TestProfile::missingKeyKeepsWhatWasDone() {
    // With the country key missing the key-error box appears, yet the viewer has already been
    // made, titled without a photo count, and the preview ID has moved to 555; the photos request
    // is never made.
    svc().on("profile", profileReply(sampleMember({{"country", kAbsent}})));
    svc().on("photos", photosReply({}));
    w()->getProfile("555");
    QCOMPARE(f.boxes(), QStringList{kKeyError});
    QVERIFY(v());
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #555"));
    QCOMPARE(w()->previewID(), QStringLiteral("555"));
    QCOMPARE(svc().count("photos"), 0);
    QVERIFY(!v()->profileProgress->isVisible());
}

void TestProfile::currentMemberOnlyOnMembersTab_data() {
    // The row names give the mode panel's tab indices: 0 Messages, 1 Members, 2 Events. The
    // current member follows the opened profile only on Members.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("currentMember");
    QTest::newRow("Messages") << 0 << "9";
    QTest::newRow("Members") << 1 << "555";
    QTest::newRow("Events") << 2 << "9";
}

void TestProfile::currentMemberOnlyOnMembersTab() {
    QFETCH(int, tab);
    QFETCH(QString, currentMember);
    // Preset to 9 so each row can tell whether opening the profile changed it; the wait after
    // switching tabs lets any work the switch started finish first.
    w()->setCurrentMember(QStringLiteral("9"));
    modePanel()->setCurrentIndex(tab);
    QTRY_VERIFY(!working()->isVisible());
    openProfile();
    QCOMPARE(w()->previewID(), QStringLiteral("555"));
    QCOMPARE(w()->currentMember(), currentMember);
}

// A second profile reuses the same viewer object: only one viewer child exists, and its title, ID
// and page change to Kim's.
void TestProfile::openViewerTakesNextProfile() {
    openProfile(sampleMember(), threePhotos());
    profileViewer* first = v();
    const QString firstFile = first->pageFileName();
    openProfile(sampleMember({{"memberid", "600"}, {"nic", "Kim"}}), {});
    QCOMPARE(v(), first);
    QCOMPARE(w()->findChildren<profileViewer*>().size(), 1);
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Kim #600 (0 photos)"));
    QCOMPARE(v()->profileID, QStringLiteral("600"));
    QVERIFY(v()->profileView->toPlainText().startsWith(QStringLiteral("Kim\n")));
    // Sam's photo is not Kim's.
    QCOMPARE(v()->photoBox->backdrop().size(),
             Resources::picture(QStringLiteral("SKEVlogoTrans.png")).size());
    QVERIFY(v()->photoInfoCaption->text().isEmpty());
    // Sam's page file is removed when Kim's page replaces it, and a file exists for Kim's page.
    QVERIFY(!QFile::exists(firstFile));
    QVERIFY(QFile::exists(v()->pageFileName()));
}

void TestProfile::onePhotoHasNoMore() {
    // With a single photo, both Next and Prev show "No more photos", keep the photo and index 0,
    // and make no request; the log is cleared just before the clicks to prove that.
    svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
    openProfile(sampleMember(), {photo("/v4/photos/members/1.jpg", "Only one")});
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #555 (1 photos)"));
    v()->viewSwitch->setCurrentIndex(1);
    svc().clearRequests();
    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QCOMPARE(v()->photoInfoCaption->text(), QStringLiteral("No more photos"));
    QTest::mouseClick(v()->prevPhoto, Qt::LeftButton);
    QCOMPARE(v()->photoInfoCaption->text(), QStringLiteral("No more photos"));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(300, 200));
    QCOMPARE(v()->photoCount, 0);
    QVERIFY(svc().requests().isEmpty());
}

void TestProfile::threePhotosGoRound() {
    // Stepping wraps at both ends: Prev from index 0 goes to 2, Next from 2 goes back to 0. Each
    // step is a download, so QTRY waits for the caption.
    openProfile(sampleMember(), threePhotos());
    v()->viewSwitch->setCurrentIndex(1);

    QTest::mouseClick(v()->prevPhoto, Qt::LeftButton);
    QTRY_COMPARE(v()->photoInfoCaption->text(), QStringLiteral("Photo 3 of 3 : Rally"));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(250, 250));
    QCOMPARE(v()->photoCount, 2);
    QVERIFY(!v()->profileProgress->isVisible());

    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QTRY_COMPARE(v()->photoInfoCaption->text(), QStringLiteral("Photo 1 of 3 : On the bike"));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(300, 200));

    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    // Photo 2 has an empty caption, so the line stops after "of 3".
    QTRY_COMPARE(v()->photoInfoCaption->text(), QStringLiteral("Photo 2 of 3"));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(200, 300));
    QCOMPARE(v()->photoCount, 1);
    // Photo 1 is fetched twice, on opening and again when stepped back to, so photos are not kept
    // between steps.
    QCOMPARE(gets("/v4/photos/members/1.jpg").size(), 2);
    saveShot(v(), "profile-viewer-stepped");
}

void TestProfile::noPhotosDisablesTabs() {
    // Opened on the Photos tab; a member with zero photos puts the viewer back on the Profile tab
    // and disables the tab bar, so the click on tab 1 changes nothing.
    openProfile(sampleMember(), threePhotos());
    v()->viewSwitch->setCurrentIndex(1);
    openProfile(sampleMember({{"memberid", "556"}}), {});
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #556 (0 photos)"));
    QCOMPARE(v()->viewSwitch->currentIndex(), 0);
    QVERIFY(!v()->viewSwitch->tabBar()->isEnabled());
    QTest::mouseClick(v()->viewSwitch->tabBar(), Qt::LeftButton, {},
                      v()->viewSwitch->tabBar()->tabRect(1).center());
    QCOMPARE(v()->viewSwitch->currentIndex(), 0);
    // The page itself can still be scrolled and read.
    QVERIFY(v()->profileView->isEnabled());
    // photoList exists but is empty here, which differs from the null list that photosFailures
    // checks for.
    QVERIFY(v()->photoList && v()->photoList->isEmpty());
    // Photos again for the next member.
    openProfile(sampleMember(), threePhotos());
    QVERIFY(v()->viewSwitch->tabBar()->isEnabled());
}

void TestProfile::photosFailures_data() {
    // The title never gets a photo count in these rows, and only the error reply sets the status.
    // A null photos value gives the wait box, while text, a non-object element or a first entry
    // without src give the key-error box.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("title");
    const QString plain = QStringLiteral("Profile Viewer: Sam #555");
    const QStringList keyError{kKeyError};
    QTest::newRow("error") << errorReply("Photos are private") << "Photos are private" << QStringList()
                           << plain;
    QTest::newRow("no photos") << Reply::json(QByteArray(R"({"status":"ok"})")) << "" << keyError << plain;
    QTest::newRow("photos null") << Reply::json(QByteArray(R"({"status":"ok","photos":null})")) << ""
                                 << QStringList{kWait} << plain;
    QTest::newRow("photos text") << Reply::json(QByteArray(R"({"status":"ok","photos":"none"})")) << ""
                                 << keyError << plain;
    QTest::newRow("element not an object")
        << Reply::json(QByteArray(R"({"status":"ok","photos":[{"src":"x","caption":""},5]})")) << ""
        << keyError << plain;
    QTest::newRow("first without src")
        << Reply::json(QByteArray(R"({"status":"ok","photos":[{"caption":"x"}]})")) << "" << keyError
        << plain;
}

void TestProfile::photosFailures() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    QFETCH(QString, title);
    // The profile reply is good in every row, so the page is shown whatever the photos reply was.
    svc().on("profile", profileReply());
    svc().on("photos", reply);
    w()->getProfile("555");
    QVERIFY(v());
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(v()->windowTitle(), title);
    QVERIFY(v()->profileView->toPlainText().startsWith(QStringLiteral("Sam\n")));
    QVERIFY(!v()->profileProgress->isVisible());
    // No list of this member's photos: stepping asks to wait, whatever an element said.
    if (!v()->photoList) {
        MessageBox::clearShown();
        QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
        QCOMPARE(f.boxes(), QStringList{kWait});
    }
}

void TestProfile::photoAddressNotHttps() {
    svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
    // The service address with http in place of https, and a file address: neither is fetched, the
    // photo box keeps a non-photo backdrop and the caption stays empty.
    const QString http = svc().baseUrl().replace("https://", "http://") + "/v4/photos/members/1.jpg";
    openProfile(sampleMember(), {QJsonObject{{"src", http}, {"caption", "x"}},
                                 QJsonObject{{"src", "file:///etc/hostname"}, {"caption", "y"}}});
    QVERIFY(gets("/v4/photos/members/1.jpg").isEmpty());
    QVERIFY(v()->photoBox->backdrop().size() != QSize(300, 200));
    QVERIFY(v()->photoInfoCaption->text().isEmpty());
    // Both entries still count in the title, and Next moves the index to 1 without a box or a
    // caption.
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #555 (2 photos)"));
    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QCOMPARE(v()->photoCount, 1);
    QVERIFY(v()->photoInfoCaption->text().isEmpty());
    QVERIFY(f.boxes().isEmpty());
}

void TestProfile::stepBeforePhotoListAsksToWait() {
    svc().on("profile", profileReply());
    const Reply photos = photosReply(threePhotos());
    // The Next click happens while the photos request is being answered, before its list arrives;
    // the wait box appears, and once the list is in, the first photo shows at index 0, so the
    // early click moved nothing.
    answerAfterStep(
        svc(), actionIs("photos"), [&] { QTest::mouseClick(v()->nextPhoto, Qt::LeftButton); },
        [photos](const FakeService::Request&) { return photos; });
    w()->getProfile("555");
    QCOMPARE(f.boxes(), QStringList{kWait});
    QCOMPARE(v()->photoInfoCaption->text(), QStringLiteral("On the bike"));
    QCOMPARE(v()->photoCount, 0);
}

void TestProfile::failedStepKeepsItsPlace() {
    openProfile(sampleMember(), threePhotos());
    // A 300 ms download timeout and a stalled reply for photo 2 make the Next step fail; the index
    // moves to 1 while the picture and caption still show photo 1, and no box appears.
    Http::setDownloadTimeout(300);
    svc().onPath("/v4/photos/members/2.jpg", Reply::stalled());
    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QTRY_VERIFY(!v()->profileProgress->isVisible());
    QCOMPARE(v()->photoCount, 1);
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(300, 200));
    QCOMPARE(v()->photoInfoCaption->text(), QStringLiteral("On the bike"));
    QVERIFY(f.boxes().isEmpty());
    // After the stalls are released, the next Next goes on from index 1 to photo 3.
    svc().releaseStalls();
    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QTRY_COMPARE(v()->photoInfoCaption->text(), QStringLiteral("Photo 3 of 3 : Rally"));
}

void TestProfile::websiteTabOpensMemberPage() {
    // A member ID with a space, a slash and dots is sent as one path segment under /profiles/,
    // percent-encoded: "55 5/.." becomes "55%205%2F..".
    openProfile(sampleMember({{"memberid", "55 5/.."}}), threePhotos());
    QTest::mouseClick(v()->viewSwitch->tabBar(), Qt::LeftButton, {},
                      v()->viewSwitch->tabBar()->tabRect(2).center());
    QCOMPARE(f.openedUrls(), QList<QUrl>{QUrl(svc().baseUrl() + "/profiles/55%205%2F..")});
    // Clicking the third tab opens the address and puts the viewer back on the Profile tab;
    // choosing Photos afterwards opens nothing more.
    QCOMPARE(v()->viewSwitch->currentIndex(), 0);
    v()->viewSwitch->setCurrentIndex(1);
    QCOMPARE(f.openedUrls().size(), 1);
}

void TestProfile::pageShowsMemberTextAsText() {
    // nic, city and tagtext appear exactly as typed, tags and the "&amp;" entity included, and so
    // does the title. The profile and notes fields are rendered as markup, so their tags vanish
    // and only their text shows.
    openProfile(sampleMember({{"nic", "<i>Sam</i> & co"},
                              {"city", "<b>Leeds</b>"},
                              {"tagtext", "<u>Boots</u>,a&amp;b"},
                              {"profile", "<p>Hello <b>there</b></p><script>document.write('x')</script>"},
                              {"notes", "<i>met</i>"}}));
    const QString text = v()->profileView->toPlainText();
    QVERIFY2(text.startsWith(
                 QString::fromUtf8("<i>Sam</i> & co\nFrom <b>Leeds</b>, UK\n<u>Boots</u> \u2022 a&amp;b\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Notes: met")));
    QVERIFY(text.contains(QStringLiteral("Hello there")));
    QVERIFY(!text.contains(QStringLiteral("<b>there")));
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: <i>Sam</i> & co #555 (0 photos)"));
}

void TestProfile::pageLinksOpenOnlyWebAddresses() {
    // All five links are clicked; only the https and http ones open, in click order. The script,
    // file and relative links open nothing, and the page still shows Sam's profile.
    openProfile(sampleMember({{"profile", "<p><a href=\"https://example.org/a\">web page</a> "
                                          "<a href=\"http://example.org/b\">old page</a> "
                                          "<a href=\"javascript:alert(1)\">script link</a> "
                                          "<a href=\"file:///etc/passwd\">file link</a> "
                                          "<a href=\"notes.html\">relative link</a></p>"}}));
    for (const char* text : {"web page", "old page", "script link", "file link", "relative link"})
        clickLink(QLatin1String(text));
    QCOMPARE(f.openedUrls(), (QList<QUrl>{QUrl("https://example.org/a"), QUrl("http://example.org/b")}));
    QVERIFY(v()->profileView->toPlainText().startsWith(QStringLiteral("Sam\n")));
}

void TestProfile::pageLinkShowsAddressOnHover() {
    openProfile(sampleMember({{"profile", "<p><a href=\"https://example.org/a%20b?c=1\">web page</a> and "
                                          "<a href=\"https://\u0430pple.example/\">look-alike</a></p>"}}));
    QTextBrowser* page = v()->profileView;
    // The pointer moving over the page, as the window system tells it.
    const auto hover = [page](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, page->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(page->viewport(), &move);
    };
    hover(pointAt("web page"));
    // The address shows as written, percent-encoding kept, in both the tooltip and the accessible
    // description.
    QTRY_COMPARE(page->toolTip(), QStringLiteral("https://example.org/a%20b?c=1"));
    QCOMPARE(page->accessibleDescription(), page->toolTip());
    // The pointer resting there shows it.
    const QPoint rest = pointAt("web page");
    // A ToolTip help event at the same point makes QToolTip show that address.
    QHelpEvent tip(QEvent::ToolTip, rest, page->viewport()->mapToGlobal(rest));
    QApplication::sendEvent(page->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("https://example.org/a%20b?c=1"));
    // The host as it really is, not as it looks.
    hover(pointAt("look-alike"));
    // The look-alike host appears in its encoded ASCII form rather than as it renders; moving onto
    // plain text clears the tooltip, and hovering never opens anything.
    QTRY_COMPARE(page->toolTip(), QStringLiteral("https://xn--pple-43d.example/"));
    hover(pointAt("Leeds"));
    QTRY_VERIFY(page->toolTip().isEmpty());
    QVERIFY(f.openedUrls().isEmpty());
}

void TestProfile::misleadingLinkAsks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("click"); // a piece of the link's text
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("asks");   // empty: opens without asking
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    const QString evil = QStringLiteral("https://evil.example/x");
    const QString toEvil = QStringLiteral("This link does not go to the address it shows. It goes to:\n"
                                          "https://evil.example/x\n\nOpen it?");
    const QString longPath = QString(150, QLatin1Char('x'));
    QTest::newRow("an address to another host, No")
        << R"(<a href="https://evil.example/x">https://bank.example/login</a>)"
        << "bank" << false << toEvil << "";
    QTest::newRow("an address to another host, Yes")
        << R"(<a href="https://evil.example/x">https://bank.example/login</a>)"
        << "bank" << true << toEvil << evil;
    QTest::newRow("www. to another host") << R"(<a href="https://evil.example/x">www.bank.example</a>)"
                                          << "bank" << false << toEvil << "";
    QTest::newRow("the address split by markup")
        << R"(<a href="https://evil.example/x"><b>HTTP://</b>bank.example</a>)"
        << "bank" << false << toEvil << "";
    QTest::newRow("the same host, another path")
        << R"(<a href="https://evil.example/x">https://evil.example/y</a>)"
        << "evil" << false << toEvil << "";
    QTest::newRow("the address it goes to")
        << R"(<a href="https://evil.example/x">https://Evil.example/x</a>)"
        << "evil" << true << "" << evil;
    QTest::newRow("www. of the address it goes to")
        << R"(<a href="https://www.bank.example/">www.bank.example</a>)"
        << "bank" << true << ""
        << "https://www.bank.example/";
    QTest::newRow("a long address, with the page's unseen breaks in its text")
        << "<a href=\"https://evil.example/" + longPath + "\">https://evil.example/" + longPath + "</a>"
        << "evil" << true << ""
        << "https://evil.example/" + longPath;
    QTest::newRow("words") << R"(<a href="https://evil.example/x">my bank</a>)"
                           << "bank" << true << "" << evil;
}

void TestProfile::misleadingLinkAsks() {
    QFETCH(QString, link);
    QFETCH(QString, click);
    QFETCH(bool, yes);
    QFETCH(QString, asks);
    QFETCH(QString, opened);
    openProfile(sampleMember({{"profile", "<p>See " + link + " now</p>"}}));
    // Sets the answer the recorded box gives; opened is empty when the answer is No or nothing is
    // opened.
    MessageBox::setNextAnswer(yes);
    clickLink(click);
    QCOMPARE(f.boxes(), asks.isEmpty() ? QStringList() : QStringList{asks});
    QCOMPARE(f.openedUrls(), opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
}

void TestProfile::misleadingLinkAsksInRealBox() {
    openProfile(
        sampleMember({{"profile", R"(<p><a href="https://evil.example/x">https://bank.example/</a></p>)"}}));
    // Recording is stopped so a real QMessageBox is shown; actInModal reads it: Yes and No, with
    // No as default, so Return declines and nothing opens. Recording is started again before the
    // checks.
    MessageBox::stopRecording();
    QString text;
    actInModal(w(), [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    clickLink("bank");
    MessageBox::startRecording();
    QVERIFY2(text.contains(QLatin1String("https://evil.example/x")), qPrintable(text));
    QVERIFY(f.openedUrls().isEmpty());
}

void TestProfile::longWordLeavesWindowAnswering() {
    // Laid out whole, one word of a megabyte held the window for half a minute.
    svc().on("profile", profileReply(sampleMember({{"profile", QString(1 << 20, QLatin1Char('w'))}})));
    svc().on("photos", photosReply({}));
    bool answered = false;
    QTimer::singleShot(0, w(), [&] { answered = true; });
    w()->getProfile("555");
    QVERIFY(v());
    QAbstractTextDocumentLayout* layout = v()->profileView->document()->documentLayout();
    QVERIFY(layout->documentSize().height() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 8000);
    const QString text = v()->profileView->toPlainText();
    // The shown text is cut short and ends with the cut note, yet still begins with the heading;
    // after scrolling to the end a cursor can still be found at a point.
    QVERIFY(text.endsWith(memberHtmlCutNote()));
    QVERIFY(text.startsWith(QStringLiteral("Sam\n")));
    // What is shown can be read and scrolled to its end.
    v()->profileView->verticalScrollBar()->setValue(v()->profileView->verticalScrollBar()->maximum());
    saveShot(v(), "profile-viewer-cut");
    QVERIFY(!v()->profileView->cursorForPosition(QPoint(5, 5)).isNull());
}

void TestProfile::pagePicturesOnlyFromService() {
    // A second service serves 40x900 pictures at any path, and a local file holds one too. Only
    // the service's 40x300 picture is fetched.
    FakeService elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.onPathPrefix("/", Reply::bytes(pictureBytes(40, 900, "PNG"), "image/png"));
    svc().onPath("/pics/a.png", Reply::bytes(pictureBytes(40, 300, "PNG"), "image/png"));
    const QString local = temp.filePath("local.png");
    {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pictureBytes(40, 900, "PNG"));
    }
    openProfile(sampleMember({{"profile", "<p><img src=\"" + svc().baseUrl() +
                                              "/pics/a.png\"></p>"
                                              "<p><img src=\"" +
                                              elsewhere.baseUrl() +
                                              "/tracker.png\"></p>"
                                              "<p><img src=\"" +
                                              local +
                                              "\"></p>"
                                              "<p><img src=\"" +
                                              QUrl::fromLocalFile(local).toString() +
                                              "\"></p>"
                                              "<p><img src=\"local.png\"></p>"}}));
    QTRY_COMPARE(gets("/pics/a.png").size(), 1);
    QAbstractTextDocumentLayout* layout = v()->profileView->document()->documentLayout();
    // A page height between 300 and 900 shows that the 40x300 picture was laid out and that none
    // of the 900-high ones (other host, absolute path, file address, relative name) was.
    QTRY_VERIFY(layout->documentSize().height() > 300);
    QVERIFY(layout->documentSize().height() < 900);
    QVERIFY(elsewhere.requests().isEmpty());
    elsewhere.stop();
}

void TestProfile::pictureStormStaysWithinBudget() {
    // Fetched all at once and kept for the window's life, 1,500 pictures made some 470 requests within
    // seconds, and every arrival laid the page out again.
    svc().onPathPrefix("/pics/", Reply::stalled());
    QString html;
    for (int i = 1; i <= 1500; ++i)
        html += QStringLiteral("<img src=\"%1/pics/%2.png\" alt=\"p%2\">").arg(svc().baseUrl()).arg(i);
    openProfile(sampleMember({{"profile", html}}));
    // A few at a time.
    QTRY_COMPARE(picturesAsked("/pics/"), ProfileView::kFetchesAtOnce);
    QCOMPARE(picturesAsked("/pics/"), ProfileView::kFetchesAtOnce);
    bool answered = false;
    QTimer::singleShot(0, w(), [&] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 8000);

    // The first few fail (a stall ends as 503), the rest arrive: the page's budget of pictures, no more.
    svc().onPathPrefix("/pics/", Reply::bytes(pictureBytes(10, 10, "PNG"), "image/png"));
    svc().releaseStalls();
    QTextDocument* page = v()->profileView->document();
    const auto loaded = [&](int i) {
        const QUrl url(QStringLiteral("%1/pics/%2.png").arg(svc().baseUrl()).arg(i));
        return page->resource(QTextDocument::ImageResource, url).value<QImage>().size() == QSize(10, 10);
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded(ProfileView::kMaxPictures), 8000);
    QTRY_VERIFY(page->toPlainText().contains(QStringLiteral("p4")));
    QCOMPARE(picturesAsked("/pics/"), ProfileView::kMaxPictures);
    QVERIFY(loaded(5));
    // Pictures past the budget, and those that could not be had, show their text.
    const QString text = v()->profileView->toPlainText();
    // Each image shows as an object replacement character in the plain text. The checks expect alt
    // text for p1 to p4, pictures after them, alt text again from p65 on, and one character for
    // each loaded picture.
    QVERIFY2(text.contains(QStringLiteral("p1p2p3p4") + QChar(QChar::ObjectReplacementCharacter)),
             qPrintable(text.left(200)));
    QVERIFY(text.contains(QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("p65p66")));
    QVERIFY(text.contains(QStringLiteral("p1500")));
    QCOMPARE(text.count(QChar(QChar::ObjectReplacementCharacter)), ProfileView::kMaxPictures - 4);
    saveShot(v(), "profile-viewer-picture-budget");
}

void TestProfile::pictureTooLargeShowsText() {
    // Read in full, this one would hold some 70 MB: its size is known before, and it is not read.
    svc().onPath("/pics/huge.png", Reply::bytes(pictureBytes(4200, 4200, "PNG"), "image/png"));
    svc().onPath("/pics/small.png", Reply::bytes(pictureBytes(40, 30, "PNG"), "image/png"));
    openProfile(sampleMember({{"profile", "<p><img src=\"" + svc().baseUrl() +
                                              "/pics/huge.png\" alt=\"huge\">"
                                              "<img src=\"" +
                                              svc().baseUrl() + "/pics/small.png\" alt=\"small\"></p>"}}));
    QTRY_VERIFY(v()->profileView->toPlainText().contains(QStringLiteral("huge")));
    const QUrl small(svc().baseUrl() + "/pics/small.png");
    QTRY_COMPARE(
        v()->profileView->document()->resource(QTextDocument::ImageResource, small).value<QImage>().size(),
        QSize(40, 30));
    QVERIFY(!v()->profileView->toPlainText().contains(QStringLiteral("small")));
}

void TestProfile::pagePicturesGoWithPage() {
    // The picture loads at 40x30 into the page's document; the viewer keeps this same
    // QTextDocument for later pages.
    svc().onPath("/pics/a.png", Reply::bytes(pictureBytes(40, 30, "PNG"), "image/png"));
    const QJsonObject withPicture =
        sampleMember({{"profile", "<p><img src=\"" + svc().baseUrl() + "/pics/a.png\"></p>"}});
    openProfile(withPicture);
    const QUrl url(svc().baseUrl() + "/pics/a.png");
    QTextDocument* page = v()->profileView->document();
    QTRY_COMPARE(page->resource(QTextDocument::ImageResource, url).value<QImage>().size(), QSize(40, 30));
    // Another member's page: the picture is not kept for it, and comes again for a page that names it.
    openProfile(sampleMember({{"memberid", "556"}}));
    openProfile(withPicture);
    // After another member's page, reopening the first page fetches the picture again, two GETs in
    // all, so pictures are not kept from one page to the next.
    QTRY_COMPARE(gets("/pics/a.png").size(), 2);
    QTRY_COMPARE(page->resource(QTextDocument::ImageResource, url).value<QImage>().size(), QSize(40, 30));
}

void TestProfile::viewReadsNoLocalStyleSheet_data() {
    // %1 is replaced with the path of red.css; the rows cover a link by absolute path, a file
    // address, a relative name, an @import in a style, and /dev/zero.
    QTest::addColumn<QString>("head");
    // Markup that reaches the view itself, past the page builder: every way a page names a style sheet.
    QTest::newRow("link, absolute path") << "<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">";
    QTest::newRow("link, file address") << "<link rel=\"stylesheet\" type=\"text/css\" href=\"file://%1\">";
    QTest::newRow("link, relative to the page")
        << "<link rel=\"stylesheet\" type=\"text/css\" href=\"red.css\">";
    QTest::newRow("import in a style") << "<style>@import url(\"file://%1\");</style>";
    QTest::newRow("device that never ends")
        << "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">";
}

void TestProfile::viewReadsNoLocalStyleSheet() {
    QFETCH(QString, head);
    const QString css = temp.filePath("red.css");
    {
        QFile file(css);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("p { color: #ff0000; }");
    }
    // The base URL is a page.html in the same folder, so the relative row resolves to red.css.
    const QString page = "<html><head>" + head.arg(css) + "</head><body><p>x</p></body></html>";
    const QUrl base = QUrl::fromLocalFile(temp.filePath("page.html"));
    const auto colourOfX = [](QTextDocument* document) {
        return document->find(QStringLiteral("x")).charFormat().foreground().color();
    };
    // Skipped for the /dev/zero row, since a plain browser would go on reading it without end; for
    // the other rows the red text shows that the row's markup does reach the file.
    if (!head.contains(QLatin1String("/dev/zero"))) {
        // What a plain text browser does with the same page: it reads the file (the fault this guards).
        QTextBrowser plain;
        plain.document()->setBaseUrl(base);
        plain.setHtml(page);
        QCOMPARE(colourOfX(plain.document()), QColor(Qt::red));
    }
    // Built directly with no parent window; showPage gets the same page and base, the text still
    // comes out as "x", and it is not red.
    ProfileView view(nullptr);
    view.showPage(page, base);
    QCOMPARE(view.toPlainText(), QStringLiteral("x"));
    QVERIFY(colourOfX(view.document()) != QColor(Qt::red));
}

void TestProfile::pageUnstyledWithoutStyleSheet() {
    // The website has no style sheet to give: the page is shown unstyled, and the next one asks again.
    openProfile();
    QTRY_COMPARE(gets("/api/styles.css").size(), 1);
    QCOMPARE(gets("/api/styles.css").first().query, QString());
    openProfile(sampleMember({{"memberid", "556"}}));
    QTRY_COMPARE(gets("/api/styles.css").size(), 2);
    QVERIFY(v()->profileView->document()->defaultStyleSheet().isEmpty());
    QVERIFY(v()->profileView->toPlainText().startsWith(QStringLiteral("Sam\n")));
}

void TestProfile::pageStyledOncePerRun() {
    svc().onPath("/api/styles.css", Reply::bytes(kStyles, "text/css"));
    openProfile();
    QTextDocument* page = v()->profileView->document();
    // Applied once the sheet arrives; the first fragment of the first block is the "Sam" heading,
    // coloured by the sheet's h1 rule.
    QTRY_COMPARE(page->defaultStyleSheet(), QString::fromUtf8(kStyles));
    const QTextCharFormat heading = page->begin().begin().fragment().charFormat();
    QCOMPARE(page->begin().text(), QStringLiteral("Sam"));
    QCOMPARE(heading.foreground().color(), QColor(0x7a, 0x0c, 0x0c));

    // Fetched once: the next profile and a new viewer are styled from the start.
    openProfile(sampleMember({{"memberid", "556"}}));
    v()->close();
    QTRY_VERIFY(!v());
    openProfile();
    QCOMPARE(v()->profileView->document()->defaultStyleSheet(), QString::fromUtf8(kStyles));
    QCOMPARE(gets("/api/styles.css").size(), 1);
}

void TestProfile::pageFileLivesWithPage() {
    openProfile();
    const QString first = v()->pageFileName();
    // The page file is in the temporary folder, its name starts with OrvelleProfile-, and its HTML
    // begins with a stylesheet link and holds the heading lines as h1 and h2.
    QCOMPARE(QFileInfo(first).absolutePath(), TempFolder::path());
    QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("OrvelleProfile-")));
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("<html><head><link rel=\"stylesheet\" href=\""));
    QVERIFY(content.contains("<h1>Sam</h1><h2>From Leeds, UK</h2>"));

    // A new profile gets a new file and removes the old one; closing the viewer removes the
    // current one.
    openProfile(sampleMember({{"memberid", "556"}}));
    const QString second = v()->pageFileName();
    QVERIFY(second != first);
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second));

    v()->close();
    QTRY_VERIFY(!v());
    QVERIFY(!QFile::exists(second));
}

void TestProfile::pageFileGoesAtQuit() {
    svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
    openProfile(sampleMember(), {photo("/v4/photos/members/1.jpg", "")});
    const QString page = v()->pageFileName();
    QVERIFY(QFile::exists(page));
    QVERIFY(QFile::exists(TempFolder::filePath(QStringLiteral("profile.jpg"))));
    // With logout answered, FileQuit quits once and removes both the page file and profile.jpg.
    svc().on("logout", Reply::json(QByteArray(R"({"status":"ok"})")));
    w()->menuItem(QStringLiteral("FileQuit"))->trigger();
    QCOMPARE(f.quits(), 1);
    QVERIFY(!QFile::exists(page));
    QVERIFY(!QFile::exists(TempFolder::filePath(QStringLiteral("profile.jpg"))));
}

void TestProfile::pageFileCannotBeMade() {
    // A folder where even the superuser makes no files, and no private runtime folder.
    qputenv("TMPDIR", "/proc");
    qputenv("XDG_RUNTIME_DIR", "/proc");
    svc().on("profile", profileReply());
    svc().on("photos", photosReply({}));
    w()->getProfile("555");
    // The box appears and the viewer exists, titled without a photo count, yet its page is empty,
    // photos are never asked for and the progress indicator is hidden. cleanup restores both
    // variables.
    QCOMPARE(f.boxes(), QStringList{QStringLiteral("Sorry; cannot create a temporary file")});
    QVERIFY(v());
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Sam #555"));
    QVERIFY(v()->profileView->toPlainText().isEmpty());
    QCOMPARE(svc().count("photos"), 0);
    QVERIFY(!v()->profileProgress->isVisible());
}

void TestProfile::viewerClosedDuringPhotosRequest() {
    svc().on("profile", profileReply());
    svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
    const Reply photos =
        photosReply({photo("/v4/photos/members/1.jpg", ""), photo("/v4/photos/members/2.jpg", "")});
    // The viewer is closed while the photos request is being answered: no photo is fetched and no
    // box appears.
    answerAfterStep(
        svc(), actionIs("photos"), [&] { v()->close(); },
        [photos](const FakeService::Request&) { return photos; });
    w()->getProfile("555");
    QTRY_VERIFY(!v());
    QVERIFY(gets("/v4/photos/members/1.jpg").isEmpty());
    QVERIFY(f.boxes().isEmpty());

    // Closed while a photo downloads.
    openProfile(sampleMember(),
                {photo("/v4/photos/members/1.jpg", ""), photo("/v4/photos/members/2.jpg", "")});
    // Then closed while photo 2 downloads, after nextPhoto_Action is called directly; the check is
    // only that the viewer goes.
    answerAfterStep(
        svc(), [](const FakeService::Request& r) { return r.path == "/v4/photos/members/2.jpg"; },
        [&] { v()->close(); }, [](const FakeService::Request&) { return pictureReply(200, 300); });
    v()->nextPhoto_Action();
    QTRY_VERIFY(!v());
}

void TestProfile::anotherProfileDuringPhotosRequest() {
    svc().on("profile", profileReply());
    const Reply samsPhotos = photosReply(threePhotos());
    bool once = false;
    // While Sam's photos request is being answered, getProfile for 600 is started; the answer
    // gives no photos for ID 600 and Sam's three otherwise. once shows that the step ran.
    answerAfterStep(
        svc(), actionIs("photos"),
        [&] {
            once = true;
            svc().on("profile", profileReply(sampleMember({{"memberid", "600"}, {"nic", "Kim"}})));
            w()->getProfile("600");
        },
        [samsPhotos](const FakeService::Request& r) {
            return r.field("ID") == "600" ? photosReply({}) : samsPhotos;
        });
    w()->getProfile("555");
    QVERIFY(once);
    // Kim's state stands at the end: title with 0 photos, tabs disabled, an empty list, and Sam's
    // photo 1 never fetched.
    QCOMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: Kim #600 (0 photos)"));
    QVERIFY(!v()->viewSwitch->tabBar()->isEnabled());
    QVERIFY(v()->photoList && v()->photoList->isEmpty());
    QVERIFY(gets("/v4/photos/members/1.jpg").isEmpty());
    QVERIFY(!v()->profileProgress->isVisible());
}

void TestProfile::editCommandsActOnPage() {
    openProfile();
    const QString text = v()->profileView->toPlainText();
    // The viewer is activated and focus put on the page before the main window's Edit menu items
    // are triggered.
    v()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(v()));
    v()->profileView->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), v()->profileView);
    QApplication::clipboard()->clear();

    w()->menuItem(QStringLiteral("EditSelectAll"))->trigger();
    w()->menuItem(QStringLiteral("EditCopy"))->trigger();
    // Select All and Copy copy the whole page; Cut, Paste and Clear leave its text unchanged.
    QCOMPARE(QApplication::clipboard()->text(), text);
    for (const char* item : {"EditCut", "EditPaste", "EditClear"})
        w()->menuItem(QLatin1String(item))->trigger();
    QCOMPARE(v()->profileView->toPlainText(), text);

    // The keys of the commands work in the viewer itself.
    QApplication::clipboard()->clear();
    v()->profileView->moveCursor(QTextCursor::Start);
    // Ctrl+A and Ctrl+C typed in the page do the same.
    QTest::keyClick(v()->profileView, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(v()->profileView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestProfile::closeKeyClosesViewer() {
    openProfile();
    // A Ctrl+W key press sent straight to the page's viewport closes the viewer.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
    QApplication::sendEvent(v()->profileView->viewport(), &press);
    QTRY_VERIFY(!v());
}

void TestProfile::entryWindowLayout() {
    // The command returns true and shows the entry window with its label and a default Get profile
    // button.
    QVERIFY(w()->_gotoProfile_Action());
    profileEntry* window = w()->profileEntryWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Label1->text(), QStringLiteral("Enter the SKEV number"));
    QVERIFY(window->Label1->alignment() & Qt::AlignHCenter);
    QVERIFY(window->Label1->sizeHint().width() <= window->Label1->width());
    QCOMPARE(window->getProfile->text(), QStringLiteral("Get profile"));
    QVERIFY(window->getProfile->isDefault());
    saveShot(window, "profile-entry-window");

    // One at a time; after closing, a new one with an empty field.
    QTest::keyClicks(window->profileReq, QStringLiteral("12"));
    w()->_gotoProfile_Action();
    QCOMPARE(w()->profileEntryWindow().data(), window);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier,
                    QStringLiteral("\x17"));
    QApplication::sendEvent(window->profileReq, &press);
    QTRY_VERIFY(!w()->profileEntryWindow());
    w()->_gotoProfile_Action();
    QVERIFY(w()->profileEntryWindow()->profileReq->text().isEmpty());
    QCOMPARE(svc().count("profile"), 0);
}

void TestProfile::gotoProfileCommand() {
    {
        // The blocker keeps setting index 2 from running the view's signal handlers; Ctrl+U then
        // puts the member view on index 0, shows the hint and opens the entry window.
        QSignalBlocker quiet(memberView());
        memberView()->setCurrentIndex(2);
    }
    QTest::keyClick(w(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(memberView()->currentIndex(), 0);
    QCOMPARE(listInfo()->text(),
             QStringLiteral(
                 "Select a search from the menu or enter a user's profile number directly with Ctrl+U"));
    QVERIFY(w()->profileEntryWindow());
    QVERIFY(w()->profileEntryWindow()->isVisible());
}

void TestProfile::entrySendsNumberAsTyped_data() {
    // The ID is sent exactly as typed: spaces stay, and an empty field is sent empty.
    QTest::addColumn<QString>("number");
    QTest::newRow("number") << QStringLiteral("555");
    QTest::newRow("spaces kept") << QStringLiteral(" 555 ");
    QTest::newRow("nothing typed") << QString();
}

void TestProfile::entrySendsNumberAsTyped() {
    QFETCH(QString, number);
    bool openDuringRequest = false;
    // Checked from within the profile request: the entry window is still open then, and it closes
    // afterwards, with the error reply's text on the status line.
    answerAfterStep(
        svc(), actionIs("profile"),
        [&] { openDuringRequest = w()->profileEntryWindow() && w()->profileEntryWindow()->isVisible(); },
        [](const FakeService::Request&) { return errorReply("There is no member with that number"); });
    w()->_gotoProfile_Action();
    profileEntry* window = w()->profileEntryWindow();
    window->profileReq->setText(number);
    QTest::keyClick(window->profileReq, Qt::Key_Return);
    QTRY_VERIFY(!w()->profileEntryWindow());
    QVERIFY(openDuringRequest);
    QCOMPARE(svc().last("profile").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "profile"}, {"ID", number}}));
    QCOMPARE(statusInfo()->text(), QStringLiteral("There is no member with that number"));
}

void TestProfile::doubleClicksOpenProfile() {
    // The error reply means no viewer opens. A double-click on the thumbnail asks for the preview
    // ID (77); on the Members tab, a double-click on the preview picture asks for the current
    // member (78).
    svc().on("profile", errorReply("Hidden"));
    w()->setPreviewID(QStringLiteral("77"));
    QTest::mouseDClick(thumbnail(), Qt::LeftButton);
    QTRY_COMPARE(svc().count("profile"), 1);
    QCOMPARE(svc().last("profile").field("ID"), QStringLiteral("77"));

    w()->setCurrentMember(QStringLiteral("78"));
    showTab(Tab::Members);
    QTest::mouseDClick(previewPic(), Qt::LeftButton);
    QTRY_COMPARE(svc().count("profile"), 2);
    QCOMPARE(svc().last("profile").field("ID"), QStringLiteral("78"));
}

void TestProfile::profileButtonOfMessageOpensProfile() {
    // The message's profiles field holds a JSON array encoded as a string; selecting its row shows
    // the attach-profile button, and clicking it opens member 1013.
    svc().on("message", Reply::json(QJsonObject{{"status", "ok"},
                                                {"message", QJsonObject{{"msgid", "m1"},
                                                                        {"content", "Meet #1013"},
                                                                        {"profiles", "[\"1013\"]"}}}}));
    svc().on("profile", profileReply(sampleMember({{"memberid", "1013"}})));
    svc().on("photos", photosReply({}));
    QJsonObject entry = readEntry("m1", "555", w()->SKEVmemberid());
    entry.insert("preview", "Meet #1013");
    const int row = f.addToMailbox(entry);
    mBox()->selectRow(row);
    QTRY_VERIFY(!attachProfile()->isHidden());
    QTest::mouseClick(attachProfile(), Qt::LeftButton);
    QTRY_VERIFY(v());
    QCOMPARE(svc().last("profile").field("ID"), QStringLiteral("1013"));
    QCOMPARE(v()->profileID, QStringLiteral("1013"));
}

ORVELLE_WINDOW_TEST_MAIN(TestProfile)
#include "tst_profile.moc"
