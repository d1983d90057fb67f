#pragma once

// Mailbox rows built from service replies, without widgets: what each listing, the history and a
// new-message poll put into mBox, and the texts of the counter line.

#include "service/reply.h"
#include "service/timefmt.h"
#include "service/views.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// One row of mBox. cells: marker, displayed member, date text, preview, message id, other party. The
// marker is the glyph of the row's state.
struct MailboxRow {
    QStringList cells;
    RowStates state;
    qint64 created = 0;         // tag of the date cell
    bool unreadHelpTag = false; // the marker cell carries the help tag "Unread"
};

// Rows read from a "msglist". On a key error, rows holds the entries before the faulty one.
struct MailboxListing {
    QList<MailboxRow> rows;
    int unread = 0; // rows marked unread
    bool keyError = false;
};

// How the displayed member and the other party are chosen. Mixed: starred, favourites, folders and
// search results, where messages the member sent and received are listed together.
enum class ListingView { Inbox, Sent, Mixed };

ListingView listingViewOf(MailboxView view);

// The displayed member and the other party of a row in a mixed view: a message whose recipient is not
// the member is one the member sent, shown as "» " and its recipient. "sender" is read only for a message
// the member received; no value when a key the rule reads is missing.
struct MixedParties {
    QString shown;
    QString otherParty;
};
std::optional<MixedParties> mixedParties(const QJsonObject& entry, const QString& ownId);

// Date cells for a listing or a poll: the abbreviated date and short time of UTCtoDate, each day and each
// time of day formatted once per listing.
DateTextOf listingDates(qint32 timeOffset, const QLocale& locale = QLocale());

// Reads the rows of a listing one entry at a time, so that a large listing is never held twice over on
// its way into the list. The listings below read theirs through it.
class MailboxRowReader {
public:
    // Rows of the inbox, sent box, starred, favourites, folder and search listings.
    // A large list is let go entry by entry as it is read.
    MailboxRowReader(ReplyEntries msglist, ListingView view, const QString& ownId, DateTextOf dateText);
    // Rows of the correspondence history with one member.
    static MailboxRowReader history(ReplyEntries msglist, const QString& ownId, DateTextOf dateText);

    // The next row; none after the last one, or at a faulty entry, which ends the reading.
    std::optional<MailboxRow> next();
    bool keyError() const { return m_keyError; }
    int unread() const { return m_unread; } // rows read so far marked unread; never in the history

private:
    ReplyEntries m_msglist;
    std::optional<ListingView> m_view; // none: the history
    QString m_ownId;
    DateTextOf m_dateText;
    qsizetype m_next = 0;
    int m_unread = 0;
    bool m_keyError = false;
};

// Rows of the inbox, sent box, starred, favourites, folder and search listings.
MailboxListing mailboxListing(const QJsonArray& msglist, ListingView view, const QString& ownId,
                              const DateTextOf& dateText);
// Rows of the correspondence history with one member.
MailboxListing historyListing(const QJsonArray& msglist, const QString& ownId, const DateTextOf& dateText);

// The rows a poll inserts at the top of the open inbox, in the order of "msglist" (each goes to row 0,
// so they end up reversed). Entries already listed, or repeated in the list, give no row.
struct PollMerge {
    QList<MailboxRow> rows;
    bool keyError = false;
};
PollMerge pollMerge(const QJsonArray& msglist, const std::function<bool(const QString& msgid)>& isListed,
                    const DateTextOf& dateText);

// Folder entries of the view popup; no value when "folderlist" or a key of a folder is missing.
struct Folder {
    QString name;
    QString id;
};
std::optional<QList<Folder>> folderEntries(const QJsonObject& reply);

// What an mBox cell sorts by on a heading click, in place of its text: the displayed member by its
// number's value ("SKEV" and "» " rows count 0), the date by the creation time. No value for the columns
// that sort by their text.
std::optional<double> mailboxSortKey(int column, QStringView text, qint64 created);

// "You have 3 new messages"; only exactly 1 is singular.
QString counterLine(qint32 unread);
