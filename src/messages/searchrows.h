#pragma once

#include "messages/rows.h"

// The rows of a message-search reply. `complete` is false when an entry lacked a key (or was not an
// object): `rows` then holds the entries before it, which stay listed.
struct SearchRows {
    QList<MailboxRow> rows;
    bool complete = true;
};

// What a search reply asks the window to do.
struct SearchOutcome {
    enum Kind { Error, KeyError, Rows } kind = KeyError;
    QString info;     // Error: the service's text for the member
    SearchRows found; // Rows
};

// Builds search rows. Search results mix received and sent messages: one whose recipient is not
// `ownMemberId` is one the member sent and shows "» " and its recipient. Whether a message was
// answered is not part of a search result, so the marker is only ever the unread one.
SearchRows searchRows(const QJsonArray& msglist, const QString& ownMemberId, const DateTextOf& dateText);

// Reads a whole "msgsearch" reply. A status that is not text, an "error" without "info" and a reply
// without a "msglist" array are key errors.
SearchOutcome readSearchReply(const QJsonObject& reply, const QString& ownMemberId,
                              const DateTextOf& dateText);
