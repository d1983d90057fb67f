// Mailbox views in mBox: listings, history, folders, refresh, faulty replies and heading-click order.
#include "messages/rows.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include "duringrequest.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/listcolumns.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using Reply = FakeService::Reply;
// Registers the fake service's reply type with Qt's meta-type system so the data-driven slots can
// hold it in a QTest::addColumn<Reply> column and read it back with QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Stands for the signed-in member. In every listing, the expected other party is whichever of
// sender and recipient is not this id; for example, s1 from 1234 to 55 yields 55.
const QString kOwn = QStringLiteral("1234");
// The bullet the Marker column shows for an unread entry (opened "n") outside History's deleted
// case.
const QString kDot = QStringLiteral("\u2022");

// An entry of the mailbox listings, which carry "replied" and "deleted" as well.
QJsonObject msg(const QString& id, const QString& sender, const QString& recipient, const QString& opened,
                qint64 created = 1700000000, const QString& replied = QStringLiteral("n")) {
    // Builds on the shared listEntry fields and adds the two flags. replied defaults to "n", and
    // deleted is always "n" here, so a test that wants a deleted row must overwrite it afterwards.
    QJsonObject entry = listEntry(id, sender, recipient, opened, created);
    entry.insert(QStringLiteral("replied"), replied);
    entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
    return entry;
}

} // namespace

// Drives the whole window through the fake service. Each slot signs in or scripts replies first,
// acts through the view combo, the refresh button, the menu or a poll, then checks mBox's rows,
// the requests sent, the status line and the recorded message boxes.
class TestMailbox : public WindowTest {
    Q_OBJECT
private slots:
    void signInListsInbox();
    void views_data();
    void views();
    void emptyInboxKeepsCounter();
    void errorReplyKeepsRows();
    void faultyReplies_data();
    void faultyReplies();
    void historyNeedsMember();
    void historyListsCorrespondence();
    void refreshNeverSendsFolderWithoutId();
    void getFoldersThenInbox();
    void folderFaultsKeepPopup_data();
    void folderFaultsKeepPopup();
    void longRowNeverScrollsSideways();
    void headingClicksSort();
    void compareRowsByNumber();
    void viewChangeDuringFillStopsIt();
    void overtakenListingIsDropped();
};

void TestMailbox::signInListsInbox() {
    // The entries are in descending created order: m1 unread, m2 read and replied, m3 from sender
    // -1, m4 read. The markers must be dot, check mark, dot and empty, and the unread count of 2
    // comes from m1 and m3.
    f.signInWithInbox(
        {msg(QStringLiteral("m1"), QStringLiteral("77"), kOwn, QStringLiteral("n"), 1700000300),
         msg(QStringLiteral("m2"), QStringLiteral("88"), kOwn, QStringLiteral("y"), 1700000200,
             QStringLiteral("y")),
         msg(QStringLiteral("m3"), QStringLiteral("-1"), kOwn, QStringLiteral("n"), 1700000100),
         msg(QStringLiteral("m4"), QStringLiteral("99"), kOwn, QStringLiteral("y"), 1700000000)});
    // Sign-in must send exactly one inbox request, carrying only the session key and the action.
    QCOMPARE(svc().requests(QStringLiteral("inbox")).size(), 1);
    QCOMPARE(svc().last(QStringLiteral("inbox")).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "inbox"}}));
    ListBox* box = mBox();
    QCOMPARE(columnTexts(box, MailboxColumn::Marker), (QStringList{kDot, "\u2714", kDot, ""}));
    QCOMPARE(columnTexts(box, MailboxColumn::Member), (QStringList{"77", "88", "SKEV", "99"}));
    QCOMPARE(columnTexts(box, MailboxColumn::Preview),
             (QStringList{"about m1", "about m2", "about m3", "about m4"}));
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"m1", "m2", "m3", "m4"}));
    // Sender -1 is shown as SKEV in the Member column but kept as other party 0, so for the
    // service's alerts the shown text and the kept value differ.
    QCOMPARE(valueTexts(box, MailboxValue::OtherParty), (QStringList{"77", "88", "0", "99"}));
    QCOMPARE(box->helpTag(0, MailboxColumn::Marker), QStringLiteral("Unread"));
    QCOMPARE(box->helpTag(2, MailboxColumn::Marker), QStringLiteral("Unread"));
    QCOMPARE(box->helpTag(1, MailboxColumn::Marker), QString());
    // The Date column keeps the raw created time as its cell tag while its text is the formatted
    // date. Date sorting in headingClicksSort goes by this key, not by the text.
    QCOMPARE(box->cellTag(0, 2).toLongLong(), 1700000300);
    QCOMPARE(box->cellText(0, MailboxColumn::Date), DateText()(w()->UTCtoDate(1700000300)));
    QCOMPARE(box->headingText(1), QStringLiteral("From"));
    // The two columns after Preview must stay hidden.
    QVERIFY(box->isColumnHidden(4) && box->isColumnHidden(5));
    QCOMPARE(w()->unreadMsgs(), 2);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 2 new messages"));
    // mailboxRowById maps a message id to its current row; m3 is the third entry, so its row is 2.
    QCOMPARE(w()->mailboxRowById(QStringLiteral("m3")), 2);
    saveShot(w(), "inbox");
}

