#pragma once

#include "jsonchanges.h"

#include <QJsonObject>

// The member most tests show, as the preview and profile replies give him, with the changes a case makes.
inline QJsonObject sampleMember(const QJsonObject& changes = {}) {
    const QJsonObject sam{{"redirect", "0"},
                          {"nic", "Sam"},
                          {"fname", "Samuel"},
                          {"lname", "Jones"},
                          {"memberid", "555"},
                          {"city", "Leeds"},
                          {"country", "UK"},
                          {"tagtext", "Boots,Breeches"},
                          {"online", "y"},
                          {"last_logon", "1700000000"},
                          {"profile", "<p>Likes <b>long</b> rides.</p>"}};
    return withChanges(sam, changes);
}
