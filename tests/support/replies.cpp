/*
 * Builds the canned JSON and picture replies that tests script into FakeService. Each JSON reply
 * wraps its payload in an object whose "status" is "ok" or "error". The entry builders produce
 * members of a "msglist", and readEntry and unreadEntry fill in listEntry's arguments for common
 * cases. answerPreviewsWithBob registers two standing answers on a service, one by action and one
 * by path prefix, so that a preview request and the picture fetched after it both get a reply.
 */
#include "replies.h"
#include "pictures.h"

#include <QBuffer>
#include <QImage>

FakeService::Reply okReply() {
    return FakeService::Reply::json(QByteArray(R"({"status":"ok"})"));
}

FakeService::Reply errorReply(const QString& info) {
    return FakeService::Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("info"), info}});
}

FakeService::Reply listReply(const QJsonArray& list) {
    return FakeService::Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("msglist"), list}});
}

QJsonObject listEntry(const QString& id, const QString& sender, const QString& recipient,
                      const QString& opened, qint64 created, const QString& preview) {
    // created goes out as a decimal string, not a JSON number, so 1700000000 becomes "1700000000";
    // only a null preview, the default, becomes "about <id>", while an empty but non-null one
    // stays empty.
    return QJsonObject{
        {QStringLiteral("msgid"), id},
        {QStringLiteral("created"), QString::number(created)},
        {QStringLiteral("opened"), opened},
        {QStringLiteral("preview"), preview.isNull() ? QStringLiteral("about ") + id : preview},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("recipient"), recipient}};
}

QJsonObject readEntry(const QString& id, const QString& sender, const QString& recipient) {
    // Keeps listEntry's default created time and preview; replied and deleted are then added on
    // top, both "n".
    QJsonObject entry = listEntry(id, sender, recipient, QStringLiteral("y"));
    entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
    entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
    return entry;
}

QJsonObject unreadEntry(const QString& id, const QString& sender, qint64 created, const QString& preview) {
    return listEntry(id, sender, QStringLiteral("1234"), QStringLiteral("n"), created, preview);
}

FakeService::Reply messageReply(const QString& id, const QString& content, const QJsonObject& extra) {
    // id and content are inserted after extra is copied, so they replace any "msgid" or "content"
    // key that extra holds.
    QJsonObject message = extra;
    message.insert(QStringLiteral("msgid"), id);
    message.insert(QStringLiteral("content"), content);
    return FakeService::Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("message"), message}});
}

FakeService::Reply messageById(const FakeService::Request& request) {
    // Takes the request's ID form field, so each id gets its own text; for example ID=42 yields
    // "Text of 42".
    const QString id = request.field("ID");
    return messageReply(id, QStringLiteral("Text of ") + id);
}

FakeService::Reply previewReply(const QJsonObject& preview) {
    return FakeService::Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("preview"), preview}});
}

void answerPreviewsWithBob(FakeService& service) {
    service.on(QStringLiteral("preview"),
               previewReply(QJsonObject{{QStringLiteral("nic"), QStringLiteral("Bob")},
                                        {QStringLiteral("fname"), QString()},
                                        {QStringLiteral("lname"), QString()},
                                        {QStringLiteral("city"), QStringLiteral("Leeds")},
                                        {QStringLiteral("country"), QStringLiteral("UK")},
                                        {QStringLiteral("online"), QStringLiteral("y")},
                                        {QStringLiteral("last_logon"), QStringLiteral("0")},
                                        {QStringLiteral("tagtext"), QString()}}));
    // Every path under this prefix gets the same 100 by 150 JPEG, whichever id the client asks
    // for.
    service.onPathPrefix(QStringLiteral("/v4/previews/"), pictureReply(100, 150));
}

FakeService::Reply pictureReply(int width, int height) {
    return FakeService::Reply::bytes(pictureBytes(width, height), "image/jpeg");
}