void TestMailbox::views_data() {
    // Each row gives the combo index, the action that index must send, the Member heading, the
    // listing to answer with, and the expected Member texts, other-party values and markers.
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QJsonArray>("list");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("markers");

    // Shared by the starred and favourites rows: one read message the member sent to 55 and one
    // unread message from 77.
    const QJsonArray mixed{msg(QStringLiteral("s1"), kOwn, QStringLiteral("55"), QStringLiteral("y")),
                           msg(QStringLiteral("r1"), QStringLiteral("77"), kOwn, QStringLiteral("n"))};
    // In Sent, s1 is marked replied yet its expected marker is empty, whereas a replied inbox
    // entry shows a check mark.
    QTest::newRow("sent") << 1 << "outbox"
                          << "To"
                          << QJsonArray{msg(QStringLiteral("s1"), kOwn, QStringLiteral("55"),
                                            QStringLiteral("y"), 1700000000, QStringLiteral("y"))}
                          << QStringList{"55"} << QStringList{"55"} << QStringList{""};
    // In mixed views the member's own message shows » before the recipient, while the other-party
    // value stays the bare 55.
    QTest::newRow("starred") << 2 << "starmsgs"
                             << "Member" << mixed << QStringList{"\u00BB 55", "77"} << QStringList{"55", "77"}
                             << QStringList{"", kDot};
    QTest::newRow("favourites") << 3 << "favemsgs"
                                << "Member" << mixed << QStringList{"\u00BB 55", "77"}
                                << QStringList{"55", "77"} << QStringList{"", kDot};
}

void TestMailbox::views() {
    QFETCH(int, view);
    QFETCH(QString, action);
    QFETCH(QString, heading);
    QFETCH(QJsonArray, list);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, others);
    QFETCH(QStringList, markers);
    // Seeds a preview id, a message text and a visible web button, so that the checks below can
    // show that a view change clears all three.
    f.signInWithInbox({msg(QStringLiteral("i1"), QStringLiteral("77"), kOwn, QStringLiteral("n"))});
    w()->setPreviewID(QStringLiteral("77"));
    messageText()->setPlainText(QStringLiteral("old message"));
    launchWeb()->show();
    // The reply must be scripted before the switch, because the checks right after setCurrentIndex
    // expect the request already sent and its rows already listed.
    svc().on(action, listReply(list));
    msgView()->setCurrentIndex(view);
    QCOMPARE(svc().last(action).fields, (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", action}}));
    QCOMPARE(mBox()->headingText(1), heading);
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Member), shown);
    QCOMPARE(valueTexts(mBox(), MailboxValue::OtherParty), others);
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Marker), markers);
    QCOMPARE(messageText()->toPlainText(), QString());
    QVERIFY(launchWeb()->isHidden());
    QCOMPARE(w()->previewID(), QString());
    // Only the inbox recounts the unread messages.
    QCOMPARE(w()->unreadMsgs(), 1);
}

