// The main window by keyboard and screen reader: accessible names, the Tab order, arrow keys in the lists.
#include "windowtest.h"

#include "shell/orvelle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>

namespace {

QString nameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// The control that has the focus, by the name the window gives it (the tab bar stands for its panel).
QString focused() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return QStringLiteral("<none>");
    if (qobject_cast<QTabBar*>(w) && w->parentWidget()) return w->parentWidget()->objectName();
    return w->objectName();
}

} // namespace

class TestAccessibility : public WindowTest {
    Q_OBJECT
    int addRow(ListBox* list, const QString& id) {
        if (list == w()->mBox)
            return w()->appendMailboxRow({QString(), QStringLiteral("77"), QStringLiteral("1 Jan 2024 10:00"),
                                          QStringLiteral("about ") + id, id, QStringLiteral("77")},
                                         1700000000);
        ListRow row;
        row.cells = QStringList{id, id, id};
        return list->appendRow(row);
    }
    static QString selectedText(ListBox* list, int column) {
        const int row = list->selectedRow();
        return row >= 0 ? list->cellText(row, column) : QStringLiteral("<0 selected>");
    }

private slots:
    void everyControlIsNamed();
    void namesFollowCaptionThenHelpTag_data();
    void namesFollowCaptionThenHelpTag();
    void popupsTellWhatTheyAreFor();
    void tabFollowsReadingOrder_data();
    void tabFollowsReadingOrder();
    void listBoxesByArrowKeys_data();
    void listBoxesByArrowKeys();
};

void TestAccessibility::everyControlIsNamed() {
    // Everything the keyboard can reach on this window, the tab panel's inner pieces included.
    QStringList unnamed;
    int reachable = 0;
    for (QWidget* c : w()->findChildren<QWidget*>()) {
        if (c->window() != w() || !(c->focusPolicy() & Qt::TabFocus)) continue;
        ++reachable;
        if (nameOf(c).trimmed().isEmpty())
            unnamed << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(' ') + c->objectName();
    }
    QVERIFY(reachable >= 19);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    // Labels are read by their text.
    QCOMPARE(nameOf(w()->newMsgInfo), QStringLiteral("You have 0 new messages"));
    QCOMPARE(nameOf(w()->listInfo), w()->listInfo->text());
}

void TestAccessibility::namesFollowCaptionThenHelpTag_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // A caption names a control; without one, its help tag does; with neither, what it holds.
    QTest::newRow("caption") << "sendMessage"
                             << "Send";
    QTest::newRow("caption on the Events tab") << "calView"
                                               << "View on SKEV";
    QTest::newRow("help tag") << "msgDelete"
                              << "Delete highlighted message from mailbox";
    QTest::newRow("help tag, hidden at start") << "launchWeb"
                                               << "Click to open the link in this message";
    QTest::newRow("icon without help tag") << "refreshCalendar"
                                           << "Refresh calendar";
    // Qt names a popup after its chosen item on Linux; what it is for is its description.
    QTest::newRow("mailbox view popup") << "msgView"
                                        << "Inbox";
    QTest::newRow("mailbox list") << "mBox"
                                  << "Mailbox";
    QTest::newRow("member list popup") << "memberView"
                                       << "Search";
    QTest::newRow("member list") << "memberResults"
                                 << "Members";
    QTest::newRow("event list") << "eventList"
                                << "Events";
    QTest::newRow("composer") << "composer"
                              << "Message to send";
    QTest::newRow("picture keeps its help tag as description") << "previewPic"
                                                               << "Member picture";
}

void TestAccessibility::namesFollowCaptionThenHelpTag() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget* c = w()->findChild<QWidget*>(control);
    QVERIFY(c);
    QCOMPARE(nameOf(c), name);
    // A help tag is also there to be read, as the description.
    if (!c->toolTip().isEmpty())
        QCOMPARE(QAccessible::queryAccessibleInterface(c)->text(QAccessible::Description), c->toolTip());
}

