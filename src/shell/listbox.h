#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QHeaderView;
class QPoint;
class QRect;
class QWidget;

// One row as the list boxes take it: the cell texts, the sort keys of the list's key columns, and at most
// one cell with a help tag, which is all the program's lists use.
struct ListRow {
    static constexpr int kMaxKeys = 2;
    QStringList cells;
    // One per key column of the list, in the order of setKeyColumns(); also those cells' tags.
    std::array<double, kMaxKeys> keys{};
    int helpTagColumn = -1;
    QString helpTag;
};

// The list-box control of mBox, memberResults and eventList: a tree view over a compact model of rows.
// It keeps an index from each row's id (the text of its id column) to the row, fills long listings in
// batches, and orders rows on a heading click by their texts or, in key columns, by the keys each row
// carries. Rows are reached by their position, top row 0, or found by id; the view and its model are
// its own, so every insert and removal goes through it and the index stays in step with the rows.
class ListBox : public QObject {
    Q_OBJECT
public:
    // Whether a fill lists a row whose id is listed already.
    enum class KnownIds { Skip, List };

    ListBox(QWidget* parent, int idColumn, const QStringList& headings);
    ~ListBox() override;

    // The control on screen: placed, named, focused and read by a screen reader as the list.
    QWidget* widget() const;
    // Where the rows are drawn; positions of rowRect() and contextMenuRequested() are in it.
    QWidget* viewport() const;
    QHeaderView* header() const;

    int columnCount() const;
    QString headingText(int column) const;
    void setHeadingText(int column, const QString& text);
    // Widths as shares of the room beside the scroll bar; a share of 0 hides its column. The last shown
    // column takes what is left, so a long row never scrolls the list sideways.
    void setColumnShares(const QList<double>& shares);
    void setBorder(bool border);
    bool isColumnHidden(int column) const;
    // No border between headings can be dragged.
    void fixColumnWidths();
    // Columns that order by the rows' keys rather than by their texts (at most ListRow::kMaxKeys).
    void setKeyColumns(const QList<int>& columns);

    int rowCount() const;
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    QString helpTag(int row, int column) const;
    void setHelpTag(int row, int column, const QString& tag);
    // The key of a key column's cell; no value for other columns.
    QVariant cellTag(int row, int column) const;
    // The texts of one column, top row first.
    QStringList columnTexts(int column) const;

    // Position of the row with this id, -1 when none is listed.
    int rowById(const QString& id) const;
    bool isListed(const QString& id) const;

    // Return the new row's position.
    int appendRow(const ListRow& row);
    int insertRow(int position, const ListRow& row);
    // Puts the rows at the top, the first of the list uppermost; rows already listed are skipped.
    void insertRowsAtTop(const QList<ListRow>& rows);
    // A removed row takes the current mark with it rather than passing it, and with it the selection, on
    // to a neighbour that the member never chose.
    void removeRow(int row);
    // Removes every row; a fill that yielded sees that its list is no longer its own.
    void clearRows();

    // Appends rows in batches, yielding between batches once a time budget is spent. With KnownIds::Skip
    // rows whose id is listed already (a poll may have put them there meanwhile) are left out. False when
    // the list was cleared during a yield: the fill then stops.
    bool fill(const QList<ListRow>& rows, KnownIds known = KnownIds::Skip);
    // The same, taking each row as it is made: a large listing is then never held twice over. `next`
    // gives no value after the last row.
    using NextRow = std::function<std::optional<ListRow>()>;
    bool fill(const NextRow& next, KnownIds known = KnownIds::Skip);
    // Fill time between yields; tests set 0 to yield after every batch.
    static constexpr int kFillBudgetMs = 50;
    static void setFillBudgetForTesting(int ms);

    // Counts clears, so an operation that waited can tell whether the rows are still the ones it knew.
    quint64 generation() const { return m_generation; }

    // The selected row, -1 when none; the list allows one.
    int selectedRow() const;
    bool isSelected(int row) const;
    // Selects the row and makes it current, as a click on it does.
    void selectRow(int row);
    void clearSelection();
    // Where the row is drawn in the viewport.
    QRect rowRect(int row) const;

    // Back to the order rows were put in: no sort direction shown until the next heading click.
    void resetHeadingOrder();
    // What a heading click does: the same column again reverses the order.
    void sortByHeading(int column);

signals:
    void selectionChanged();
    void rowDoubleClicked();
    // After each insert, and after each batch of a fill.
    void rowsInserted();
    // Position in the viewport.
    void contextMenuRequested(const QPoint& position);

private:
    class Model;
    void makeSortable();

    Model* m_model;
    QPointer<QTreeView> m_view;
    quint64 m_generation = 0;
    bool m_sortable = false;
};
