#pragma once

#include "service/request.h"
#include "service/views.h"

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

// One row as the list boxes take it: the texts of its cells and then of its values, the sort keys of the
// list's key columns, its state, and at most one cell with a help tag, which is all the program's lists use.
struct ListRow {
    static constexpr int kMaxKeys = 2;
    // The cells, one per column, then the values the row keeps unseen (ListBox::value()).
    QStringList cells;
    // Shown in the list's state column and said to a screen reader; see views.h.
    RowStates state;
    // One per key column of the list, in the order of setKeyColumns(); also those cells' tags.
    std::array<double, kMaxKeys> keys{};
    int helpTagColumn = -1;
    QString helpTag;
};

// The list-box control of mBox, memberResults and eventList: a tree view over a compact model of rows.
// A row has a text per column and may keep values besides, which the view and a screen reader never
// see (the message id of a mailbox row): its model has only the shown columns, and a value is an item
// data role of each of the row's cells (valueRole()). The list keeps an index from each row's id (the
// text of its id field, a column or a value) to the row, fills long listings in batches, and orders rows
// on a heading click by their texts as people read them or, in key columns, by the keys each row
// carries. Rows are reached by their position, top row 0, or found by id; the view and its model are
// its own, so every insert and removal goes through it and the index stays in step with the rows.
class ListBox : public QObject {
    Q_OBJECT
public:
    // Whether a fill lists a row whose id is listed already.
    enum class KnownIds { Skip, List };

    // A column per heading and `values` values after them; idField counts columns first, then values.
    ListBox(QWidget* parent, int idField, const QStringList& headings, int values = 0);
    ~ListBox() override;

    // The control on screen: placed, named, focused and read by a screen reader as the list.
    QWidget* widget() const;
    // Where the rows are drawn; positions of rowRect() and contextMenuRequested() are in it.
    QWidget* viewport() const;
    QHeaderView* header() const;

    // The shown columns; a row's values are not among them.
    int columnCount() const;
    QString headingText(int column) const;
    void setHeadingText(int column, const QString& text);
    // What a screen reader calls a column whose drawn heading says nothing of it (" " over a marker).
    void setHeadingName(int column, const QString& name);
    // The column that shows each row's state as a glyph; each cell of a row describes the state in words.
    void setStateColumn(int column);
    // Where the keyboard's current cell stays whatever cell was clicked or entered: one that says
    // something, where the state column of a read message is empty.
    void setFocusColumn(int column);
    // Text columns that hold numbers, ordered by their value within the text ("2" before "10").
    void setNumericColumns(const QList<int>& columns);
    // The item data role under which every cell of a row gives its value `field` (counted after the
    // columns, as in ListRow::cells).
    static int valueRole(int field);
    static constexpr int kStateRole = Qt::UserRole;
    // Widths of the columns as shares of the room beside the scroll bar. The last column takes what is
    // left, so a long row never scrolls the list sideways.
    void setColumnShares(const QList<double>& shares);
    void setBorder(bool border);
    // Columns and values together, as in ListRow::cells.
    int fieldCount() const;
    // Whether no view shows the field: a value.
    bool isColumnHidden(int field) const;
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
    // A value the row keeps unseen (field counted as in ListRow::cells), and that of every row.
    QString value(int row, int field) const;
    QStringList values(int field) const;
    RowStates rowState(int row) const;
    void setRowState(int row, RowStates state);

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
    // the list was cleared during a yield (its ticket overtaken): the fill then stops.
    bool fill(const QList<ListRow>& rows, KnownIds known = KnownIds::Skip);
    // The same, taking each row as it is made: a large listing is then never held twice over. `next`
    // gives no value after the last row.
    using NextRow = std::function<std::optional<ListRow>()>;
    bool fill(const NextRow& next, KnownIds known = KnownIds::Skip);
    // Fill time between yields; tests set 0 to yield after every batch.
    static constexpr int kFillBudgetMs = 50;
    static void setFillBudgetForTesting(int ms);

    // A ticket for a request that fills the list: a clear overtakes it (another listing took the list
    // over meanwhile), so an operation that waited can tell whether the rows are still the ones it knew.
    RequestTicket ticket() const { return m_generation.ticket(); }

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
    class View;
    void makeSortable();

    Model* m_model;
    QPointer<View> m_view;
    Generation m_generation;
    bool m_sortable = false;
};
