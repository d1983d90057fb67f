// The mailbox part made on its own from bare controls and a request client: what it asks of the rest of
// the window goes only through its links and signals, and those say what the window must do.
#include "replies.h"
#include "widgetprobes.h"
#include "windowfixture.h"

#include "messages/mailboxpart.h"
#include "messages/rows.h"
#include "service/listcolumns.h"
#include "service/requestclient.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

// Registers std::optional<QString> with Qt's meta-type system so it can serve as a QTest data
// column; addresseeChosen carries this type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The part's surroundings: its controls on a bare widget, a client signed in as member 1234, and links
// that record what the part reads and sets.
struct Rig {
    // Parent of every control, so the controls are deleted along with the Rig.
    QWidget host;
    QLabel status{&host};
    // Its session is filled in by hand, so the part acts as signed in without any sign-in request.
    RequestClient client;
    // Read and written by the part through the first two links; tests check it after the part
    // acts.
    QString previewId;
    QString currentMember;
    // Returned by the last link; the history tests set it to false to act as if the Members tab
    // were in front.
    bool messagesInFront = true;
    // Declared after host, so it is destroyed before the controls it was given.
    std::unique_ptr<MailboxPart> part;

    Rig() {
        client.session().key = QStringLiteral("KEY-1");
        client.session().memberId = QStringLiteral("1234");
        client.session().signedIn = true;
        MailboxControls c;
        c.msgView = new QComboBox(&host);
        c.msgView->addItems({QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Starred"),
                             QStringLiteral("Favourites"), QStringLiteral("History"),
                             QStringLiteral("Search ..."), QStringLiteral("Get folders...")});
        c.refreshMailbox = new QToolButton(&host);
        // The list keeps MessageId as its row id, shows four headings, and has room for the values
        // past the visible columns (End minus Count).
        c.mBox = new ListBox(
            &host, MailboxValue::MessageId,
            {QStringLiteral(" "), QStringLiteral("From"), QStringLiteral("Date"), QStringLiteral("Message")},
            int(MailboxValue::End) - int(MailboxColumn::Count));
        c.mBox->widget()->setGeometry(0, 30, 540, 118);
        c.msgDelete = new QToolButton(&host);
        c.launchCalendar = new QToolButton(&host);
        c.thumbnail = new PictureCanvas(&host);
        c.attachProfile = new QToolButton(&host);
        c.attachmentList = new QComboBox(&host);
        c.messageText = new QTextEdit(&host);
        c.noteAdd = new QToolButton(&host);
        c.launchWeb = new QToolButton(&host);
        c.msgCheck = new QTimer(&host);
        c.newMsgInfo = new QLabel(&host);
        // In order: read and write the preview id, read the current member, a fixed 0, and whether
        // the Messages tab is in front.
        MailboxLinks links{
            [this] { return previewId; },       [this](const QString& id) { previewId = id; },
            [this] { return currentMember; },   [] { return qint32(0); },
            [this] { return messagesInFront; },
        };
        part = std::make_unique<MailboxPart>(PartContext{client, &status, &host}, c, std::move(links));
        host.resize(600, 200);
        host.show();
    }
};

} // namespace

// Builds a Rig in each slot and checks the part's signals and requests against the fake service
// alone, with no main window.
class TestMailboxPart : public QObject {
    Q_OBJECT
    FakeService& svc() { return WindowFixture::service(); }

private slots:
    // Clears scripted replies and logged requests and starts recording message boxes before every
    // slot, so counts and MessageBox::shown start empty.
    void init() {
        svc().reset();
        MessageBox::startRecording();
    }

    void selectingAMessageNamesItsMember_data();
    void selectingAMessageNamesItsMember();
    void historyCommandTakesTheMembersTabsMember_data();
    void historyCommandTakesTheMembersTabsMember();
    void pollTellsTheCountAndAnnouncesOnce();
};

void TestMailboxPart::selectingAMessageNamesItsMember_data() {
    // The alert row: sender -1 is shown as SKEV, names no addressee (an empty optional), sets the
    // preview id to 0, wants no preview and sets the alert line.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("otherParty");
    QTest::addColumn<std::optional<QString>>("addressee");
    QTest::addColumn<QString>("previewId");
    QTest::addColumn<QStringList>("previewsWanted");
    QTest::addColumn<QString>("previewLine");
    QTest::newRow("member") << "555"
                            << "555" << std::optional<QString>(QStringLiteral("555")) << "555"
                            << QStringList{"555"} << QString();
    QTest::newRow("alert from the service")
        << "SKEV"
        << "-1" << std::optional<QString>() << "0" << QStringList()
        << "You have received an alert from SKEV. You cannot reply to this message:";
    // Only the service's own sender makes an alert, not a member cell that happens to read the same.
    QTest::newRow("member shown as SKEV") << "SKEV"
                                          << "SKEV" << std::optional<QString>(QStringLiteral("SKEV"))
                                          << "SKEV" << QStringList{"SKEV"} << QString();
}

