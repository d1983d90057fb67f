// Sending, deleting, copying into notes and filing through the contextual menu.
#include "duringrequest.h"
#include "inmodal.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/listcolumns.h"
#include "service/views.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>

using Reply = FakeService::Reply;
// Registering Reply as a metatype lets the data functions declare Reply columns with
// QTest::addColumn and the tests read them back with QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// This is the text the Marker column is expected to hold once a row's message has been answered by
// a successful send.
const QString kAnswered = QString::fromUtf8("\u2714");

// Keeps the menu's order, so a QCOMPARE against an expected list checks both the set of items and
// their order; no actions give an empty list.
QStringList texts(const QList<QAction*>& actions) {
    QStringList t;
    for (const QAction* a : actions)
        t.append(a->text());
    return t;
}

} // namespace

// Each slot starts from init's state: the fixture is made, signed in, requests are cleared, and
// "message" requests are answered through messageById. The helpers before the slots list rows and
// drive the message list the way the member would.
class TestActions : public WindowTest {
    Q_OBJECT
    // Lists a read message after the rows listed so far, shown as `member` and answered to `other` in the
    // view shown: one the member sent when the view or `member` ("» " and a number) says so.
    int addRow(const QString& member, const QString& id, const QString& other) {
        // For a sent row, own is the sender and other is the addressee; for any other row, member
        // is the sender and own is the addressee.
        const QString own = w()->SKEVmemberid();
        const bool sent =
            member.startsWith(QChar(0xbb)) || mailboxViewAt(msgView()->currentIndex()) == MailboxView::Sent;
        // The value returned here is used by every test as the row to click, display or check.
        return f.addToMailbox(sent ? readEntry(id, own, other) : readEntry(id, member, own));
    }
    void click(int row) { clickRow(mBox(), row); }
    // Selects a row and waits until its message is shown.
    void display(int row) {
        // The id is read before the click, so the expected preview text can be built even if the
        // list changes while the message loads.
        const QString id = mBox()->value(row, MailboxValue::MessageId);
        click(row);
        // Showing a message is asynchronous, so QTRY polls until the preview holds the text
        // expected for this id.
        QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Text of ") + id);
        // Waiting for the working indicator to go means the next request a test makes does not
        // overlap the one that loaded this message.
        QTRY_VERIFY(!working()->isVisible());
    }
    void chooseView(int index) {
        // Changing the view makes the list load again; the test waits for that before going on.
        msgView()->setCurrentIndex(index);
        QTRY_VERIFY(!working()->isVisible());
        // Clearing afterwards means later counts, such as count("message") or requests().size(),
        // see only the requests the test itself causes.
        svc().clearRequests();
    }
    QStringList ids() const { return valueTexts(mBox(), MailboxValue::MessageId); }
    bool chooseFromMenu(const QString& item) {
        // The menu is built just as a right-click would build it, but it is never executed, so no
        // modal loop runs.
        QMenu menu;
        w()->mBox_ConstructContextualMenu(&menu, QPoint());
        // The item is looked up by object name; menuItemsFollowView checks that each object name
        // equals the item's text, so a visible text can be passed here.
        QAction* action = menu.findChild<QAction*>(item);
        // An item missing from the menu gives false without calling the action handler.
        if (!action) return false;
        // The tests expect false here both when a filing request goes out and when nothing is
        // sent, so they check requests and rows, not this value.
        return w()->mBox_ContextualMenuAction(action);
    }

private slots:
    void init() {
        f.make();
        QVERIFY(f.signInAndClear());
        // The hook answers only "message" requests; for any other action it returns std::nullopt,
        // and each test registers the replies it needs with svc().on.
        svc().onRequestHook([](const FakeService::Request& r) -> std::optional<Reply> {
            if (r.action == QLatin1String("message")) return messageById(r);
            return std::nullopt;
        });
    }

    // The tests are defined below; QtTest runs each private slot once per row of its _data
    // function, or once when it has none.
    void sendsReplyAndMarksRow();
    void sendsNewMessageWithoutIrt();
    void answeringMixedViewRowMarksNothing();
    void failedSendKeepsText_data();
    void failedSendKeepsText();
    void checkMarkFollowsMovedRow();
    void checkMarkSkippedWhenRowGone();
    void textTypedDuringSendStays();
    void deleteRemovesRow();
    void notesKeepList();
    void withoutSelectionOnlyResetsSend();
    void deleteAndNotesFailures_data();
    void deleteAndNotesFailures();
    void deleteRemovesMovedRow();
    void menuItemsFollowView_data();
    void menuItemsFollowView();
    void menuFilesOnlyWhereAllowed_data();
    void menuFilesOnlyWhereAllowed();
    void menuFailures_data();
    void menuFailures();
    void menuWithoutSelectionSendsNothing();
    void filingRemovesMovedRow();
    void menuThroughRightClick();
};

