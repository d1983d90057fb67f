#pragma once

#include "fakeservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The service's replies as tests script them. A reply that a test makes faulty on purpose is written out
// in the test itself, where its fault can be seen.

// {"status":"ok"}
FakeService::Reply okReply();
// {"status":"error","info":info}
FakeService::Reply errorReply(const QString& info);

// {"status":"ok","msglist":list}
FakeService::Reply listReply(const QJsonArray& list = {});
// One entry of a "msglist". Without a preview it reads "about <id>".
QJsonObject listEntry(const QString& id, const QString& sender, const QString& recipient,
                      const QString& opened, qint64 created = 1700000000, const QString& preview = QString());
// A message from `sender` to `recipient`, read, not answered and not deleted: an entry of every listing.
QJsonObject readEntry(const QString& id, const QString& sender, const QString& recipient);
// An unread entry to member 1234, the member the window fixture signs in.
QJsonObject unreadEntry(const QString& id, const QString& sender = QStringLiteral("77"),
                        qint64 created = 1700000000, const QString& preview = QString());

// {"status":"ok","message":{"msgid":id,"content":content}} with the members of `extra` beside them.
FakeService::Reply messageReply(const QString& id, const QString& content, const QJsonObject& extra = {});
// Answers a "message" request with the message of the id it asks for, reading "Text of <id>".
FakeService::Reply messageById(const FakeService::Request& request);

// {"status":"ok","preview":preview}
FakeService::Reply previewReply(const QJsonObject& preview);

// Answers every preview with Bob of Leeds, online, and his 100x150 picture: for a run that needs any.
void answerPreviewsWithBob(FakeService& service);

// A JPEG picture of this size in one colour, so that a canvas shows which picture it got.
FakeService::Reply pictureReply(int width, int height);
