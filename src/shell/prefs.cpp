#include "shell/orvelle.h"
#include "shell/preferences.h"

bool Orvelle::savePreferences(bool toApplicationFolder) {
    const QString folder = toApplicationFolder ? Preferences::applicationFolder() : Preferences::userFolder();
    // A failed write keeps the previous file whole.
    return Preferences::writeFile(folder,
                                  Preferences::compose(authCode, connectAtStart, userName, audioAlert));
}
