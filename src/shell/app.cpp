/*
 * Sets up the application object and the two steps of a start. The first claims the single
 * instance, whose socket path depends on the runtime folder, the user id and the preferences
 * folder. The second reads the preferences into the main window. Requests from a second start are
 * passed to the existing window, with the file list queued. A one-shot filter object holds back
 * work until the main window's content has been painted once, then deletes itself.
 */
#include "shell/app.h"

#include "service/endpoints.h"
#include "settings/preferences.h"
#include "shell/orvelle.h"
#include "shell/singleinstance.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <unistd.h>

namespace {

// Watches a window's content for its first paint, then hands over to the deferred work and goes.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* target, std::function<void()> work)
        : QObject(target)
        , m_work(std::move(work)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed at once so that a later paint cannot reach this filter again; m_work has
            // been moved out by then in any case.
            watched->removeEventFilter(this);
            // After the paint has finished and the frame has gone to the screen.
            QTimer::singleShot(0, watched, std::move(m_work));
            deleteLater();
        }
        // Returning false lets the paint go ahead.
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

App::App(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Orvelle"));
    setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
    setOrganizationDomain(QStringLiteral("skev.example"));
    setDesktopFileName(QStringLiteral("orvelle"));
    Endpoints::installTrustedCAs();
}

bool App::claimInstance(const QStringList& files) {
    // The preferences folder is part of the path, so the claim is made per preferences folder, as
    // the header describes.
    const QString path =
        SingleInstance::socketPath(SingleInstance::runtimeFolder(), ::getuid(), Preferences::locate().folder);
    // A repeated call replaces the earlier claim object.
    delete m_instance;
    m_instance = new SingleInstance(path, this);
    connect(m_instance, &SingleInstance::showRequested, this, [] {
        if (Orvelle* window = Orvelle::existing()) window->bringToFront();
    });
    // Queued: the pictures may open message boxes, which must not run inside the socket's handler.
    connect(
        m_instance, &SingleInstance::filesHanded, this,
        [](const QStringList& handed) {
            if (Orvelle* window = Orvelle::existing()) window->openPictureFiles(handed);
        },
        Qt::QueuedConnection);
    return m_instance->claim(files);
}

void App::afterFirstPaint(QWidget* window, std::function<void()> work) {
    // The content area is painted whole on the first frame; the frame itself may get no paint event.
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* target = main && main->centralWidget() ? main->centralWidget() : window;
    new FirstPaintWatch(target, std::move(work));
}

void App::openHandling(Orvelle* window) {
    const Preferences::Location location = Preferences::locate();
    if (location.portable) window->setPortableMode(true);
    if (location.content) {
        for (const Preferences::Entry& e : Preferences::parse(*location.content)) {
            switch (e.key) {
            case Preferences::Key::AuthCode:
                window->setAuthCode(e.value);
                break;
            case Preferences::Key::AutoLogin:
                window->setConnectAtStart(Preferences::autoLoginValue(e.value));
                // Each autologin line sets both the value and the checkbox, so the last such line
                // in the file wins.
                window->autoConnect()->setChecked(window->connectAtStart());
                break;
            case Preferences::Key::UserName:
                window->setUserName(e.value);
                // Each username line appends an item, so repeated lines add several names while
                // the last one becomes the current name.
                window->appendUserNameItem(e.value);
                break;
            case Preferences::Key::Audio:
                window->setAudioAlert(Preferences::audioValue(e.value));
                break;
            }
        }
    }

    // With a code, sign-in happens only when autologin was true; with none, Settings opens so the
    // member can enter one.
    if (!window->authCode().isEmpty()) {
        if (window->connectAtStart()) window->signIn();
    } else {
        window->_prefsMenu_Action();
    }
}
