#include "shell/orvelle.h"
#include "shell/preferences.h"

void Orvelle::savePreferences(bool toApplicationFolder) {
    const QString folder = toApplicationFolder ? Preferences::applicationFolder() : Preferences::userFolder();
    // A failed write is not reported; the previous file stays whole.
    Preferences::writeFile(folder, Preferences::compose(authCode, connectAtStart, userName, audioAlert));
}
