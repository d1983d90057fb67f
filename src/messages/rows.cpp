/*
 * Converts the entries of a mailbox reply into MailboxRows. startRow reads the keys every listing
 * shares; listingRow adds the party cells for the inbox, sent or mixed layout, and historyRow
 * those of a history with one member, each then setting state flags and the marker glyph.
 * MailboxRowReader hands out one row per entry and stops for good at the first entry that fails,
 * recording a key error and counting unread rows outside the history. mailboxListing and
 * historyListing drain a reader into a MailboxListing. pollMerge builds unread rows for a poll's
 * new messages, and the remaining functions read folder lists, sort keys and the counter line.
 */
#include "messages/rows.h"

#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/views.h"

#include <QHash>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Put before the recipient in a mixed-view row for a message the member sent.
const QString kSentBy = QStringLiteral("\u00BB "); // "» "
// A sender with this value marks an alert from the service; its row shows "SKEV" as the member.
const QString kServiceAlert = QStringLiteral("-1");

// Keys are read only when the listing needs them, so a reply may leave out what a view never reads
// (the sent box, for one, needs no "sender").
std::optional<QString> text(const QJsonObject& entry, const QString& key) {
    return readText(entry, key);
}

// Carries the parsed object and the raw "opened" text on to the per-view code after startRow has
// filled the shared cells.
struct EntryStart {
    QJsonObject entry;
    QString opened;
    MailboxRow row;
};

// The part every listing shares: the row "opened", "0", date, "preview", "msgid", "0".
std::optional<EntryStart> startRow(const QJsonValue& value, const DateTextOf& dateText) {
    if (!value.isObject()) return std::nullopt;
    EntryStart s;
    s.entry = value.toObject();
    const auto created = text(s.entry, QStringLiteral("created"));
    const auto opened = created ? text(s.entry, QStringLiteral("opened")) : std::nullopt;
    const auto preview = opened ? text(s.entry, QStringLiteral("preview")) : std::nullopt;
    const auto msgid = preview ? text(s.entry, QStringLiteral("msgid")) : std::nullopt;
    // A missing key anywhere in the chain leaves msgid empty, so this one test covers all four
    // keys.
    if (!msgid) return std::nullopt;
    s.opened = *opened;
    s.row.created = createdSeconds(*created);
    // Six cells in a fixed order; callers then overwrite the member, other-party and marker cells
    // by their column constants.
    s.row.cells = QStringList{*opened, QStringLiteral("0"), dateText(s.row.created), *preview,
                              *msgid,  QStringLiteral("0")};
    return s;
}

std::optional<MailboxRow> listingRow(const QJsonValue& value, ListingView view, const QString& ownId,
                                     const DateTextOf& dateText) {
    auto start = startRow(value, dateText);
    if (!start) return std::nullopt;
    const QJsonObject& e = start->entry;
    MailboxRow& row = start->row;
    QStringList& cells = row.cells;
    switch (view) {
    case ListingView::Inbox: {
        const auto sender = text(e, QStringLiteral("sender"));
        if (!sender) return std::nullopt;
        // For a service alert the other-party cell keeps what startRow put there.
        if (*sender != kServiceAlert) {
            cells[MailboxColumn::Member] = *sender;
            cells[MailboxValue::OtherParty] = *sender;
        } else {
            cells[MailboxColumn::Member] = QStringLiteral("SKEV");
            row.state |= RowState::ServiceAlert;
        }
        break;
    }
    case ListingView::Sent: {
        const auto recipient = text(e, QStringLiteral("recipient"));
        if (!recipient) return std::nullopt;
        cells[MailboxColumn::Member] = *recipient;
        cells[MailboxValue::OtherParty] = *recipient;
        break;
    }
    case ListingView::Mixed: {
        const auto parties = mixedParties(e, ownId);
        if (!parties) return std::nullopt;
        cells[MailboxColumn::Member] = parties->shown;
        cells[MailboxValue::OtherParty] = parties->otherParty;
        break;
    }
    }
    // An unread row gets the help tag; a read row must carry "recipient", and "replied" is read
    // only when the member is that recipient, so a sent message needs no "replied".
    if (sameWord(start->opened, "n")) {
        row.state |= RowState::Unread;
        row.unreadHelpTag = true;
    } else {
        const auto recipient = text(e, QStringLiteral("recipient"));
        if (!recipient) return std::nullopt;
        bool answered = false;
        if (*recipient == ownId) {
            const auto replied = text(e, QStringLiteral("replied"));
            if (!replied) return std::nullopt;
            answered = sameWord(*replied, "y");
        }
        if (answered) row.state |= RowState::Answered;
    }
    cells[MailboxColumn::Marker] = stateGlyph(row.state);
    // row is a reference into start, so without the move the return would copy it.
    return std::move(row);
}

