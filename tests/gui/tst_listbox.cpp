// The list-box control shared by the mailbox, member and event lists.
#include "ui/listbox.h"
#include "widgetprobes.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Builds a row whose first cell shows the text, or the id when no text is given, and whose second
// cell holds the id. For example, row("3", "three") gives the cells {"three", "3"}.
ListRow row(const QString& id, const QString& text = {}) {
    ListRow r;
    r.cells = QStringList{text.isEmpty() ? id : text, id};
    return r;
}

// Reads column 1, where row() puts the id, so each comparison checks row order by id.
QStringList ids(const ListBox& list) {
    return list.columnTexts(1);
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
    std::unique_ptr<ListBox> list;

    // The leading :: reaches the free helper from widgetprobes.h; without it, name lookup would
    // find this member and call itself forever.
    void clickHeading(int column) { ::clickHeading(list.get(), column); }

private slots:
    // Qt Test runs init before every test function, so each test starts with a fresh, shown
    // 300x200 list. Resetting the fill budget undoes the zero budget that
    // fillStopsWhenClearedDuringYield sets.
    void init() {
        list = std::make_unique<ListBox>(nullptr, 1, QStringList{QStringLiteral("A"), QStringLiteral("B")});
        list->widget()->resize(300, 200);
        list->widget()->show();
        ListBox::setFillBudgetForTesting(ListBox::kFillBudgetMs);
    }
    // Runs after every test, destroying the list so no widget or queued timer outlives the test
    // that made it.
    void cleanup() { list.reset(); }

    void indexFollowsEveryChange();
    void fillSkipsListedRowsAndTags();
    void fillStopsWhenClearedDuringYield();
    void headingClickOrdersByRowKeys();
    void headingSortKeepsEqualRowsInOrder();
    void headingSortKeepsSelectionQuietly();
    void fillListsKnownIdsWhenAsked();
    void removedRowLeavesNoSelection();
    void cellEditsKeepTheOtherCells();
    void textsSortAsPeopleRead_data();
    void textsSortAsPeopleRead();
    void valuesAreNoColumns();
    void stateShowsAndSays();
};

// insertRow(0) shifts the earlier rows down, so "b" moves from row 1 to row 2. The index must
// report that new position, not the one returned by appendRow.
void TestListBox::indexFollowsEveryChange() {
    list->appendRow(row("a"));
    const int b = list->appendRow(row("b"));
    QCOMPARE(b, 1);
    list->insertRow(0, row("c"));
    QCOMPARE(ids(*list), (QStringList{"c", "a", "b"}));
    QCOMPARE(list->rowById("b"), 2);

    list->removeRow(list->rowById("b"));
    QVERIFY(!list->isListed("b"));
    QCOMPARE(ids(*list), (QStringList{"c", "a"}));

    // The first of the list ends up uppermost; listed ids and repeats give no second row.
    list->insertRowsAtTop({row("x"), row("a"), row("y"), row("x")});
    // "x" and "y" are new and land in the given order above "c". "a" is already listed and the
    // second "x" repeats, so only two rows are added and "y" sits at row 1.
    QCOMPARE(ids(*list), (QStringList{"x", "y", "c", "a"}));
    QCOMPARE(list->rowById("y"), 1);

    // A ticket taken before clearRows must report overtaken afterwards, while one taken after the
    // clear must not.
    const RequestTicket before = list->ticket();
    QVERIFY(!before.overtaken());
    list->clearRows();
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(!list->isListed("x"));
    QVERIFY(before.overtaken());
    QVERIFY(!list->ticket().overtaken());
}

// fill appends after the existing rows and skips the listed "2" and the repeated "1", giving 2, 1,
// 3. With key column 0, keys[0] = 42 becomes the tag of cell 0, and the help tag goes to column 1
// as helpTagColumn says. true means the fill ran to its end.
void TestListBox::fillSkipsListedRowsAndTags() {
    list->appendRow(row("2"));
    ListRow tagged = row("3", "three");
    list->setKeyColumns({0});
    tagged.keys = {42, 0};
    tagged.helpTagColumn = 1;
    tagged.helpTag = QStringLiteral("Online now");
    QVERIFY(list->fill({row("1"), row("2"), tagged, row("1")}));
    QCOMPARE(ids(*list), (QStringList{"2", "1", "3"}));
    QCOMPARE(list->cellTag(list->rowById("3"), 0).toLongLong(), 42);
    QCOMPARE(list->helpTag(list->rowById("3"), 1), QStringLiteral("Online now"));
}

