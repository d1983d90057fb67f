// The list-box control shared by the mailbox, member and event lists.
#include "shell/listbox.h"
#include "widgetprobes.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

ListRow row(const QString& id, const QString& text = {}) {
    ListRow r;
    r.cells = QStringList{text.isEmpty() ? id : text, id};
    return r;
}

QStringList ids(const ListBox& list) {
    return list.columnTexts(1);
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
    std::unique_ptr<ListBox> list;

    void clickHeading(int column) { ::clickHeading(list.get(), column); }

private slots:
    void init() {
        list = std::make_unique<ListBox>(nullptr, 1, QStringList{QStringLiteral("A"), QStringLiteral("B")});
        list->widget()->resize(300, 200);
        list->widget()->show();
        ListBox::setFillBudgetForTesting(ListBox::kFillBudgetMs);
    }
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
};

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
    QCOMPARE(ids(*list), (QStringList{"x", "y", "c", "a"}));
    QCOMPARE(list->rowById("y"), 1);

    const quint64 before = list->generation();
    list->clearRows();
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(!list->isListed("x"));
    QCOMPARE(list->generation(), before + 1);
}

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
    const auto numbered = [](const QString& id, const QString& text) {
        ListRow r = row(id, text);
        r.keys = {text.toDouble(), 0};
        return r;
    };
    list->fill({numbered("i1", "10"), numbered("i2", "9"), numbered("i3", "100")});
    QVERIFY(!list->header()->isSortIndicatorShown());

    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"})); // numbers, not texts
    QVERIFY(list->header()->isSortIndicatorShown());
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i3", "i1", "i2"}));

    // Column 1 has no keys: its texts decide.
    clickHeading(1);
    QCOMPARE(ids(*list), (QStringList{"i1", "i2", "i3"}));

    list->resetHeadingOrder();
    QVERIFY(!list->header()->isSortIndicatorShown());
    // After a reset the first click sorts ascending, also on the column the indicator was left on.
    list->clearRows();
    list->fill({numbered("i1", "10"), numbered("i2", "9"), numbered("i3", "100")});
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"}));
}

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

void TestListBox::headingSortKeepsSelectionQuietly() {
    list->fill({row("b"), row("c"), row("a")});
    list->selectRow(list->rowById("c"));
    QSignalSpy changes(list.get(), &ListBox::selectionChanged);

    clickHeading(0);

    QCOMPARE(ids(*list), (QStringList{"a", "b", "c"}));
    QCOMPARE(list->selectedRow(), list->rowById("c"));
    QCOMPARE(changes.count(), 0);
}

void TestListBox::fillListsKnownIdsWhenAsked() {
    // A member listed twice by the service gets two rows; the index finds one of them while any is left.
    list->appendRow(row("1", "first"));
    QVERIFY(list->fill({row("1", "second"), row("2"), row("1", "third")}, ListBox::KnownIds::List));
    QCOMPARE(ids(*list), (QStringList{"1", "1", "2", "1"}));
    QCOMPARE(list->cellText(list->rowById("1"), 0), QStringLiteral("third"));
    list->removeRow(3);
    QVERIFY(list->isListed("1"));
    QCOMPARE(list->cellText(list->rowById("1"), 1), QStringLiteral("1"));
    list->removeRow(0);
    list->removeRow(0);
    QVERIFY(!list->isListed("1"));
    QCOMPARE(list->rowById("1"), -1);
}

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

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
