#include "shell/app.h"

#include "service/endpoints.h"
#include "shell/orvelle.h"
#include "shell/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Orvelle"));
    setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
    setOrganizationDomain(QStringLiteral("skev.example"));
    setDesktopFileName(QStringLiteral("orvelle"));
    Endpoints::installTrustedCAs();
}

void App::openHandling(Orvelle* window)
{
    const QString name = QLatin1String(Preferences::kFileName);
    QString path;
    const QString appFolder = Preferences::applicationFolder();
    if (!appFolder.isEmpty() && QFileInfo::exists(QDir(appFolder).filePath(name))) {
        window->portableMode = true;
        path = QDir(appFolder).filePath(name);
    } else if (const QString userFolder = Preferences::userFolder(); !userFolder.isEmpty()) {
        path = QDir(userFolder).filePath(name);
    }

    QFile file(path);
    // A preferences file is a few short lines; a huge file is not one, and is read only in part.
    constexpr qint64 kMaxRead = 1 << 20;
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        for (const Preferences::Entry& e : Preferences::parse(file.read(kMaxRead))) {
            switch (e.key) {
            case Preferences::Key::AuthCode:
                window->authCode = e.value;
                break;
            case Preferences::Key::AutoLogin:
                window->connectAtStart = Preferences::autoLoginValue(e.value);
                window->autoConnect()->setChecked(window->connectAtStart);
                break;
            case Preferences::Key::UserName:
                window->userName = e.value;
                window->appendUserNameItem(e.value);
                break;
            case Preferences::Key::Audio:
                window->audioAlert = Preferences::audioValue(e.value);
                break;
            }
        }
    }

    if (!window->authCode.isEmpty()) {
        if (window->connectAtStart)
            window->SKEVconnected = window->SKEVlogin();
        else
            window->SKEVconnected = false;
    } else {
        window->_prefsMenu_Action();
    }
}
