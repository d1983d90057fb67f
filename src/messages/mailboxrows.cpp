// Mailbox rows into mBox: the conversion of built rows to list rows, and the order of two rows.
#include "messages/rows.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

namespace {

// The date cell sorts by the creation time kept as its tag; "Unread" is the marker's help tag.
ListRow listRowOf(const MailboxRow& row) {
    ListRow r;
    r.cells = row.cells;
    r.tagColumn = 2;
    r.tag = row.created;
    if (row.unreadHelpTag) {
        r.helpTagColumn = 0;
        r.helpTag = QStringLiteral("Unread");
    }
    return r;
}

} // namespace

QTreeWidgetItem* Orvelle::appendMailboxRow(const QStringList& cells, qint64 created) {
    return mBox->appendRow(listRowOf({cells, created}));
}

QTreeWidgetItem* Orvelle::insertMailboxRow(int position, const QStringList& cells, qint64 created) {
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

bool Orvelle::mBox_CompareRows(int row1, int row2, int column, int& result) {
    const QTreeWidgetItem* first = mBox->topLevelItem(row1);
    const QTreeWidgetItem* second = mBox->topLevelItem(row2);
    if (!first || !second) return false;
    const auto order = compareMailboxCells(column, first->text(column), second->text(column),
                                           first->data(2, ListBox::kTagRole).toLongLong(),
                                           second->data(2, ListBox::kTagRole).toLongLong());
    if (!order) return false;
    result = *order;
    return true;
}
