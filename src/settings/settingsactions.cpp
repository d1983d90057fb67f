#include "settings/aboutwindow.h"
#include "settings/settingswindow.h"
#include "shell/orvelle.h"

bool Orvelle::_prefsMenu_Action() {
    showAuxiliary(m_settingsWindow);
    return true;
}

bool Orvelle::_aboutMenu_Action() {
    // The update check of a new window waits for the service, and the window is to be seen meanwhile.
    showAuxiliary(m_aboutWindow);
    return true;
}