void TestActions::sendsReplyAndMarksRow() {
    svc().on("send", okReply());
    int row = addRow("555", "m1", "555");
    display(row);
    // The ampersand and plus sign check that the text reaches the TEXT field unchanged, not split
    // into extra fields.
    composer()->setPlainText(QString::fromUtf8("Thanks, see you & good luck + bye"));

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    const FakeService::Request req = svc().last("send");
    // AUTH is the key from signing in, ID is the other member given to addRow, and IRT is the id
    // of the displayed message.
    QCOMPARE(req.fields, (QMap<QString, QString>{{"AUTH", "KEY-1"},
                                                 {"ACTION", "send"},
                                                 {"ID", "555"},
                                                 {"TEXT", "Thanks, see you & good luck + bye"},
                                                 {"IRT", "m1"}}));
    // After a successful send the composer is empty, so the sent text cannot go out twice by
    // mistake.
    QCOMPARE(composer()->toPlainText(), QString());
    QCOMPARE(mBox()->cellText(row, MailboxColumn::Marker), kAnswered);
    // Send again: the same addressee, still as an answer.
    composer()->setPlainText("PS");
    QTest::mouseClick(sendMessage(), Qt::LeftButton);
    // The second send is asynchronous too, so the test waits for the count rather than the status
    // text, which would already read "Message sent".
    QTRY_COMPARE(svc().count("send"), 2);
    QCOMPARE(svc().last("send").field("IRT"), QStringLiteral("m1"));
    QCOMPARE(svc().last("send").field("ID"), QStringLiteral("555"));
}

void TestActions::sendsNewMessageWithoutIrt() {
    svc().on("send", okReply());
    int row = addRow("555", "m1", "555");
    display(row);
    // A tab change ends the reply; the addressee stays named on the button.
    showTab(Tab::Members);
    showTab(Tab::Messages);
    // The addressee is kept after the tab change even though the reply is dropped.
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 555"));

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    // With no IRT key at all the message goes out as a new one; an empty composer still sends,
    // with TEXT empty.
    QCOMPARE(svc().last("send").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "send"}, {"ID", "555"}, {"TEXT", ""}}));
}

void TestActions::answeringMixedViewRowMarksNothing() {
    // Signed in as another member, who wrote to member 1234.
    QVERIFY(f.signInAndClear(WindowFixture::loginReply(QStringLiteral("KEY-1"), QStringLiteral("4321"))));
    // View 2 is not the Sent view, so in addRow the sent flag comes only from the "» " prefix.
    chooseView(2);
    svc().on("send", okReply());
    int row = addRow(QString::fromUtf8("\u00bb 1234"), "m1", "1234");
    display(row);
    composer()->setPlainText("hi");

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    QCOMPARE(svc().last("send").field("ID"), QStringLiteral("1234"));
    // The row lists a message this member sent, so answering it leaves its marker empty.
    QCOMPARE(mBox()->cellText(row, MailboxColumn::Marker), QString());
}

void TestActions::failedSendKeepsText_data() {
    // reply is what the service answers to "send", status the text expected in statusInfo, and
    // boxes the message boxes expected to have been shown.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");

    const QStringList key{QStringLiteral("Key error in sendMessage")};
    QTest::newRow("error") << errorReply("Member does not accept messages")
                           << "Member does not accept messages" << QStringList{};
    // A reply with no body is reported as a connection failure without a box.
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << QStringList{};
    // An error with no "info" key leaves the status empty and shows the sendMessage key error
    // instead.
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key;
    QTest::newRow("error with info null")
        << Reply::json(QByteArray(R"({"status":"error","info":null})")) << QString() << QStringList{};
    // A status that is not a string fails earlier, in callSKEVapi, whose box quotes the raw reply.
    QTest::newRow("status an object")
        << Reply::json(QByteArray(R"({"status":{}})")) << "Connection failed"
        << QStringList{QStringLiteral(R"(Key error in callSKEVapi; result = {"status":{}})")};
    // Signing in again failed: the service never took the message.
    QTest::newRow("reauth left over")
        << Reply::json(QByteArray(R"({"status":"reauth"})")) << "Error: unable to connect to SKEV"
        << QStringList{QStringLiteral("Error: unable to connect to SKEV")};
}

