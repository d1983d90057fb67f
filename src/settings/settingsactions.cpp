#include "settings/aboutwindow.h"
#include "settings/settingswindow.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

bool Orvelle::_prefsMenu_Action()
{
    if (!settingsWindow)
        settingsWindow = new Settings(this);
    showInFront(settingsWindow);
    return true;
}

bool Orvelle::_aboutMenu_Action()
{
    const bool made = !aboutWindow;
    if (made)
        aboutWindow = new about(this);
    showInFront(aboutWindow);
    // After showing: the update check waits for the service, and the window is to be seen meanwhile.
    if (made)
        aboutWindow->Open();
    return true;
}
