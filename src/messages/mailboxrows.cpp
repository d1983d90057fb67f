// Mailbox rows into mBox: the conversion of built rows to list rows.
#include "messages/rows.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

namespace {

// The member and date cells sort by their keys; "Unread" is the marker's help tag.
ListRow listRowOf(const MailboxRow& row) {
    ListRow r;
    r.cells = row.cells;
    r.keys = {*mailboxSortKey(MailboxColumn::Member, row.cells.value(MailboxColumn::Member), row.created),
              *mailboxSortKey(MailboxColumn::Date, {}, row.created)};
    if (row.unreadHelpTag) {
        r.helpTagColumn = MailboxColumn::Marker;
        r.helpTag = QStringLiteral("Unread");
    }
    return r;
}

} // namespace

int Orvelle::appendMailboxRow(const QStringList& cells, qint64 created) {
    return mBox->appendRow(listRowOf({cells, created}));
}

int Orvelle::insertMailboxRow(int position, const QStringList& cells, qint64 created) {
    return mBox->insertRow(position, listRowOf({cells, created}));
}

bool Orvelle::fillMailbox(const QList<MailboxRow>& rows) {
    QList<ListRow> listRows;
    listRows.reserve(rows.size());
    for (const MailboxRow& row : rows)
        listRows.append(listRowOf(row));
    return mBox->fill(listRows);
}

void Orvelle::mergeNewMessages(const QJsonArray& msglist) {
    const PollMerge merge = pollMerge(
        msglist, [this](const QString& id) { return mBox->isListed(id); }, listingDates(timeOffset));
    // Each new message goes on top in turn, so the last of the reply ends up first.
    QList<ListRow> rows;
    rows.reserve(merge.rows.size());
    for (auto row = merge.rows.crbegin(); row != merge.rows.crend(); ++row)
        rows.append(listRowOf(*row));
    mBox->insertRowsAtTop(rows);
    if (merge.keyError) MessageBox::show(QStringLiteral("Key error in SKEVmsgCheck"));
}
