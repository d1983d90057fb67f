// The composer's draft: saved shortly after typing, back after the next sign-in of the same member with
// its addressee and the message it answers, gone after a send or Purge all and quit, and never shown to
// another member.
#include "duringrequest.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "shell/draft.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using Reply = FakeService::Reply;

// Each test gets a fresh temporary data home and a fresh window; the helpers below sign a member
// in, pick the inbox message, type into the composer, and read that member's draft file back as
// JSON.
class TestComposerDraft : public WindowTest {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_data;

    static QString fileOf(const QString& member) { return Drafts::filePath(Drafts::folder(), member); }
    // Gives an empty object when the file is missing or unreadable, and also on bad JSON, since a
    // null document's object is empty; value("text") then reads as an empty string, so the QTRY
    // checks keep polling instead of failing at once.
    static QJsonObject fileContent(const QString& member) {
        QFile file(fileOf(member));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // Logout is answered ok, and every "message" request is answered by its id through
    // messageById. Returning nullopt leaves all other actions to the replies scripted with on and
    // queue. Called after each f.make(), as init and restart do.
    void scriptMessages() {
        svc().on(QStringLiteral("logout"), okReply());
        svc().onRequestHook([](const FakeService::Request& r) -> std::optional<Reply> {
            if (r.action == QLatin1String("message")) return messageById(r);
            return std::nullopt;
        });
    }
    // Signs in as a member whose inbox holds one message from member 77.
    void signInAs(const QString& member) {
        // The newmsgs reply is queued as an empty listing, while the inbox reply is registered
        // with on and stays in place.
        svc().queue(QStringLiteral("newmsgs"), listReply());
        QJsonObject entry =
            listEntry(QStringLiteral("9001"), QStringLiteral("77"), member, QStringLiteral("y"));
        entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
        entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
        svc().on(QStringLiteral("inbox"), listReply({entry}));
        // The key is "KEY-" plus the member number, so each member signs in with a key of their
        // own.
        f.signIn(WindowFixture::loginReply(QStringLiteral("KEY-") + member, member));
        // Waiting for the one row means the listing has arrived before any caller clicks row 0.
        QTRY_COMPARE(mBox()->rowCount(), 1);
    }
    // Shows the inbox message, which arms Send as an answer to it.
    void answerInboxMessage() {
        clickRow(mBox(), 0);
        // messageById answers with "Text of " and the id, so this text shows that the answer for
        // 9001 has been displayed.
        QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Text of 9001"));
        // The Send label is compared only after the working indicator is hidden, that is, once the
        // fetch is over.
        QTRY_VERIFY(!working()->isVisible());
        QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 77"));
    }
    void type(const QString& text) {
        // Focus comes first, so the key clicks reach the composer and not another widget.
        composer()->setFocus();
        QTest::keyClicks(composer(), text);
    }
    // A new run of the program for the same folders: a fresh window.
    void restart() {
        f.make();
        scriptMessages();
    }

private slots:
    void init() {
        // A new temporary folder per test becomes XDG_DATA_HOME before the window is made, so
        // files written under the data home by one test are never seen by the next. Replacing
        // m_data removes the previous folder.
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
        f.make();
        scriptMessages();
    }

    void savedShortlyAfterTypingNotOnTheKey();
    void otherAddresseeSavedWithoutTyping();
    void comesBackAfterSignInAndIsSentAsAnswer();
    void newMessageComesBackWithoutAddressee();
    void typedSinceStartIsKeptOverTheFile();
    void failedSendKeepsTheDraft();
    void emptiedComposerLeavesNoDraftAtOnce();
    void purgeAllAndQuitRemovesIt();
    void anotherMembersDraftIsNeverShown();
    void nothingSavedBeforeAnySignIn();
    void fullDiskKeepsTheTextAndSaysSoOnce();
};

void TestComposerDraft::savedShortlyAfterTypingNotOnTheKey() {
    signInAs(QStringLiteral("1234"));
    answerInboxMessage();
    type(QStringLiteral("See you at"));
    // The keys only start the timer; the file is written after them.
    QVERIFY(w()->draftKeeper()->pending());
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
    // Five times the keeper's longest wait leaves room for a slow machine before the comparison
    // gives up.
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
                              QStringLiteral("See you at"), DraftKeeper::kLongestWaitMs * 5);
    // The addressee 77 and the answered message 9001 are both taken from the armed answer, not
    // from anything typed.
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("to")).toString(),
             QStringLiteral("77"));
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("irt")).toString(),
             QStringLiteral("9001"));
    // Only the owner may read and write. ReadUser and WriteUser show up too because the test
    // process owns the file. No group or other bits may be set.
    QCOMPARE(QFile::permissions(fileOf(QStringLiteral("1234"))),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);
    // More typing replaces it as a whole.
    type(QStringLiteral(" eight"));
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
                              QStringLiteral("See you at eight"), DraftKeeper::kLongestWaitMs * 5);
}

