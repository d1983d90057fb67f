// Start-up with the preferences file, and the Settings window.
#include "replies.h"
#include "windowtest.h"

#include "service/endpoints.h"
#include "settings/preferences.h"
#include "settings/settingswindow.h"
#include "shell/app.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using Reply = FakeService::Reply;

// Each slot writes a preferences file into the fixture's application or user folder, then runs
// App::openHandling on the window and checks what start-up did.
class TestStartup : public WindowTest {
    Q_OBJECT
    static void write(const QString& folder, const QByteArray& content) {
        // The same file name is used in both folders. The QFile closes when it goes out of scope,
        // which flushes the content before the program reads it.
        QFile file(folder + "/com.skev.orvelle.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray saved(const QString& folder) {
        QFile file(folder + "/com.skev.orvelle.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QStringList nameItems() {
        QStringList names;
        // Only actions named "Untitled" are counted, which is the object name the sign-in gives to
        // name items.
        for (QAction* a : w()->usersMenu()->actions())
            if (a->objectName() == "Untitled") names << a->text();
        return names;
    }
    Settings* openSettings() {
        // Opening goes through the menu action, as a member would; the result is null if no
        // Settings window exists.
        w()->menuItem("prefsMenu")->trigger();
        return w()->settingsWindow();
    }

private slots:
    void applicationFolderWins();
    void userFolderFile();
    void noCodeOpensSettings_data();
    void noCodeOpensSettings();
    void codeWithoutAutoLoginStaysSignedOut();
    void autoLoginSignsIn();
    void namesAndCheckMarkFromFile();
    void oddFileStillStarts();
    void saveAfterEmptyStartWritesDefaults();
    void settingsShowsStoredValues_data();
    void settingsShowsStoredValues();
    void settingsSaveWhileSignedOutSignsIn();
    void settingsSaveWhileSignedInKeepsKey();
    void settingsSaveThatCannotWriteSaysSo();
    void settingsReturnPressesSave();
    void settingsCloseKey_data();
    void settingsCloseKey();
    void settingsKeyOpensAuthPage();
    void settingsMasksCode();
};

void TestStartup::applicationFolderWins() {
    // Both folders hold a file with different codes; only the application folder's file may be
    // used.
    write(f.applicationFolder(), "authcode=APPCODE1\nautologin=false\n");
    write(f.userFolder(), "authcode=USRCODE1\nusername=Other\n");
    App::openHandling(w());
    QCOMPARE(w()->authCode(), QStringLiteral("APPCODE1"));
    QVERIFY(w()->portableMode());
    QVERIFY(nameItems().isEmpty()); // the other file is not read at all
    // With autologin false, start-up sends nothing and opens no Settings window.
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(!w()->settingsWindow());
    // Later saves go to the application folder.
    w()->savePreferences(w()->portableMode());
    // The keys are written in this fixed order. Keys missing from the file come out as defaults:
    // empty username, audio 0.
    QCOMPARE(saved(f.applicationFolder()),
             QByteArray("authcode=APPCODE1\nautologin=false\nusername=\naudio=0\n"));
}

void TestStartup::userFolderFile() {
    write(f.userFolder(), "authcode=USRCODE1\n");
    App::openHandling(w());
    QCOMPARE(w()->authCode(), QStringLiteral("USRCODE1"));
    // A file only in the user folder means portable mode is off.
    QVERIFY(!w()->portableMode());
}

void TestStartup::noCodeOpensSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << QByteArray("<none>");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no auth code") << QByteArray("autologin=true\naudio=2\n");
}

void TestStartup::noCodeOpensSettings() {
    QFETCH(QByteArray, file);
    if (file != "<none>") write(f.userFolder(), file);
    App::openHandling(w());
    QVERIFY(w()->settingsWindow());
    QVERIFY(w()->settingsWindow()->isVisible());
    // Without a code, start-up opens Settings and sends no request.
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(!w()->SKEVconnected());
}

void TestStartup::codeWithoutAutoLoginStaysSignedOut() {
    write(f.userFolder(), "authcode=ABCD1234\nautologin=false\n");
    App::openHandling(w());
    QVERIFY(!w()->SKEVconnected());
    QVERIFY(!msgCheck()->isActive());
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(f.boxes().isEmpty());
    QVERIFY(!w()->settingsWindow());
}

void TestStartup::autoLoginSignsIn() {
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    // Upper-case keys and values are accepted, as are CRLF line ends.
    write(f.userFolder(), "AUTOLOGIN=TRUE\r\nauthcode=ABCD1234\r\n");
    App::openHandling(w());
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(svc().last("login").field("USERKEY"), QStringLiteral("ABCD1234"));
    QVERIFY(w()->autoConnect()->isChecked());
    QVERIFY(msgCheck()->isActive());
}

void TestStartup::namesAndCheckMarkFromFile() {
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    // CR-only line ends. Two username lines both become name items. The expected audio value 2
    // from "2x" shows that the leading digits are used.
    write(f.userFolder(), "authcode=ABCD1234\rautologin=true\rusername=Ann\rusername=Bea\raudio=2x\r");
    App::openHandling(w());
    // "2x" is read as 2.
    QCOMPARE(w()->audioAlert(), 2);
    QCOMPARE(w()->userName(), QStringLiteral("Bob"));   // the sign-in's name replaces the stored one
    QCOMPARE(nameItems(), (QStringList{"Ann", "Bea"})); // sign-in adds none when the menu has a name
}

void TestStartup::oddFileStillStarts() {
    // Five odd bytes followed by 3 << 20 = 3,145,728 'z' bytes, after one valid line.
    QByteArray junk("\x00\xff\xfe=\x01", 5);
    junk += QByteArray(3 << 20, 'z');
    write(f.userFolder(), "authcode=ABCD1234\n" + junk);
    App::openHandling(w());
    QCOMPARE(w()->authCode(), QStringLiteral("ABCD1234"));
    // There is no autologin key, so the readable code does not lead to a sign-in.
    QVERIFY(!w()->SKEVconnected());
}

void TestStartup::saveAfterEmptyStartWritesDefaults() {
    App::openHandling(w());
    w()->savePreferences(false);
    // An empty start still writes all four keys with their default values.
    QCOMPARE(saved(f.userFolder()), QByteArray("authcode=\nautologin=false\nusername=\naudio=0\n"));
    QVERIFY(QFile(f.userFolder() + "/com.skev.orvelle.ini").permissions() & QFile::ReadOwner);
    // The file is readable by its owner but not by others.
    QVERIFY(!(QFile(f.userFolder() + "/com.skev.orvelle.ini").permissions() & QFile::ReadOther));
}

void TestStartup::settingsShowsStoredValues_data() {
    QTest::addColumn<int>("audio");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pin") << 2 << "Pin";
    QTest::newRow("click") << 1 << "Click";
    // Audio values outside the list, 7 and -1, are shown as "Silent".
    QTest::newRow("out of range") << 7 << "Silent";
    QTest::newRow("negative") << -1 << "Silent";
}

void TestStartup::settingsShowsStoredValues() {
    QFETCH(int, audio);
    QFETCH(QString, shown);
    w()->setAuthCode("ABCD1234");
    w()->setAudioAlert(audio);
    Settings* s = openSettings();
    QVERIFY(s);
    QCOMPARE(s->authCode->text(), QStringLiteral("ABCD1234"));
    QCOMPARE(s->audioAlert->currentText(), shown);
    QCOMPARE(s->Label1->text(), QStringLiteral("Auth code:"));
    QCOMPARE(s->Label3->text(), QStringLiteral("Alert sound:"));
    QCOMPARE(s->saveAuth->text(), QStringLiteral("Save"));
    // One window at a time.
    QCOMPARE(openSettings(), s);
}

void TestStartup::settingsSaveWhileSignedOutSignsIn() {
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    Settings* s = openSettings();
    s->authCode->setText("NEWCODE1");
    // Index 2 is "Pin", per the rows of settingsShowsStoredValues.
    s->audioAlert->setCurrentIndex(2);
    QTest::mouseClick(s->saveAuth, Qt::LeftButton);
    QCOMPARE(w()->authCode(), QStringLiteral("NEWCODE1"));
    QCOMPARE(w()->audioAlert(), 2);
    QCOMPARE(saved(f.userFolder()),
             QByteArray("authcode=NEWCODE1\nautologin=false\nusername=Bob\naudio=2\n").replace("Bob", ""));
    QCOMPARE(svc().last("login").field("USERKEY"), QStringLiteral("NEWCODE1"));
    QVERIFY(w()->SKEVconnected());
    // The window closes after the click has returned, so the check waits for it.
    QTRY_VERIFY(!w()->settingsWindow());
}

void TestStartup::settingsSaveWhileSignedInKeepsKey() {
    f.signIn();
    // Clearing the requests makes the count below include only what the save sent.
    svc().clearRequests();
    Settings* s = openSettings();
    s->authCode->setText("OTHER123");
    QTest::mouseClick(s->saveAuth, Qt::LeftButton);
    QCOMPARE(w()->authCode(), QStringLiteral("OTHER123"));
    // Saving while signed in sends no new login and keeps the key from before, though the code
    // changed.
    QCOMPARE(svc().count("login"), 0);
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(w()->authKey(), QStringLiteral("KEY-1"));
    QTRY_VERIFY(!w()->settingsWindow());
}

void TestStartup::settingsSaveThatCannotWriteSaysSo() {
    f.signIn();
    // A folder below a plain file can be made by nobody, root included.
    write(f.userFolder(), "authcode=OLD\n");
    // The user folder now lies below a plain file, so writing the preferences fails.
    Preferences::setFoldersForTesting(QString(), f.userFolder() + "/com.skev.orvelle.ini/sub");
    // Clearing first makes shown() list only the boxes raised by this save.
    MessageBox::clearShown();
    Settings* s = openSettings();
    s->authCode->setText("NEWCODE1");
    QTest::mouseClick(s->saveAuth, Qt::LeftButton);
    QCOMPARE(MessageBox::shown(),
             QStringList{"Your settings could not be saved. They stay in use until Orvelle quits."});
    // The new code is in use although it could not be written.
    QCOMPARE(w()->authCode(), QStringLiteral("NEWCODE1"));
    QTRY_VERIFY(!w()->settingsWindow());
    // The file on disk keeps its old content.
    QCOMPARE(saved(f.userFolder()), QByteArray("authcode=OLD\n"));
}

void TestStartup::settingsReturnPressesSave() {
    svc().on("login", errorReply("Invalid auth code"));
    Settings* s = openSettings();
    // The Settings window must be active for key events to reach the focused field.
    QApplication::setActiveWindow(s);
    s->authCode->setFocus();
    s->authCode->setText("bad");
    // Return in the code field acts as the Save button.
    QTest::keyClick(s->authCode, Qt::Key_Return);
    QCOMPARE(w()->authCode(), QStringLiteral("bad"));
    // Save always closes the window, whatever the sign-in said.
    QTRY_VERIFY(!w()->settingsWindow());
    QCOMPARE(statusInfo()->text(), QStringLiteral("Invalid auth code"));
}

void TestStartup::settingsCloseKey_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");
    // Ctrl+W closes the window, with or without Shift; W alone does not. No row sends a request.
    QTest::newRow("Ctrl+W") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+W") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("W alone") << Qt::KeyboardModifiers() << false;
}

