#pragma once

// The About window's version line and the update check, without widgets.

#include <QJsonObject>
#include <QString>

// The program's version written without points, as the service's version number is compared with it.
inline constexpr int kVersionNumber = 147;

// "1.4.7", followed by " (portable)" in the portable set-up.
QString versionLine(bool portable);

// The update line for a "version" reply: its "version" object's own "version", read as a number, above
// kVersionNumber gives "An update is available", else "No updates available". Empty when the reply holds
// no such value (a failed connection, an "error" reply, a value of another type).
QString updateLine(const QJsonObject& reply);