void TestMailbox::emptyInboxKeepsCounter() {
    // newmsgs answers every poll with two unread entries, while the inbox's single read entry is
    // queued for the sign-in listing only.
    svc().on(QStringLiteral("newmsgs"),
             listReply({msg(QStringLiteral("a"), QStringLiteral("7"), kOwn, QStringLiteral("n")),
                        msg(QStringLiteral("b"), QStringLiteral("7"), kOwn, QStringLiteral("n"))}));
    svc().queue(QStringLiteral("inbox"),
                listReply({msg(QStringLiteral("a"), QStringLiteral("7"), kOwn, QStringLiteral("y"))}));
    f.signIn();
    // The count after sign-in is 0, although newmsgs is scripted with two unread entries.
    QCOMPARE(w()->unreadMsgs(), 0);
    svc().on(QStringLiteral("inbox"), listReply({}));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    // An empty inbox listing clears the rows and leaves the count at 0.
    QCOMPARE(mBox()->rowCount(), 0);
    QCOMPARE(w()->unreadMsgs(), 0);
    // A poll sets the count from its two unread entries.
    w()->SKEVmsgCheck();
    QCOMPARE(w()->unreadMsgs(), 2);
    // A second empty refresh must not reset the count that the poll set, nor the new-messages
    // line.
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(w()->unreadMsgs(), 2);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 2 new messages"));
}

void TestMailbox::errorReplyKeepsRows() {
    f.signInWithInbox({msg(QStringLiteral("m1"), QStringLiteral("77"), kOwn, QStringLiteral("n"))});
    // A reply with an error status goes to the status line only.
    svc().on(QStringLiteral("inbox"), errorReply(QStringLiteral("Server busy")));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(statusInfo()->text(), QStringLiteral("Server busy"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"m1"});
    // f.boxes() lists the recorded message boxes; a service error raises none, and the old row
    // stays listed.
    QVERIFY(f.boxes().isEmpty());
}

void TestMailbox::faultyReplies_data() {
    // Each row gives a malformed inbox reply, the message-box text it must raise (empty for none),
    // the status text and the ids left listed. Empty or non-JSON replies only set the status,
    // while structural faults raise a key-error box and leave the status empty.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("ids");

    const QStringList before{"old"};
    QTest::newRow("empty") << Reply::empty() << QString() << "Connection failed" << before;
    QTest::newRow("not JSON") << Reply::text("<html>busy</html>") << QString() << "Connection failed"
                              << before;
    QTest::newRow("msglist missing") << Reply::json(QByteArray(R"({"status":"ok"})"))
                                     << "Key error in mailboxFetch" << QString() << before;
    QTest::newRow("msglist an object")
        << Reply::json(QByteArray(R"({"status":"ok","msglist":{"msgid":"n1"}})"))
        << "Key error in mailboxFetch" << QString() << before;
    QTest::newRow("msglist null") << Reply::json(QByteArray(R"({"status":"ok","msglist":null})"))
                                  << "Key error in mailboxFetch" << QString() << before;
    // Entries are added one by one: n1 is listed before n2's array-valued preview raises the key
    // error. The old row is therefore gone and n1 alone remains, even though these entries carry
    // no deleted key.
    QTest::newRow("second entry faulty: the first stays")
        << Reply::json(QByteArray(R"({"status":"ok","msglist":[
               {"msgid":"n1","created":"1","opened":"n","preview":"p","sender":"7"},
               {"msgid":"n2","created":"1","opened":"n","preview":[],"sender":"7"}]})"))
        << "Key error in mailboxFetch" << QString() << QStringList{"n1"};
    // A status other than ok counts as a structural fault, not as an error message to show.
    QTest::newRow("status of another kind") << Reply::json(QByteArray(R"({"status":"later"})"))
                                            << "Key error in mailboxFetch" << QString() << before;
}

void TestMailbox::faultyReplies() {
    QFETCH(Reply, reply);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(QStringList, ids);
    f.signInWithInbox({msg(QStringLiteral("old"), QStringLiteral("77"), kOwn, QStringLiteral("y"))});
    svc().on(QStringLiteral("inbox"), reply);
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    // The expected box list holds the row's box text, or nothing when the row names none.
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), ids);
    // However bad the reply, the main window stays open.
    QVERIFY(w()->isVisible());
}

void TestMailbox::historyNeedsMember() {
    f.signInWithInbox({msg(QStringLiteral("m1"), QStringLiteral("77"), kOwn, QStringLiteral("n"))});
    // With no preview id set, choosing History (index 4) only changes the heading and empties the
    // list; no history or folder request goes out.
    msgView()->setCurrentIndex(4);
    QCOMPARE(mBox()->headingText(1), QStringLiteral("Sender"));
    QCOMPARE(mBox()->rowCount(), 0);
    QCOMPARE(svc().count(QStringLiteral("history")), 0);
    QCOMPARE(svc().count(QStringLiteral("folder")), 0);
}

