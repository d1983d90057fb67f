// Mailbox rows into mBox: the conversion of built rows to list rows.
#include "messages/mailboxpart.h"
#include "messages/rows.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"

namespace {

// The member and date cells sort by their keys; "Unread" is the marker's help tag.
ListRow listRowOf(const MailboxRow& row, RowStates also = {}) {
    const auto key = [&](int column) {
        return *mailboxSortKey(column, row.cells.value(column), row.created);
    };
    const bool tagged = row.unreadHelpTag;
    return {row.cells,
            row.state | also,
            {key(MailboxColumn::Member), key(MailboxColumn::Date)},
            tagged ? int(MailboxColumn::Marker) : -1,
            tagged ? QStringLiteral("Unread") : QString()};
}

} // namespace

bool MailboxPart::fillMailbox(const QList<MailboxRow>& rows) {
    qsizetype next = 0;
    return m_c.mBox->fill([&]() -> std::optional<ListRow> {
        if (next == rows.size()) return std::nullopt;
        return listRowOf(rows.at(next++));
    });
}

bool MailboxPart::fillMailbox(MailboxRowReader& rows, RowStates also) {
    return m_c.mBox->fill([&]() -> std::optional<ListRow> {
        const std::optional<MailboxRow> row = rows.next();
        if (!row) return std::nullopt;
        return listRowOf(*row, also);
    });
}

void MailboxPart::mergeNewMessages(const QJsonArray& msglist) {
    const PollMerge merge = pollMerge(
        msglist, [this](const QString& id) { return m_c.mBox->isListed(id); },
        listingDates(session().timeOffset));
    // Each new message goes on top in turn, so the last of the reply ends up first.
    QList<ListRow> rows;
    rows.reserve(merge.rows.size());
    for (auto row = merge.rows.crbegin(); row != merge.rows.crend(); ++row)
        rows.append(listRowOf(*row));
    m_c.mBox->insertRowsAtTop(rows);
    if (merge.keyError) MessageBox::show(QStringLiteral("Key error in SKEVmsgCheck"));
}