void TestComposerDraft::otherAddresseeSavedWithoutTyping() {
    // Two messages from two members: choosing the other one makes the text an answer to it, typed or not.
    svc().queue(QStringLiteral("newmsgs"), listReply());
    // Row 9001 from 77 and row 9002 from 78, both addressed to 1234.
    QJsonArray inbox;
    for (const auto& [id, from] : {std::pair{"9001", "77"}, std::pair{"9002", "78"}}) {
        QJsonObject entry =
            listEntry(QLatin1String(id), QLatin1String(from), QStringLiteral("1234"), QStringLiteral("y"));
        entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
        entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
        inbox.append(entry);
    }
    svc().on(QStringLiteral("inbox"), listReply(inbox));
    f.signIn(WindowFixture::loginReply(QStringLiteral("KEY-1234"), QStringLiteral("1234")));
    QTRY_COMPARE(mBox()->rowCount(), 2);
    const auto show = [this](const QString& id) {
        // The row is found by id, so the test does not depend on the order the window lists the
        // rows in.
        clickRow(mBox(), w()->mailboxRowById(id));
        QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Text of ") + id);
        QTRY_VERIFY(!working()->isVisible());
    };
    show(QStringLiteral("9001"));
    type(QStringLiteral("See you at eight"));
    // The first save must name 77 before the switch, so the later change to 78 can be seen.
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("1234")).value(QStringLiteral("to")).toString(),
                              QStringLiteral("77"), DraftKeeper::kLongestWaitMs * 5);

    // The keeper's save comes while the other message is still on its way, as a slow answer lets it.
    answerAfterStep(
        svc(), actionIs(QStringLiteral("message")), [this] { w()->draftKeeper()->saveNow(); }, messageById);
    show(QStringLiteral("9002"));
    // No key is typed after the switch. Only the change of answer can bring the file to 78 and
    // 9002, while the text stays as it was.
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 78"));
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("1234")).value(QStringLiteral("to")).toString(),
                              QStringLiteral("78"), DraftKeeper::kLongestWaitMs * 5);
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("irt")).toString(),
             QStringLiteral("9002"));
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
             QStringLiteral("See you at eight"));
}