void TestMailbox::historyListsCorrespondence() {
    f.signInWithInbox({});
    QJsonObject deleted =
        msg(QStringLiteral("h2"), QStringLiteral("77"), kOwn, QStringLiteral("n"), 1700000100);
    // Overwrites the deleted flag that msg always sets to "n", giving one row the service reports
    // as deleted.
    deleted[QStringLiteral("deleted")] = QStringLiteral("y");
    svc().on(
        QStringLiteral("history"),
        listReply({msg(QStringLiteral("h1"), kOwn, QStringLiteral("77"), QStringLiteral("y"), 1700000200),
                   deleted, msg(QStringLiteral("h3"), QStringLiteral("77"), kOwn, QStringLiteral("n"))}));
    w()->setPreviewID(QStringLiteral("77"));
    msgView()->setCurrentIndex(4);
    // The history request names the previewed member as ID.
    QCOMPARE(svc().last(QStringLiteral("history")).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "history"}, {"ID", "77"}}));
    // Switching to History also asks for that member's preview.
    QCOMPARE(svc().last(QStringLiteral("preview")).field("ID"), QStringLiteral("77"));
    // h1 (sent by the member, read) shows nothing, the deleted h2 shows ◊ although it is unread,
    // and h3 (unread) shows the dot.
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Marker), (QStringList{"", "\u25CA", kDot}));
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Member), (QStringList{kOwn, "77", "77"}));
    QCOMPARE(valueTexts(mBox(), MailboxValue::OtherParty), (QStringList{"77", "77", "77"}));
    // In History the unread dot carries no Unread help tag, unlike in the inbox.
    QCOMPARE(mBox()->helpTag(2, MailboxColumn::Marker), QString());
    QCOMPARE(w()->previewID(), QStringLiteral("77"));
    // Unread history rows leave the unread count at 0; only the inbox recounts.
    QCOMPARE(w()->unreadMsgs(), 0);

    // An empty history leaves the list alone; a faulty one says so and keeps the rows before the fault.
    svc().on(QStringLiteral("history"), listReply({}));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(mBox()->rowCount(), 3);
    // x2 lacks the deleted key, which history entries need but inbox entries in faultyReplies do
    // without. x1 is therefore listed, and the fault is reported as historyFetch's.
    svc().on(QStringLiteral("history"), Reply::json(QByteArray(R"({"status":"ok","msglist":[
        {"msgid":"x1","created":"1","opened":"y","preview":"p","sender":"77","deleted":"n"},
        {"msgid":"x2","created":"1","opened":"y","preview":"p","sender":"77"}]})")));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(f.boxes(), QStringList{"Key error in historyFetch"});
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"x1"});
    // A msglist that is a string rather than an array raises a second box and leaves x1 listed.
    svc().on(QStringLiteral("history"), Reply::json(QByteArray(R"({"status":"ok","msglist":"none"})")));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(f.boxes().size(), 2);
    QCOMPARE(f.boxes().last(), QStringLiteral("Key error in historyFetch"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"x1"});
}

void TestMailbox::refreshNeverSendsFolderWithoutId() {
    f.signInWithInbox({});
    svc().on(QStringLiteral("history"),
             listReply({msg(QStringLiteral("h1"), QStringLiteral("77"), kOwn, QStringLiteral("y"))}));
    w()->setPreviewID(QStringLiteral("77"));
    msgView()->setCurrentIndex(4);
    svc().on(QStringLiteral("history"),
             listReply({msg(QStringLiteral("h1"), QStringLiteral("77"), kOwn, QStringLiteral("y")),
                        msg(QStringLiteral("h2"), QStringLiteral("77"), kOwn, QStringLiteral("y"))}));
    // Refreshing in History resends history with the same ID and replaces the rows with the new
    // listing.
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(svc().count(QStringLiteral("history")), 2);
    QCOMPARE(svc().last(QStringLiteral("history")).field("ID"), QStringLiteral("77"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"h1", "h2"}));

    // Search results stay as they are: nothing is sent at all.
    msgView()->setCurrentIndex(5);
    // Closes every other visible top-level window before the rows are filled by hand, so the
    // refresh click and the checks act on the main window alone.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != w() && top->isVisible()) top->close();
    // Fills the rows directly, as a search result would be, so there is something for the refresh
    // to keep.
    f.listMailbox({readEntry(QStringLiteral("s1"), QStringLiteral("77"), kOwn)});
    // Counts requests of every action, so the check below shows that the refresh sent nothing at
    // all.
    const int sent = int(svc().requests().size());
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(int(svc().requests().size()), sent);
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"s1"});
    QCOMPARE(svc().count(QStringLiteral("folder")), 0);
}