std::optional<MailboxRow> historyRow(const QJsonValue& value, const QString& ownId,
                                     const DateTextOf& dateText) {
    auto start = startRow(value, dateText);
    if (!start) return std::nullopt;
    const QJsonObject& e = start->entry;
    QStringList& cells = start->row.cells;
    const auto sender = text(e, QStringLiteral("sender"));
    if (!sender) return std::nullopt;
    cells[MailboxColumn::Member] = *sender;
    // The member cell always shows the sender; the other party is the recipient for the member's
    // own messages and the sender otherwise.
    if (*sender == ownId) {
        const auto recipient = text(e, QStringLiteral("recipient"));
        if (!recipient) return std::nullopt;
        cells[MailboxValue::OtherParty] = *recipient;
    } else {
        cells[MailboxValue::OtherParty] = *sender;
    }
    RowStates& state = start->row.state;
    if (sameWord(start->opened, "n")) state |= RowState::Unread;
    // Every history entry must carry "deleted", even though listing rows never read it.
    const auto deleted = text(e, QStringLiteral("deleted"));
    if (!deleted) return std::nullopt;
    if (sameWord(*deleted, "y")) state |= RowState::Deleted;
    cells[MailboxColumn::Marker] = stateGlyph(state);
    return std::move(start->row);
}

MailboxListing listing(MailboxRowReader reader) {
    MailboxListing result;
    // The loop ends at the first empty result, which is either the end or a key error; rows read
    // before a faulty entry are kept.
    while (std::optional<MailboxRow> row = reader.next())
        result.rows.append(std::move(*row));
    result.unread = reader.unread();
    result.keyError = reader.keyError();
    return result;
}

} // namespace

ListingView listingViewOf(MailboxView view) {
    switch (view) {
    case MailboxView::Inbox:
        return ListingView::Inbox;
    case MailboxView::Sent:
        return ListingView::Sent;
    // Every other view lists in the mixed layout.
    default:
        return ListingView::Mixed;
    }
}

DateTextOf listingDates(qint32 timeOffset, const QLocale& locale) {
    return cachedDateText(timeOffset, DateText::Abbreviated, locale);
}

MailboxRowReader::MailboxRowReader(ReplyEntries msglist, ListingView view, const QString& ownId,
                                   DateTextOf dateText)
    : m_msglist(std::move(msglist))
    , m_view(view)
    , m_ownId(ownId)
    , m_dateText(std::move(dateText)) {}

MailboxRowReader MailboxRowReader::history(ReplyEntries msglist, const QString& ownId, DateTextOf dateText) {
    MailboxRowReader reader(std::move(msglist), ListingView::Inbox, ownId, std::move(dateText));
    // An empty m_view makes next() use historyRow; the Inbox passed to the constructor is
    // discarded here.
    reader.m_view.reset();
    return reader;
}

std::optional<MailboxRow> MailboxRowReader::next() {
    // Once m_keyError is set, next() gives nothing more, even with entries left.
    if (m_keyError || m_next >= m_msglist.size()) return std::nullopt;
    // m_next moves on before the entry is parsed, so a failed entry is never read again.
    const QJsonValue entry = m_msglist.take(m_next++);
    std::optional<MailboxRow> row =
        m_view ? listingRow(entry, *m_view, m_ownId, m_dateText) : historyRow(entry, m_ownId, m_dateText);
    if (!row) {
        m_keyError = true;
        return std::nullopt;
    }
    // The history never counts towards the inbox's unread messages.
    if (m_view && row->state.testFlag(RowState::Unread)) ++m_unread;
    return row;
}

