// Message search: the entry window and the results in the mailbox list.
#include "messages/messagesearch.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"

#include "duringrequest.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/listcolumns.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using Reply = FakeService::Reply;
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// The member id the sign-in in init returns; an entry sent from this id is listed under its
// recipient with a "»" mark, as listsResults checks.
const QString kOwnId = QStringLiteral("500");

// Takes id, creation time, opened flag, sender, recipient and preview in this order and hands them
// to listEntry in its own order.
QJsonObject entry(const char* id, qint64 created, const char* opened, const char* sender,
                  const char* recipient, const char* preview = "text") {
    return listEntry(QLatin1String(id), QLatin1String(sender), QLatin1String(recipient),
                     QLatin1String(opened), created, QString::fromUtf8(preview));
}

// Types like a member: keystroke by keystroke, letters beyond ASCII as the text of their key.
void typeInto(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestSearch : public WindowTest {
    Q_OBJECT
private slots:
    void init();

    void windowLayout();
    void windowIsSingle();
    void searchSendsWordsAsTyped_data();
    void searchSendsWordsAsTyped();
    void returnKeySearches();
    void closeKey_data();
    void closeKey();
    void listsResults();
    void keepsReceivedOrder();
    void noResultsEmptyTheList();
    void unreadResultsCountInInboxOnly_data();
    void unreadResultsCountInInboxOnly();
    void failuresKeepTheList_data();
    void failuresKeepTheList();
    void brokenEntryKeepsEarlierRows();
    void windowClosedDuringWait();
    void secondSearchDuringWait();

private:
    messageSearch* openWindow();
    void listPrevious();
};

// Each test starts from a new window signed in with key KEY-1 and member id kOwnId; every search
// request below carries that key as AUTH.
void TestSearch::init() {
    f.make();
    QVERIFY(f.signInAndClear(WindowFixture::loginReply(QStringLiteral("KEY-1"), kOwnId)));
}

// Opens the search window through its menu item and returns the window the main window holds,
// which is null when none is open.
messageSearch* TestSearch::openWindow() {
    w()->menuItem(QStringLiteral("msgSearch"))->trigger();
    messageSearch* window = w()->messageSearchWindow();
    return window;
}

// Two rows from an earlier search, to see what a later one keeps.
void TestSearch::listPrevious() {
    // Rows 1 and 2 come from a search made before the test's own; the recorded requests are then
    // cleared so counts cover only the test's own requests.
    WindowFixture::service().queue("msgsearch", listReply({entry("1", 1700000000, "y", "7", "500"),
                                                           entry("2", 1700000100, "y", "8", "500")}));
    w()->doMSGsearch(QStringLiteral("earlier"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"1", "2"}));
    WindowFixture::service().clearRequests();
}

// The label is centred, the field starts empty and Search is the default button, which is what
// lets Return start a search.
void TestSearch::windowLayout() {
    messageSearch* window = openWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Label1->text(), QStringLiteral("Enter your search term"));
    QVERIFY(window->Label1->alignment() & Qt::AlignHCenter);
    QVERIFY(window->searchReq->text().isEmpty());
    QCOMPARE(window->startSearch->text(), QStringLiteral("Search"));
    QVERIFY(window->startSearch->isDefault());
    QTest::keyClicks(window->searchReq, QStringLiteral("holiday"));
    saveShot(window, "search-window");
}

// Opening while a window is open returns that same window with its typed text; once it is closed
// and gone, a fresh empty one opens, and no search is sent by either.
void TestSearch::windowIsSingle() {
    messageSearch* first = openWindow();
    QTest::keyClicks(first->searchReq, QStringLiteral("abc"));
    QCOMPARE(openWindow(), first);
    QCOMPARE(w()->findChildren<messageSearch*>().size(), 1);
    QCOMPARE(first->searchReq->text(), QStringLiteral("abc"));

    first->close();
    QTRY_VERIFY(!w()->messageSearchWindow());
    messageSearch* second = openWindow();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QVERIFY(second->searchReq->text().isEmpty());
    QCOMPARE(WindowFixture::service().count("msgsearch"), 0);
}

// Words must reach the service unchanged: with surrounding spaces, with characters that separate
// form fields, with letters beyond ASCII, and when nothing is typed.
void TestSearch::searchSendsWordsAsTyped_data() {
    QTest::addColumn<QString>("words");
    QTest::newRow("two words") << QStringLiteral("summer party");
    QTest::newRow("spaces kept at both ends") << QStringLiteral("  padded ");
    QTest::newRow("form separators") << QStringLiteral("a+b&c=d%");
    QTest::newRow("accents") << QString::fromUtf8("café Zoë");
    QTest::newRow("nothing typed") << QString();
}

