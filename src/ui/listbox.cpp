#include "ui/listbox.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Yielding after every row repaints the list each time (minutes for a large listing); one batch takes
// milliseconds. So rows go in by the batch, and a fill yields only once it has used this much time,
// which keeps clicks and timers answered during a very large listing.
int g_fillBudgetMs = ListBox::kFillBudgetMs;
constexpr qsizetype kBatchRows = 256;
constexpr int kMaxFields = 7;

// One listed row, kept small: a large inbox holds tens of thousands. The cells, the values and the help
// tag are one string, cut at `ends`; a row costs two allocations (its text and its index entry), where an
// item with a string per cell cost a dozen.
struct StoredRow {
    QString text;
    std::array<quint32, kMaxFields + 1> ends{}; // end of each cell and value, then of the help tag
    std::array<double, ListRow::kMaxKeys> keys{};
    quint32 serial = 0; // ties the row to its index entry, which must not move with the row
    qint8 helpTagColumn = -1;
    quint8 state = 0; // RowStates

    QStringView segment(int i) const {
        const quint32 start = i == 0 ? 0 : ends[i - 1];
        return QStringView(text).mid(start, ends[i] - start);
    }
};

// The member's language orders texts; the C locale would order them by code unit ("Ça" after "Z", "anna"
// after "Zoe"), so it takes the language-neutral order of Unicode's collation instead.
QLocale collationLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

Q_DECLARE_TYPEINFO(StoredRow, Q_RELOCATABLE_TYPE);

class ListBox::Model : public QAbstractItemModel {
public:
    Model(int columns, int fields, int idField, const QStringList& headings, QObject* parent)
        : QAbstractItemModel(parent)
        , columns(columns)
        , fields(fields)
        , idField(idField)
        , headings(headings) {}

    const int columns; // what the view shows
    const int fields;  // the columns, then the values
    const int idField;
    QStringList headings;
    QStringList headingNames; // for a screen reader, where the drawn heading says nothing
    int stateColumn = -1;
    quint32 numericColumns = 0; // one bit per column
    QList<StoredRow> rows;
    QHash<QString, quint32> serialById; // the row listed last with each id
    quint32 nextSerial = 0;
    bool repeats = false; // some id is listed more than once
    std::array<int, ListRow::kMaxKeys> keyColumns{-1, -1};

    StoredRow pack(const ListRow& row) {
        StoredRow stored;
        qsizetype size = row.helpTag.size();
        for (int c = 0; c < fields; ++c)
            size += row.cells.value(c).size();
        stored.text.reserve(size);
        for (int c = 0; c < fields; ++c) {
            // The state column shows what the state says, never a text of its own.
            if (c < row.cells.size() && c != stateColumn) stored.text += row.cells.at(c);
            stored.ends[c] = quint32(stored.text.size());
        }
        if (row.helpTagColumn >= 0 && row.helpTagColumn < columns) {
            stored.text += row.helpTag;
            stored.helpTagColumn = qint8(row.helpTagColumn);
        }
        stored.ends[fields] = quint32(stored.text.size());
        stored.keys = row.keys;
        stored.state = quint8(row.state.toInt());
        stored.serial = nextSerial++;
        return stored;
    }

    QString idOf(const StoredRow& row) const { return row.segment(idField).toString(); }

    // A drawn heading, or its name for a screen reader.
    void setHeading(QStringList& texts, int column, const QString& text) {
        if (column < 0 || column >= columns) return;
        while (texts.size() <= column)
            texts.append(QString());
        texts[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    QString textOf(const StoredRow& row, int column) const {
        if (column == stateColumn) return stateGlyph(RowStates(row.state));
        return row.segment(column).toString();
    }

    void index(const StoredRow& row) {
        const QString id = idOf(row);
        auto it = serialById.find(id);
        if (it == serialById.end()) {
            serialById.insert(id, row.serial);
        } else {
            repeats = true;
            *it = row.serial;
        }
    }

    int positionOf(quint32 serial) const {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).serial == serial) return int(i);
        return -1;
    }

    void insert(int position, QList<StoredRow>&& batch) {
        if (batch.isEmpty()) return;
        beginInsertRows({}, position, position + int(batch.size()) - 1);
        rows.insert(position, batch.size(), StoredRow());
        std::move(batch.begin(), batch.end(), rows.begin() + position);
        endInsertRows();
    }

    void remove(int position) {
        const StoredRow& row = rows.at(position);
        const QString id = idOf(row);
        const bool indexed = serialById.value(id, row.serial + 1) == row.serial;
        beginRemoveRows({}, position, position);
        rows.remove(position);
        endRemoveRows();
        if (!indexed) return;
        serialById.remove(id);
        // Another row with the same id (a member listed twice) is found by it from now on.
        if (repeats)
            for (const StoredRow& other : std::as_const(rows))
                if (other.segment(idField) == id) serialById.insert(id, other.serial);
    }

