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

class TestEndToEnd : public QObject {
    Q_OBJECT
    WindowFixture f;

    Orvelle* signInAs(const QString& code)
    {
        Orvelle* w = f.make();
        f.signInWithCode(code);
        return w;
    }
    Orvelle* w() { return f.window(); }
    QList<QTreeWidgetItem*> rows()
    {
        QList<QTreeWidgetItem*> all;
        for (int i = 0; i < w()->mBox->topLevelItemCount(); ++i)
            all << w()->mBox->topLevelItem(i);
        return all;
    }
    QTreeWidgetItem* firstRowWith(int column, const QString& text)
    {
        for (QTreeWidgetItem* row : rows())
            if (row->text(column) == text)
                return row;
        return nullptr;
    }
    QTreeWidgetItem* rowWithPreview(const QString& words)
    {
        for (QTreeWidgetItem* row : rows())
            if (row->text(3).contains(words))
                return row;
        return nullptr;
    }
    void chooseView(int index)
    {
        w()->msgView->setCurrentIndex(index);
        QCOMPARE(w()->msgView->currentIndex(), index);
    }
    void select(QTreeWidgetItem* row)
    {
        const QString id = row->text(4);
        w()->mBox->setCurrentItem(row);
        QTRY_VERIFY(!w()->messageText->toPlainText().isEmpty());
        QVERIFY(w()->mailboxRowById(id));
    }
    bool menuCommand(const QString& caption)
    {
        QMenu menu;
        w()->mBox_ConstructContextualMenu(&menu, QPoint());
        for (QAction* item : menu.actions())
            if (item->text() == caption) {
                w()->mBox_ContextualMenuAction(item);
                return true;
            }
        return false;
    }
    void send(const QString& text)
    {
        w()->composer->setPlainText(text);
        QVERIFY(w()->sendMessage->isEnabled());
        QTest::mouseClick(w()->sendMessage, Qt::LeftButton);
    }
    // Selects a message from the other member, then changes tab and back, which ends the reply: what
    // follows is a new message to that member.
    void sendNewToOther(const QString& text)
    {
        QTreeWidgetItem* fromB = firstRowWith(5, StandinProcess::memberB());
        QVERIFY(fromB);
        select(fromB);
        w()->modePanel->setCurrentIndex(1);
        w()->modePanel->setCurrentIndex(0);
        QCOMPARE(w()->messageIRT, QString());
        send(text);
    }

private slots:
    void cleanup()
    {
        f.signOut();
        f.destroy();
    }

    void readAndAnswer();
    void fileIntoStarred();
    void revokeFromSent();
    void searchMessages();
    void purgeSent();
};

void TestEndToEnd::readAndAnswer()
{
    signInAs(g_standin->authCodeA());
    QVERIFY(w()->SKEVconnected);
    QCOMPARE(w()->userInfo->text().endsWith(QStringLiteral("(1001)")), true);
    QVERIFY(w()->mBox->topLevelItemCount() > 0);
    int unread = 0;
    for (QTreeWidgetItem* row : rows())
        unread += row->text(0) == QStringLiteral("•");
    QVERIFY(unread > 0);
    QCOMPARE(w()->newMsgInfo->text(), QStringLiteral("You have %1 new messages").arg(unread).replace("1 new messages", "1 new message"));

    // An unread message from the other demo member opens, and its marker and the count drop.
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItem* r : rows())
        if (r->text(5) == StandinProcess::memberB() && r->text(0) == QStringLiteral("•"))
            row = r;
    QVERIFY2(row, "member 1002 has an unread message to 1001 in the demo data");
    const QString id = row->text(4);
    select(row);
    QCOMPARE(w()->mailboxRowById(id)->text(0), QString());
    QCOMPARE(w()->unreadMsgs, unread - 1);
    QCOMPARE(w()->sendMessage->text(), QStringLiteral("Send to 1002"));

    // The answer marks the message answered here and arrives in the other member's inbox.
    send(QStringLiteral("Thanks, see you at the harbour walk"));
    QTRY_COMPARE(w()->mailboxRowById(id)->text(0), QStringLiteral("✔"));
    QTest::mouseClick(w()->refreshMailbox, Qt::LeftButton);
    QTRY_VERIFY(w()->mailboxRowById(id));
    QCOMPARE(w()->mailboxRowById(id)->text(0), QStringLiteral("✔"));
    f.signOut();

    signInAs(g_standin->authCodeB());
    QVERIFY(w()->SKEVconnected);
    QTreeWidgetItem* answer = rowWithPreview(QStringLiteral("harbour walk"));
    QVERIFY(answer);
    QCOMPARE(answer->text(5), StandinProcess::memberA());
    QCOMPARE(answer->text(0), QStringLiteral("•"));
}

