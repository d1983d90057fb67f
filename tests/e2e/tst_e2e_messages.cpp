// The real window against the real local service: reading, answering, filing, revoking, purging and
// searching, as two demo members who write to each other.
#include "standinmain.h"

#include "messages/messagesearch.h"
#include "shell/orvelle.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

// Member A and member B share the standin's data, so what one test sends shows in the other
// member's mailbox.
class TestEndToEnd : public WindowTest {
    Q_OBJECT
    Orvelle* signInAs(const QString& code) {
        // Returns the window, but callers check SKEVconnected themselves where they need to.
        Orvelle* w = f.make();
        f.signInWithCode(code);
        return w;
    }
    // Columns 4 and 5, the message id and the other party, are values the rows keep unseen.
    QString cell(int row, int field) {
        return mBox()->isColumnHidden(field) ? mBox()->value(row, field) : mBox()->cellText(row, field);
    }
    // Returns -1 when no row matches. Hidden columns are searched by their values and visible ones
    // by their texts.
    int firstRowWith(int field, const QString& text) {
        ListBox* box = mBox();
        return (box->isColumnHidden(field) ? box->values(field) : box->columnTexts(field)).indexOf(text);
    }
    // -1 when no row has it.
    int rowWithPreview(const QString& words) {
        // Column 3 holds the preview text. The first row containing the words wins.
        const QStringList previews = mBox()->columnTexts(3);
        for (int row = 0; row < previews.size(); ++row)
            if (previews.at(row).contains(words)) return row;
        return -1;
    }
    void chooseView(int index) {
        // Comparing the index afterwards catches an index the view did not accept.
        msgView()->setCurrentIndex(index);
        QCOMPARE(msgView()->currentIndex(), index);
    }
    void select(int row) {
        // The id is read before selecting, so the check that follows finds the message by id
        // rather than by its row.
        const QString id = cell(row, MailboxValue::MessageId);
        mBox()->selectRow(row);
        // The message text loads after the selection, so the test waits until it is not empty.
        QTRY_VERIFY(!messageText()->toPlainText().isEmpty());
        QVERIFY(w()->mailboxRowById(id) >= 0);
    }
    // Builds the same context menu a right click would and runs the item through the window's
    // handler instead of trigger(). Returns false when no item has that caption.
    bool menuCommand(const QString& caption) {
        QMenu menu;
        w()->mBox_ConstructContextualMenu(&menu, QPoint());
        for (QAction* item : menu.actions())
            if (item->text() == caption) {
                w()->mBox_ContextualMenuAction(item);
                return true;
            }
        return false;
    }
    void send(const QString& text) {
        composer()->setPlainText(text);
        // A failing check here returns only from send, so its callers go on.
        QVERIFY(sendMessage()->isEnabled());
        QTest::mouseClick(sendMessage(), Qt::LeftButton);
    }
    // Selects a message from the other member, then changes tab and back, which ends the reply: what
    // follows is a new message to that member.
    void sendNewToOther(const QString& text) {
        // Column 5 is the other party, so this finds a message from member B.
        int fromB = firstRowWith(5, StandinProcess::memberB());
        QVERIFY(fromB >= 0);
        select(fromB);
        showTab(Tab::Members);
        showTab(Tab::Messages);
        // An empty messageIRT shows that the reply target was dropped, so the text goes out as a
        // new message.
        QCOMPARE(w()->messageIRT(), QString());
        send(text);
    }

private slots:
    void init() {} // each test function makes its window when it needs it
    void cleanup() {
        f.signOut();
        f.destroy();
    }

    void readAndAnswer();
    void fileIntoStarred();
    void revokeFromSent();
    void searchMessages();
    void purgeSent();
};

