/*
 * Turns a "msgsearch" reply into mailbox rows. readSearchReply checks the status and the "msglist"
 * array, then searchRows reads the entries into rows in list order. A faulty entry stops the
 * reading and marks the result incomplete, but the rows before it are kept, so the caller can list
 * them and still report the error.
 */
#include "messages/searchrows.h"

#include "service/reply.h"
#include "service/views.h"

SearchRows searchRows(const QJsonArray& msglist, const QString& ownMemberId, const DateTextOf& dateText) {
    SearchRows result;
    for (const QJsonValue& value : msglist) {
        if (!value.isObject()) {
            result.complete = false;
            return result;
        }
        const QJsonObject entry = value.toObject();
        const auto msgid = readText(entry, QStringLiteral("msgid"));
        const auto created = readText(entry, QStringLiteral("created"));
        const auto opened = readText(entry, QStringLiteral("opened"));
        const auto preview = readText(entry, QStringLiteral("preview"));
        const auto sender = readText(entry, QStringLiteral("sender"));
        const auto parties = mixedParties(entry, ownMemberId);
        // Any one missing key, including those that mixedParties needs, ends the reading here with
        // the rows gathered so far.
        if (!msgid || !created || !opened || !preview || !sender || !parties) {
            result.complete = false;
            return result;
        }
        MailboxRow row;
        row.created = createdSeconds(*created);
        // Only an "opened" of "n" marks a row unread; otherwise the state keeps its default and
        // shows that glyph.
        row.unreadHelpTag = sameWord(*opened, "n");
        if (row.unreadHelpTag) row.state = RowState::Unread;
        row.cells = {stateGlyph(row.state), parties->shown, dateText(row.created), *preview, *msgid,
                     parties->otherParty};
        result.rows.append(row);
    }
    return result;
}

SearchOutcome readSearchReply(const QJsonObject& reply, const QString& ownMemberId,
                              const DateTextOf& dateText) {
    SearchOutcome outcome;
    const StatusCheck check = checkStatus(reply);
    // The outcome's kind starts as KeyError, so returning it untouched here, or at a missing
    // "msglist", reports a key error.
    if (check.kind == StatusCheck::KeyError) return outcome;
    if (check.kind == StatusCheck::Error) {
        outcome.kind = SearchOutcome::Error;
        outcome.info = check.info;
        return outcome;
    }
    const auto msglist = readArray(reply, QStringLiteral("msglist"));
    if (!msglist) return outcome;
    outcome.kind = SearchOutcome::Rows;
    outcome.found = searchRows(*msglist, ownMemberId, dateText);
    return outcome;
}