void TestMailboxPart::selectingAMessageNamesItsMember() {
    QFETCH(QString, shown);
    QFETCH(QString, otherParty);
    QFETCH(std::optional<QString>, addressee);
    QFETCH(QString, previewId);
    QFETCH(QStringList, previewsWanted);
    QFETCH(QString, previewLine);
    Rig rig;
    // Every message request gets this body; it must come out in messageText as literal text,
    // markup included.
    svc().on("message", messageReply("m1", "<b>Hi</b> & bye"));
    QList<std::optional<QString>> chosen;
    QStringList previews, lines, contexts;
    connect(rig.part.get(), &MailboxPart::addresseeChosen, this,
            [&](const std::optional<QString>& id) { chosen.append(id); });
    connect(rig.part.get(), &MailboxPart::previewWanted, this,
            [&](const QString& id) { previews.append(id); });
    connect(rig.part.get(), &MailboxPart::previewInfoChanged, this,
            [&](const QString& text) { lines.append(text); });
    connect(rig.part.get(), &MailboxPart::replyContextChanged, this,
            [&](const QString& id) { contexts.append(id); });
    // Listed as a listing lists it: the row shows what the entry says.
    rig.part->showMailboxListing(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                    {QStringLiteral("msglist"),
                     QJsonArray{readEntry(QStringLiteral("m1"), otherParty, QStringLiteral("1234"))}}},
        MailboxView::Inbox);
    const int row = rig.part->mBox()->rowById(QStringLiteral("m1"));
    QCOMPARE(rig.part->mBox()->cellText(row, MailboxColumn::Member), shown);

    clickRow(rig.part->mBox(), row);

    // Selecting the row sends a message request, and QTRY_COMPARE waits until the body has been
    // shown.
    QTRY_COMPARE(rig.part->messageText()->toPlainText(), QStringLiteral("<b>Hi</b> & bye"));
    QCOMPARE(svc().last("message").fields.value(QStringLiteral("ID")), QStringLiteral("m1"));
    QCOMPARE(svc().last("message").fields.value(QStringLiteral("AUTH")), QStringLiteral("KEY-1"));
    // Each click chooses exactly one addressee, and the reply context is the message's id.
    QCOMPARE(chosen, QList<std::optional<QString>>{addressee});
    QCOMPARE(contexts, QStringList{"m1"});
    QCOMPARE(rig.previewId, previewId);
    QCOMPARE(previews, previewsWanted);
    // value(0) yields an empty QString when no line was sent at all, so the member rows pass
    // whether the line is empty or absent.
    QCOMPARE(lines.value(0), previewLine);
    QVERIFY(rig.part->msgDelete()->isEnabled());
}

void TestMailboxPart::historyCommandTakesTheMembersTabsMember_data() {
    // With Messages in front, the history is of the previewed member 555; otherwise it is of the
    // current member 42, and the part asks once for the Messages tab.
    QTest::addColumn<bool>("messagesInFront");
    QTest::addColumn<QString>("historyOf");
    QTest::addColumn<int>("tabRequests");
    QTest::newRow("from the Members tab") << false << "42" << 1;
    QTest::newRow("on the Messages tab") << true << "555" << 0;
}

void TestMailboxPart::historyCommandTakesTheMembersTabsMember() {
    QFETCH(bool, messagesInFront);
    QFETCH(QString, historyOf);
    QFETCH(int, tabRequests);
    Rig rig;
    rig.previewId = QStringLiteral("555");
    rig.currentMember = QStringLiteral("42");
    rig.messagesInFront = messagesInFront;
    svc().on("history", listReply());
    QSignalSpy tabWanted(rig.part.get(), &MailboxPart::messagesTabWanted);
    QSignalSpy previewWanted(rig.part.get(), &MailboxPart::previewWanted);

    // The command also sets the preview id to that member, switches the combo to History and wants
    // that member's preview once.
    rig.part->_getHistory_Action();

    QTRY_COMPARE(svc().count("history"), 1);
    QCOMPARE(svc().last("history").fields.value(QStringLiteral("ID")), historyOf);
    QCOMPARE(rig.previewId, historyOf);
    QCOMPARE(rig.part->msgView()->currentIndex(), viewIndex(MailboxView::History));
    QCOMPARE(rig.part->mBox()->headingText(MailboxColumn::Member), QStringLiteral("Sender"));
    QCOMPARE(tabWanted.size(), tabRequests);
    QCOMPARE(previewWanted.size(), 1);
    QCOMPARE(previewWanted.first().first().toString(), historyOf);
}

void TestMailboxPart::pollTellsTheCountAndAnnouncesOnce() {
    Rig rig;
    // Two unread entries, n1 with a markup preview; the same reply answers both polls.
    svc().on("newmsgs", listReply({unreadEntry("n1", "77", 1700000000, "<i>first</i>"), unreadEntry("n2")}));
    QSignalSpy counts(rig.part.get(), &MailboxPart::unreadCountChanged);
    QList<Notice> notices;
    connect(rig.part.get(), &MailboxPart::newMessagesNoticed, this,
            [&](const Notice& notice) { notices.append(notice); });

    rig.part->SKEVmsgCheck();
    rig.part->SKEVmsgCheck();

    QCOMPARE(svc().count("newmsgs"), 2);
    // Each poll reports its count, even when it is unchanged.
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.last().first().toInt(), 2);
    QCOMPARE(rig.part->newMsgInfo()->text(), counterLine(2));
    // The second poll reports the same messages: nothing new to announce.
    QCOMPARE(notices.size(), 1);
    // The inbox is shown, so the poll's messages are listed too, newest on top.
    QCOMPARE(valueTexts(rig.part->mBox(), MailboxValue::MessageId), (QStringList{"n2", "n1"}));
    // Polling raises no message box.
    QVERIFY(MessageBox::shown().isEmpty());
}

ORVELLE_WINDOW_TEST_MAIN(TestMailboxPart)
#include "tst_mailboxpart.moc"