void TestAccessibility::popupsTellWhatTheyAreFor() {
    QCOMPARE(QAccessible::queryAccessibleInterface(w()->msgView)->text(QAccessible::Description),
             QStringLiteral("Mailbox view"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w()->memberView)->text(QAccessible::Description),
             QStringLiteral("Member list"));
    w()->memberView->setCurrentIndex(1);
    QCOMPARE(nameOf(w()->memberView), QStringLiteral("Online"));
}

void TestAccessibility::tabFollowsReadingOrder_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Messages") << 0 << QStringList{"modePanel",   "refreshMailbox", "msgView",
                                                  "mBox",        "msgDelete",      "noteAdd",
                                                  "messageText", "attachProfile",  "attachmentList",
                                                  "launchWeb",   "launchCalendar", "composer",
                                                  "sendMessage"};
    QTest::newRow("Members") << 1
                             << QStringList{"modePanel", "memberView", "memberResults", "composer",
                                            "sendMessage"};
    QTest::newRow("Events") << 2
                            << QStringList{"modePanel", "eventList", "refreshCalendar", "calView",
                                           "eventDesc"};
}

void TestAccessibility::tabFollowsReadingOrder() {
    QFETCH(int, tab);
    QFETCH(QStringList, order);
    WindowFixture::service().on(QStringLiteral("calendar"),
                                FakeService::Reply::json(QByteArray(R"({"status":"ok","calendar":[]})")));
    w()->modePanel->setCurrentIndex(tab);
    // Every control of the tab on and showing, as after a message with all its references.
    for (const QString& name : order) {
        QWidget* c = w()->findChild<QWidget*>(name);
        QVERIFY2(c, qPrintable(name));
        c->setEnabled(true);
        c->show();
    }
    w()->modePanel->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focused(), QStringLiteral("modePanel"));
    QStringList visited{focused()};
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focused();
    }
    // Round the window once and back to the start.
    QCOMPARE(visited, order + QStringList{"modePanel"});
}

void TestAccessibility::listBoxesByArrowKeys_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("idColumn");
    QTest::newRow("mailbox") << "mBox" << 0 << 4;
    QTest::newRow("members") << "memberResults" << 1 << 0;
    QTest::newRow("events") << "eventList" << 2 << 0;
}

void TestAccessibility::listBoxesByArrowKeys() {
    QFETCH(QString, list);
    QFETCH(int, tab);
    QFETCH(int, idColumn);
    svc().on(QStringLiteral("calendar"),
             FakeService::Reply::json(QByteArray(R"({"status":"ok","calendar":[]})")));
    w()->modePanel->setCurrentIndex(tab);
    ListBox* box = list == QLatin1String("mBox")            ? w()->mBox
                   : list == QLatin1String("memberResults") ? w()->memberResults
                                                            : w()->eventList;
    QCOMPARE(box->widget()->objectName(), list);
    for (const char* id : {"r1", "r2", "r3"})
        addRow(box, QLatin1String(id));
    box->widget()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->widget()->hasFocus());

    // Coming in, the first row is the current one without being chosen: nothing is fetched by Tab alone.
    QCOMPARE(selectedText(box, idColumn), QStringLiteral("<0 selected>"));
    QTest::keyClick(box->widget(), Qt::Key_Down);
    QTRY_COMPARE(selectedText(box, idColumn), QStringLiteral("r2"));
    QTest::keyClick(box->widget(), Qt::Key_Home);
    QTRY_COMPARE(selectedText(box, idColumn), QStringLiteral("r1"));
    QTest::keyClick(box->widget(), Qt::Key_End);
    QTRY_COMPARE(selectedText(box, idColumn), QStringLiteral("r3"));
    QTest::keyClick(box->widget(), Qt::Key_Up);
    QTRY_COMPARE(selectedText(box, idColumn), QStringLiteral("r2"));
    if (box == w()->mBox) {
        // Moving by keys shows the message as a click does.
        QTRY_COMPARE(svc().last(QStringLiteral("message")).field("ID"), QStringLiteral("r2"));
    }
}

ORVELLE_WINDOW_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
