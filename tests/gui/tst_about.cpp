// The About window: version line, update check, the download page and exporting the settings.
#include "duringrequest.h"
#include "inmodal.h"
#include "replies.h"
#include "windowtest.h"

#include "settings/aboutwindow.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

using Reply = FakeService::Reply;
// Registers FakeService::Reply with Qt's meta-type system so it can be a QTest data column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Builds a reply with status "ok" and an inner "version" that holds the given value as it is,
// whether a number, a string or a Boolean, so the data rows can check how each form is compared.
Reply versionReply(const QJsonValue& version) {
    return Reply::json(QJsonObject{{"status", "ok"}, {"version", QJsonObject{{"version", version}}}});
}

} // namespace

class TestAbout : public WindowTest {
    Q_OBJECT
    about* openAbout() {
        // Opens the window through its menu item, as a member would, so the update check that
        // opening starts runs inside this call.
        w()->menuItem(QStringLiteral("aboutMenu"))->trigger();
        // Returns whatever window the main window holds now, so a second call gives back the same
        // pointer while one is open.
        return w()->aboutWindow();
    }
    // Path of the exported settings file in the fixture's application folder;
    // exportSettingsAfterRealBox checks it is absent while the box is up and present after.
    QString exported() const { return f.applicationFolder() + QStringLiteral("/com.skev.orvelle.ini"); }

private slots:
    // Qt runs this before every test function and data row, so each starts with a fresh fixture
    // and an empty MessageBox record.
    void init() {
        f.make();
        MessageBox::clearShown();
    }

    void opensOnce();
    void showsVersion_data();
    void showsVersion();
    void checksForUpdate_data();
    void checksForUpdate();
    void signedOutAsksNothing();
    void reopeningChecksAgain();
    void closedDuringCheck();
    void updateLineOpensDownloadPage();
    void exportSettings();
    void exportSettingsAfterRealBox();
    void closeKey_data();
    void closeKey();
};

void TestAbout::opensOnce() {
    about* a = openAbout();
    QVERIFY(a);
    QVERIFY(!a->Canvas1->backdrop().isNull());
    QCOMPARE(a->Label1->text().split(QLatin1Char('\n')).value(0), QStringLiteral("Orvelle"));
    // Label1 holds three lines, and the first is the program name.
    QCOMPARE(a->Label1->text().split(QLatin1Char('\n')).size(), 3);
    QVERIFY(a->versionLabel->alignment() & Qt::AlignHCenter);
    QVERIFY(a->updateLabel->alignment() & Qt::AlignHCenter);

    // One window at a time.
    QCOMPARE(openAbout(), a);
    // Counts About windows among the main window's children, so a second window made and kept
    // hidden would still be caught.
    QCOMPARE(w()->findChildren<about*>().size(), 1);
    QVERIFY(f.boxes().isEmpty());
}

void TestAbout::showsVersion_data() {
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("line");
    QTest::newRow("installed") << false << "1.4.7";
    QTest::newRow("portable") << true << "1.4.7 (portable)";
}

void TestAbout::showsVersion() {
    QFETCH(bool, portable);
    QFETCH(QString, line);
    // Portable mode is set before opening because the line is read from the window that opens
    // afterwards.
    w()->setPortableMode(portable);
    QCOMPARE(openAbout()->versionLabel->text(), line);
}

