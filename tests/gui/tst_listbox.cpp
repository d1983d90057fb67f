// The list-box control shared by the mailbox, member and event lists.
#include "shell/listbox.h"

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
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out.append(list.topLevelItem(i)->text(1));
    return out;
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
    std::unique_ptr<ListBox> list;

    void clickHeading(int column) {
        QHeaderView* h = list->header();
        QTest::mouseClick(
            h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }

private slots:
    void init() {
        list = std::make_unique<ListBox>(nullptr, 1);
        list->setColumnCount(2);
        list->resize(300, 200);
        list->show();
        ListBox::setFillBudgetForTesting(50);
    }
    void cleanup() { list.reset(); }

    void indexFollowsEveryChange();
    void fillSkipsListedRowsAndTags();
    void fillStopsWhenClearedDuringYield();
    void headingClickOrdersWithTheWindowsComparison();
    void headingSortKeepsSelectionQuietly();
};

void TestListBox::indexFollowsEveryChange() {
    list->appendRow(row("a"));
    QTreeWidgetItem* b = list->appendRow(row("b"));
    list->insertRow(0, row("c"));
    QCOMPARE(ids(*list), (QStringList{"c", "a", "b"}));
    QCOMPARE(list->rowById("b"), b);

    list->removeRow(b);
    QVERIFY(!list->isListed("b"));
    QCOMPARE(ids(*list), (QStringList{"c", "a"}));

    // The first of the list ends up uppermost; listed ids and repeats give no second row.
    list->insertRowsAtTop({row("x"), row("a"), row("y"), row("x")});
    QCOMPARE(ids(*list), (QStringList{"x", "y", "c", "a"}));
    QVERIFY(list->rowById("y") == list->topLevelItem(1));

    const quint64 before = list->generation();
    list->clearRows();
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!list->isListed("x"));
    QCOMPARE(list->generation(), before + 1);
}

void TestListBox::fillSkipsListedRowsAndTags() {
    list->appendRow(row("2"));
    ListRow tagged = row("3", "three");
    tagged.tagColumn = 0;
    tagged.tag = qint64(42);
    tagged.helpTagColumn = 1;
    tagged.helpTag = QStringLiteral("Online now");
    QVERIFY(list->fill({row("1"), row("2"), tagged, row("1")}));
    QCOMPARE(ids(*list), (QStringList{"2", "1", "3"}));
    QCOMPARE(list->rowById("3")->data(0, ListBox::kTagRole).toLongLong(), 42);
    QCOMPARE(list->rowById("3")->toolTip(1), QStringLiteral("Online now"));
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

void TestListBox::headingClickOrdersWithTheWindowsComparison() {
    QList<int> seenRows;
    list->setCompareRows([&](int row1, int row2, int column, int& result) {
        seenRows << row1 << row2;
        if (column != 0) return false;
        const int a = list->topLevelItem(row1)->text(0).toInt();
        const int b = list->topLevelItem(row2)->text(0).toInt();
        result = a < b ? -1 : a > b;
        return true;
    });
    list->fill({row("i1", "10"), row("i2", "9"), row("i3", "100")});
    QVERIFY(!list->header()->isSortIndicatorShown());

    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"})); // numbers, not texts
    for (int r : seenRows)
        QVERIFY(r >= 0 && r < 3);
    QVERIFY(list->header()->isSortIndicatorShown());
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i3", "i1", "i2"}));

    // The comparison declines column 1: its texts decide.
    clickHeading(1);
    QCOMPARE(ids(*list), (QStringList{"i1", "i2", "i3"}));

    list->resetHeadingOrder();
    QVERIFY(!list->header()->isSortIndicatorShown());
    // After a reset the first click sorts ascending, also on the column the indicator was left on.
    list->clearRows();
    list->fill({row("i1", "10"), row("i2", "9"), row("i3", "100")});
    clickHeading(0);
    QCOMPARE(ids(*list), (QStringList{"i2", "i1", "i3"}));
}

void TestListBox::headingSortKeepsSelectionQuietly() {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->fill({row("b"), row("c"), row("a")});
    list->rowById("c")->setSelected(true);
    QSignalSpy changes(list.get(), &QTreeWidget::itemSelectionChanged);

    clickHeading(0);

    QCOMPARE(ids(*list), (QStringList{"a", "b", "c"}));
    QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->rowById("c")});
    QCOMPARE(changes.count(), 0);
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