void TestEndToEnd::fileIntoStarred()
{
    signInAs(g_standin->authCodeA());
    QVERIFY(w()->mBox->topLevelItemCount() > 0);
    QTreeWidgetItem* row = w()->mBox->topLevelItem(w()->mBox->topLevelItemCount() - 1);
    const QString id = row->text(4);
    select(row);
    QVERIFY(menuCommand(QStringLiteral("Star")));
    QTRY_VERIFY(!w()->mailboxRowById(id));

    chooseView(2);
    QTRY_VERIFY(w()->mailboxRowById(id));
    QCOMPARE(w()->mBox->headerItem()->text(1), QStringLiteral("Member"));
}

void TestEndToEnd::revokeFromSent()
{
    signInAs(g_standin->authCodeA());
    sendNewToOther(QStringLiteral("Sent by mistake, please ignore"));
    if (QTest::currentTestFailed())
        return;

    chooseView(1);
    QTreeWidgetItem* sent = nullptr;
    QTRY_VERIFY((sent = rowWithPreview(QStringLiteral("Sent by mistake"))));
    QCOMPARE(sent->text(1), StandinProcess::memberB());
    const QString id = sent->text(4);
    select(sent);
    QVERIFY(menuCommand(QStringLiteral("Revoke")));
    QTRY_VERIFY(!w()->mailboxRowById(id));
    QTest::mouseClick(w()->refreshMailbox, Qt::LeftButton);
    QVERIFY(!rowWithPreview(QStringLiteral("Sent by mistake")));
    f.signOut();

    signInAs(g_standin->authCodeB());
    QVERIFY(!rowWithPreview(QStringLiteral("Sent by mistake")));
}

void TestEndToEnd::searchMessages()
{
    signInAs(g_standin->authCodeA());
    sendNewToOther(QStringLiteral("Bring the xylophone please"));
    if (QTest::currentTestFailed())
        return;

    w()->menuItem(QStringLiteral("msgSearch"))->trigger();
    QVERIFY(w()->messageSearchWindow);
    w()->messageSearchWindow->searchReq->setText(QStringLiteral("xylophone"));
    QTest::mouseClick(w()->messageSearchWindow->startSearch, Qt::LeftButton);
    QTRY_VERIFY(rowWithPreview(QStringLiteral("xylophone")));
    QCOMPARE(w()->mBox->topLevelItemCount(), 1);
    QCOMPARE(rowWithPreview(QStringLiteral("xylophone"))->text(5), StandinProcess::memberB());
}

void TestEndToEnd::purgeSent()
{
    signInAs(g_standin->authCodeB());
    chooseView(1);
    QTRY_VERIFY(w()->mBox->topLevelItemCount() > 0);
    w()->menuItem(QStringLiteral("purgeSent"))->trigger();
    QTRY_COMPARE(w()->mBox->topLevelItemCount(), 0);
    QTest::mouseClick(w()->refreshMailbox, Qt::LeftButton);
    QCOMPARE(w()->mBox->topLevelItemCount(), 0);
    QVERIFY(f.boxes().isEmpty());
}

ORVELLE_STANDIN_TEST_MAIN(TestEndToEnd)
#include "tst_e2e_messages.moc"
