// Every window as designed: its title, size and title bar, and where each of its controls sits. One table
// a window, so that a new window or control is one more row.
#include "replies.h"
#include "samplemember.h"
#include "windowtest.h"

#include "shell/orvelle.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using Reply = FakeService::Reply;

namespace {

// The window of this objectName, or null.
QWidget* topLevel(const QString& name) {
    // Only visible windows match, so a closed or hidden window with the same objectName is passed
    // over, and the first visible match wins.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible()) return top;
    // Callers treat null as the window never having opened.
    return nullptr;
}

// Where positions are measured from: a main window's content area, any other window's own corner.
QWidget* canvasOf(QWidget* window) {
    // For a main window the central widget is used, so the menu bar and any other frame around it
    // do not shift measured positions or sizes.
    auto* main = qobject_cast<QMainWindow*>(window);
    return main ? main->centralWidget() : window;
}

// Shows every tab page the control sits on: a page lays out its controls when it is first shown.
void showPagesOf(QWidget* control) {
    // Walks from the control up through every ancestor, so each tab page on the path is made
    // current, including pages of tab widgets nested inside other tab pages.
    for (QWidget* page = control; page; page = page->parentWidget()) {
        // A tab page's parent is the tab widget's stack, whose parent is the tab widget itself;
        // both casts must succeed before the ancestor is treated as a page.
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        // indexOf confirms the ancestor is one of the tabs, not some other child of a stack under
        // a tab widget.
        if (tabs && tabs->indexOf(page) >= 0) tabs->setCurrentWidget(page);
    }
}

} // namespace

class TestWindowLayout : public WindowTest {
    Q_OBJECT
    // Opens the window of this objectName as the member does and returns it.
    QWidget* open(const QString& window);

private slots:
    // QTest runs each test slot once per row that its _data slot adds.
    void windowsAsDesigned_data();
    void windowsAsDesigned();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
};

// Three routes: the main window is returned as it is, the profile viewer needs a signed-in member
// and faked service replies, and every other window opens from its menu item in the table below.
QWidget* TestWindowLayout::open(const QString& window) {
    if (window == QLatin1String("Orvelle")) return w();
    if (window == QLatin1String("profileViewer")) {
        // No viewer is returned if signing in fails.
        if (!f.signInAndClear()) return nullptr;
        // The faked profile holds the sample member, and the photo list has one photo whose src
        // points back at the fake service; the viewer's data row expects "#555 (1 photos)" in its
        // title.
        svc().on("profile", Reply::json(QJsonObject{{"status", "ok"}, {"profile", sampleMember()}}));
        svc().on("photos",
                 Reply::json(QJsonObject{
                     {"status", "ok"},
                     {"photos", QJsonArray{QJsonObject{{"src", svc().baseUrl() + "/v4/photos/members/1.jpg"},
                                                       {"caption", "On the bike"}}}}}));
        // Serves that photo's path as a 300 by 200 picture, so the viewer has an image to load.
        svc().onPath("/v4/photos/members/1.jpg", pictureReply(300, 200));
        // The viewer opens only through the profile entry window: open it, type the member number
        // 555, then press getProfile.
        w()->menuItem(QStringLiteral("gotoProfile"))->trigger();
        QWidget* entry = topLevel(QStringLiteral("profileEntry"));
        if (!entry) return nullptr;
        QTest::keyClicks(entry->findChild<QLineEdit*>(QStringLiteral("profileReq")), QStringLiteral("555"));
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("getProfile")), Qt::LeftButton);
        QWidget* viewer = topLevel(window);
        // The viewer counts as loaded once its progress indicator is hidden.
        const auto loaded = [&] {
            return !viewer->findChild<QWidget*>(QStringLiteral("profileProgress"))->isVisible();
        };
        // The && stops before qWaitFor when the viewer never appeared, so the lambda never reads a
        // null viewer; waiting more than 5000 ms also gives null.
        return viewer && QTest::qWaitFor(loaded, 5000) ? viewer : nullptr;
    }
    // Maps each window's objectName to the menu item that opens it; a new window opened from a
    // menu is one more pair here.
    const struct {
        const char* window;
        const char* menuItem;
    } openedBy[] = {{"about", "aboutMenu"},          {"uploader", "FileUpload"},
                    {"Settings", "prefsMenu"},       {"searchEntry", "findMembers"},
                    {"profileEntry", "gotoProfile"}, {"messageSearch", "msgSearch"}};
    // A name with no entry triggers nothing, and the call below finds the window only if it is
    // already showing.
    for (const auto& by : openedBy)
        if (window == QLatin1String(by.window)) w()->menuItem(QLatin1String(by.menuItem))->trigger();
    // Null if triggering the menu item did not show a visible window of that name.
    return topLevel(window);
}