    void clear() {
        beginResetModel();
        rows.clear();
        serialById.clear();
        repeats = false;
        endResetModel();
    }

    int keyOf(int column) const {
        for (int k = 0; k < ListRow::kMaxKeys; ++k)
            if (keyColumns[k] == column) return k;
        return -1;
    }

    // The order of the rows by one column: by their keys in a key column, else by their texts as the
    // member's language orders them ("Ça va" with the C's, "anna" before "Zoe"). Equal rows keep their
    // order both ways, as the member saw them before the click.
    std::vector<int> orderBy(int column, Qt::SortOrder order) const {
        std::vector<int> positions(size_t(rows.size()));
        std::iota(positions.begin(), positions.end(), 0);
        const auto sortBy = [&](auto less) {
            if (order == Qt::AscendingOrder)
                std::stable_sort(positions.begin(), positions.end(), less);
            else
                std::stable_sort(positions.begin(), positions.end(),
                                 [&](int a, int b) { return less(b, a); });
        };
        if (const int k = keyOf(column); k >= 0) {
            sortBy([&](int a, int b) { return rows.at(a).keys[k] < rows.at(b).keys[k]; });
            return positions;
        }
        QCollator collator(collationLocale());
        collator.setNumericMode(numericColumns & (1u << column));
        // One sort key per row: comparing them is far cheaper than collating two texts each time.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(positions.size());
        for (const StoredRow& row : rows)
            keys.push_back(collator.sortKey(textOf(row, column)));
        sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        return positions;
    }

    void sort(int column, Qt::SortOrder order) override {
        if (column < 0 || column >= columns) return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const std::vector<int> order_ = orderBy(column, order);
        QList<StoredRow> sorted;
        sorted.reserve(rows.size());
        std::vector<int> newPosition(order_.size());
        for (size_t i = 0; i < order_.size(); ++i) {
            sorted.append(std::move(rows[order_[i]]));
            newPosition[size_t(order_[i])] = int(i);
        }
        rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.append(createIndex(newPosition[size_t(index.row())], index.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= rows.size() || column < 0 || column >= columns) return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const StoredRow& row = rows.at(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return textOf(row, column);
        case Qt::ToolTipRole:
            if (row.helpTagColumn == column) return row.segment(fields).toString();
            return {};
        // The state cell says the state rather than its glyph; every other cell of the row tells it as
        // its description, so the row's state is heard from whichever cell the reader is on.
        case Qt::AccessibleTextRole:
            if (column == stateColumn) return stateWords(RowStates(row.state));
            return {};
        case Qt::AccessibleDescriptionRole:
            if (stateColumn >= 0 && column != stateColumn && row.state)
                return stateWords(RowStates(row.state));
            return {};
        case kStateRole:
            return int(row.state);
        default:
            if (role >= valueRole(columns) && role < valueRole(fields))
                return row.segment(role - valueRole(0)).toString();
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columns) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return headings.value(section);
        if (role == Qt::AccessibleTextRole && !headingNames.value(section).isEmpty())
            return headingNames.value(section);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
};

// Keeps the current cell, where the keyboard is and what a screen reader reads on entering the list, in
// the focus column: a click on the marker or Tab into the list lands there too.
class ListBox::View : public QTreeView {
public:
    using QTreeView::QTreeView;
    int focusColumn = 0;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (current.isValid() && current.column() != focusColumn && focusColumn < model()->columnCount()) {
            selectionModel()->setCurrentIndex(current.siblingAtColumn(focusColumn),
                                              QItemSelectionModel::NoUpdate);
            return;
        }
        QTreeView::currentChanged(current, previous);
    }
};

ListBox::ListBox(QWidget* parent, int idField, const QStringList& headings, int values)
    : QObject(parent)
    , m_model(new Model(std::min(int(headings.size()), kMaxFields),
                        std::min(int(headings.size()) + values, kMaxFields), idField, headings, this))
    , m_view(new View(parent)) {
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionsMovable(false);
    m_view->header()->setSectionsClickable(false);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListBox::selectionChanged);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ListBox::rowDoubleClicked);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ListBox::contextMenuRequested);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ListBox::rowsInserted);
}

// The view goes first, while its model is still there.
ListBox::~ListBox() {
    delete m_view.data();
}

QWidget* ListBox::widget() const {
    return m_view;
}

QWidget* ListBox::viewport() const {
    return m_view->viewport();
}

QHeaderView* ListBox::header() const {
    return m_view->header();
}

int ListBox::columnCount() const {
    return m_model->columns;
}

int ListBox::fieldCount() const {
    return m_model->fields;
}

int ListBox::valueRole(int field) {
    return kStateRole + 1 + field;
}

