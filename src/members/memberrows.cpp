/*
 * Turns the member entries of a service reply into the rows of memberResults, and supplies the
 * titles, counts and sort keys around them. memberEntries picks the array by reply kind and
 * rejects it whole if any element is not an object. memberRows then converts the entries in order
 * through memberRow and stops at the first entry that lacks a key. Callers therefore get the rows
 * read so far, plus a keyError flag. memberSortKey gives the numeric keys that listRowOf stores
 * for the "#" and last-online columns.
 */
#include "members/memberrows.h"
#include "service/listcolumns.h"

#include "service/names.h"
#include "service/reply.h"
#include "service/timefmt.h"
#include "service/views.h"

namespace {

// All five keys must be present as text; one missing key rejects the entry, and memberRows stops
// there.
std::optional<MemberRow> memberRow(const QJsonObject& entry, const LastOnlineText& lastOnlineText) {
    const auto lastLogon = readText(entry, QStringLiteral("last_logon"));
    const auto online = readText(entry, QStringLiteral("online"));
    const auto name = entryDisplayName(entry);
    const auto memberId = readText(entry, QStringLiteral("memberid"));
    const auto country = readText(entry, QStringLiteral("country"));
    if (!lastLogon || !online || !name || !memberId || !country) return std::nullopt;
    MemberRow row;
    // Only an "online" value that sameWord matches to "y" marks the row online; any other text
    // leaves state empty, so no mark and no help tag.
    if (sameWord(*online, "y")) row.state = RowState::OnlineNow;
    row.lastLogon = leadingNumber(*lastLogon);
    // An empty last_logon shows "never" and is not passed to the formatter.
    const QString lastOnline =
        lastLogon->isEmpty() ? QStringLiteral("never") : lastOnlineText(createdSeconds(*lastLogon));
    row.cells = QStringList{stateGlyph(row.state), *memberId, *name, *country, lastOnline};
    return row;
}

} // namespace

MemberListing memberRows(const QJsonArray& entries, const LastOnlineText& lastOnlineText) {
    MemberListing listing;
    listing.rows.reserve(entries.size());
    for (const QJsonValue& entry : entries) {
        std::optional<MemberRow> row = memberRow(entry.toObject(), lastOnlineText);
        if (!row) {
            // Breaking here drops every entry after the faulty one, so rows keeps only those
            // before it.
            listing.keyError = true;
            break;
        }
        listing.rows.append(std::move(*row));
    }
    return listing;
}

std::optional<QJsonArray> memberEntries(const QJsonObject& reply, MemberReply kind) {
    QString key = QStringLiteral("members");
    // Only a list reply is steered by "info", and a list reply without "info" gives no value. A
    // search reply reads "members" directly.
    if (kind == MemberReply::List) {
        const auto info = readText(reply, QStringLiteral("info"));
        if (!info) return std::nullopt;
        if (sameWord(*info, "visitors")) key = QStringLiteral("visitors");
    }
    std::optional<QJsonArray> entries = readArray(reply, key);
    if (!entries) return std::nullopt;
    // One non-object element rejects the whole array, so memberRows can call toObject without
    // turning a bad element into an empty entry.
    for (const QJsonValue& entry : *entries)
        if (!entry.isObject()) return std::nullopt;
    return entries;
}

QString memberListTitle(const QString& kind) {
    if (kind == QLatin1String("online")) return QStringLiteral("Members currently online");
    if (kind == QLatin1String("visitors"))
        return QStringLiteral("Visitors to your profile in the last 14 days");
    if (kind == QLatin1String("recent")) return QStringLiteral("Members who joined SKEV in the last 14 days");
    if (kind == QLatin1String("correspondents"))
        return QStringLiteral("Members you've messaged in the last 14 days");
    return QString();
}

QString membersFoundLine(qsizetype count) {
    return QString::number(count) + QStringLiteral(" members found");
}

// Any other column gives no value and so sorts by its text.
std::optional<double> memberSortKey(int column, QStringView text, double lastLogon) {
    if (column == MemberColumn::Number) return leadingNumber(text);
    if (column == MemberColumn::LastOnline) return lastLogon;
    return std::nullopt;
}