void TestActions::failedSendKeepsText() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    svc().on("send", reply);
    // The failing sign-in matters only for rows that lead to signing in again, as the "reauth" row
    // does.
    svc().on("login", errorReply("Your auth code has been withdrawn"));
    display(addRow("555", "m1", "555"));
    composer()->setPlainText("Do not lose me");

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    // A count of exactly one also checks that no failure makes the program send the message again.
    QTRY_COMPARE(svc().count("send"), 1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    // Each failure keeps the composer's text, so the member can press Send again.
    QCOMPARE(composer()->toPlainText(), QStringLiteral("Do not lose me"));
    QCOMPARE(w()->messageIRT(), QStringLiteral("m1")); // a second press answers the same message
    // A failed sign-in empties the list; otherwise the row is not marked answered.
    if (const int still = w()->mailboxRowById("m1"); still >= 0)
        QCOMPARE(mBox()->cellText(still, MailboxColumn::Marker), QString());
}

void TestActions::checkMarkFollowsMovedRow() {
    int row = addRow("555", "m1", "555");
    display(row);
    // A poll lists a newer message from the same member while the answer is on its way.
    bool arrived = false;
    // answerAfterStep holds back the reply to "send" until the step has run, so the list changes
    // while the send is still waiting.
    answerAfterStep(
        svc(), actionIs("send"),
        [&] {
            // The new message is merged at row 0, which moves m1 down one row; arrived records
            // that this happened before the reply.
            w()->mergeNewMessages({unreadEntry("m9", "555")});
            arrived = w()->mailboxRowById("m9") == 0;
        },
        [](const FakeService::Request&) { return okReply(); });

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    QVERIFY(arrived);
    // The row is found by id after the send, so the check passes only if the mark follows m1 to
    // its new row rather than going to the row saved at click time.
    QCOMPARE(mBox()->cellText(w()->mailboxRowById("m1"), MailboxColumn::Marker), kAnswered);
    // The newer unread row keeps its own marker and is not marked answered.
    QCOMPARE(mBox()->cellText(w()->mailboxRowById("m9"), MailboxColumn::Marker), QString::fromUtf8("\u2022"));
}

void TestActions::checkMarkSkippedWhenRowGone() {
    display(addRow("555", "m1", "555"));
    // The list is reloaded while the answer is on its way, and the answered message is no longer in it.
    bool other = false;
    answerAfterStep(
        svc(), actionIs("send"),
        [&] {
            // The list is replaced by one holding only m2, so m1's row number now belongs to
            // another message.
            f.listMailbox({readEntry("m2", "555", w()->SKEVmemberid())});
            other = w()->mailboxRowById("m2") == 0;
        },
        [](const FakeService::Request&) { return okReply(); });

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    QVERIFY(other);
    QCOMPARE(mBox()->cellText(w()->mailboxRowById("m2"), MailboxColumn::Marker), QString());
    // A message that is no longer listed is skipped quietly, without any box.
    QVERIFY(f.boxes().isEmpty());
}

void TestActions::textTypedDuringSendStays() {
    display(addRow("555", "m1", "555"));
    composer()->setPlainText("first");
    // The step adds to the composer while the send is waiting for its reply.
    answerAfterStep(
        svc(), actionIs("send"), [&] { composer()->setPlainText("first, and more"); },
        [](const FakeService::Request&) { return okReply(); });

    QTest::mouseClick(sendMessage(), Qt::LeftButton);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    // TEXT holds what the composer held when Send was clicked, not what was typed later.
    QCOMPARE(svc().last("send").field("TEXT"), QStringLiteral("first"));
    // Only what was sent goes: pressed again, Send does not send "first" a second time.
    QCOMPARE(composer()->toPlainText(), QStringLiteral(", and more"));
}