// What a window is: its caption, the size of its content, and its traits. A trait is one of "own window"
// (a window of its own, freed with the main window and when closed), "fixed size", "white", "close
// button", "minimise button", "maximise button"; "!" before one says the window has it not. What a row does
// not name is not part of the design.
void TestWindowLayout::windowsAsDesigned_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("traits");
    // An empty trait list checks only the title and size; the about row expects an empty title.
    QTest::newRow("main") << "Orvelle"
                          << "Orvelle" << QSize(600, 520) << QStringList{};
    QTest::newRow("about") << "about"
                           << "" << QSize(200, 170)
                           << QStringList{"own window", "close button", "minimise button",
                                          "!maximise button"};
    QTest::newRow("upload") << "uploader"
                            << "SKEV photo upload" << QSize(650, 684)
                            << QStringList{"own window", "minimise button", "!maximise button"};
    QTest::newRow("settings") << "Settings"
                              << "Orvelle Settings" << QSize(300, 150) << QStringList{};
    QTest::newRow("member search") << "searchEntry"
                                   << "SKEV Search" << QSize(200, 100)
                                   << QStringList{"own window", "fixed size", "white"};
    QTest::newRow("profile entry") << "profileEntry"
                                   << "SKEV profile" << QSize(200, 100)
                                   << QStringList{"own window", "fixed size", "white"};
    QTest::newRow("message search") << "messageSearch"
                                    << "Message Search" << QSize(200, 100)
                                    << QStringList{"own window", "fixed size"};
    QTest::newRow("profile viewer") << "profileViewer"
                                    << "Profile Viewer: Sam #555 (1 photos)" << QSize(640, 680)
                                    << QStringList{"own window", "white", "close button", "minimise button",
                                                   "!maximise button"};
}

// Each row opens its window, then checks that it is visible, its title, the size of its content,
// and each listed trait in turn.
void TestWindowLayout::windowsAsDesigned() {
    QFETCH(QString, window);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QStringList, traits);
    QWidget* shown = open(window);
    QVERIFY2(shown, qPrintable(window));
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->windowTitle(), title);
    // Size is compared on the content, so the main row's 600 by 520 is its central widget, not its
    // whole frame.
    QCOMPARE(canvasOf(shown)->size(), size);
    // The trait is taken by copy so its "!" can be removed without changing the row's list.
    for (QString trait : traits) {
        // For "!maximise button", expected is false, the name becomes "maximise button", and the
        // check passes only if the window lacks that flag.
        const bool expected = !trait.startsWith(QLatin1Char('!'));
        if (!expected) trait.remove(0, 1);
        const Qt::WindowFlags flags = shown->windowFlags();
        bool has = false;
        // "Own window" needs all three: the main window as parent, the Window flag, and
        // delete-on-close; "fixed size" means equal minimum and maximum sizes, and a misspelt
        // trait fails the row rather than being skipped.
        if (trait == QLatin1String("own window"))
            has = shown->parentWidget() == w() && (flags & Qt::Window) &&
                  shown->testAttribute(Qt::WA_DeleteOnClose);
        else if (trait == QLatin1String("fixed size"))
            has = shown->minimumSize() == shown->maximumSize();
        else if (trait == QLatin1String("white"))
            has = shown->palette().color(QPalette::Window) == QColor(Qt::white);
        else if (trait == QLatin1String("close button"))
            has = flags & Qt::WindowCloseButtonHint;
        else if (trait == QLatin1String("minimise button"))
            has = flags & Qt::WindowMinimizeButtonHint;
        else if (trait == QLatin1String("maximise button"))
            has = flags & Qt::WindowMaximizeButtonHint;
        else
            QFAIL(qPrintable(QStringLiteral("no such trait: ") + trait));
        // The trait's name is the failure message, so a failing row shows which trait broke.
        QVERIFY2(has == expected, qPrintable(trait));
    }
}

