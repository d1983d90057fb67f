/*
 * Builds the About window's version line and compares the version the service reports with this
 * build's. A compile-time check ties kVersionNumber to the version string, so the comparison stays
 * correct when the version changes.
 */
#include "settings/updatecheck.h"

#include "service/reply.h"
#include "service/timefmt.h"

#include <string_view>

namespace {

// The number must follow the version the program is built as, so a new version cannot keep the old one.
constexpr int versionDigits(std::string_view version) {
    int number = 0;
    for (const char c : version)
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    return number;
}
static_assert(versionDigits(ORVELLE_VERSION) == kVersionNumber,
              "kVersionNumber is the version without points");

} // namespace

QString versionLine(bool portable) {
    const QString version = QStringLiteral(ORVELLE_VERSION);
    return portable ? version + QStringLiteral(" (portable)") : version;
}

QString updateLine(const QJsonObject& reply) {
    const std::optional<QJsonObject> version = readObject(reply, QStringLiteral("version"));
    if (!version) return QString();
    const std::optional<QString> number = readText(*version, QStringLiteral("version"));
    if (!number) return QString();
    // An equal or lower number reads as no update.
    return leadingNumber(*number) > kVersionNumber ? QStringLiteral("An update is available")
                                                   : QStringLiteral("No updates available");
}