void TestActions::deleteRemovesRow() {
    svc().on("delmsg", okReply());
    // Rows on both sides of m1 show that only the deleted row goes and that the others stay in
    // order.
    addRow("444", "m0", "444");
    int row = addRow("555", "m1", "555");
    addRow("666", "m2", "666");
    display(row);

    QTest::mouseClick(msgDelete(), Qt::LeftButton);

    QTRY_COMPARE(ids(), (QStringList{"m0", "m2"}));
    // The one "message" request is the one display made for m1 before the delete.
    QCOMPARE(svc().count("message"), 1); // the neighbouring row is not shown in its place
    QCOMPARE(svc().last("delmsg").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "delmsg"}, {"ID", "m1"}}));
    // After the delete nothing is selected, and Send, Delete and Notes are reset as if no message
    // were shown.
    QCOMPARE(mBox()->selectedRow(), -1);
    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    QVERIFY(!msgDelete()->isEnabled());
    QVERIFY(!noteAdd()->isEnabled());
    // mailboxRowById gives -1 for an id no longer listed.
    QCOMPARE(w()->mailboxRowById("m1"), -1);
}

void TestActions::notesKeepList() {
    svc().on("msgtonote", okReply());
    int row = addRow("555", "m1", "555");
    display(row);

    QTest::mouseClick(noteAdd(), Qt::LeftButton);

    // Copying to notes only reports success: the list and its selection stay as they were.
    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message saved to your notes"));
    QCOMPARE(svc().last("msgtonote").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "msgtonote"}, {"ID", "m1"}}));
    QCOMPARE(ids(), QStringList{"m1"});
    QVERIFY(mBox()->isSelected(row));
}

void TestActions::withoutSelectionOnlyResetsSend() {
    addRow("555", "m1", "555");
    // The preview id and Send button are set by hand, so no row is selected when the actions run.
    w()->setPreviewID(QStringLiteral("555"));
    sendMessage()->setText(QStringLiteral("Send to 555"));
    sendMessage()->setEnabled(true);

    // Called directly, without a selected row, each action only resets the Send button.
    w()->msgDelete_Action();
    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));

    sendMessage()->setEnabled(true);
    w()->noteAdd_Action();
    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));

    // Neither action sends a request, and the list keeps its only row.
    QCOMPARE(svc().count("delmsg") + svc().count("msgtonote"), 0);
    QCOMPARE(ids(), QStringList{"m1"});
}

void TestActions::deleteAndNotesFailures_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");

    // Each kind pairs a button's object name with the service action it sends and the key-error
    // text its handler shows.
    const struct {
        const char* button;
        const char* action;
        const char* keyError;
    } kinds[] = {{"msgDelete", "delmsg", "Key error in msgDelete.Action"},
                 {"noteAdd", "msgtonote", "Key error in noteAdd.Action"}};
    // Five rows are added per kind, ten in all; the "%s" prefix names the button in each row's
    // title.
    for (const auto& k : kinds) {
        const QString key = QString::fromLatin1(k.keyError);
        QTest::addRow("%s: error", k.button)
            << k.button << k.action << errorReply("Not yours") << "Not yours" << QString();
        QTest::addRow("%s: empty answer", k.button)
            << k.button << k.action << Reply::empty() << "Connection failed" << QString();
        // A 502 page that is not JSON is reported like an empty reply, as a connection failure.
        QTest::addRow("%s: not JSON", k.button)
            << k.button << k.action << Reply::text("Bad Gateway").withStatus(502) << "Connection failed"
            << QString();
        QTest::addRow("%s: error without info", k.button)
            << k.button << k.action << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key;
        // A null status fails in callSKEVapi, whose box quotes the raw reply; the status reads
        // "Connection failed".
        QTest::addRow("%s: status null", k.button)
            << k.button << k.action << Reply::json(QByteArray(R"({"status":null})")) << "Connection failed"
            << QStringLiteral(R"(Key error in callSKEVapi; result = {"status":null})");
    }
}

void TestActions::deleteAndNotesFailures() {
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QString, box);
    svc().on(action, reply);
    int row = addRow("555", "m1", "555");
    display(row);

    // The button is found by its object name from the data row, so the same body tests Delete and
    // Notes.
    QTest::mouseClick(w()->findChild<QWidget*>(button), Qt::LeftButton);

    QTRY_COMPARE(svc().count(action), 1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), status);
    // An empty box in the data means no box is expected at all.
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(ids(), QStringList{"m1"});
    // On every failure the row stays listed and selected.
    QVERIFY(mBox()->isSelected(row));
}