// Each control by its objectName, with its place in its window's content.
void TestWindowLayout::controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("rect");
    // Positions and sizes are in the window's content coordinates, as canvasOf defines them.
    const struct {
        const char* window;
        const char* control;
        int x, y, w, h;
    } table[] = {
        {"Orvelle", "modePanel", 20, 54, 559, 352},
        {"Orvelle", "msgView", 450, 80, 120, 20},
        {"Orvelle", "refreshMailbox", 428, 80, 20, 20},
        {"Orvelle", "mBox", 30, 106, 540, 118},
        {"Orvelle", "msgDelete", 30, 229, 20, 20},
        {"Orvelle", "launchCalendar", 550, 373, 20, 20},
        {"Orvelle", "thumbnail", 30, 252, 100, 150},
        {"Orvelle", "attachProfile", 142, 372, 20, 20},
        {"Orvelle", "attachmentList", 165, 372, 75, 15},
        {"Orvelle", "messageText", 142, 252, 428, 109},
        {"Orvelle", "memberResults", 142, 91, 428, 311},
        {"Orvelle", "previewPic", 30, 252, 100, 150},
        {"Orvelle", "memberView", 30, 90, 100, 20},
        {"Orvelle", "previewInfo", 87, 229, 483, 20},
        {"Orvelle", "listInfo", 30, 116, 100, 111},
        {"Orvelle", "noteAdd", 55, 229, 20, 20},
        {"Orvelle", "launchWeb", 525, 373, 20, 20},
        {"Orvelle", "eventList", 33, 100, 316, 294},
        {"Orvelle", "eventName", 370, 100, 200, 32},
        {"Orvelle", "refreshCalendar", 370, 374, 20, 20},
        {"Orvelle", "calView", 459, 374, 111, 20},
        {"Orvelle", "eventCanvas", 370, 162, 200, 200},
        {"Orvelle", "eventTime", 370, 134, 198, 22},
        {"Orvelle", "statusInfo", 20, 470, 401, 25},
        {"Orvelle", "userInfo", 207, 8, 372, 29},
        {"Orvelle", "composer", 20, 413, 559, 46},
        {"Orvelle", "sendMessage", 459, 465, 120, 35},
        {"Orvelle", "newMsgInfo", 406, 33, 173, 19},
        {"Orvelle", "working", 20, 465, 34, 29},
        {"Orvelle", "eventDesc", 21, 414, 559, 84},
        {"about", "Canvas1", 0, 0, 200, 62},
        {"about", "versionLabel", 10, 121, 180, 12},
        {"about", "updateLabel", 10, 139, 180, 18},
        {"uploader", "uploadResults", 20, 0, 608, 26},
        {"uploader", "Label1", 24, 35, 299, 20},
        {"uploader", "uploadTypeSmall", 298, 35, 163, 20},
        {"uploader", "uploadTypeHD", 485, 35, 152, 20},
        {"uploader", "uploadImage", 20, 56, 608, 608},
        {"searchEntry", "Label1", 18, 3, 162, 18},
        {"searchEntry", "searchReq", 55, 25, 88, 25},
        {"searchEntry", "startSearch", 55, 60, 88, 20},
        {"profileEntry", "Label1", 19, 6, 162, 18},
        {"profileEntry", "profileReq", 56, 28, 88, 25},
        {"profileEntry", "getProfile", 56, 63, 88, 20},
        {"messageSearch", "Label1", 18, 3, 162, 18},
        {"messageSearch", "searchReq", 55, 25, 88, 25},
        {"messageSearch", "startSearch", 55, 60, 88, 20},
        {"profileViewer", "viewSwitch", 20, 14, 600, 650},
        {"profileViewer", "profileView", 21, 52, 598, 612},
        {"profileViewer", "profileProgress", 19, 14, 15, 16},
        {"profileViewer", "photoBox", 20, 64, 600, 600},
        {"profileViewer", "prevPhoto", 21, 41, 70, 20},
        {"profileViewer", "nextPhoto", 548, 41, 70, 20},
        {"profileViewer", "photoInfoCaption", 103, 46, 433, 13},
    };
    // Each row is named by window and control, such as "about versionLabel", so the same control
    // name in several windows, like Label1 or searchReq, still gives unique row names.
    for (const auto& row : table)
        QTest::addRow("%s %s", row.window, row.control)
            << QString::fromLatin1(row.window) << QString::fromLatin1(row.control)
            << QRect(row.x, row.y, row.w, row.h);
}

void TestWindowLayout::controlsSitWhereDesigned() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, rect);
    QWidget* shown = open(window);
    QVERIFY2(shown, qPrintable(window));
    // findChild searches all descendants by objectName and takes the first match.
    auto* placed = shown->findChild<QWidget*>(control);
    QVERIFY2(placed, qPrintable(control));
    // Pages are shown before measuring, because a control on a page never shown has not been laid
    // out yet.
    showPagesOf(placed);
    QWidget* canvas = canvasOf(shown);
    // Mapping the control's own origin to the canvas gives its top-left relative to the content;
    // for "about versionLabel" that must be (10, 121) with size 180 by 12.
    QCOMPARE(QRect(placed->mapTo(canvas, QPoint(0, 0)), placed->size()), rect);
}

#include "tst_windowlayout.moc"

ORVELLE_WINDOW_TEST_MAIN(TestWindowLayout)
