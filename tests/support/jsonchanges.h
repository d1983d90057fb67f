#pragma once

#include <QJsonObject>
#include <QString>

// Test data as a base entry and the changes a case makes to it.

// A change that removes the key.
inline const QString kAbsent = QStringLiteral("(absent)");

// `entry` with each key of `changes` set to its value, or removed where the value is kAbsent.
inline QJsonObject withChanges(QJsonObject entry, const QJsonObject& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value() == kAbsent)
            entry.remove(it.key());
        else
            entry.insert(it.key(), it.value());
    }
    return entry;
}
