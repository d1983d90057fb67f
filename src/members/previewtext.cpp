/*
 * Builds the pieces of a member preview without widgets. It reads the line's keys from the preview
 * object, writes the line and the picture's help tag, and forms the picture URL. The caller
 * formats the last-logon text between readPreviewLine and previewLine.
 */
#include "members/previewtext.h"

#include "service/endpoints.h"
#include "service/names.h"
#include "service/reply.h"
#include "service/timefmt.h"

#include <algorithm>

namespace {
// Far beyond any date, yet t + a 32-bit offset cannot overflow.
constexpr qint64 kTimeLimit = Q_INT64_C(9000000000000000);
} // namespace

std::optional<PreviewLineParts> readPreviewLine(const QJsonObject& preview) {
    PreviewLineParts parts;
    const auto name = entryDisplayName(preview);
    if (!name) return std::nullopt;
    parts.name = *name;
    const auto city = readText(preview, QStringLiteral("city"));
    const auto country = readText(preview, QStringLiteral("country"));
    const auto online = readText(preview, QStringLiteral("online"));
    if (!city || !country || !online) return std::nullopt;
    parts.city = *city;
    parts.country = *country;
    parts.online = sameWord(*online, "y");
    if (!parts.online) {
        const auto lastLogon = readText(preview, QStringLiteral("last_logon"));
        if (!lastLogon) return std::nullopt;
        // Clamped to ±9e15 seconds, so a later addition of a time offset cannot overflow even for
        // an absurd value.
        parts.lastLogon = std::clamp(createdSeconds(*lastLogon), -kTimeLimit, kTimeLimit);
    }
    return parts;
}

QString previewLine(const PreviewLineParts& parts, const QString& lastLogonText) {
    QString line = parts.name + QStringLiteral(" from ");
    // An empty city is left out, giving "Sam from UK. ..." rather than "Sam from , UK".
    if (!parts.city.isEmpty()) line += parts.city + QStringLiteral(", ");
    line += parts.country + QStringLiteral(". ");
    if (parts.online)
        line += QStringLiteral("Online now");
    else
        line += QStringLiteral("Last logged on ") + lastLogonText;
    return line;
}

QString previewHelpTag(const QString& tagtext) {
    QString tags = tagtext;
    // Only the exact sequence "&nbsp;&bull;" becomes a bullet; other entities stay as written. A
    // carriage return then separates the tags from the hint.
    tags.replace(QStringLiteral("&nbsp;&bull;"), QStringLiteral(" \u2022 "));
    return tags + QChar(13) + QStringLiteral("Double click to view profile");
}

std::optional<QUrl> previewPictureUrl(const QUrl& apiBase, const QString& key, const QString& memberId) {
    // Built from path segments, so a key or member number containing "/" stays one segment; no
    // value when withPathSegments gives none.
    return withPathSegments(apiBase, {QStringLiteral("v4"), QStringLiteral("previews"), key, memberId});
}
