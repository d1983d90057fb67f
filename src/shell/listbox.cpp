#include "shell/listbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>

namespace {

// Yielding after every row repaints the list each time (minutes for a large listing); one batch with
// updates off takes milliseconds. So rows go in by the batch, and a fill yields only once it has used
// this much time, which keeps clicks and timers answered during a very large listing.
int g_fillBudgetMs = 50;
constexpr qsizetype kBatchRows = 256;

} // namespace

// Rows order themselves through their list, which asks the window. The position each row had when the
// heading was clicked is kept in the row, as the window's comparison speaks of row numbers.
class ListBoxItem : public QTreeWidgetItem {
public:
    explicit ListBoxItem(const QStringList& cells)
        : QTreeWidgetItem(cells) {}
    int sortRow = 0;

    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* list = static_cast<const ListBox*>(treeWidget());
        return list ? list->lessThan(*this, other) : QTreeWidgetItem::operator<(other);
    }
};

ListBox::ListBox(QWidget* parent, int idColumn)
    : QTreeWidget(parent)
    , m_idColumn(idColumn) {}

QTreeWidgetItem* ListBox::makeItem(const ListRow& row) {
    auto* item = new ListBoxItem(row.cells);
    if (row.tagColumn >= 0) item->setData(row.tagColumn, kTagRole, row.tag);
    if (row.helpTagColumn >= 0) item->setToolTip(row.helpTagColumn, row.helpTag);
    return item;
}

QTreeWidgetItem* ListBox::appendRow(const ListRow& row) {
    return insertRow(topLevelItemCount(), row);
}

QTreeWidgetItem* ListBox::insertRow(int position, const ListRow& row) {
    makeSortable();
    QTreeWidgetItem* item = makeItem(row);
    insertTopLevelItem(position, item);
    m_rowById.insert(row.cells.value(m_idColumn), item);
    return item;
}

void ListBox::insertRowsAtTop(const QList<ListRow>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const ListRow& row : rows) {
        const QString id = row.cells.value(m_idColumn);
        if (m_rowById.contains(id)) continue;
        QTreeWidgetItem* item = makeItem(row);
        m_rowById.insert(id, item);
        items.append(item);
    }
    if (items.isEmpty()) return;
    makeSortable();
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    insertTopLevelItems(0, items);
    setUpdatesEnabled(updates);
}

void ListBox::removeRow(QTreeWidgetItem* row) {
    if (!row) return;
    const auto it = m_rowById.constFind(row->text(m_idColumn));
    if (it != m_rowById.cend() && *it == row) m_rowById.erase(it);
    delete row;
}

void ListBox::clearRows() {
    ++m_generation;
    m_rowById.clear();
    clear();
}

bool ListBox::fill(const QList<ListRow>& rows, KnownIds known) {
    makeSortable();
    const quint64 generation = m_generation;
    QElapsedTimer spent;
    spent.start();
    qsizetype next = 0;
    while (next < rows.size()) {
        QList<QTreeWidgetItem*> batch;
        for (const qsizetype end = std::min(rows.size(), next + kBatchRows); next < end; ++next) {
            const ListRow& row = rows.at(next);
            const QString id = row.cells.value(m_idColumn);
            if (known == KnownIds::Skip && m_rowById.contains(id)) continue;
            QTreeWidgetItem* item = makeItem(row);
            m_rowById.insert(id, item);
            batch.append(item);
        }
        const bool updates = updatesEnabled();
        setUpdatesEnabled(false);
        addTopLevelItems(batch);
        setUpdatesEnabled(updates);
        if (next < rows.size() && spent.elapsed() >= g_fillBudgetMs) {
            QCoreApplication::processEvents();
            if (m_generation != generation) return false;
            spent.restart();
        }
    }
    return true;
}

void ListBox::setFillBudgetForTesting(int ms) {
    g_fillBudgetMs = ms;
}

void ListBox::makeSortable() {
    // Done with the first row: before there is one, a heading click has nothing to order.
    if (m_sortable) return;
    m_sortable = true;
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &ListBox::sortByHeading);
}

void ListBox::resetHeadingOrder() {
    header()->setSortIndicator(0, Qt::AscendingOrder);
    header()->setSortIndicatorShown(false);
}

void ListBox::sortByHeading(int column) {
    // The heading has already turned its indicator: the same column again reverses the order. The first
    // click after the order was reset sorts ascending, whichever column the hidden indicator was on.
    QHeaderView* heading = header();
    if (!heading->isSortIndicatorShown())
        heading->setSortIndicator(column, Qt::AscendingOrder);
    heading->setSortIndicatorShown(true);
    const Qt::SortOrder order =
        heading->sortIndicatorSection() == column ? heading->sortIndicatorOrder() : Qt::AscendingOrder;
    const int rows = topLevelItemCount();
    for (int i = 0; i < rows; ++i)
        static_cast<ListBoxItem*>(topLevelItem(i))->sortRow = i;
    sortItems(column, order);
}

bool ListBox::lessThan(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const {
    const int column = sortColumn();
    if (m_compareRows) {
        int result = 0;
        if (m_compareRows(static_cast<const ListBoxItem&>(a).sortRow,
                          static_cast<const ListBoxItem&>(b).sortRow, column, result))
            return result < 0;
    }
    return a.QTreeWidgetItem::operator<(b);
}
