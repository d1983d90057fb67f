#include "shell/orvelle.h"
#include "shell/preferences.h"

bool Orvelle::savePreferences(bool toApplicationFolder) {
    const QString folder = toApplicationFolder ? Preferences::applicationFolder() : Preferences::userFolder();
    // A failed write keeps the previous file whole.
    return Preferences::writeFile(
        folder, Preferences::compose(m_authCode, m_connectAtStart, m_userName, m_audioAlert));
}