void TestComposerDraft::comesBackAfterSignInAndIsSentAsAnswer() {
    signInAs(QStringLiteral("1234"));
    answerInboxMessage();
    type(QStringLiteral("Yes, gladly"));
    // The file existing means the pause has passed and the draft is on disk before the window is
    // thrown away.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fileOf(QStringLiteral("1234"))), DraftKeeper::kLongestWaitMs * 5);

    restart();
    QCOMPARE(composer()->toPlainText(), QString()); // nothing before the member is known
    signInAs(QStringLiteral("1234"));
    // Signing in again brings back the text, and with it the addressee and the answered message,
    // as the Send label and its enabled state show.
    QCOMPARE(composer()->toPlainText(), QStringLiteral("Yes, gladly"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 77"));
    QVERIFY(sendMessage()->isEnabled());

    svc().on(QStringLiteral("send"), okReply());
    QTest::mouseClick(sendMessage(), Qt::LeftButton);
    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message sent"));
    const FakeService::Request sent = svc().last("send");
    // The send carries the restored addressee and answered id, not only the text.
    QCOMPARE(sent.field("ID"), QStringLiteral("77"));
    QCOMPARE(sent.field("IRT"), QStringLiteral("9001"));
    QCOMPARE(sent.field("TEXT"), QStringLiteral("Yes, gladly"));
    // Sent: no draft left to come back.
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
    // A second run after the send shows that nothing comes back.
    restart();
    signInAs(QStringLiteral("1234"));
    QCOMPARE(composer()->toPlainText(), QString());
}

void TestComposerDraft::newMessageComesBackWithoutAddressee() {
    signInAs(QStringLiteral("1234"));
    // With no row selected, Send has no addressee.
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    type(QStringLiteral("Note to self"));
    // saveNow writes at once, so the file is read without waiting.
    w()->draftKeeper()->saveNow();
    // An empty "to" marks a new message rather than an answer.
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("to")).toString(), QString());

    restart();
    signInAs(QStringLiteral("1234"));
    QCOMPARE(composer()->toPlainText(), QStringLiteral("Note to self"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    // After the restore Send stays disabled, because the draft names no addressee.
    QVERIFY(!sendMessage()->isEnabled());
}

void TestComposerDraft::typedSinceStartIsKeptOverTheFile() {
    // A draft for 1234 is on disk before anyone signs in, and "new" is typed before the sign-in
    // too.
    QVERIFY(Drafts::save(Drafts::folder(), QStringLiteral("1234"), Draft{QStringLiteral("old"), {}, {}}));
    type(QStringLiteral("new"));
    signInAs(QStringLiteral("1234"));
    // The text typed since the start wins over the file. The file already holds it when sign-in
    // returns, with no waiting.
    QCOMPARE(composer()->toPlainText(), QStringLiteral("new"));
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
             QStringLiteral("new"));
}

void TestComposerDraft::failedSendKeepsTheDraft() {
    signInAs(QStringLiteral("1234"));
    answerInboxMessage();
    type(QStringLiteral("Maybe"));
    // The service rejects the send with this error text.
    svc().on(QStringLiteral("send"), errorReply(QStringLiteral("Member not found")));
    QTest::mouseClick(sendMessage(), Qt::LeftButton);
    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Member not found"));
    // After the failed send the file still ends up holding the text.
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
                              QStringLiteral("Maybe"), DraftKeeper::kLongestWaitMs * 5);
}