// The request carries only AUTH, ACTION and TEXT, TEXT equal to the typed string; the window
// closes once the search is sent.
void TestSearch::searchSendsWordsAsTyped() {
    QFETCH(QString, words);
    WindowFixture::service().on("msgsearch", listReply({}));
    messageSearch* window = openWindow();
    typeInto(window->searchReq, words);
    QCOMPARE(window->searchReq->text(), words);
    QTest::mouseClick(window->startSearch, Qt::LeftButton);

    QTRY_VERIFY(!w()->messageSearchWindow());
    const QList<FakeService::Request> sent = WindowFixture::service().requests("msgsearch");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "msgsearch"}, {"TEXT", words}}));
}

// Return in the field presses the default Search button: the window closes and the single result
// is listed.
void TestSearch::returnKeySearches() {
    WindowFixture::service().on("msgsearch", listReply({entry("3", 1700000000, "y", "7", "500")}));
    messageSearch* window = openWindow();
    QTest::keyClicks(window->searchReq, QStringLiteral("boat"));
    QTest::keyClick(window->searchReq, Qt::Key_Return);

    QTRY_VERIFY(!w()->messageSearchWindow());
    QCOMPARE(WindowFixture::service().last("msgsearch").field("TEXT"), QStringLiteral("boat"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"3"});
}

// Only W with Ctrl closes, with or without Shift and whether the field or the button has focus; W
// without Ctrl is typed into the field.
void TestSearch::closeKey_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl+w") << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x17" << false << true;
    QTest::newRow("Ctrl+W") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << "\x17"
                            << false << true;
    QTest::newRow("Ctrl+W, button focused")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x17" << true << true;
    QTest::newRow("w alone is typed") << Qt::KeyboardModifiers(Qt::NoModifier) << "w" << false << false;
    QTest::newRow("W alone is typed") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "W" << false << false;
}

// One KeyPress is sent straight to the field or the button; no search is sent whatever happens.
void TestSearch::closeKey() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, onButton);
    QFETCH(bool, closes);
    messageSearch* window = openWindow();
    QTest::keyClicks(window->searchReq, QStringLiteral("ab"));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, modifiers, text);
    QApplication::sendEvent(onButton ? static_cast<QWidget*>(window->startSearch) : window->searchReq,
                            &press);

    if (closes) {
        // On close the event must stay unaccepted, so other handlers still see the key.
        QVERIFY2(!press.isAccepted(), "the close key is left to others");
        QTRY_VERIFY(!w()->messageSearchWindow());
    } else {
        QVERIFY(w()->messageSearchWindow());
        QVERIFY(window->isVisible());
        // When the key does not close, its text is appended to the "ab" already typed.
        QCOMPARE(window->searchReq->text(), QStringLiteral("ab") + text);
    }
    QCOMPARE(WindowFixture::service().count("msgsearch"), 0);
}

// Starts from the members tab, view index 5 (set with signals blocked) and an earlier message
// shown, to check what a search changes and what it leaves.
void TestSearch::listsResults() {
    showTab(Tab::Members);
    QSignalBlocker quiet(msgView());
    msgView()->setCurrentIndex(5);
    messageText()->setPlainText(QStringLiteral("an earlier message"));
    WindowFixture::service().on("msgsearch",
                                listReply({entry("31", 1700000300, "n", "77", "500", "hello there"),
                                           entry("32", 1700000200, "y", "500", "1234", "my answer"),
                                           entry("33", 1700000100, "y", "-1", "500", "from the service")}));
    messageSearch* window = openWindow();
    QTest::keyClicks(window->searchReq, QStringLiteral("hello"));
    QTest::mouseClick(window->startSearch, Qt::LeftButton);
    QTRY_VERIFY(!w()->messageSearchWindow());

    // The marker column shows a bullet only for the unopened ("n") entry; the member column shows
    // the sender for received entries and "» recipient" for the one sent from kOwnId.
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Marker), (QStringList{QStringLiteral("\u2022"), "", ""}));
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Member),
             (QStringList{"77", QStringLiteral("\u00bb 1234"), "-1"}));
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Preview),
             (QStringList{"hello there", "my answer", "from the service"}));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"31", "32", "33"}));
    QCOMPARE(valueTexts(mBox(), MailboxValue::OtherParty), (QStringList{"77", "1234", "-1"}));
    QCOMPARE(mBox()->helpTag(0, MailboxColumn::Marker), QStringLiteral("Unread"));
    QVERIFY(mBox()->helpTag(1, MailboxColumn::Marker).isEmpty());
    // Column 2 holds each entry's creation time as a number in its cell tag.
    QCOMPARE(mBox()->cellTag(0, 2).toLongLong(), 1700000300);
    QCOMPARE(mBox()->cellTag(2, 2).toLongLong(), 1700000100);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!mBox()->cellText(i, MailboxColumn::Date).isEmpty());
    QCOMPARE(w()->mailboxRowById(QStringLiteral("32")), 1);
    // Results switch to the messages tab and empty the shown message, but leave the view index at
    // 5 and put the sort indicator back on column 0.
    QVERIFY(messageText()->toPlainText().isEmpty());
    QCOMPARE(shownTab(), Tab::Messages);
    QCOMPARE(msgView()->currentIndex(), 5);
    QCOMPARE(mBox()->header()->sortIndicatorSection(), 0);
    QVERIFY(mBox()->header()->isVisible());
    saveShot(w(), "search-results");
}

