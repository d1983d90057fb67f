#include "messages/rows.h"
#include "shell/orvelle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>

namespace {

// Date cells sort by their creation time, kept as the cell's tag.
constexpr int kCreatedRole = Qt::UserRole;

// Yielding after every row repaints the list each time (minutes for a large mailbox); one batch with
// updates off takes milliseconds. So rows go in by the batch, and the fill yields only once it has
// used this much time, which keeps clicks and timers answered during a very large listing.
int g_fillBudgetMs = 50;
constexpr qsizetype kBatchRows = 256;

// Heading clicks order rows with the mailbox comparison; the other columns keep the list's own text
// ordering. The list never sorts by itself, so inserted rows stay where they were put.
class MailboxItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QTreeWidget* list = treeWidget();
        const int column = list ? list->sortColumn() : 0;
        const auto order = compareMailboxCells(column, text(column), other.text(column),
                                               data(2, kCreatedRole).toLongLong(),
                                               other.data(2, kCreatedRole).toLongLong());
        return order ? *order < 0 : QTreeWidgetItem::operator<(other);
    }
};

QTreeWidgetItem* makeRow(const QStringList& cells, qint64 created)
{
    auto* row = new MailboxItem(cells);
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
    prepareMailboxSorting();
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
    ++m_mailboxGeneration;
    m_rowById.clear();
    mBox->clear();
}

QTreeWidgetItem* Orvelle::makeMailboxItem(const MailboxRow& row) const
{
    QTreeWidgetItem* item = makeRow(row.cells, row.created);
    if (row.unreadHelpTag)
        item->setToolTip(0, QStringLiteral("Unread"));
    return item;
}

bool Orvelle::fillMailbox(const QList<MailboxRow>& rows)
{
    prepareMailboxSorting();
    const quint64 generation = m_mailboxGeneration;
    QElapsedTimer spent;
    spent.start();
    qsizetype next = 0;
    while (next < rows.size()) {
        QList<QTreeWidgetItem*> batch;
        for (const qsizetype end = std::min(rows.size(), next + kBatchRows); next < end; ++next) {
            const MailboxRow& row = rows.at(next);
            const QString id = row.cells.value(4);
            if (m_rowById.contains(id))
                continue;
            QTreeWidgetItem* item = makeMailboxItem(row);
            m_rowById.insert(id, item);
            batch.append(item);
        }
        const bool updates = mBox->updatesEnabled();
        mBox->setUpdatesEnabled(false);
        mBox->addTopLevelItems(batch);
        mBox->setUpdatesEnabled(updates);
        if (next < rows.size() && spent.elapsed() >= g_fillBudgetMs) {
            QCoreApplication::processEvents();
            // A view change, a refresh or a search cleared the list meanwhile and filled it anew.
            if (m_mailboxGeneration != generation)
                return false;
            spent.restart();
        }
    }
    return true;
}

void Orvelle::setMailboxFillBudgetForTesting(int ms) { g_fillBudgetMs = ms; }

void Orvelle::prepareMailboxSorting()
{
    // Done with the first row: before there is one, a heading click has nothing to order.
    if (m_mailboxSortingReady)
        return;
    m_mailboxSortingReady = true;
    QHeaderView* heading = mBox->header();
    heading->setSectionsClickable(true);
    connect(heading, &QHeaderView::sectionClicked, this, &Orvelle::mBox_HeadingClick);
}

void Orvelle::mBox_HeadingClick(int column)
{
    // The heading has already turned its indicator: the same column again reverses the order.
    QHeaderView* heading = mBox->header();
    heading->setSortIndicatorShown(true);
    mBox->sortItems(column, heading->sortIndicatorSection() == column ? heading->sortIndicatorOrder()
                                                                       : Qt::AscendingOrder);
}