void TestEndToEnd::readAndAnswer() {
    signInAs(g_standin->authCodeA());
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(userInfo()->text().endsWith(QStringLiteral("(1001)")), true);
    QVERIFY(mBox()->rowCount() > 0);
    int unread = 0;
    // Unread rows carry a bullet in column 0.
    unread = int(mBox()->columnTexts(0).count(QStringLiteral("•")));
    QVERIFY(unread > 0);
    QCOMPARE(
        newMsgInfo()->text(),
        QStringLiteral("You have %1 new messages").arg(unread).replace("1 new messages", "1 new message"));

    // An unread message from the other demo member opens, and its marker and the count drop.
    int row = -1;
    // When several rows match, the last one is kept.
    for (int r = 0; r < mBox()->rowCount(); ++r)
        if (cell(r, MailboxValue::OtherParty) == StandinProcess::memberB() &&
            cell(r, MailboxColumn::Marker) == QStringLiteral("•"))
            row = r;
    QVERIFY2(row >= 0, "member 1002 has an unread message to 1001 in the demo data");
    const QString id = cell(row, MailboxValue::MessageId);
    select(row);
    // Reading the message clears its marker and lowers the unread count by one.
    QCOMPARE(cell(w()->mailboxRowById(id), MailboxColumn::Marker), QString());
    QCOMPARE(w()->unreadMsgs(), unread - 1);
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 1002"));

    // The answer marks the message answered here and arrives in the other member's inbox.
    send(QStringLiteral("Thanks, see you at the harbour walk"));
    // The answered mark appears after the send. It is then checked again after a refresh, which
    // reloads it from the service.
    QTRY_COMPARE(cell(w()->mailboxRowById(id), MailboxColumn::Marker), QStringLiteral("✔"));
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QTRY_VERIFY(w()->mailboxRowById(id) >= 0);
    QCOMPARE(cell(w()->mailboxRowById(id), MailboxColumn::Marker), QStringLiteral("✔"));
    f.signOut();

    signInAs(g_standin->authCodeB());
    QVERIFY(w()->SKEVconnected());
    // Member B sees the answer as a new, unread message from member A.
    int answer = rowWithPreview(QStringLiteral("harbour walk"));
    QVERIFY(answer >= 0);
    QCOMPARE(cell(answer, MailboxValue::OtherParty), StandinProcess::memberA());
    QCOMPARE(cell(answer, MailboxColumn::Marker), QStringLiteral("•"));
}

void TestEndToEnd::fileIntoStarred() {
    signInAs(g_standin->authCodeA());
    QVERIFY(mBox()->rowCount() > 0);
    // The last row is filed. Starring takes it out of the current view, and view 2 then lists it.
    int row = mBox()->rowCount() - 1;
    const QString id = cell(row, MailboxValue::MessageId);
    select(row);
    QVERIFY(menuCommand(QStringLiteral("Star")));
    QTRY_VERIFY(w()->mailboxRowById(id) < 0);

    chooseView(2);
    QTRY_VERIFY(w()->mailboxRowById(id) >= 0);
    QCOMPARE(mBox()->headingText(1), QStringLiteral("Member"));
}

void TestEndToEnd::revokeFromSent() {
    signInAs(g_standin->authCodeA());
    sendNewToOther(QStringLiteral("Sent by mistake, please ignore"));
    // A failed check inside sendNewToOther returns only from that helper, so the test stops here
    // by hand.
    if (QTest::currentTestFailed()) return;

    chooseView(1);
    int sent = -1;
    // The assignment inside the polled condition keeps the row found on the last try.
    QTRY_VERIFY((sent = rowWithPreview(QStringLiteral("Sent by mistake"))) >= 0);
    QCOMPARE(cell(sent, MailboxColumn::Member), StandinProcess::memberB());
    const QString id = cell(sent, MailboxValue::MessageId);
    select(sent);
    // Revoking removes the row at once, keeps it out after a refresh, and member B never sees it.
    QVERIFY(menuCommand(QStringLiteral("Revoke")));
    QTRY_VERIFY(w()->mailboxRowById(id) < 0);
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QVERIFY(rowWithPreview(QStringLiteral("Sent by mistake")) < 0);
    f.signOut();

    signInAs(g_standin->authCodeB());
    QVERIFY(rowWithPreview(QStringLiteral("Sent by mistake")) < 0);
}

void TestEndToEnd::searchMessages() {
    signInAs(g_standin->authCodeA());
    sendNewToOther(QStringLiteral("Bring the xylophone please"));
    if (QTest::currentTestFailed()) return;

    w()->menuItem(QStringLiteral("msgSearch"))->trigger();
    QVERIFY(w()->messageSearchWindow());
    w()->messageSearchWindow()->searchReq->setText(QStringLiteral("xylophone"));
    QTest::mouseClick(w()->messageSearchWindow()->startSearch, Qt::LeftButton);
    QTRY_VERIFY(rowWithPreview(QStringLiteral("xylophone")) >= 0);
    // The search replaces the mailbox with its results, which here are exactly one row.
    QCOMPARE(mBox()->rowCount(), 1);
    QCOMPARE(cell(rowWithPreview(QStringLiteral("xylophone")), 5), StandinProcess::memberB());
}

// As member B, the sent view must have rows before purging. It is empty after the purge and after
// a refresh, with no message box shown.
void TestEndToEnd::purgeSent() {
    signInAs(g_standin->authCodeB());
    chooseView(1);
    QTRY_VERIFY(mBox()->rowCount() > 0);
    w()->menuItem(QStringLiteral("purgeSent"))->trigger();
    QTRY_COMPARE(mBox()->rowCount(), 0);
    QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
    QCOMPARE(mBox()->rowCount(), 0);
    QVERIFY(f.boxes().isEmpty());
}

ORVELLE_STANDIN_TEST_MAIN(TestEndToEnd)
#include "tst_e2e_messages.moc"