void ListBox::setHeadingName(int column, const QString& name) {
    m_model->setHeading(m_model->headingNames, column, name);
}

void ListBox::setStateColumn(int column) {
    m_model->stateColumn = column;
}

void ListBox::setFocusColumn(int column) {
    m_view->focusColumn = std::clamp(column, 0, m_model->columns - 1);
}

void ListBox::setNumericColumns(const QList<int>& columns) {
    m_model->numericColumns = 0;
    for (int column : columns)
        if (column >= 0 && column < m_model->columns) m_model->numericColumns |= 1u << column;
}

QString ListBox::headingText(int column) const {
    return m_model->headings.value(column);
}

void ListBox::setHeadingText(int column, const QString& text) {
    m_model->setHeading(m_model->headings, column, text);
}

void ListBox::setBorder(bool border) {
    if (!border) m_view->setFrameShape(QFrame::NoFrame);
}

void ListBox::setColumnShares(const QList<double>& shares) {
    double total = 0;
    for (double share : shares)
        total += share;
    const int usable =
        m_view->width() - m_view->verticalScrollBar()->sizeHint().width() - 2 * m_view->frameWidth();
    const int columns = std::min(int(shares.size()), m_model->columns);
    for (int c = 0; c < columns; ++c)
        m_view->setColumnWidth(c, int(usable * shares[c] / total));
    if (columns > 0) m_view->header()->setSectionResizeMode(columns - 1, QHeaderView::Stretch);
}

bool ListBox::isColumnHidden(int field) const {
    return field >= m_model->columns && field < m_model->fields;
}

void ListBox::fixColumnWidths() {
    for (int c = 0; c < m_model->columns - 1; ++c)
        if (m_view->header()->sectionResizeMode(c) != QHeaderView::Stretch)
            m_view->header()->setSectionResizeMode(c, QHeaderView::Fixed);
}

void ListBox::setKeyColumns(const QList<int>& columns) {
    for (int k = 0; k < ListRow::kMaxKeys; ++k)
        m_model->keyColumns[k] = columns.value(k, -1);
}

int ListBox::rowCount() const {
    return int(m_model->rows.size());
}

QString ListBox::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_model->columns) return {};
    return m_model->textOf(m_model->rows.at(row), column);
}

void ListBox::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_model->columns ||
        column == m_model->idField || column == m_model->stateColumn)
        return;
    StoredRow& stored = m_model->rows[row];
    const quint32 start = column == 0 ? 0 : stored.ends[column - 1];
    const qint64 change = qint64(text.size()) - qint64(stored.ends[column] - start);
    stored.text.replace(start, stored.ends[column] - start, text);
    for (int i = column; i <= m_model->fields; ++i)
        stored.ends[i] = quint32(qint64(stored.ends[i]) + change);
    const QModelIndex cell = m_model->index(row, column);
    emit m_model->dataChanged(cell, cell);
}

QString ListBox::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || !isColumnHidden(field)) return {};
    return m_model->rows.at(row).segment(field).toString();
}

QStringList ListBox::values(int field) const {
    QStringList texts;
    texts.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        texts.append(value(row, field));
    return texts;
}

RowStates ListBox::rowState(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return RowStates(m_model->rows.at(row).state);
}

void ListBox::setRowState(int row, RowStates state) {
    if (row < 0 || row >= rowCount()) return;
    m_model->rows[row].state = quint8(state.toInt());
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columns - 1));
}

QString ListBox::helpTag(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const StoredRow& stored = m_model->rows.at(row);
    return stored.helpTagColumn == column ? stored.segment(m_model->fields).toString() : QString();
}

void ListBox::setHelpTag(int row, int column, const QString& tag) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_model->columns) return;
    StoredRow& stored = m_model->rows[row];
    // One cell of a row has a help tag; setting another's moves it, an empty tag removes it.
    const quint32 start = stored.ends[m_model->fields - 1];
    stored.text.truncate(start);
    stored.text += tag;
    stored.ends[m_model->fields] = quint32(stored.text.size());
    stored.helpTagColumn = tag.isEmpty() ? qint8(-1) : qint8(column);
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columns - 1),
                              {Qt::ToolTipRole});
}

QVariant ListBox::cellTag(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    for (int k = 0; k < ListRow::kMaxKeys; ++k)
        if (m_model->keyColumns[k] == column) return m_model->rows.at(row).keys[k];
    return {};
}

QStringList ListBox::columnTexts(int column) const {
    QStringList texts;
    texts.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        texts.append(cellText(row, column));
    return texts;
}

int ListBox::rowById(const QString& id) const {
    const auto it = m_model->serialById.constFind(id);
    return it == m_model->serialById.cend() ? -1 : m_model->positionOf(*it);
}

