/*
 * Turns a poll's msglist into the words of a desktop notice. It reuses pollMerge with a date
 * function that gives empty text, since the notice shows no date, and noticeBody escapes the body
 * for a service that reads markup.
 */
#include "messages/notice.h"

#include "messages/rows.h"
#include "service/listcolumns.h"

std::optional<Notice> newMessageNotice(const QJsonArray& msglist,
                                       const std::function<bool(const QString& msgid)>& knownBefore) {
    const PollMerge fresh = pollMerge(msglist, knownBefore, [](qint64) { return QString(); });
    if (fresh.rows.isEmpty()) return std::nullopt;
    // The count is of new rows only, after pollMerge has dropped known and repeated msgids.
    if (fresh.rows.size() == 1) {
        const QStringList& cells = fresh.rows.first().cells;
        return Notice{QStringLiteral("New message from ") + cells.value(MailboxColumn::Member),
                      cells.value(MailboxColumn::Preview)};
    }
    return Notice{QStringLiteral("%1 new messages").arg(fresh.rows.size()), QString()};
}

QString noticeBody(const QString& text, bool serviceReadsMarkup) {
    return serviceReadsMarkup ? text.toHtmlEscaped() : text;
}
