// The real window against the real local service: the events calendar with its pictures, and the About
// window's update check against a service that offers version 148.
#include "standinmain.h"

#include "service/tempfolder.h"
#include "settings/aboutwindow.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// TMPDIR is set to this folder, which QTemporaryDir removes when the test object ends.
class TestEndToEndEvents : public WindowTest {
    Q_OBJECT
    QTemporaryDir temp;

    // A failing QVERIFY here returns only from signIn, and the calling test function goes on.
    void signIn() {
        f.make();
        f.signInWithCode(g_standin->authCodeA());
        QVERIFY(w()->SKEVconnected());
    }
    // Returns -1 when no row in column 0 has the title, and select then fails with the title as
    // its message.
    int rowTitled(const QString& title) { return eventList()->columnTexts(0).indexOf(title); }
    void select(const QString& title) {
        const int row = rowTitled(title);
        QVERIFY2(row >= 0, qPrintable(title));
        eventList()->selectRow(row);
        // Comparing the event name confirms that the selection filled in the details pane.
        QCOMPARE(eventName()->text(), title);
    }

private slots:
    void init() {} // each test function makes its window when it needs it
    void initTestCase() {
        QVERIFY(temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    // Signs out only while connected, then destroys the window, so the next test function makes a
    // fresh one.
    void cleanup() {
        if (w() && w()->SKEVconnected()) w()->signOut();
        f.destroy();
    }

    void listsEventsWithPictures();
    void aboutReportsUpdate();
};

void TestEndToEndEvents::listsEventsWithPictures() {
    signIn();
    showTab(Tab::Events);
    // The rows arrive from the service after the tab is shown, so the count is polled.
    QTRY_COMPARE(eventList()->rowCount(), 10);
    QCOMPARE(statusInfo()->text(), QString());
    QVERIFY(!calView()->isEnabled());

    // An evening event with a 400 x 200 picture, downloaded into the temporary folder.
    select("Leather Weekend Berlin");
    QVERIFY2(eventTime()->text().startsWith(QStringLiteral("From 19:30 to 23:00 on ")),
             qPrintable(eventTime()->text()));
    QCOMPARE(eventDesc()->toPlainText(),
             QString::fromUtf8("The big spring weekend: welcome party, bar night and brunch.\n\n"
                               "Club house, Fuggerstraße, Berlin"));
    QVERIFY(eventCanvas()->isVisible());
    const QImage shown = eventCanvas()->backdrop().toImage();
    // Halving a 400 x 200 picture gives 200 x 100, and centring it leaves (200 - 100) / 2 = 50
    // clear rows above it. Row 49 is therefore transparent and row 50 opaque.
    QCOMPARE(shown.size(), QSize(200, 200));
    QCOMPARE(shown.pixelColor(100, 49).alpha(), 0);
    QCOMPARE(shown.pixelColor(100, 50).alpha(), 255);
    const QStringList pictures =
        QDir(TempFolder::path()).entryList({QStringLiteral("skev_event1_*.jpg")}, QDir::Files);
    // Exactly one file named after event 1 is expected, so the picture is not downloaded twice.
    QCOMPARE(pictures.size(), 1);

    // Whole days, and no picture.
    select("Summer Camp");
    QVERIFY2(eventTime()->text().contains(QStringLiteral(" until ")), qPrintable(eventTime()->text()));
    QVERIFY(eventCanvas()->isVisible());
    select("Annual General Meeting");
    QCOMPARE(eventTime()->text(), QString());
    QVERIFY(!eventCanvas()->isVisible());

    // Once an event is selected, the calendar control is enabled, and a click opens the event's
    // page for the last selection, /e/3.
    QVERIFY(calView()->isEnabled());
    QTest::mouseClick(calView(), Qt::LeftButton);
    QCOMPARE(f.openedUrls(), QList<QUrl>{QUrl(g_standin->baseUrl() + QStringLiteral("/e/3"))});
    QVERIFY(f.boxes().isEmpty());
}

void TestEndToEndEvents::aboutReportsUpdate() {
    signIn();
    w()->menuItem(QStringLiteral("aboutMenu"))->trigger();
    QVERIFY(w()->aboutWindow());
    QCOMPARE(w()->aboutWindow()->versionLabel->text(), QStringLiteral("1.4.7"));
    QCOMPARE(w()->aboutWindow()->updateLabel->text(), QStringLiteral("An update is available"));
    w()->aboutWindow()->close();
    // The window pointer is cleared some time after the close, not at once, so the check is
    // polled.
    QTRY_VERIFY(!w()->aboutWindow());

    // Signed out, nothing is asked.
    f.signOut();
    QVERIFY(!w()->SKEVconnected());
    // Signed out, the About window opens again with an empty update label and no message box.
    w()->menuItem(QStringLiteral("aboutMenu"))->trigger();
    QCOMPARE(w()->aboutWindow()->updateLabel->text(), QString());
    QVERIFY(f.boxes().isEmpty());
}

// The extra parentheses keep the comma inside the braces from splitting the macro's second
// argument in two.
ORVELLE_STANDIN_TEST_MAIN_WITH(TestEndToEndEvents,
                               (QStringList{QStringLiteral("--latest-version"), QStringLiteral("148")}))
#include "tst_e2e_events.moc"