// Per these rows, a number and its string form compare alike: 148 and "148" report an update,
// while 147 and "100" do not. When the reply gives no inner version that is a number or a string,
// the line stays empty.
void TestAbout::checksForUpdate_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("line");

    QTest::newRow("148") << versionReply(148) << "An update is available";
    QTest::newRow("\"148\"") << versionReply("148") << "An update is available";
    QTest::newRow("147") << versionReply(147) << "No updates available";
    QTest::newRow("100") << versionReply("100") << "No updates available";
    // "status" is not looked at.
    QTest::newRow("error holding a version")
        << Reply::json(QByteArray(R"({"status":"error","info":"old","version":{"version":"150"}})"))
        << "An update is available";
    // Nothing to compare: the line stays empty and nothing else is said.
    QTest::newRow("no connection") << Reply::empty() << QString();
    // The error's "info" text is not shown on the line either.
    QTest::newRow("error") << Reply::json(QByteArray(R"({"status":"error","info":"Try later"})"))
                           << QString();
    QTest::newRow("version a number")
        << Reply::json(QByteArray(R"({"status":"ok","version":148})")) << QString();
    QTest::newRow("version a list") << Reply::json(QByteArray(R"({"status":"ok","version":[148]})"))
                                    << QString();
    QTest::newRow("inner version Boolean") << versionReply(true) << QString();
    QTest::newRow("inner version missing")
        << Reply::json(QByteArray(R"({"status":"ok","version":{}})")) << QString();
}

void TestAbout::checksForUpdate() {
    QFETCH(Reply, reply);
    QFETCH(QString, line);
    // Signs in first, because a check is made only when signed in; requests() must hold exactly
    // one entry afterwards, so no earlier traffic may still be counted.
    QVERIFY(f.signInAndClear());
    svc().on("version", reply);

    about* a = openAbout();

    QCOMPARE(svc().requests().size(), 1);
    // QMap equality fails on any extra field, so the request carries only the auth key and the
    // action.
    QCOMPARE(svc().last("version").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "version"}}));
    // Compared without waiting, because the reply is already handled by the time openAbout
    // returns.
    QCOMPARE(a->updateLabel->text(), line);
    // A screen reader reads the line as it stands; what a click does is its description.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(a->updateLabel);
    QCOMPARE(reader->text(QAccessible::Name), line);
    QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("Click to open the download page"));
    QCOMPARE(a->versionLabel->text(), QStringLiteral("1.4.7"));
    QVERIFY(f.boxes().isEmpty());
    // The busy indicator is hidden once the check ends.
    QVERIFY(!working()->isVisible());
}

// Even with a reply waiting, opening while signed out sends no request: the update line stays
// empty and the version line is still filled.
void TestAbout::signedOutAsksNothing() {
    svc().on("version", versionReply(148));
    about* a = openAbout();
    QCOMPARE(a->updateLabel->text(), QString());
    QCOMPARE(a->versionLabel->text(), QStringLiteral("1.4.7"));
    QVERIFY(svc().requests().isEmpty());
}

void TestAbout::reopeningChecksAgain() {
    QVERIFY(f.signInAndClear());
    svc().on("version", versionReply(147));
    about* a = openAbout();
    QCOMPARE(a->updateLabel->text(), QStringLiteral("No updates available"));
    // Brought to the front again without a new check.
    svc().on("version", versionReply(148));
    QCOMPARE(openAbout(), a);
    QCOMPARE(svc().count("version"), 1);
    QCOMPARE(a->updateLabel->text(), QStringLiteral("No updates available"));

    a->close();
    // QTRY is needed because the pointer is cleared only once the close has been processed.
    QTRY_VERIFY(!w()->aboutWindow());
    QCOMPARE(openAbout()->updateLabel->text(), QStringLiteral("An update is available"));
    QCOMPARE(svc().count("version"), 2);
}

// answerAfterStep ties the close step to the version request and answers only after that step, so
// the reply reaches a window that is already gone and must leave no indicator or box behind.
void TestAbout::closedDuringCheck() {
    QVERIFY(f.signInAndClear());
    answerAfterStep(
        svc(), actionIs("version"), [&] { QVERIFY(w()->aboutWindow()->close()); },
        [](const FakeService::Request&) { return versionReply(148); });

    w()->menuItem(QStringLiteral("aboutMenu"))->trigger();

    QTRY_VERIFY(!w()->aboutWindow());
    QCOMPARE(svc().count("version"), 1);
    QVERIFY(!working()->isVisible());
    QVERIFY(f.boxes().isEmpty());
}

