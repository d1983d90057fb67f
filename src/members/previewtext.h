#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The keys of a member preview that make its line.
struct PreviewLineParts {
    QString name;
    QString city;
    QString country;
    bool online = false;
    qint64 lastLogon = 0; // read only when not online: the leading number of its text, 0 without one
};

// Reads the keys of the line from the "preview" object. "fname" and "lname" are read only without a
// nickname, "last_logon" only when the member is offline. No value when a key that is read is missing or
// is not text.
std::optional<PreviewLineParts> readPreviewLine(const QJsonObject& preview);

// "Sam from Leeds, UK. Online now" or "... Last logged on <lastLogonText>".
QString previewLine(const PreviewLineParts& parts, const QString& lastLogonText);

// The help tag of the picture: the tags with "&nbsp;&bull;" as " • ", a carriage return, then the hint.
QString previewHelpTag(const QString& tagtext);

// The preview picture: "/v4/previews/" + key + "/" + member number on the API host.
std::optional<QUrl> previewPictureUrl(const QUrl& apiBase, const QString& key, const QString& memberId);
