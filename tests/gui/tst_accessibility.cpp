// The windows by keyboard and screen reader: accessible names, the Tab order, arrow keys in the lists,
// the lists read as tables the way a screen reader reads them, and what a reader is told of changes.
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "members/profileentry.h"
#include "members/profileviewer.h"
#include "members/searchentry.h"
#include "messages/messagesearch.h"
#include "service/timefmt.h"
#include "settings/aboutwindow.h"
#include "settings/settingswindow.h"
#include "shell/orvelle.h"
#include "upload/uploader.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using Reply = FakeService::Reply;

namespace {

const QString kOwn = QStringLiteral("1234");

// An inbox of three: unread from 77, read and answered from 88, an unread alert from SKEV itself.
QJsonArray threeMessages() {
    QJsonObject answered = listEntry(QStringLiteral("m2"), QStringLiteral("88"), kOwn, QStringLiteral("y"),
                                     1700000200, QStringLiteral("Thanks"));
    answered.insert(QStringLiteral("replied"), QStringLiteral("y"));
    QJsonArray inbox{listEntry(QStringLiteral("m1"), QStringLiteral("77"), kOwn, QStringLiteral("n"),
                               1700000300, QStringLiteral("Hello")),
                     answered,
                     listEntry(QStringLiteral("m3"), QStringLiteral("-1"), kOwn, QStringLiteral("n"),
                               1700000100, QStringLiteral("Maintenance tonight"))};
    for (qsizetype i = 0; i < inbox.size(); ++i) {
        QJsonObject entry = inbox.at(i).toObject();
        if (!entry.contains(QStringLiteral("replied")))
            entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
        inbox[i] = entry;
    }
    return inbox;
}

QJsonObject member(const QString& id, const QString& nic, const QString& online, const QString& country) {
    return QJsonObject{{"memberid", id},   {"nic", nic},         {"fname", ""},
                       {"lname", ""},      {"country", country}, {"city", "X"},
                       {"online", online}, {"last_logon", ""},   {"tagtext", ""}};
}

Reply threeMembers() {
    return Reply::json(QJsonObject{
        {"status", "ok"},
        {"info", "online"},
        {"members", QJsonArray{member("95", "Sam", "y", "Wales"), member("1021", "ann", "n", "UK"),
                               member("7", "Kim", "y", "France")}}});
}

Reply twoEvents() {
    const auto event = [](const char* id, const char* title, const char* start) {
        return QJsonObject{{"event", id},       {"title", title}, {"eventstart", start},
                           {"eventend", ""},    {"time", ""},     {"finish", ""},
                           {"description", ""}, {"location", ""}, {"img", ""}};
    };
    return Reply::json(QJsonObject{{"status", "ok"},
                                   {"calendar", QJsonArray{event("12", "Club night", "2018-03-05"),
                                                           event("13", "Bike tour", "2018-05-20")}}});
}

QAbstractItemModel* modelOf(ListBox* list) {
    return qobject_cast<QAbstractItemView*>(list->widget())->model();
}

// A cell as a reader says it: its name, then its description when it has one.
QString said(QAccessibleInterface* cell) {
    if (!cell) return QStringLiteral("<no cell>");
    const QString description = cell->text(QAccessible::Description);
    return cell->text(QAccessible::Name) +
           (description.isEmpty() ? QString() : QStringLiteral(" (") + description + u')');
}

// What the accessibility layer tells readers, recorded in place of a platform bridge.
QList<QPair<QObject*, QAccessible::Event>> g_told;
void recordTold(QAccessibleEvent* event) {
    g_told.append({event->object(), event->type()});
}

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
        if (list == mBox()) return f.addToMailbox(readEntry(id, QStringLiteral("77"), w()->SKEVmemberid()));
        ListRow row;
        row.cells = QStringList{id, id, id};
        return list->appendRow(row);
    }
    static QString selectedText(ListBox* list, int field) {
        const int row = list->selectedRow();
        if (row < 0) return QStringLiteral("<0 selected>");
        return list->isColumnHidden(field) ? list->value(row, field) : list->cellText(row, field);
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
    void listsReadAsTables_data();
    void listsReadAsTables();
    void focusLandsOnCellThatSpeaks_data();
    void focusLandsOnCellThatSpeaks();
    void listModelsPassModelTester_data();
    void listModelsPassModelTester();
    void everyControlOfEveryWindowIsNamed_data();
    void everyControlOfEveryWindowIsNamed();
    void readerIsToldOfChanges();

private:
    // Fills a list through what the program does, as a member does it.
    void fill(const QString& list);
    ListBox* listNamed(const QString& list);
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
    QCOMPARE(nameOf(newMsgInfo()), QStringLiteral("You have 0 new messages"));
    QCOMPARE(nameOf(listInfo()), listInfo()->text());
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
    QCOMPARE(QAccessible::queryAccessibleInterface(msgView())->text(QAccessible::Description),
             QStringLiteral("Mailbox view"));
    QCOMPARE(QAccessible::queryAccessibleInterface(memberView())->text(QAccessible::Description),
             QStringLiteral("Member list"));
    memberView()->setCurrentIndex(1);
    QCOMPARE(nameOf(memberView()), QStringLiteral("Online"));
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
    modePanel()->setCurrentIndex(tab);
    // Every control of the tab on and showing, as after a message with all its references.
    for (const QString& name : order) {
        QWidget* c = w()->findChild<QWidget*>(name);
        QVERIFY2(c, qPrintable(name));
        c->setEnabled(true);
        c->show();
    }
    modePanel()->setFocus(Qt::TabFocusReason);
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
    QTest::newRow("members") << "memberResults" << 1 << 1;
    QTest::newRow("events") << "eventList" << 2 << 0;
}

