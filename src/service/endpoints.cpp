/*
 * Resolves the API and website addresses from environment variables with built-in fallbacks, reads
 * the application key and id the same way, and joins paths onto a base. readBase checks a
 * replacement base. baseFrom treats an unusable one as unset, and baseSettingProblems reports it
 * at start-up. installTrustedCAs widens the default TLS trust. withPathSegments appends encoded
 * segments that cannot step up the path.
 */
#include "service/endpoints.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

constexpr char kDefaultApi[] = "https://api.skev.example";
constexpr char kDefaultWeb[] = "https://www.skev.example";
constexpr char kDefaultAppKey[] = "faf41437a9ab82386db2f6552052995d444ea9d4";
constexpr char kDefaultAppId[] = "3d3aadfd35f59295e75f6e41fd9bd99c28f52ded";

constexpr const char* kBaseVariables[] = {"ORVELLE_API_URL", "ORVELLE_WEB_URL"};

// Start-up refuses an unusable setting, so an empty address here means "not set".
QUrl baseFrom(const char* variable, const char* fallback) {
    // No problem text is wanted here: an unusable value gives an empty address, and so the
    // fallback host.
    const QUrl url = Endpoints::readBase(qgetenv(variable), nullptr);
    return url.isEmpty() ? QUrl(QString::fromLatin1(fallback)) : url;
}

// Example: base path "/api/" and "/v4/api.php?x=1" give path "/api/v4/api.php" and query "x=1".
// The trailing slash is chopped so that no double slash forms, and the text after "?" becomes the
// query rather than path text.
QUrl join(QUrl base, const QString& path) {
    QString p = base.path();
    if (p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    base.setPath(p + (q < 0 ? path : path.left(q)));
    if (q >= 0) base.setQuery(path.mid(q + 1));
    return base;
}

// An empty variable counts as unset, the same as a missing one.
QString settingOr(const char* variable, const char* fallback) {
    const QByteArray v = qgetenv(variable);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromUtf8(v);
}

} // namespace

namespace Endpoints {

QUrl apiBase() {
    return baseFrom("ORVELLE_API_URL", kDefaultApi);
}
QUrl webBase() {
    return baseFrom("ORVELLE_WEB_URL", kDefaultWeb);
}
QUrl apiUrl(const QString& path) {
    return join(apiBase(), path);
}
QUrl webUrl(const QString& path) {
    return join(webBase(), path);
}

QUrl readBase(const QByteArray& value, QString* problem) {
    const auto fail = [problem](const char* reason) {
        if (problem) *problem = QString::fromLatin1(reason);
        return QUrl();
    };
    // Empty means "not set": no problem text is written, so baseSettingProblems lists nothing for
    // it.
    if (value.isEmpty()) return QUrl();
    // StrictMode marks malformed text invalid instead of correcting it, so the checks below see
    // the value as given.
    const QUrl url(QString::fromUtf8(value), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return fail("is not a valid address");
    if (url.scheme() != QLatin1String("https")) return fail("is not an https address");
    if (url.host().isEmpty()) return fail("has no host name");
    return url;
}

QStringList baseSettingProblems() {
    QStringList lines;
    for (const char* variable : kBaseVariables) {
        QString problem;
        readBase(qgetenv(variable), &problem);
        if (!problem.isEmpty())
            lines << QString::fromLatin1(variable) + QLatin1Char(' ') + problem +
                         QStringLiteral("; set it to an https base address such as https://127.0.0.1:8443, "
                                        "or unset it");
    }
    return lines;
}

QString appKey() {
    return settingOr("ORVELLE_APP_KEY", kDefaultAppKey);
}
QString appId() {
    return settingOr("ORVELLE_APP_ID", kDefaultAppId);
}

void installTrustedCAs() {
    const QString file = QString::fromLocal8Bit(qgetenv("ORVELLE_CA_FILE"));
    if (file.isEmpty()) return;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
    // A file that cannot be read, or one without a PEM certificate, leaves the default
    // configuration unchanged.
    if (extra.isEmpty()) return;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(extra);
    QSslConfiguration::setDefaultConfiguration(conf);
}

} // namespace Endpoints

std::optional<QUrl> withPathSegments(QUrl base, const QStringList& segments) {
    // FullyEncoded keeps the base's existing escapes as they are when the path is set back in
    // StrictMode.
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    QStringList encoded;
    for (const QString& segment : segments) {
        // QUrl keeps dots unescaped, so these two would still walk the path.
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
        // Every byte outside the unreserved set is escaped, "/" included; for example, a calendar
        // id "a/b" becomes "e/a%2Fb", still one segment.
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    base.setPath(path + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    // The query and fragment are dropped, so the address ends at the last segment.
    base.setQuery(QString());
    base.setFragment(QString());
    if (!base.isValid()) return std::nullopt;
    return base;
}

std::optional<QUrl> calendarPageUrl(const QUrl& website, const QString& calendarId) {
    return withPathSegments(website, {QStringLiteral("e"), calendarId});
}
