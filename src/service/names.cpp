/*
 * Builds a member's display name from nickname, first and last name, either from given texts or
 * from a reply entry.
 */
#include "service/names.h"

#include "service/reply.h"

QString displayName(const QString& nic, const QString& fname, const QString& lname) {
    if (!nic.isEmpty()) return nic;
    QString name = fname;
    if (!lname.isEmpty()) {
        if (!name.isEmpty()) name += QLatin1Char(' ');
        name += lname;
    }
    return name;
}

std::optional<QString> entryDisplayName(const QJsonObject& entry) {
    const std::optional<QString> nic = readText(entry, QStringLiteral("nic"));
    // A missing nic gives no value, while an empty or null one falls through to the names: fname
    // "Ann" and lname "" give "Ann".
    if (!nic || !nic->isEmpty()) return nic;
    const std::optional<QString> fname = readText(entry, QStringLiteral("fname"));
    const std::optional<QString> lname = readText(entry, QStringLiteral("lname"));
    if (!fname || !lname) return std::nullopt;
    return displayName(QString(), *fname, *lname);
}
