/*
 * Builds the Settings window, where the auth code and the alert sound are entered, and seeds it
 * from the part's current values. Save copies both back into the part and writes the preferences
 * file: to the application folder in portable mode, otherwise to the user folder. It then signs in
 * if the member is not already signed in, and closes the window. The key button opens the
 * service's auth page. An event filter switches the code field between clear and masked text as
 * its focus changes.
 */
#include "settings/settingswindow.h"

#include "service/endpoints.h"
#include "service/views.h"
#include "settings/settingspart.h"
#include "ui/closekey.h"
#include "ui/messagebox.h"
#include "ui/resources.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

// With no parent this is a separate top-level window; it is deleted either on close or when the
// main window is destroyed.
Settings::Settings(SettingsPart& part)
    : QDialog(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_part(part) {
    setObjectName(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own that reads and writes the member's preferences: it goes with the main window.
    connect(part.context().window, &QObject::destroyed, this, [this] { delete this; });
    setWindowTitle(QStringLiteral("Orvelle Settings"));
    setFixedSize(300, 150);
    setModal(false);

    Label2 =
        new QLabel(QStringLiteral("Enter your auth code for Orvelle in the box below, and click Save. If you "
                                  "don't have an Auth code yet, click the key."),
                   this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(18, 11, 266, 55);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    getAuth = new QToolButton(this);
    getAuth->setObjectName(QStringLiteral("getAuth"));
    getAuth->setGeometry(258, 46, 20, 20);
    getAuth->setIcon(Resources::icon(QStringLiteral("key.png")));
    getAuth->setIconSize(QSize(16, 16));
    getAuth->setAccessibleName(QStringLiteral("Get an auth code"));

    Label1 = new QLabel(QStringLiteral("Auth code:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(18, 79, 69, 20);

    authCode = new QLineEdit(this);
    authCode->setObjectName(QStringLiteral("authCode"));
    authCode->setGeometry(99, 78, 100, 22);
    // The code is a credential: masked except while the member edits it.
    authCode->setEchoMode(QLineEdit::Password);
    authCode->installEventFilter(this);
    Label1->setBuddy(authCode);

    saveAuth = new QPushButton(QStringLiteral("Save"), this);
    saveAuth->setObjectName(QStringLiteral("saveAuth"));
    saveAuth->setGeometry(218, 78, 60, 20);
    saveAuth->setDefault(true);

    Label3 = new QLabel(QStringLiteral("Alert sound:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(18, 109, 81, 24);

    audioAlert = new QComboBox(this);
    audioAlert->setObjectName(QStringLiteral("audioAlert"));
    audioAlert->setGeometry(99, 110, 100, 18);
    audioAlert->addItems({QStringLiteral("Silent"), QStringLiteral("Click"), QStringLiteral("Pin")});
    Label3->setBuddy(audioAlert);

    authCode->setText(m_part.authCode());
    // The enum's integer value is used as the row, so its order must match the items added above.
    audioAlert->setCurrentIndex(static_cast<int>(alertSoundOf(m_part.audioAlert())));

    new CloseWindowKey(this);
    connect(saveAuth, &QPushButton::clicked, this, &Settings::saveAuth_Action);
    connect(getAuth, &QToolButton::clicked, this, &Settings::getAuth_Action);
}

void Settings::saveAuth_Action() {
    m_part.setAuthCode(authCode->text());
    // The row index itself is stored, so after a save the preference holds 0, 1 or 2 whatever
    // number the file held before.
    m_part.setAudioAlert(audioAlert->currentIndex());
    QPointer<Settings> self(this);
    // Otherwise the member learns it only at the next start, when the code is gone again.
    if (!m_part.savePreferences(m_part.portableMode()))
        MessageBox::show(
            QStringLiteral("Your settings could not be saved. They stay in use until Orvelle quits."));
    // The window may have been deleted while the message box was up, so nothing below may touch it
    // then.
    if (!self) return;
    // When already signed in, the new code is saved but no new sign-in is started here.
    if (!m_part.signedIn()) m_part.signIn();
    // The sign-in yields; the member may have closed this window meanwhile.
    if (self) close();
}

void Settings::getAuth_Action() {
    // Opened in the default browser; the window stays open and nothing here waits for the page.
    QDesktopServices::openUrl(
        Endpoints::apiUrl(QStringLiteral("/v4/app_auth.php?auth=") + Endpoints::appId()));
}

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == authCode) {
        if (event->type() == QEvent::FocusIn)
            authCode->setEchoMode(QLineEdit::Normal);
        else if (event->type() == QEvent::FocusOut)
            authCode->setEchoMode(QLineEdit::Password);
    }
    // Events are never consumed here, so the field still receives focus and keys as usual.
    return QDialog::eventFilter(watched, event);
}