void TestAccessibility::listBoxesByArrowKeys() {
    QFETCH(QString, list);
    QFETCH(int, tab);
    QFETCH(int, idColumn);
    svc().on(QStringLiteral("calendar"),
             FakeService::Reply::json(QByteArray(R"({"status":"ok","calendar":[]})")));
    modePanel()->setCurrentIndex(tab);
    ListBox* box = list == QLatin1String("mBox")            ? mBox()
                   : list == QLatin1String("memberResults") ? memberResults()
                                                            : eventList();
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
    if (box == mBox()) {
        // Moving by keys shows the message as a click does.
        QTRY_COMPARE(svc().last(QStringLiteral("message")).field("ID"), QStringLiteral("r2"));
    }
}

ListBox* TestAccessibility::listNamed(const QString& list) {
    return list == QLatin1String("mBox")            ? mBox()
           : list == QLatin1String("memberResults") ? memberResults()
                                                    : eventList();
}

void TestAccessibility::fill(const QString& list) {
    if (list == QLatin1String("mBox")) {
        f.signInWithInbox(threeMessages());
        QTRY_COMPARE(mBox()->rowCount(), 3);
    } else if (list == QLatin1String("memberResults")) {
        svc().on(QStringLiteral("online"), threeMembers());
        w()->_membersOnline_Action();
        QTRY_COMPARE(memberResults()->rowCount(), 3);
    } else {
        svc().on(QStringLiteral("calendar"), twoEvents());
        showTab(Tab::Events);
        QTRY_COMPARE(eventList()->rowCount(), 2);
    }
}

void TestAccessibility::listsReadAsTables_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("headings");
    // The cells of the first rows as said, joined by " | "; {t} stands for the date and time of t.
    QTest::addColumn<QStringList>("rows");
    // The hidden message id and member number are no columns; the marker column is "Status".
    QTest::newRow("inbox")
        << "mBox" << QStringList{"Status", "From", "Date", "Message"}
        << QStringList{"unread | 77 (unread) | {1700000300} (unread) | Hello (unread)",
                       "answered | 88 (answered) | {1700000200} (answered) | Thanks (answered)",
                       "unread, service alert | SKEV (unread, service alert) | {1700000100} (unread, service "
                       "alert) | Maintenance tonight (unread, service alert)"};
    QTest::newRow("member list")
        << "memberResults" << QStringList{"Status", "#", "Nick", "Country", "Last online"}
        << QStringList{"online now | 95 (online now) | Sam (online now) | Wales (online now) | "
                       "never (online now)",
                       " | 1021 | ann | UK | never",
                       "online now | 7 (online now) | Kim (online now) | France (online now) | "
                       "never (online now)"};
    QTest::newRow("events") << "eventList" << QStringList{"Event", "Date"}
                            << QStringList{"Club night | 2018-03-05", "Bike tour | 2018-05-20"};
}

