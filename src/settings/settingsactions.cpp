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

// The About window is still to come.
bool Orvelle::_aboutMenu_Action() { return true; }