void TestMailbox::getFoldersThenInbox() {
    f.signInWithInbox({msg(QStringLiteral("i1"), QStringLiteral("77"), kOwn, QStringLiteral("y"))});
    // Folder ids come as the string "3" and the number 17; the later folder request sends 17 as
    // text, so both forms must be read.
    svc().on(QStringLiteral("listfolders"),
             Reply::json(QByteArray(
                 R"({"status":"ok","folderlist":[{"name":"Work","id":"3"},{"name":"Fun","id":17}]})")));
    const int inboxBefore = svc().count(QStringLiteral("inbox"));
    msgView()->setCurrentIndex(6); // "Get folders..."
    QCOMPARE(svc().last(QStringLiteral("listfolders")).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "listfolders"}}));
    // The folders are inserted between Search and Get folders..., and the combo then goes back to
    // index 0.
    QCOMPARE(comboTexts(msgView()), (QStringList{"Inbox", "Sent", "Starred", "Favourites", "History",
                                                 "Search ...", "Work", "Fun", "Get folders..."}));
    QCOMPARE(msgView()->currentIndex(), 0);
    // Going back to the inbox lists it again with one more inbox request.
    QCOMPARE(svc().count(QStringLiteral("inbox")), inboxBefore + 1);
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"i1"});

    svc().on(QStringLiteral("folder"),
             listReply({msg(QStringLiteral("f1"), kOwn, QStringLiteral("55"), QStringLiteral("y"))}));
    // Index 7 is now Fun, so the folder request names id 17.
    msgView()->setCurrentIndex(7);
    QCOMPARE(svc().last(QStringLiteral("folder")).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "folder"}, {"ID", "17"}}));
    QCOMPARE(mBox()->headingText(1), QStringLiteral("From")); // a folder keeps the heading
    // Folder rows mark the member's own message with » just as Starred does.
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Member), QStringList{"\u00BB 55"});

    // The menu command does the same from any view.
    svc().on(QStringLiteral("listfolders"), Reply::json(QByteArray(R"({"status":"ok","folderlist":[]})")));
    // An empty folderlist removes the folders added before, leaving the seven fixed entries, and
    // again returns to the inbox.
    w()->menuItem(QStringLiteral("getFolders"))->trigger();
    QCOMPARE(comboTexts(msgView()), (QStringList{"Inbox", "Sent", "Starred", "Favourites", "History",
                                                 "Search ...", "Get folders..."}));
    QCOMPARE(msgView()->currentIndex(), 0);
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"i1"});
}

void TestMailbox::folderFaultsKeepPopup_data() {
    // Each row gives a faulty listfolders reply and the box text it must raise. An error status or
    // an empty reply raises none, while a malformed folderlist raises Key error in updateFolders.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("error") << errorReply(QStringLiteral("No folders today")) << QString();
    QTest::newRow("empty") << Reply::empty() << QString();
    QTest::newRow("folderlist missing")
        << Reply::json(QByteArray(R"({"status":"ok"})")) << "Key error in updateFolders";
    // A folder without an id is a fault even though its name is present.
    QTest::newRow("folder id missing")
        << Reply::json(QByteArray(R"({"status":"ok","folderlist":[{"name":"Work"}]})"))
        << "Key error in updateFolders";
    QTest::newRow("folderlist an object")
        << Reply::json(QByteArray(R"({"status":"ok","folderlist":{"name":"Work","id":"3"}})"))
        << "Key error in updateFolders";
}