void TestAccessibility::listsReadAsTables() {
    QFETCH(QString, list);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, rows);
    fill(list);
    static const QRegularExpression stamp(QStringLiteral("\\{(\\d+)\\}"));
    for (QString& row : rows) {
        for (QRegularExpressionMatch m = stamp.match(row); m.hasMatch(); m = stamp.match(row))
            row.replace(m.captured(0), DateText()(w()->UTCtoDate(m.captured(1).toLongLong())));
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(listNamed(list)->widget());
    QVERIFY(table && table->tableInterface());
    QAccessibleTableInterface* reader = table->tableInterface();
    QCOMPARE(reader->columnCount(), int(headings.size()));
    // Rows are there for a reader once the view has laid them out.
    QTRY_COMPARE(reader->rowCount(), listNamed(list)->rowCount());
    QStringList heard;
    for (int c = 0; c < reader->columnCount(); ++c) {
        const QList<QAccessibleInterface*> header =
            reader->cellAt(0, c)->tableCellInterface()->columnHeaderCells();
        heard << (header.isEmpty() ? QStringLiteral("<none>") : header.first()->text(QAccessible::Name));
        // Qt makes these cells for the asker and keeps no hold on them; only its cache may delete them.
        for (QAccessibleInterface* cell : header)
            QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(cell));
    }
    QCOMPARE(heard, headings);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < reader->columnCount(); ++c)
            cells << said(reader->cellAt(r, c));
        QCOMPARE(cells.join(QStringLiteral(" | ")), rows.at(r));
        qInfo("%s row %d: %s", qPrintable(list), r, qPrintable(cells.join(QStringLiteral(" | "))));
    }
}

void TestAccessibility::focusLandsOnCellThatSpeaks_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("readRow"); // a row with an empty marker
    QTest::addColumn<QString>("firstSaid");
    QTest::addColumn<QString>("readSaid");
    QTest::newRow("inbox") << "mBox" << 1 << "77 (unread)"
                           << "88 (answered)";
    QTest::newRow("member list") << "memberResults" << 1 << "Sam (online now)"
                                 << "ann";
}

void TestAccessibility::focusLandsOnCellThatSpeaks() {
    QFETCH(QString, list);
    QFETCH(int, readRow);
    QFETCH(QString, firstSaid);
    QFETCH(QString, readSaid);
    fill(list);
    ListBox* box = listNamed(list);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(box->widget());
    // Tab into the list: the current cell is the name, not the marker.
    box->widget()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->widget()->hasFocus());
    QTRY_VERIFY(table->focusChild());
    QCOMPARE(said(table->focusChild()), firstSaid);
    // A click on the empty marker of a read row.
    const QRect marker =
        qobject_cast<QAbstractItemView*>(box->widget())->visualRect(modelOf(box)->index(readRow, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, marker.center());
    QTRY_COMPARE(box->selectedRow(), readRow);
    QCOMPARE(said(table->focusChild()), readSaid);
    // And by the arrow keys.
    QTest::keyClick(box->widget(), Qt::Key_Up);
    QTRY_COMPARE(box->selectedRow(), 0);
    QCOMPARE(said(table->focusChild()), firstSaid);
}

void TestAccessibility::listModelsPassModelTester_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("mBox") << "mBox";
    QTest::newRow("memberResults") << "memberResults";
    QTest::newRow("eventList") << "eventList";
}

