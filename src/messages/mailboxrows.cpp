#include "shell/orvelle.h"

namespace {

// Date cells sort by their creation time, kept as the cell's tag.
constexpr int kCreatedRole = Qt::UserRole;

QTreeWidgetItem* makeRow(const QStringList& cells, qint64 created)
{
    auto* row = new QTreeWidgetItem(cells);
    row->setData(2, kCreatedRole, created);
    return row;
}

} // namespace

QTreeWidgetItem* Orvelle::appendMailboxRow(const QStringList& cells, qint64 created)
{
    return insertMailboxRow(mBox->topLevelItemCount(), cells, created);
}

QTreeWidgetItem* Orvelle::insertMailboxRow(int position, const QStringList& cells, qint64 created)
{
    QTreeWidgetItem* row = makeRow(cells, created);
    mBox->insertTopLevelItem(position, row);
    m_rowById.insert(cells.value(4), row);
    return row;
}

void Orvelle::removeMailboxRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    const auto it = m_rowById.constFind(row->text(4));
    if (it != m_rowById.cend() && *it == row)
        m_rowById.erase(it);
    delete row;
}

void Orvelle::clearMailbox()
{
    m_rowById.clear();
    mBox->clear();
}