void TestMailbox::folderFaultsKeepPopup() {
    QFETCH(Reply, reply);
    QFETCH(QString, box);
    f.signInWithInbox({msg(QStringLiteral("i1"), QStringLiteral("77"), kOwn, QStringLiteral("y"))});
    // The first Get folders gets this queued good reply, giving eight entries with Get folders...
    // moved to index 7.
    svc().queue(QStringLiteral("listfolders"),
                Reply::json(QByteArray(R"({"status":"ok","folderlist":[{"name":"Work","id":"3"}]})")));
    msgView()->setCurrentIndex(6);
    const QStringList before = comboTexts(msgView());
    QCOMPARE(before.size(), 8);
    // From here on, every listfolders request gets the faulty reply.
    svc().on(QStringLiteral("listfolders"), reply);
    svc().on(QStringLiteral("inbox"),
             listReply({msg(QStringLiteral("i2"), QStringLiteral("77"), kOwn, QStringLiteral("y"))}));
    msgView()->setCurrentIndex(7); // "Get folders..."
    // Two listfolders requests in total: the queued good one and the faulty one.
    QCOMPARE(svc().count(QStringLiteral("listfolders")), 2);
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    // A fault keeps the earlier folder entries rather than clearing them.
    QCOMPARE(comboTexts(msgView()), before);
    // The inbox is listed all the same.
    QCOMPARE(msgView()->currentIndex(), 0);
    // The last request of any action is the inbox listing, so it goes out after the faulty folder
    // reply has been handled.
    QCOMPARE(svc().last().action, QStringLiteral("inbox"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"i2"});
}

void TestMailbox::longRowNeverScrollsSideways() {
    QJsonObject longRow = msg(QStringLiteral("m1"), QStringLiteral("77"), kOwn, QStringLiteral("y"));
    // A 300-character preview, long enough to check that a wide cell never makes the list scroll
    // sideways.
    longRow[QStringLiteral("preview")] = QString(300, QLatin1Char('x'));
    f.signInWithInbox({longRow});
    ListBox* box = mBox();
    QHeaderView* heading = box->header();
    // The header spans exactly the viewport width, so there is nothing to scroll horizontally.
    QCOMPARE(heading->length(), box->viewport()->width());

    int row = 0;
    const QRect cell = box->rowRect(row);
    // Clicks the middle of the row; selecting it must not scroll the view towards the long cell.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(cell.width() / 2, cell.center().y()));
    QTRY_COMPARE(box->selectedRow(), row);
    QCOMPARE(heading->offset(), 0);
    QCOMPARE(qobject_cast<QAbstractScrollArea*>(box->widget())->horizontalScrollBar()->value(), 0);
}

void TestMailbox::headingClicksSort() {
    // Dates chosen so that their texts sort the other way round from their times.
    f.signInWithInbox(
        {msg(QStringLiteral("a"), QStringLiteral("900"), kOwn, QStringLiteral("y"), 1700000000),
         msg(QStringLiteral("b"), QStringLiteral("1000"), kOwn, QStringLiteral("y"), 1690000000),
         msg(QStringLiteral("c"), QStringLiteral("-1"), kOwn, QStringLiteral("y"), 1695000000),
         msg(QStringLiteral("d"), QStringLiteral("5"), kOwn, QStringLiteral("y"), 1699000000)});
    ListBox* box = mBox();
    QVERIFY(!box->header()->isSortIndicatorShown()); // listed in the service's order
    // The first click on Date sorts ascending by the kept times: b 1690000000, c 1695000000, d
    // 1699000000, a 1700000000.
    clickHeading(box, 2);
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"b", "c", "d", "a"}));
    QVERIFY(box->header()->isSortIndicatorShown());
    QCOMPARE(box->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeading(box, 2);
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"a", "d", "c", "b"}));
    QCOMPARE(box->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Member sorts by number rather than text: SKEV, then 5, 900 and 1000, whereas as text 1000
    // would come before 5 and 900.
    clickHeading(box, 1);
    QCOMPARE(columnTexts(box, MailboxColumn::Member), (QStringList{"SKEV", "5", "900", "1000"}));
    clickHeading(box, 1);
    QCOMPARE(columnTexts(box, MailboxColumn::Member), (QStringList{"1000", "900", "5", "SKEV"}));
    // Preview has no key, so it sorts by its text.
    clickHeading(box, 3);
    QCOMPARE(columnTexts(box, MailboxColumn::Preview),
             (QStringList{"about a", "about b", "about c", "about d"}));
    // Date again, now ascending (b, c, d, a) as the poll check below shows.
    clickHeading(box, 2);
    saveShot(w(), "sorted-by-date");

    // Sorting is no standing order: a poll still puts new rows at the top.
    svc().on(QStringLiteral("newmsgs"),
             listReply({msg(QStringLiteral("new"), QStringLiteral("1"), kOwn, QStringLiteral("n"))}));
    // The poll's new row goes to the top, above the sorted rows, instead of into its sorted place.
    w()->SKEVmsgCheck();
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"new", "b", "c", "d", "a"}));
}