void TestAccessibility::listModelsPassModelTester() {
    QFETCH(QString, list);
    ListBox* box = listNamed(list);
    QAbstractItemModelTester tester(modelOf(box), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Filled, sorted both ways by every column, changed, cut down and emptied as the program does.
    fill(list);
    for (int c = 0; c < box->columnCount(); ++c) {
        clickHeading(box, c);
        clickHeading(box, c);
    }
    const Qt::ItemFlags flags = modelOf(box)->flags(modelOf(box)->index(0, 1));
    QCOMPARE(flags, Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    QCOMPARE(modelOf(box)->flags(QModelIndex()), Qt::NoItemFlags);
    if (box == mBox()) {
        svc().on(QStringLiteral("newmsgs"), listReply({unreadEntry(QStringLiteral("m9"))}));
        w()->SKEVmsgCheck();
        QTRY_COMPARE(box->rowCount(), 4);
        box->setRowState(0, RowState::Answered);
        box->setHeadingText(MailboxColumn::Member, QStringLiteral("To"));
    }
    box->removeRow(1);
    box->clearRows();
    QCOMPARE(modelOf(box)->rowCount(), 0);
}

void TestAccessibility::everyControlOfEveryWindowIsNamed_data() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"Orvelle", "Settings", "about", "profileViewer", "profileEntry", "searchEntry",
                             "messageSearch", "uploader"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAccessibility::everyControlOfEveryWindowIsNamed() {
    QFETCH(QString, window);
    QWidget* top = w();
    if (window == QLatin1String("Settings")) {
        w()->_prefsMenu_Action();
        top = w()->settingsWindow();
    } else if (window == QLatin1String("about")) {
        w()->_aboutMenu_Action();
        top = w()->aboutWindow().data();
    } else if (window == QLatin1String("profileViewer")) {
        auto* viewer = new profileViewer(w(), w()->client());
        viewer->show();
        top = viewer;
    } else if (window == QLatin1String("profileEntry")) {
        w()->_gotoProfile_Action();
        top = w()->profileEntryWindow().data();
    } else if (window == QLatin1String("searchEntry")) {
        w()->_findMembers_Action();
        top = w()->searchEntryWindow().data();
    } else if (window == QLatin1String("messageSearch")) {
        w()->_msgSearch_Action();
        top = w()->messageSearchWindow().data();
    } else if (window == QLatin1String("uploader")) {
        w()->_FileUpload_Action();
        top = w()->uploaderWindow().data();
    }
    QVERIFY(top);
    QCOMPARE(top->objectName(), window);
    // Every control: what the keyboard reaches (hidden or not yet enabled ones too), pictures and the busy
    // indicator. Labels are read by their text and are not controls.
    QStringList unnamed;
    int controls = 0;
    for (QWidget* c : top->findChildren<QWidget*>()) {
        if (c->window() != top) continue;
        const bool picture = c->inherits("PictureCanvas") || c->inherits("ImageWell");
        const bool control = (c->focusPolicy() & Qt::TabFocus) || qobject_cast<QProgressBar*>(c) || picture;
        if (!control) continue;
        ++controls;
        if (nameOf(c).trimmed().isEmpty())
            unnamed << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(' ') + c->objectName();
    }
    QVERIFY(controls >= 1);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    if (window == QLatin1String("Settings")) delete w()->settingsWindow();
}

void TestAccessibility::readerIsToldOfChanges() {
    // Where the platform has a screen reader bridge (not offscreen), what it is told is recorded too.
    QAccessible::setActive(true);
    const bool bridge = QAccessible::isActive();
    g_told.clear();
    const QAccessible::UpdateHandler before =
        bridge ? QAccessible::installUpdateHandler(recordTold) : nullptr;
    const auto told = [&](QLabel* label, const QString& text) {
        // Qt tells a reader of a label's new text as a change of its name, unless a fixed name hides it.
        if (!label->accessibleName().isEmpty() || nameOf(label) != text) return false;
        if (!bridge) return true;
        for (const auto& event : std::as_const(g_told))
            if (event.first == label && event.second == QAccessible::NameChanged) return true;
        return false;
    };
    QStringList heard;
    // The counter, by a poll.
    svc().on(QStringLiteral("newmsgs"), listReply({unreadEntry(QStringLiteral("m9"))}));
    w()->SKEVmsgCheck();
    QTRY_COMPARE(newMsgInfo()->text(), QStringLiteral("You have 1 new message"));
    if (told(newMsgInfo(), QStringLiteral("You have 1 new message"))) heard << QStringLiteral("counter");
    // The status line and the list's title, by a member list.
    svc().on(QStringLiteral("online"), threeMembers());
    w()->_membersOnline_Action();
    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("3 members found"));
    if (told(statusInfo(), QStringLiteral("3 members found"))) heard << QStringLiteral("status");
    if (told(listInfo(), QStringLiteral("Members currently online"))) heard << QStringLiteral("title");
    if (bridge) QAccessible::installUpdateHandler(before);
    QAccessible::setActive(false);
    QCOMPARE(heard, (QStringList{"counter", "status", "title"}));
}

ORVELLE_WINDOW_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