// A zero budget makes fill yield before it finishes. The single-shot timer fires in that yield and
// replaces the contents, so fill must report false and add none of its 2000 rows to the new list.
void TestListBox::fillStopsWhenClearedDuringYield() {
    ListBox::setFillBudgetForTesting(0);
    QList<ListRow> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append(row(QString::number(i)));
    // Runs at the fill's first yield, as a view change would.
    QTimer::singleShot(0, list.get(), [this] {
        list->clearRows();
        list->appendRow(row("other"));
    });
    QVERIFY(!list->fill(rows));
    QCOMPARE(ids(*list), QStringList{"other"});
}

void TestListBox::headingClickOrdersByRowKeys() {
    // Column 0 orders by the number each row carries, not by its text.
    list->setKeyColumns({0});
    // Gives column 0 the row's text as a number, so "9" carries 9.0 and sorts before "10", though
    // as text "10" comes first.
    const auto numbered = [](const QString& id, const QString& text) {
        ListRow r = row(id, text);
        r.keys = {text.toDouble(), 0};
        return r;
    };
    // fill keeps the given order and shows no sort indicator until a heading is clicked.
    list->fill({numbered("i1", "10"), numbered("i2", "9"), numbered("i3", "100")});
    QVERIFY(!list->header()->isSortIndicatorShown());

    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"})); // numbers, not texts
    QVERIFY(list->header()->isSortIndicatorShown());
    // A second click on the same heading reverses the order: 100, 10, 9.
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i3", "i1", "i2"}));

    // Column 1 has no keys: its texts decide.
    clickHeading(1);
    // Column 1 holds the ids, so ascending by text gives i1, i2, i3, even though column 0 was left
    // descending.
    QCOMPARE(ids(*list), (QStringList{"i1", "i2", "i3"}));

    list->resetHeadingOrder();
    QVERIFY(!list->header()->isSortIndicatorShown());
    // After a reset the first click sorts ascending, also on the column the indicator was left on.
    list->clearRows();
    list->fill({numbered("i1", "10"), numbered("i2", "9"), numbered("i3", "100")});
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"}));
}

// "c" carries key 1.0 and the others 5.0. Descending must give a, b, d, c rather than d, b, a, c,
// the plain reverse of ascending. So equal rows keep their fill order in both directions.
void TestListBox::headingSortKeepsEqualRowsInOrder() {
    // Equal keys keep the order the rows had, in both directions.
    list->setKeyColumns({0});
    QList<ListRow> rows;
    for (const char* id : {"a", "b", "c", "d"}) {
        ListRow r = row(QLatin1String(id), QStringLiteral("same"));
        r.keys = {QLatin1String(id) == QLatin1String("c") ? 1.0 : 5.0, 0};
        rows.append(r);
    }
    list->fill(rows);
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"c", "a", "b", "d"}));
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"a", "b", "d", "c"}));
}

// The sort moves "c" from row 1 to row 2. The selection follows the row, and selectionChanged
// stays silent because the chosen row is the same.
void TestListBox::headingSortKeepsSelectionQuietly() {
    list->fill({row("b"), row("c"), row("a")});
    list->selectRow(list->rowById("c"));
    QSignalSpy changes(list.get(), &ListBox::selectionChanged);

    clickHeading(0);

    QCOMPARE(ids(*list), (QStringList{"a", "b", "c"}));
    QCOMPARE(list->selectedRow(), list->rowById("c"));
    QCOMPARE(changes.count(), 0);
}

// With KnownIds::List the existing "1" stays first and both new "1" rows are added, giving 1, 1,
// 2, 1.
void TestListBox::fillListsKnownIdsWhenAsked() {
    // A member listed twice by the service gets two rows; the index finds one of them while any is left.
    list->appendRow(row("1", "first"));
    QVERIFY(list->fill({row("1", "second"), row("2"), row("1", "third")}, ListBox::KnownIds::List));
    QCOMPARE(ids(*list), (QStringList{"1", "1", "2", "1"}));
    // The index points at the last row added for id 1, row 3, whose text is "third".
    QCOMPARE(list->cellText(list->rowById("1"), 0), QStringLiteral("third"));
    // After row 3 goes, the index must fall back to a remaining "1" row; after rows 0 and 0 go,
    // none is left and rowById gives -1.
    list->removeRow(3);
    QVERIFY(list->isListed("1"));
    QCOMPARE(list->cellText(list->rowById("1"), 1), QStringLiteral("1"));
    list->removeRow(0);
    list->removeRow(0);
    QVERIFY(!list->isListed("1"));
    QCOMPARE(list->rowById("1"), -1);
}