std::optional<MixedParties> mixedParties(const QJsonObject& entry, const QString& ownId) {
    const auto recipient = text(entry, QStringLiteral("recipient"));
    if (!recipient) return std::nullopt;
    // With ownId "42" and recipient "7", the row shows "» 7" with other party "7"; with recipient
    // "42" it shows the sender for both.
    if (*recipient != ownId) return MixedParties{kSentBy + *recipient, *recipient};
    const auto sender = text(entry, QStringLiteral("sender"));
    if (!sender) return std::nullopt;
    return MixedParties{*sender, *sender};
}

MailboxListing mailboxListing(const QJsonArray& msglist, ListingView view, const QString& ownId,
                              const DateTextOf& dateText) {
    return listing(MailboxRowReader(ReplyEntries(msglist), view, ownId, dateText));
}

MailboxListing historyListing(const QJsonArray& msglist, const QString& ownId, const DateTextOf& dateText) {
    return listing(MailboxRowReader::history(ReplyEntries(msglist), ownId, dateText));
}

PollMerge pollMerge(const QJsonArray& msglist, const std::function<bool(const QString&)>& isListed,
                    const DateTextOf& dateText) {
    PollMerge result;
    QSet<QString> planned;
    // A non-object entry, a missing msgid or a missing sender, created or preview ends the loop
    // with keyError set; rows built before it are kept.
    for (const QJsonValue& value : msglist) {
        if (!value.isObject()) {
            result.keyError = true;
            break;
        }
        const QJsonObject e = value.toObject();
        const auto msgid = text(e, QStringLiteral("msgid"));
        if (!msgid) {
            result.keyError = true;
            break;
        }
        // Listed and repeated msgids are skipped before their other keys are read, so their
        // missing keys raise no error.
        if (isListed(*msgid) || planned.contains(*msgid)) continue;
        const auto sender = text(e, QStringLiteral("sender"));
        const auto created = sender ? text(e, QStringLiteral("created")) : std::nullopt;
        const auto preview = created ? text(e, QStringLiteral("preview")) : std::nullopt;
        if (!preview) {
            result.keyError = true;
            break;
        }
        MailboxRow row;
        row.created = createdSeconds(*created);
        row.state = RowState::Unread;
        // Built directly rather than through startRow: the unread marker, with the sender as both
        // the member and the other party.
        row.cells = QStringList{kUnreadMarker, *sender, dateText(row.created), *preview, *msgid, *sender};
        if (*sender == kServiceAlert) {
            row.state |= RowState::ServiceAlert;
            row.cells[MailboxColumn::Member] = QStringLiteral("SKEV");
            // A service alert has no other party to reply to or fetch a history with.
            row.cells[MailboxValue::OtherParty].clear();
        }
        row.unreadHelpTag = true;
        planned.insert(*msgid);
        result.rows.append(std::move(row));
    }
    return result;
}

std::optional<QList<Folder>> folderEntries(const QJsonObject& reply) {
    const auto list = readArray(reply, QStringLiteral("folderlist"));
    if (!list) return std::nullopt;
    QList<Folder> folders;
    for (const QJsonValue& value : *list) {
        // Any faulty folder entry makes the whole list empty, so a partial list is never shown.
        if (!value.isObject()) return std::nullopt;
        const QJsonObject e = value.toObject();
        const auto name = text(e, QStringLiteral("name"));
        const auto id = text(e, QStringLiteral("id"));
        if (!name || !id) return std::nullopt;
        folders.append({*name, *id});
    }
    return folders;
}

std::optional<double> mailboxSortKey(int column, QStringView text, qint64 created) {
    // Member cells sort by leadingNumber of their text; dates sort by created seconds rather than
    // by the displayed text.
    if (column == MailboxColumn::Member) return leadingNumber(text);
    if (column == MailboxColumn::Date) return double(created);
    return std::nullopt;
}

QString counterLine(qint32 unread) {
    QString line = QStringLiteral("You have ") + QString::number(unread) + QStringLiteral(" new message");
    // 1 gives "You have 1 new message"; 0 and 2 both take the plural.
    if (unread != 1) line += QLatin1Char('s');
    return line;
}