// Signed out, the line stays empty, yet a left click still opens the download page; a right click
// opens nothing.
void TestAbout::updateLineOpensDownloadPage() {
    about* a = openAbout();
    QCOMPARE(a->updateLabel->text(), QString());

    // Also when the line is empty.
    QTest::mouseClick(a->updateLabel, Qt::LeftButton);
    // The page is the service's base URL followed by "/apps/mac".
    QCOMPARE(f.openedUrls(), QList<QUrl>{QUrl(svc().baseUrl() + "/apps/mac")});
    // The secondary button is for the contextual menu.
    QTest::mouseClick(a->updateLabel, Qt::RightButton);
    QCOMPARE(f.openedUrls().size(), 1);
}

// Sets three settings, exports them through the window's contextual menu, and compares the written
// file byte for byte.
void TestAbout::exportSettings() {
    w()->setAuthCode("ABCD1234");
    w()->setUserName("Bob");
    w()->setAudioAlert(2);
    about* a = openAbout();

    // The window's contextual menu, asked for as a secondary click would.
    QAction* exportItem = nullptr;
    // Set up before the event is sent, because the menu it acts on opens during sendEvent.
    actInModal(a, [&](QWidget* modal) {
        auto* menu = qobject_cast<QMenu*>(modal);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        exportItem = menu->actions().first();
        QCOMPARE(exportItem->text(), QStringLiteral("Export settings"));
        // Return on the active action chooses it the way a keyboard user would.
        menu->setActiveAction(exportItem);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Mouse reason, with the global position mapped from the same local point inside the window.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(100, 90), a->mapToGlobal(QPoint(100, 90)));
    QApplication::sendEvent(a, &request);

    QVERIFY(exportItem);
    QCOMPARE(f.boxes(), QStringList{"Saving settings to application directory"});
    QFile file(exported());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The keys come in a fixed order, and autologin is written as false because nothing here
    // turned it on.
    QCOMPARE(file.readAll(), QByteArray("authcode=ABCD1234\nautologin=false\nusername=Bob\naudio=2\n"));
    // Where later saves go is decided at start-up only.
    QVERIFY(!w()->portableMode());
}

// Calls the menu hooks directly and lets a real message box appear, checking that the file is
// written only after the box is accepted.
void TestAbout::exportSettingsAfterRealBox() {
    about* a = openAbout();
    QMenu menu;
    QVERIFY(a->ConstructContextualMenu(&menu));
    QCOMPARE(menu.actions().size(), 1);

    // Recording is stopped so that a real QMessageBox shows and actInModal can catch it;
    // startRecording restores recording afterwards.
    MessageBox::stopRecording();
    bool writtenWhileBoxUp = true;
    QString text;
    actInModal(a, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        // Read before accept(), while the box is still up.
        writtenWhileBoxUp = QFile::exists(exported());
        box->accept();
    });
    QVERIFY(a->ContextualMenuAction(menu.actions().first()));
    MessageBox::startRecording();

    QCOMPARE(text, QStringLiteral("Saving settings to application directory"));
    QVERIFY(!writtenWhileBoxUp);
    QVERIFY(QFile::exists(exported()));
}

// Ctrl+W closes the window with or without Shift, while W alone does not.
void TestAbout::closeKey_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl+W") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+W") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("W alone") << Qt::KeyboardModifiers() << false;
}

void TestAbout::closeKey() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    about* a = openAbout();
    // Made active so the key click reaches a focused window and its shortcut can fire.
    QApplication::setActiveWindow(a);
    QTest::keyClick(a, Qt::Key_W, modifiers);
    if (closes)
        QTRY_VERIFY(!w()->aboutWindow());
    else
        QVERIFY(a->isVisible());
}

// Expands to the test entry point, and the moc include below supplies the meta-object code for
// TestAbout, whose Q_OBJECT declaration is in this .cpp.
ORVELLE_WINDOW_TEST_MAIN(TestAbout)
#include "tst_about.moc"
