#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace Endpoints {

inline constexpr char kApiUserAgent[] = "Orvelle/1.4.7 (Macintosh)";
inline constexpr char kSignInUserAgent[] = "Orvelle/1.4.7";

// Base addresses of the API host and of the website. The built-in hosts can be replaced through
// ORVELLE_API_URL and ORVELLE_WEB_URL (tests, the local service); only https is accepted.
QUrl apiBase();
QUrl webBase();
QUrl apiUrl(const QString& path);
QUrl webUrl(const QString& path);

// Reads a replacement base address: an https address with a host. Empty text stands for "not set" and
// gives an empty address; an unusable one gives an empty address and the reason in `problem`.
QUrl readBase(const QByteArray& value, QString* problem);

// One line per replacement base address that cannot be used, naming its variable; empty when there is
// none. The program refuses to start then rather than reach the built-in hosts in silence.
QStringList baseSettingProblems();

// The application key sent at sign-in and the application identifier of the auth page and the upload
// boundary. Compiled-in defaults, replaceable through ORVELLE_APP_KEY and ORVELLE_APP_ID.
QString appKey();
QString appId();

// Adds the CAs of the PEM file named by ORVELLE_CA_FILE to the system CAs for every later TLS
// connection. Certificate and host-name checks stay on.
void installTrustedCAs();

} // namespace Endpoints

// Appends path segments to an address, each percent-encoded so that it stays one segment. No value when
// a segment would still be read as a path step ("." or "..").
std::optional<QUrl> withPathSegments(QUrl base, const QStringList& segments);

// The website page of a calendar entry: the id stays one path segment, whatever it holds.
std::optional<QUrl> calendarPageUrl(const QUrl& website, const QString& calendarId);