void TestMailbox::compareRowsByNumber() {
    f.signInWithInbox({msg(QStringLiteral("a"), QStringLiteral("900"), kOwn, QStringLiteral("y"), 5),
                       msg(QStringLiteral("b"), QStringLiteral("1000"), kOwn, QStringLiteral("y"), 5)});
    // The rows carry the keys a heading click orders them by; columns without keys go by their texts.
    const ListBox* box = mBox();
    // Member keys compare as numbers: 900 is below 1000, the reverse of their text order.
    QVERIFY(box->cellTag(0, 1).toDouble() < box->cellTag(1, 1).toDouble());
    // Equal created times give equal Date keys.
    QCOMPARE(box->cellTag(0, 2).toDouble(), box->cellTag(1, 2).toDouble());
    // Preview (column 3) carries no key, and a row past the end gives an invalid key rather than
    // failing.
    QVERIFY(!box->cellTag(0, 3).isValid());
    QVERIFY(!box->cellTag(9, 1).isValid());
}

void TestMailbox::viewChangeDuringFillStopsIt() {
    f.signInWithInbox({});
    QJsonArray big;
    // 700 unread entries, so filling the inbox takes many steps.
    for (int i = 0; i < 700; ++i)
        big.append(msg(QStringLiteral("m%1").arg(i), QStringLiteral("77"), kOwn, QStringLiteral("n")));
    svc().on(QStringLiteral("inbox"), listReply(big));
    svc().on(QStringLiteral("outbox"),
             listReply({msg(QStringLiteral("s1"), kOwn, QStringLiteral("55"), QStringLiteral("y"))}));
    // With a fill budget of 0, the fill goes on over later event-loop turns; that is what lets the
    // queued view change run before the fill ends.
    ListBox::setFillBudgetForTesting(0);
    // The member picks "Sent" while the inbox is still being filled.
    bool picked = false;
    // On the first batch of rows, queues the switch to Sent for the next event-loop turn. The flag
    // keeps later batches from queueing it again.
    connect(mBox(), &ListBox::rowsInserted, w(), [&] {
        if (!picked) {
            picked = true;
            QTimer::singleShot(0, w(), [this] { msgView()->setCurrentIndex(1); });
        }
    });
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QVERIFY(picked);
    QCOMPARE(msgView()->currentIndex(), 1);
    // Only Sent's row is left, so the unfinished inbox fill added nothing after the switch.
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"s1"});
    // The abandoned fill also leaves the unread count at 0, although all 700 entries are unread.
    QCOMPARE(w()->unreadMsgs(), 0);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 0 new messages"));
}

void TestMailbox::overtakenListingIsDropped() {
    // The inbox is scripted for the sign-in only: the refresh's listing comes from the step below.
    svc().on(QStringLiteral("newmsgs"), listReply({}));
    // queue answers only the sign-in's inbox request with the empty listing.
    svc().queue(QStringLiteral("inbox"), listReply({}));
    f.signIn();
    svc().on(QStringLiteral("outbox"),
             listReply({msg(QStringLiteral("s1"), kOwn, QStringLiteral("55"), QStringLiteral("y"))}));
    // The member picks "Sent" while the refreshed inbox is still on its way.
    answerAfterStep(
        svc(), actionIs(QStringLiteral("inbox")), [this] { msgView()->setCurrentIndex(1); },
        [](const FakeService::Request&) {
            // The refreshed inbox's answer is built only after the switch to Sent; its unread
            // entry must never be listed or counted.
            return listReply({msg(QStringLiteral("late"), QStringLiteral("77"), kOwn, QStringLiteral("n"))});
        });
    // The refresh sends the second inbox request, whose reply arrives after Sent has been chosen.
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(svc().count(QStringLiteral("inbox")), 2);
    QCOMPARE(msgView()->currentIndex(), 1);
    // The late inbox reply is dropped: the rows are Sent's and the count stays 0.
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"s1"});
    QCOMPARE(w()->unreadMsgs(), 0);
}

ORVELLE_WINDOW_TEST_MAIN(TestMailbox)
#include "tst_mailbox.moc"
