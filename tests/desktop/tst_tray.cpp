// The tray icon, on a real X display (Xvfb) with a real tray host (trayer) that the test starts and stops.
#include "replies.h"
#include "windowtest.h"

#include "shell/orvelle.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

QStringList captions(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

class TestTray : public WindowTest {
    Q_OBJECT
    QProcess trayHost;

    QAction* item(const char* name) { return w()->findChild<QMenu*>("trayMenu")->findChild<QAction*>(name); }
    void signIn() {
        svc().queue(QStringLiteral("newmsgs"), listReply({}));
        svc().on(QStringLiteral("inbox"), listReply({}));
        f.signIn();
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (run through tests/desktop/on-x-display with QT_QPA_PLATFORM=xcb)");
    }
    void cleanupTestCase() {
        trayHost.kill();
        trayHost.waitForFinished();
    }

    // In this order: first the desktop without a tray, then with one.
    void withoutTrayNothingHides();
    void trayWithMenu();
    void iconShowsUnreadCount();
    void hiddenInTrayKeepsPolling();
    void menuCommands();
};

void TestTray::withoutTrayNothingHides() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    w()->setUpDesktop();
    QVERIFY(!w()->trayIcon());
    QVERIFY(!w()->hideToTray());
    QVERIFY(w()->isVisible());
    // A close request is then a Quit.
    QVERIFY(!w()->close());
    QCOMPARE(f.quits(), 1);

    trayHost.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                    QStringLiteral("--height"), QStringLiteral("24")});
    QVERIFY2(trayHost.waitForStarted(), "trayer is missing (Debian package trayer)");
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

void TestTray::trayWithMenu() {
    w()->setUpDesktop();
    QSystemTrayIcon* tray = w()->trayIcon();
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QCOMPARE(captions(tray->contextMenu()),
             (QStringList{"Show Orvelle", "Check for new messages", "-", "Quit"}));
    QCOMPARE(tray->toolTip(), QStringLiteral("Orvelle\nYou have 0 new messages"));
    // Hidden in the tray, the window must outlive an auxiliary window's closing.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
}

void TestTray::iconShowsUnreadCount() {
    w()->setUpDesktop();
    QSystemTrayIcon* tray = w()->trayIcon();
    const QImage none = tray->icon().pixmap(22, 22).toImage();
    w()->setUnreadMsgs(4);
    w()->updateCounters();
    const QImage four = tray->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(four != none.convertToFormat(QImage::Format_ARGB32));
    // The badge's red disc sits at the top left, as on the window icon.
    QCOMPARE(four.pixelColor(1, 7), QColor(255, 0, 0));
    QCOMPARE(tray->toolTip(), QStringLiteral("Orvelle\nYou have 4 new messages"));
    w()->setUnreadMsgs(0);
    w()->updateCounters();
    QCOMPARE(tray->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32),
             none.convertToFormat(QImage::Format_ARGB32));
}

void TestTray::hiddenInTrayKeepsPolling() {
    w()->setUpDesktop();
    signIn();
    // A close request takes the window into the tray; the program goes on.
    w()->close();
    QVERIFY(!w()->isVisible());
    QCOMPARE(f.quits(), 0);
    svc().on(QStringLiteral("newmsgs"), listReply({unreadEntry(QStringLiteral("m1"))}));
    const int polls = svc().count(QStringLiteral("newmsgs"));
    msgCheck()->setInterval(10);
    QTRY_VERIFY(svc().count(QStringLiteral("newmsgs")) > polls);
    msgCheck()->stop();
    QTRY_COMPARE(w()->trayIcon()->toolTip(), QStringLiteral("Orvelle\nYou have 1 new message"));
    QVERIFY(!w()->isVisible());
    // A click on the icon brings the window back.
    emit w()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(w()->isVisible());
}

void TestTray::menuCommands() {
    w()->setUpDesktop();
    QMenu* menu = w()->trayIcon()->contextMenu();

    // Signed out, there is nothing to check; the menu as shown says so.
    menu->popup(QPoint(900, 30));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!item("trayCheck")->isEnabled());
    menu->hide();

    signIn();
    menu->popup(QPoint(900, 30));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(item("trayCheck")->isEnabled());
    menu->hide();
    svc().queue(QStringLiteral("newmsgs"),
                listReply({unreadEntry(QStringLiteral("m1")), unreadEntry(QStringLiteral("m2"))}));
    item("trayCheck")->trigger();
    QTRY_COMPARE(newMsgInfo()->text(), QStringLiteral("You have 2 new messages"));

    w()->hideToTray();
    item("trayShow")->trigger();
    QTRY_VERIFY(w()->isVisible());

    // Quit is the File menu's Quit: signed in, it signs out first.
    svc().queue(QStringLiteral("logout"), okReply());
    item("trayQuit")->trigger();
    QCOMPARE(f.quits(), 1);
    QCOMPARE(svc().count(QStringLiteral("logout")), 1);
}

ORVELLE_WINDOW_TEST_MAIN(TestTray)
#include "tst_tray.moc"
