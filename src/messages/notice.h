#pragma once

// What the desktop notification of a poll says, without D-Bus: the messages a poll found that the
// program had not listed or seen before, and the words for them.

#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>

struct Notice {
    QString summary;
    QString body; // plain text; noticeBody() prepares it for the notification service
    bool operator==(const Notice&) const = default;
};

// The notice for the unread messages of a poll's "msglist" that are not `knownBefore` (listed in the
// mailbox or reported by an earlier poll). One new message names its sender ("SKEV" for an alert from
// the service) and shows its preview; several give their count; none gives no notice. Entries are read
// as the poll's merge reads them, so a faulty entry ends the list there.
std::optional<Notice> newMessageNotice(const QJsonArray& msglist,
                                       const std::function<bool(const QString& msgid)>& knownBefore);

// The body as the service shows it: a service that reads markup gets the text escaped, so a preview
// can neither format itself nor carry links or pictures.
QString noticeBody(const QString& text, bool serviceReadsMarkup);
