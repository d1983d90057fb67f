#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the program substitutes when the service gave no usable answer.
inline constexpr char kConnectionFailed[] = R"({"status":"error","info":"Connection failed"})";

struct ParsedReply {
    QJsonObject object;
    bool hasStatus = false; // a "status" that is text; any other type counts as none
};

// Parses a reply body. An empty body, and one that is not a JSON object (an error page, an array, a
// truncated transfer), are both read as the fallback reply, so callers always get an object.
ParsedReply parseReply(const QByteArray& body, const char* fallback = kConnectionFailed);

// Fixed values such as "ok" or "error" are compared without regard to letter case.
bool sameWord(const QString& a, const char* b);
QString statusOf(const QJsonObject& reply);

// The check every operation makes of its reply. "error" brings its "info" text; an "error" whose "info"
// cannot be read as text, and a "status" that is not text, are key errors; a "reauth" that is still
// there (signing in again failed) means the request was not carried out; any other status is Ok.
struct StatusCheck {
    enum Kind { Ok, Error, KeyError, NotDone } kind = KeyError;
    QString status;
    QString info;
};
StatusCheck checkStatus(const QJsonObject& reply);

// Reads a member as text: strings as they are, numbers as decimal text, and null as empty text (a
// service writes null for a value nobody filled in: a "redirect" of null is no renumbering). Anything
// else (missing, a Boolean, an array, an object) is no value, which the operations report as a key
// error. "status" is the exception: without a text there, nothing of the reply is believed.
std::optional<QString> readText(const QJsonObject& obj, const QString& key);
// Whether a member read only when it is there is there: null counts as not there.
bool hasValue(const QJsonObject& obj, const QString& key);
std::optional<QJsonObject> readObject(const QJsonObject& obj, const QString& key);
std::optional<QJsonArray> readArray(const QJsonObject& obj, const QString& key);
// A 64-bit integer from a JSON number or from text that holds one.
std::optional<qint64> readInt64(const QJsonObject& obj, const QString& key);