void TestActions::deleteRemovesMovedRow() {
    int row = addRow("555", "m1", "555");
    display(row);
    answerAfterStep(
        svc(), actionIs("delmsg"), [&] { w()->mergeNewMessages({unreadEntry("m9", "555")}); },
        [](const FakeService::Request&) { return okReply(); });

    QTest::mouseClick(msgDelete(), Qt::LeftButton);

    // Only m9 is left, so the row removed was found by m1's id, not by its saved row number.
    QTRY_COMPARE(ids(), QStringList{"m9"});
}

void TestActions::menuItemsFollowView_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("items");
    // Every view offers these four items; view 1, Sent, adds Revoke after them.
    const QStringList four{"Inbox", "Save", "Star", "Favourite"};
    QTest::newRow("Inbox") << 0 << four;
    QTest::newRow("Sent") << 1 << four + QStringList{"Revoke"};
    QTest::newRow("Starred") << 2 << four;
    QTest::newRow("Favourites") << 3 << four;
    QTest::newRow("History") << 4 << four;
}

void TestActions::menuItemsFollowView() {
    QFETCH(int, view);
    QFETCH(QStringList, items);
    chooseView(view);
    QMenu menu;
    // The menu opens whether or not a row is selected.
    QVERIFY(w()->mBox_ConstructContextualMenu(&menu, QPoint(3, 4)));
    // The expected list is compared in order, so an item in the wrong place fails too.
    QCOMPARE(texts(menu.actions()), items);
    for (const QAction* a : menu.actions()) {
        // Equal object names and texts are what chooseFromMenu relies on; QVERIFY2 names the item
        // whose icon is missing.
        QCOMPARE(a->objectName(), a->text());
        QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
    }
}

void TestActions::menuFilesOnlyWhereAllowed_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("item");
    // Each row is a view by index, a menu item, and the action expected to be sent.
    QTest::addColumn<QString>("action"); // empty: nothing is sent

    // Filing to a folder is skipped where nothing would change: Inbox in Inbox, Star in Starred,
    // Favourite in Favourites; Inbox from Sent sends nothing as well.
    QTest::newRow("Inbox in Starred") << 2 << "Inbox"
                                      << "MSGINBOX";
    QTest::newRow("Inbox in Inbox") << 0 << "Inbox" << QString();
    QTest::newRow("Inbox in Sent") << 1 << "Inbox" << QString();
    QTest::newRow("Save in Inbox") << 0 << "Save"
                                   << "MSGSAVE";
    QTest::newRow("Save in History") << 4 << "Save"
                                     << "MSGSAVE";
    QTest::newRow("Star in Inbox") << 0 << "Star"
                                   << "MSGSTAR";
    QTest::newRow("Star in Starred") << 2 << "Star" << QString();
    QTest::newRow("Favourite in Sent") << 1 << "Favourite"
                                       << "MSGFAVE";
    QTest::newRow("Favourite in Favourites") << 3 << "Favourite" << QString();
    QTest::newRow("Revoke in Sent") << 1 << "Revoke"
                                    << "REVOKE";
}

void TestActions::menuFilesOnlyWhereAllowed() {
    QFETCH(int, view);
    QFETCH(QString, item);
    QFETCH(QString, action);
    chooseView(view);
    // A reply is registered only when a request is expected, so an unexpected request gets no OK
    // answer.
    if (!action.isEmpty()) svc().on(action, okReply());
    int row = addRow("555", "m1", "555");
    // A second row lets the test see that only the filed row leaves the list.
    addRow("666", "m2", "666");
    display(row);

    QVERIFY(!chooseFromMenu(item));

    if (action.isEmpty()) {
        // None of the five filing actions may have gone out when the item should do nothing.
        for (const char* filing : {"MSGINBOX", "MSGSAVE", "MSGSTAR", "MSGFAVE", "REVOKE"})
            QCOMPARE(svc().count(filing), 0);
        QCOMPARE(ids(), (QStringList{"m1", "m2"}));
        return;
    }
    // After filing, the row leaves the list in every view tested.
    QTRY_COMPARE(ids(), QStringList{"m2"});
    QCOMPARE(svc().last(action).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", action}, {"ID", "m1"}}));
    QCOMPARE(mBox()->selectedRow(), -1);
    QVERIFY(!msgDelete()->isEnabled());
    // Only the first "message" request was made: filing does not show the neighbouring row in
    // place of the one filed.
    QCOMPARE(svc().count("message"), 1);
}

void TestActions::menuFailures_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");

    // This key error is shown when the menu action's handler cannot read the reply.
    const QStringList key{QStringLiteral("Key error in mBox.ContextualMenuAction")};
    QTest::newRow("error") << errorReply("Folder full") << "Folder full" << QStringList{};
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << QStringList{};
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key;
    // An "info" that is an array is treated like a missing one: the status stays empty and the key
    // error is shown.
    QTest::newRow("error with info an array")
        << Reply::json(QByteArray(R"({"status":"error","info":[]})")) << QString() << key;
    QTest::newRow("status null") << Reply::json(QByteArray(R"({"status":null})")) << "Connection failed"
                                 << QStringList{QStringLiteral(
                                        R"(Key error in callSKEVapi; result = {"status":null})")};
}

