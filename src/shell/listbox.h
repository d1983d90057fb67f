#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>

// One row as the list boxes take it: the cell texts, and at most one tagged cell and one cell with a
// help tag, which is all the program's lists use.
struct ListRow {
    QStringList cells;
    int tagColumn = -1;
    QVariant tag;
    int helpTagColumn = -1;
    QString helpTag;
};

// The list-box control of mBox, memberResults and eventList. It keeps an index from each row's id (the
// text of its id column) to the row, fills long listings in batches, and orders rows on a heading click
// with the window's comparison of two rows. Every insert and removal goes through it, so the index is
// always in step with the rows.
class ListBox : public QTreeWidget {
    Q_OBJECT
public:
    // Per-cell tags live under this role; help tags are the cells' tool tips.
    static constexpr int kTagRole = Qt::UserRole;

    // (row1, row2, column, result): true with result < 0, 0 or > 0 when the window orders the two rows
    // itself; false leaves them to the order of their texts. Rows are positions at the heading click.
    using CompareRows = std::function<bool(int row1, int row2, int column, int& result)>;

    ListBox(QWidget* parent, int idColumn);

    void setCompareRows(CompareRows compare) { m_compareRows = std::move(compare); }

    QTreeWidgetItem* rowById(const QString& id) const { return m_rowById.value(id); }
    bool isListed(const QString& id) const { return m_rowById.contains(id); }

    QTreeWidgetItem* appendRow(const ListRow& row);
    QTreeWidgetItem* insertRow(int position, const ListRow& row);
    // Puts the rows at the top, the first of the list uppermost; rows already listed are skipped.
    void insertRowsAtTop(const QList<ListRow>& rows);
    void removeRow(QTreeWidgetItem* row);
    // Removes every row; a fill that yielded sees that its list is no longer its own.
    void clearRows();

    // Whether a fill passes over rows whose id is listed already: in a mailbox a poll may have put them
    // there meanwhile; a member list has a row for every entry.
    enum class KnownIds { Skip, Keep };
    // Appends rows in batches with updates off, yielding between batches once a time budget is spent.
    // False when the list was cleared during a yield: the fill then stops.
    bool fill(const QList<ListRow>& rows, KnownIds known = KnownIds::Skip);
    // Fill time between yields; tests set 0 to yield after every batch.
    static void setFillBudgetForTesting(int ms);

    // Counts clears, so an operation that waited can tell whether the rows are still the ones it knew.
    quint64 generation() const { return m_generation; }

    // Back to the order rows were put in: no sort direction shown until the next heading click.
    void resetHeadingOrder();
    // What a heading click does: the same column again reverses the order.
    void sortByHeading(int column);

private:
    friend class ListBoxItem;
    QTreeWidgetItem* makeItem(const ListRow& row);
    void makeSortable();
    bool lessThan(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

    int m_idColumn;
    CompareRows m_compareRows;
    QHash<QString, QTreeWidgetItem*> m_rowById;
    quint64 m_generation = 0;
    bool m_sortable = false;
};
