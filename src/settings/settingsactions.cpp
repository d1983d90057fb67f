#include "settings/aboutwindow.h"
#include "settings/settingswindow.h"
#include "shell/orvelle.h"

bool Orvelle::_prefsMenu_Action()
{
    if (!settingsWindow)
        settingsWindow = new Settings(this);
    settingsWindow->show();
    settingsWindow->raise();
    settingsWindow->activateWindow();
    return true;
}

bool Orvelle::_aboutMenu_Action()
{
    if (aboutWindow) {
        aboutWindow->show();
        aboutWindow->raise();
        aboutWindow->activateWindow();
        return true;
    }
    aboutWindow = new about(this);
    aboutWindow->show();
    aboutWindow->activateWindow();
    // After showing: the update check waits for the service, and the window is to be seen meanwhile.
    aboutWindow->Open();
    return true;
}
