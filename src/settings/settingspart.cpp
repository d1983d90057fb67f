#include "settings/settingspart.h"

#include "service/requestclient.h"
#include "settings/aboutwindow.h"
#include "settings/preferences.h"
#include "settings/settingswindow.h"
#include "ui/widgets.h"

SettingsPart::SettingsPart(const PartContext& context)
    : QObject(context.window)
    , m_context(context) {}

bool SettingsPart::signedIn() const {
    return m_context.client.session().signedIn;
}

bool SettingsPart::savePreferences(bool toApplicationFolder) {
    const QString folder = toApplicationFolder ? Preferences::applicationFolder() : Preferences::userFolder();
    // A failed write keeps the previous file whole.
    return Preferences::writeFile(
        folder, Preferences::compose(m_authCode, m_connectAtStart, m_userName, m_audioAlert));
}

void SettingsPart::showSettings() {
    showAuxiliary(m_settingsWindow, [this] { return new Settings(*this); });
}

void SettingsPart::showAbout() {
    // The update check of a new window waits for the service, and the window is to be seen meanwhile.
    showAuxiliary(m_aboutWindow, [this] { return new about(*this); });
}