// A descending sort indicator on column 2 does not reorder results: creation times 100, 300 and
// 200 after 1700000000 still list as 1, 2, 3.
void TestSearch::keepsReceivedOrder() {
    mBox()->header()->setSortIndicator(2, Qt::DescendingOrder);
    WindowFixture::service().on("msgsearch", listReply({entry("1", 1700000100, "y", "7", "500"),
                                                        entry("2", 1700000300, "y", "7", "500"),
                                                        entry("3", 1700000200, "y", "7", "500")}));
    w()->doMSGsearch(QStringLiteral("x"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"1", "2", "3"}));
}

// An empty result list empties the mailbox and its id lookup (row 1 gives -1), keeps the tab and
// the unread counter, and opens no box.
void TestSearch::noResultsEmptyTheList() {
    listPrevious();
    showTab(Tab::Events);
    const QString counter = newMsgInfo()->text();
    WindowFixture::service().on("msgsearch", listReply({}));
    w()->doMSGsearch(QStringLiteral("nothing"));

    QCOMPARE(mBox()->rowCount(), 0);
    QCOMPARE(w()->mailboxRowById(QStringLiteral("1")), -1);
    QCOMPARE(shownTab(), Tab::Events);
    QCOMPARE(newMsgInfo()->text(), counter);
    QVERIFY(f.boxes().isEmpty());
}

// In the inbox view the counter becomes the unread received results: entries 1 and 3 are unread,
// but 3 was sent from kOwnId, so 2; in the sent view the poll's 5 stays.
void TestSearch::unreadResultsCountInInboxOnly_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("counter");
    QTest::newRow("inbox shown") << 0 << "You have 2 new messages";
    QTest::newRow("sent shown") << 1 << "You have 5 new messages";
}

void TestSearch::unreadResultsCountInInboxOnly() {
    QFETCH(int, view);
    QFETCH(QString, counter);
    // A poll's count, which a search in the inbox view replaces until the next poll.
    w()->setUnreadMsgs(5);
    w()->updateCounters();
    {
        QSignalBlocker quiet(msgView());
        msgView()->setCurrentIndex(view);
    }
    WindowFixture::service().on("msgsearch", listReply({entry("1", 1700000000, "n", "7", "500"),
                                                        entry("2", 1700000000, "y", "7", "500"),
                                                        entry("3", 1700000000, "n", "500", "7")}));
    // Searches with nothing typed.
    w()->menuItem(QStringLiteral("msgSearch"))->trigger();
    QTest::mouseClick(w()->messageSearchWindow()->startSearch, Qt::LeftButton);
    QTRY_VERIFY(!w()->messageSearchWindow());

    QCOMPARE(mBox()->rowCount(), 3);
    QCOMPARE(newMsgInfo()->text(), counter);
    QCOMPARE(msgView()->currentIndex(), view);
}