void TestComposerDraft::emptiedComposerLeavesNoDraftAtOnce() {
    signInAs(QStringLiteral("1234"));
    type(QStringLiteral("oops"));
    w()->draftKeeper()->saveNow();
    QVERIFY(QFile::exists(fileOf(QStringLiteral("1234"))));
    // Ctrl+A then Delete empties the whole composer.
    QTest::keyClick(composer(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(composer(), Qt::Key_Delete);
    QCOMPARE(composer()->toPlainText(), QString());
    // Checked without waiting: emptying the composer removes the file at once and cancels the
    // pending save, so no timer can write an empty draft later.
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
    QVERIFY(!w()->draftKeeper()->pending());
}

void TestComposerDraft::purgeAllAndQuitRemovesIt() {
    signInAs(QStringLiteral("1234"));
    type(QStringLiteral("never mind"));
    w()->draftKeeper()->saveNow();
    QVERIFY(QFile::exists(fileOf(QStringLiteral("1234"))));
    // Replies for purgein, purgeout and logout are scripted as ok for the quit path.
    svc().on(QStringLiteral("purgein"), okReply());
    svc().on(QStringLiteral("purgeout"), okReply());
    svc().on(QStringLiteral("logout"), okReply());
    type(QStringLiteral(" again")); // pending, and the ending's own save must not bring it back
    w()->menuItem(QStringLiteral("quitPurge"))->trigger();
    // Exactly one quit is recorded.
    QCOMPARE(f.quits(), 1);
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
    w()->draftKeeper()->saveNow(); // as the end of the event loop does
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
}

void TestComposerDraft::anotherMembersDraftIsNeverShown() {
    // A draft already saved for 5678, with its text, addressee 77 and answered message 9001.
    QVERIFY(
        Drafts::save(Drafts::folder(), QStringLiteral("5678"),
                     Draft{QStringLiteral("for 5678 only"), QStringLiteral("77"), QStringLiteral("9001")}));
    signInAs(QStringLiteral("1234"));
    // 1234 never sees 5678's draft.
    QCOMPARE(composer()->toPlainText(), QString());
    type(QStringLiteral("from 1234"));
    f.signOut();

    // The next member at this window sees that member's own draft, not the text left in the composer.
    signInAs(QStringLiteral("5678"));
    QCOMPARE(composer()->toPlainText(), QStringLiteral("for 5678 only"));
    // Compared without waiting: by the time 5678 has signed in, 1234's typing is in 1234's file
    // and not in 5678's.
    QCOMPARE(fileContent(QStringLiteral("1234")).value(QStringLiteral("text")).toString(),
             QStringLiteral("from 1234"));
    // The "!" is added to 5678's restored draft and is checked in 5678's file at the end.
    type(QStringLiteral("!"));
    f.signOut();

    // A member without a draft gets an empty composer.
    signInAs(QStringLiteral("4321"));
    QCOMPARE(composer()->toPlainText(), QString());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    f.signOut();

    signInAs(QStringLiteral("1234"));
    // 1234's own draft comes back after two other members have used the window.
    QCOMPARE(composer()->toPlainText(), QStringLiteral("from 1234"));
    QCOMPARE(fileContent(QStringLiteral("5678")).value(QStringLiteral("text")).toString(),
             QStringLiteral("for 5678 only!"));
}

void TestComposerDraft::nothingSavedBeforeAnySignIn() {
    type(QStringLiteral("who am I"));
    w()->draftKeeper()->saveNow();
    // With no member signed in there is no file to save to, and the drafts folder is not even
    // created.
    QVERIFY(!QFile::exists(Drafts::folder()));
}

void TestComposerDraft::fullDiskKeepsTheTextAndSaysSoOnce() {
    // A small disk of its own, filled up.
    const QByteArray data = QFile::encodeName(m_data->path());
    // A 256k tmpfs is mounted over the temporary data folder. This needs privileges the test may
    // not have, and without them the test is skipped.
    if (::mount("tmpfs", data.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        QSKIP("mounting a tmpfs is not permitted here");
    // MNT_DETACH unmounts lazily on every way out of the test, including a failed QVERIFY.
    const auto unmount = qScopeGuard([&] { ::umount2(data.constData(), MNT_DETACH); });
    // The drafts folder is made before the disk fills up, so what fails later is the draft file
    // itself.
    QVERIFY(QDir().mkpath(Drafts::folder()));
    const QByteArray ballast = data + "/ballast";
    {
        const int fd = ::open(ballast.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'x');
        // Writes 4096-byte blocks until write returns 0 or -1; a 256k disk holds at most 64 of
        // them, which leaves no room for a draft.
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }

    signInAs(QStringLiteral("1234"));
    answerInboxMessage();
    type(QStringLiteral("See you at"));
    QTRY_COMPARE_WITH_TIMEOUT(statusInfo()->text(), DraftKeeper::notSavedText(),
                              DraftKeeper::kLongestWaitMs * 5);
    // The notice fits the status line's width, so it is not cut off.
    QVERIFY(statusInfo()->fontMetrics().horizontalAdvance(DraftKeeper::notSavedText()) <=
            statusInfo()->width());
    QCOMPARE(composer()->toPlainText(), QStringLiteral("See you at"));
    // The text stays in the composer and no file is left behind.
    QVERIFY(!QFile::exists(fileOf(QStringLiteral("1234"))));
    // Once: the next request clears the line, and the saves that fail after it leave it alone.
    statusInfo()->clear();
    type(QStringLiteral(" eight"));
    // Waiting until nothing is pending means the later save was tried and failed. The status line
    // staying empty shows the notice came only once.
    QTRY_VERIFY_WITH_TIMEOUT(!w()->draftKeeper()->pending(), DraftKeeper::kLongestWaitMs * 5);
    QCOMPARE(statusInfo()->text(), QString());

    // Another member signing in at this window does not take the text away: it is nowhere else.
    f.signOut();
    signInAs(QStringLiteral("5678"));
    // The unsaved text stays in the composer for 5678. Send is plain, because no addressee comes
    // with the text.
    QCOMPARE(composer()->toPlainText(), QStringLiteral("See you at eight"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));

    // With room again, the text is saved at the next pause.
    QVERIFY(::unlink(ballast.constData()) == 0);
    type(QStringLiteral("!"));
    // The whole composer text is saved, now in 5678's file.
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(QStringLiteral("5678")).value(QStringLiteral("text")).toString(),
                              QStringLiteral("See you at eight!"), DraftKeeper::kLongestWaitMs * 5);
}

ORVELLE_WINDOW_TEST_MAIN(TestComposerDraft)
#include "tst_composerdraft.moc"