void TestActions::menuFailures() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    // Star is filed through "MSGSTAR", so the data rows set only that reply.
    svc().on("MSGSTAR", reply);
    int row = addRow("555", "m1", "555");
    display(row);

    // The return value is not checked here; the request count and rows show what happened.
    chooseFromMenu("Star");

    QTRY_COMPARE(svc().count("MSGSTAR"), 1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(ids(), QStringList{"m1"});
    // On every failure the row stays listed and selected, as with Delete and Notes.
    QVERIFY(mBox()->isSelected(row));
}

void TestActions::menuWithoutSelectionSendsNothing() {
    svc().on("MSGSTAR", okReply());
    addRow("555", "m1", "555");

    // With no row displayed, choosing Star sends no request at all, as requests().size() shows.
    QVERIFY(!chooseFromMenu("Star"));

    QCOMPARE(svc().requests().size(), 0);
    QCOMPARE(ids(), QStringList{"m1"});
}

void TestActions::filingRemovesMovedRow() {
    int row = addRow("555", "m1", "555");
    display(row);
    answerAfterStep(
        svc(), actionIs("MSGSAVE"), [&] { w()->mergeNewMessages({unreadEntry("m9", "555")}); },
        [](const FakeService::Request&) { return okReply(); });

    chooseFromMenu("Save");

    // m1 leaves the list by its id, leaving only m9.
    QTRY_COMPARE(ids(), QStringList{"m9"});
    QCOMPARE(svc().last("MSGSAVE").field("ID"), QStringLiteral("m1"));
}

void TestActions::menuThroughRightClick() {
    // View 1 is Sent, the only view that offers Revoke.
    chooseView(1);
    svc().on("REVOKE", okReply());
    int row = addRow("555", "m1", "555");
    addRow("666", "m2", "666");
    display(row);
    // When ORVELLE_SHOTS is unset or empty, no pictures are saved.
    const QString shots = QString::fromLocal8Bit(qgetenv("ORVELLE_SHOTS"));
    QStringList offered;
    bool icons = true;
    // The menu runs its own loop; act in it once it is up, as the member would with the keyboard.
    actInModal(this, [&](QWidget* popup) {
        // On failure QVERIFY returns from this lambda only, so offered stays empty and the
        // QCOMPARE after the emit fails.
        auto* menu = qobject_cast<QMenu*>(popup);
        QVERIFY(menu);
        offered = texts(menu->actions());
        for (const QAction* a : menu->actions())
            icons = icons && !a->icon().isNull();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            menu->grab().save(shots + "/mailbox-menu.png");
            w()->grab().save(shots + "/mailbox-menu-window.png");
        }
        // The Revoke item is made active and chosen with Return, which closes the menu and runs
        // its action.
        menu->setActiveAction(menu->findChild<QAction*>("Revoke"));
        QTest::keyClick(menu, Qt::Key_Return);
    });

    const QPoint at = mBox()->rowRect(row).center();
    // The signal is emitted at the centre of m1's row, as a right-click there would; actInModal
    // was set up first because the menu blocks in its own loop.
    emit mBox()->widget()->customContextMenuRequested(at);

    // These checks run after the menu has closed, on what the lambda recorded while it was up.
    QCOMPARE(offered, (QStringList{"Inbox", "Save", "Star", "Favourite", "Revoke"}));
    QVERIFY(icons);
    QTRY_COMPARE(ids(), QStringList{"m2"});
    QCOMPARE(svc().last("REVOKE").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "REVOKE"}, {"ID", "m1"}}));
}

ORVELLE_WINDOW_TEST_MAIN(TestActions)
#include "tst_actions.moc"