bool ListBox::isListed(const QString& id) const {
    return m_model->serialById.contains(id);
}

int ListBox::appendRow(const ListRow& row) {
    return insertRow(rowCount(), row);
}

int ListBox::insertRow(int position, const ListRow& row) {
    makeSortable();
    position = std::clamp(position, 0, rowCount());
    StoredRow stored = m_model->pack(row);
    m_model->index(stored);
    QList<StoredRow> one;
    one.append(std::move(stored));
    m_model->insert(position, std::move(one));
    return position;
}

void ListBox::insertRowsAtTop(const QList<ListRow>& rows) {
    QList<StoredRow> batch;
    batch.reserve(rows.size());
    for (const ListRow& row : rows) {
        if (m_model->serialById.contains(row.cells.value(m_model->idField))) continue;
        batch.append(m_model->pack(row));
        m_model->index(batch.last());
    }
    if (batch.isEmpty()) return;
    makeSortable();
    m_model->insert(0, std::move(batch));
}

void ListBox::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    QItemSelectionModel* selection = m_view->selectionModel();
    if (selection->currentIndex().isValid() && selection->currentIndex().row() == row)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    if (selection->isRowSelected(row, {}))
        selection->select(m_model->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // Deselecting ran the list's change handler, which may have changed the rows.
    if (row < rowCount()) m_model->remove(row);
}

void ListBox::clearRows() {
    m_generation.advance();
    m_view->selectionModel()->clear();
    m_model->clear();
}

bool ListBox::fill(const QList<ListRow>& rows, KnownIds known) {
    qsizetype next = 0;
    return fill(
        [&]() -> std::optional<ListRow> {
            if (next == rows.size()) return std::nullopt;
            return rows.at(next++);
        },
        known);
}

bool ListBox::fill(const NextRow& next, KnownIds known) {
    makeSortable();
    const RequestTicket ticket = m_generation.ticket();
    QElapsedTimer spent;
    spent.start();
    std::optional<ListRow> row = next();
    while (row) {
        QList<StoredRow> batch;
        batch.reserve(kBatchRows);
        // Known ids are looked up as each row goes in: a poll during the last yield may have listed one.
        for (; row && batch.size() < kBatchRows; row = next()) {
            if (known == KnownIds::Skip && m_model->serialById.contains(row->cells.value(m_model->idField)))
                continue;
            batch.append(m_model->pack(*row));
            m_model->index(batch.last());
        }
        m_model->insert(rowCount(), std::move(batch));
        if (row && spent.elapsed() >= g_fillBudgetMs) {
            QCoreApplication::processEvents();
            if (ticket.overtaken()) return false;
            spent.restart();
        }
    }
    return true;
}

void ListBox::setFillBudgetForTesting(int ms) {
    g_fillBudgetMs = ms;
}

int ListBox::selectedRow() const {
    int last = -1;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        last = std::max(last, index.row());
    return last;
}

bool ListBox::isSelected(int row) const {
    return row >= 0 && row < rowCount() && m_view->selectionModel()->isRowSelected(row, {});
}

void ListBox::selectRow(int row) {
    m_view->setCurrentIndex(m_model->index(row, m_view->focusColumn));
}

void ListBox::clearSelection() {
    m_view->clearSelection();
}

QRect ListBox::rowRect(int row) const {
    const QModelIndex base = m_model->index(row, 0);
    if (!base.isValid()) return {};
    const QHeaderView* heading = m_view->header();
    const int first = heading->logicalIndexAt(-heading->offset());
    const int last = heading->logicalIndexAt(heading->length() - heading->offset() - 1);
    return m_view->visualRect(base.sibling(row, first)) | m_view->visualRect(base.sibling(row, last));
}

void ListBox::makeSortable() {
    // Done with the first row: before there is one, a heading click has nothing to order.
    if (m_sortable) return;
    m_sortable = true;
    m_view->header()->setSectionsClickable(true);
    connect(m_view->header(), &QHeaderView::sectionClicked, this, &ListBox::sortByHeading);
}

void ListBox::resetHeadingOrder() {
    m_view->header()->setSortIndicator(0, Qt::AscendingOrder);
    m_view->header()->setSortIndicatorShown(false);
}

void ListBox::sortByHeading(int column) {
    // The heading has already turned its indicator: the same column again reverses the order. The first
    // click after the order was reset sorts ascending, whichever column the hidden indicator was on.
    QHeaderView* heading = m_view->header();
    if (!heading->isSortIndicatorShown()) heading->setSortIndicator(column, Qt::AscendingOrder);
    heading->setSortIndicatorShown(true);
    const Qt::SortOrder order =
        heading->sortIndicatorSection() == column ? heading->sortIndicatorOrder() : Qt::AscendingOrder;
    heading->setSortIndicator(column, order);
    m_model->sort(column, order);
}