void TestStartup::settingsCloseKey() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    Settings* s = openSettings();
    QApplication::setActiveWindow(s);
    s->audioAlert->setFocus();
    QTest::keyClick(s->audioAlert, Qt::Key_W, modifiers);
    if (closes)
        QTRY_VERIFY(!w()->settingsWindow());
    else
        QVERIFY(w()->settingsWindow() && w()->settingsWindow()->isVisible());
    QVERIFY(svc().requests().isEmpty());
}

void TestStartup::settingsKeyOpensAuthPage() {
    Settings* s = openSettings();
    QTest::mouseClick(s->getAuth, Qt::LeftButton);
    // The button opens exactly one URL and no request is sent to the service.
    QCOMPARE(f.openedUrls().size(), 1);
    const QUrl url = f.openedUrls().first();
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), Endpoints::apiBase().host());
    QCOMPARE(url.path(), QStringLiteral("/v4/app_auth.php"));
    // The query is exactly "auth=" followed by the application id.
    QCOMPARE(url.query(), QStringLiteral("auth=") + Endpoints::appId());
    QVERIFY(!s->getAuth->icon().isNull());
}

void TestStartup::settingsMasksCode() {
    w()->setAuthCode("SECRET12");
    Settings* s = openSettings();
    QApplication::setActiveWindow(s);
    // The code is masked until its field has focus, shown while focused, and masked again once
    // focus moves on. The QTRY checks wait for the focus events.
    QCOMPARE(s->authCode->echoMode(), QLineEdit::Password);
    s->authCode->setFocus();
    QTRY_COMPARE(s->authCode->echoMode(), QLineEdit::Normal);
    s->audioAlert->setFocus();
    QTRY_COMPARE(s->authCode->echoMode(), QLineEdit::Password);
}

ORVELLE_WINDOW_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