// clickRow selects row 1 as a user would. Removing that row must emit selectionChanged once and
// leave no row selected.
void TestListBox::removedRowLeavesNoSelection() {
    list->fill({row("a"), row("b"), row("c")});
    clickRow(list.get(), 1);
    QCOMPARE(list->selectedRow(), 1);
    QSignalSpy changes(list.get(), &ListBox::selectionChanged);
    list->removeRow(1);
    // The neighbour that moves up is not chosen in its place.
    QCOMPARE(ids(*list), (QStringList{"a", "c"}));
    QCOMPARE(list->selectedRow(), -1);
    QCOMPARE(changes.count(), 1);
}

// Three columns, with ids in column 2 and keys in column 1. keys[0] = 12 therefore tags cell 1.
// Each edit must leave the other cells, the help tag, the key and the id index untouched, and
// column 0, not being a key column, has no tag.
void TestListBox::cellEditsKeepTheOtherCells() {
    const QStringList headings{"A", "B", "C"};
    ListBox three(nullptr, 2, headings);
    three.setKeyColumns({1});
    ListRow r;
    r.cells = QStringList{"mark", "member", "id7"};
    r.keys = {12, 0};
    r.helpTagColumn = 0;
    r.helpTag = QStringLiteral("Unread");
    three.appendRow(r);
    three.setCellText(0, 0, QString());
    QCOMPARE(three.columnTexts(1), QStringList{"member"});
    QCOMPARE(three.helpTag(0, 0), QStringLiteral("Unread"));
    three.setHelpTag(0, 0, QString());
    three.setCellText(0, 0, QStringLiteral("\u2714"));
    three.setCellText(0, 1, QStringLiteral("a longer member text"));
    QCOMPARE(three.cellText(0, 0), QStringLiteral("\u2714"));
    QCOMPARE(three.cellText(0, 1), QStringLiteral("a longer member text"));
    QCOMPARE(three.cellText(0, 2), QStringLiteral("id7"));
    QCOMPARE(three.helpTag(0, 0), QString());
    QCOMPARE(three.cellTag(0, 1).toDouble(), 12.0);
    QVERIFY(!three.cellTag(0, 0).isValid());
    QCOMPARE(three.rowById("id7"), 0);
}

// Each data row gives the default locale, whether column 0 sorts numbers by value, the texts in
// insertion order and the expected ascending order. Descending is checked as its exact reverse.
// Accented letters sort with their base letter even under C, and case does not split the alphabet.
void TestListBox::textsSortAsPeopleRead_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("ascending");
    const QStringList greetings{"Your turn", "\u00C7a va", "Bonjour", "Zut"};
    const QStringList ordered{"Bonjour", "\u00C7a va", "Your turn", "Zut"};
    QTest::newRow("accented capital with its letter") << "en_GB" << false << greetings << ordered;
    QTest::newRow("also under C") << "C" << false << greetings << ordered;
    QTest::newRow("lower case among upper") << "C" << false << QStringList{"Zed", "anna", "Bob", "zara"}
                                            << QStringList{"anna", "Bob", "zara", "Zed"};
    QTest::newRow("French") << "fr_FR" << false << QStringList{"\u00E9t\u00E9", "ete", "etre", "\u00EAtre"}
                            << QStringList{"ete", "\u00E9t\u00E9", "etre", "\u00EAtre"};
    QTest::newRow("numbers by value where a column holds them")
        << "C" << true << QStringList{"2018-10-01", "2018-9-30", "2018-09-05"}
        << QStringList{"2018-09-05", "2018-9-30", "2018-10-01"};
    QTest::newRow("numbers as text elsewhere")
        << "C" << false << QStringList{"r10", "r9", "r100"} << QStringList{"r10", "r100", "r9"};
}