// A service error shows its info; an empty or non-JSON answer shows "Connection failed" without a
// box; a missing or null status adds a box with the whole reply; other malformed replies open the
// doMSGsearch key error box and empty the status line.
void TestSearch::failuresKeepTheList_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");

    const QStringList none;
    const QStringList keyError{QStringLiteral("Key error in doMSGsearch")};
    QTest::newRow("error") << errorReply("Search is busy") << none << "Search is busy";
    QTest::newRow("empty answer") << Reply::empty() << none << "Connection failed";
    QTest::newRow("not JSON") << Reply::text("<html>oops</html>") << none << "Connection failed";
    QTest::newRow("no status") << Reply::json(QByteArray("{}"))
                               << QStringList{QStringLiteral("Key error in callSKEVapi; result = {}")}
                               << "Connection failed";
    QTest::newRow("status null") << Reply::json(QByteArray(R"({"status":null,"msglist":[]})"))
                                 << QStringList{QStringLiteral(
                                        R"(Key error in callSKEVapi; result = {"status":null,"msglist":[]})")}
                                 << "Connection failed";
    QTest::newRow("error without info") << Reply::json(QByteArray(R"({"status":"error"})")) << keyError << "";
    QTest::newRow("no msglist") << Reply::json(QByteArray(R"({"status":"ok"})")) << keyError << "";
    QTest::newRow("msglist is an object")
        << Reply::json(QByteArray(R"({"status":"ok","msglist":{"a":1}})")) << keyError << "";
    QTest::newRow("msglist is null") << Reply::json(QByteArray(R"({"status":"ok","msglist":null})"))
                                     << keyError << "";
}

// Whatever the failure, rows 1 and 2 and their id lookup stay, and the members tab stays shown.
void TestSearch::failuresKeepTheList() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);
    listPrevious();
    showTab(Tab::Members);
    MessageBox::clearShown();
    WindowFixture::service().on("msgsearch", reply);
    messageSearch* window = openWindow();
    QTest::mouseClick(window->startSearch, Qt::LeftButton);

    QTRY_VERIFY(!w()->messageSearchWindow());
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"1", "2"}));
    QCOMPARE(w()->mailboxRowById(QStringLiteral("2")), 1);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(shownTab(), Tab::Members);
}

// A sender that is an object stops the listing at that entry: rows before it (41) are listed, rows
// after it (43) and the earlier search's rows are not, and one key error box opens.
void TestSearch::brokenEntryKeepsEarlierRows() {
    listPrevious();
    showTab(Tab::Members);
    QJsonObject broken = entry("42", 1700000000, "y", "7", "500");
    broken.insert(QStringLiteral("sender"), QJsonObject{});
    WindowFixture::service().on("msgsearch", listReply({entry("41", 1700000000, "y", "7", "500"), broken,
                                                        entry("43", 1700000000, "y", "7", "500")}));
    w()->doMSGsearch(QStringLiteral("x"));

    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"41"});
    QCOMPARE(f.boxes(), QStringList{QStringLiteral("Key error in doMSGsearch")});
    QCOMPARE(shownTab(), Tab::Members);
}

// The window is closed while the search waits for its answer; the guarded pointer skips the close
// if the window is already gone, and the answer is still listed.
void TestSearch::windowClosedDuringWait() {
    messageSearch* window = openWindow();
    const QPointer<messageSearch> held(window);
    answerAfterStep(
        WindowFixture::service(), actionIs("msgsearch"),
        [held] {
            if (held) held->close();
        },
        [](const FakeService::Request&) { return listReply({entry("5", 1700000000, "y", "7", "500")}); });
    QTest::mouseClick(window->startSearch, Qt::LeftButton);

    QTRY_VERIFY(!w()->messageSearchWindow());
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"5"});
}

void TestSearch::secondSearchDuringWait() {
    // The first search waits longest; each clears the list only when its own reply is in, so the last
    // reply to arrive is what stays listed.
    messageSearch* window = openWindow();
    const QPointer<messageSearch> held(window);
    QTest::keyClicks(window->searchReq, QStringLiteral("first"));
    // The step runs while the first request waits: it types "second" and clicks Search again in
    // the still-open window, sending a second request; each answer lists row 1 for text "first"
    // and row 2 for anything else.
    answerAfterStep(
        WindowFixture::service(), actionIs("msgsearch"),
        [held] {
            QVERIFY(held);
            held->searchReq->setText(QStringLiteral("second"));
            QTest::mouseClick(held->startSearch, Qt::LeftButton);
        },
        [](const FakeService::Request& r) {
            return listReply(
                {entry(r.field("TEXT") == QLatin1String("first") ? "1" : "2", 1700000000, "y", "7", "500")});
        });
    QTest::mouseClick(window->startSearch, Qt::LeftButton);

    QTRY_VERIFY(!w()->messageSearchWindow());
    // Two requests went out, the second with text "second", and the row left is the one from the
    // first search.
    QCOMPARE(WindowFixture::service().count("msgsearch"), 2);
    QCOMPARE(WindowFixture::service().requests("msgsearch").at(1).field("TEXT"), QStringLiteral("second"));
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), QStringList{"1"});
}

ORVELLE_WINDOW_TEST_MAIN(TestSearch)
#include "tst_search.moc"
