#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The nickname when there is one, else first and last name joined by one space.
QString displayName(const QString& nic, const QString& fname, const QString& lname);

// The display name of a member entry ("nic", "fname", "lname"). The first and last name are read only
// when there is no nickname; no value when a name the rule reads is missing.
std::optional<QString> entryDisplayName(const QJsonObject& entry);