void TestListBox::textsSortAsPeopleRead() {
    QFETCH(QString, locale);
    QFETCH(bool, numeric);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, ascending);
    // The default locale is restored before any QCOMPARE, because a failing comparison returns
    // from the function and would leave the locale changed for later data rows and tests.
    QLocale::setDefault(QLocale(locale));
    if (numeric) list->setNumericColumns({0});
    for (const QString& text : texts)
        list->appendRow(row(text, text));
    clickHeading(0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    const QStringList up = list->columnTexts(0);
    clickHeading(0);
    const QStringList down = list->columnTexts(0);
    QLocale::setDefault(QLocale::system());
    QCOMPARE(up, ascending);
    QCOMPARE(down, descending);
}

void TestListBox::valuesAreNoColumns() {
    // Two columns and two values; the id is the first value.
    ListBox box(nullptr, 2, {QStringLiteral("A"), QStringLiteral("B")}, 2);
    ListRow r;
    r.cells = QStringList{"a", "b", "id1", "77"};
    box.appendRow(r);
    QCOMPARE(box.columnCount(), 2);
    // fieldCount counts columns plus values, 2 + 2 = 4. The view's model still exposes only the
    // two columns, and value fields report as hidden.
    QCOMPARE(box.fieldCount(), 4);
    QVERIFY(!box.isColumnHidden(1) && box.isColumnHidden(2) && box.isColumnHidden(3));
    QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(box.widget())->model();
    QCOMPARE(model->columnCount(), 2);
    // Reached by the list box and, for the view's own users, as roles of each cell.
    QCOMPARE(box.value(0, 3), QStringLiteral("77"));
    QCOMPARE(box.values(2), QStringList{"id1"});
    // valueRole(3) turns field 3 into a data role readable on any cell of the row, here column 1.
    QCOMPARE(model->index(0, 1).data(ListBox::valueRole(3)).toString(), QStringLiteral("77"));
    QCOMPARE(box.rowById(QStringLiteral("id1")), 0);
    // A column is no value, nor a value a cell.
    QCOMPARE(box.value(0, 1), QString());
    QCOMPARE(box.cellText(0, 2), QString());
}

// setStateColumn(0) replaces column 0's given text with a glyph for the state. The heading keeps
// showing " " while its accessible text is the name from setHeadingName. The state words, joined
// by ", ", are the marker's accessible text and the other cells' accessible description.
void TestListBox::stateShowsAndSays() {
    ListBox box(nullptr, 1, {QStringLiteral(" "), QStringLiteral("Name")});
    box.setStateColumn(0);
    box.setHeadingName(0, QStringLiteral("Status"));
    ListRow r;
    r.cells = QStringList{"stale text", "Sam"};
    r.state = RowState::Unread | RowState::ServiceAlert;
    box.appendRow(r);
    QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(box.widget())->model();
    const QModelIndex marker = model->index(0, 0);
    const QModelIndex name = model->index(0, 1);
    // Drawn: the glyph of the state; said: its words.
    QCOMPARE(box.cellText(0, 0), QStringLiteral("\u2022"));
    QCOMPARE(marker.data(Qt::AccessibleTextRole).toString(), QStringLiteral("unread, service alert"));
    QCOMPARE(name.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("unread, service alert"));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" "));
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
             QStringLiteral("Status"));
    // Read, then answered: the marker and the words follow the state.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // A state change must come out as exactly one dataChanged signal, so views redraw the glyph
    // and screen readers learn the new words.
    box.setRowState(0, RowState::Answered);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.cellText(0, 0), QStringLiteral("\u2714"));
    QCOMPARE(name.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("answered"));
    // An empty state clears the glyph and the marker text and removes the description entirely, so
    // its variant is invalid rather than empty.
    box.setRowState(0, {});
    QCOMPARE(box.cellText(0, 0), QString());
    QVERIFY(marker.data(Qt::AccessibleTextRole).toString().isEmpty());
    QVERIFY(!name.data(Qt::AccessibleDescriptionRole).isValid());
    // Deleted wins over unread in the glyph; the words say both.
    box.setRowState(0, RowState::Unread | RowState::Deleted);
    QCOMPARE(box.cellText(0, 0), QStringLiteral("\u25CA"));
    QCOMPARE(name.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("unread, deleted"));
}

// QTEST_MAIN creates the application object that the shown widgets need and runs the private slots
// in order, calling init and cleanup around each. The moc include is needed because this Q_OBJECT
// class is declared in the .cpp file.
QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
