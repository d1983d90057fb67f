// Selecting a message: what the service is asked, what the window shows, and the reference buttons.
#include "duringrequest.h"
#include "replies.h"
#include "samplemember.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/listcolumns.h"

#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using Reply = FakeService::Reply;
// Lets Reply be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// The marker cell of an unread row, as compared in the marker column.
const QString kUnread = QString::fromUtf8("\u2022");

// The preview line of the member who wrote.
// Sam with no town and no tags: the preview line names the country alone.
QJsonObject sam() {
    return sampleMember({{"city", ""}, {"tagtext", ""}});
}

} // namespace

class TestDisplay : public WindowTest {
    Q_OBJECT
    // The listing entry of a row with this marker (unread, answered or none), shown as `member` and
    // answered to `other` in the view shown: "SKEV" is an alert, the member's own number one the member
    // sent (in the history).
    QJsonObject entry(const QString& marker, const QString& member, const QString& id, const QString& other) {
        // A row whose member is the signed-in member's own number is built from own to other.
        // Every other row is built to own, from "-1" for SKEV and from the member otherwise, so
        // other only matters for own rows.
        const QString own = w()->SKEVmemberid();
        QJsonObject e =
            member == own
                ? readEntry(id, own, other)
                : readEntry(id, member == QLatin1String("SKEV") ? QStringLiteral("-1") : member, own);
        // The unread marker comes from "opened" set to n, and the answered marker from "replied"
        // set to y. An empty marker sets neither.
        if (marker == kUnread) e.insert(QStringLiteral("opened"), QStringLiteral("n"));
        if (marker == QString::fromUtf8("\u2714")) e.insert(QStringLiteral("replied"), QStringLiteral("y"));
        return e;
    }
    // Lists the row after the rows listed so far.
    int addRow(const QString& marker, const QString& member, const QString& id, const QString& other) {
        return f.addToMailbox(entry(marker, member, id, other));
    }
    void click(int row) { clickRow(mBox(), row); }
    void chooseView(int index) {
        msgView()->setCurrentIndex(index);
        // Requests made by switching view are cleared, so the counts that follow see only the
        // test's own requests.
        svc().clearRequests();
    }

private slots:
    void init() {
        f.make();
        // Every test starts signed in; its key appears as KEY-1 in the requests below.
        QVERIFY(f.signInAndClear());
    }

    void showsMessageAndArmsReply();
    void readMarkerAndCountOnlyInInbox_data();
    void readMarkerAndCountOnlyInInbox();
    void alertCannotBeAnswered();
    void previewFetchedOncePerMember();
    void historyKeepsPreviewAndAddressee();
    void errorKeepsShownMessage();
    void unusableRepliesAreReported_data();
    void unusableRepliesAreReported();
    void emptySelectionDisablesActions();
    void attachmentButtons_data();
    void attachmentButtons();
    void referenceButtonsOpen();
    void rowMovedByPollDuringFetch();
    void rowGoneDuringFetch();
    void otherRowSelectedDuringFetch();
    void screenshot();
};

void TestDisplay::showsMessageAndArmsReply() {
    svc().on("message", messageReply("m1", "Hello there"));
    svc().on("preview", previewReply(sam()));
    // m0 is row 0, so m1 is row 1.
    addRow(QString(), "777", "m0", "777");
    int row = addRow(kUnread, "555", "m1", "555");
    // Half-typed text checks that selecting a message never clears the composer.
    composer()->setPlainText("half-typed reply");

    click(row);

    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Hello there"));
    const FakeService::Request req = svc().last("message");
    // The request carries exactly these three fields and nothing more.
    QCOMPARE(req.fields, (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "message"}, {"ID", "m1"}}));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 555"));
    QVERIFY(sendMessage()->isEnabled());
    QVERIFY(msgDelete()->isEnabled());
    QVERIFY(noteAdd()->isEnabled());
    QCOMPARE(composer()->toPlainText(), QStringLiteral("half-typed reply"));
    QCOMPARE(w()->messageIRT(), QStringLiteral("m1"));
    // messageIRT names the message, and its row is found by id: row 1.
    QCOMPARE(w()->mailboxRowById(w()->messageIRT()), 1);
    QCOMPARE(w()->previewID(), QStringLiteral("555"));
    QCOMPARE(svc().last("preview").field("ID"), QStringLiteral("555"));
    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from UK. Online now"));
    QVERIFY(f.boxes().isEmpty());
}

void TestDisplay::readMarkerAndCountOnlyInInbox_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("unread");

    // Columns: view index, unread count before the click, marker afterwards, count afterwards. In
    // the inbox the count drops from 3 to 2 and the marker is cleared.
    QTest::newRow("inbox") << 0 << 3 << QString() << 2;
    // A poll already counted it as read: the count does not go below nothing.
    QTest::newRow("inbox, already counted") << 0 << 0 << QString() << 0;
    // In the starred (2) and favourites (3) views the row keeps its marker and the count is not
    // touched.
    QTest::newRow("starred") << 2 << 3 << kUnread << 3;
    QTest::newRow("favourites") << 3 << 3 << kUnread << 3;
}

void TestDisplay::readMarkerAndCountOnlyInInbox() {
    QFETCH(int, view);
    QFETCH(int, before);
    QFETCH(QString, marker);
    QFETCH(int, unread);
    chooseView(view);
    svc().on("message", messageReply("m1", "Hello"));
    svc().on("preview", previewReply(sam()));
    int other = addRow(QString(), "777", "m0", "777");
    int row = addRow(kUnread, "555", "m1", "555");
    // The count is set by hand after the rows are added, so only the click changes it.
    w()->setUnreadMsgs(before);

    click(row);
    QTRY_COMPARE(svc().count("message"), 1);
    QCOMPARE(mBox()->cellText(row, MailboxColumn::Marker), marker);
    QCOMPARE(mBox()->helpTag(row, MailboxColumn::Marker),
             marker.isEmpty() ? QString() : QStringLiteral("Unread"));
    QCOMPARE(w()->unreadMsgs(), unread);
    if (view == 0) QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have %1 new messages").arg(unread));

    // Shown again on every selection, but read only once.
    click(other);
    click(row);
    // Three fetches in all, since each selection fetches again, yet the count stays where the
    // first read left it.
    QTRY_COMPARE(svc().count("message"), 3);
    QCOMPARE(w()->unreadMsgs(), unread);
}

void TestDisplay::alertCannotBeAnswered() {
    svc().on("message", messageReply("a1", "Scheduled maintenance"));
    int alert = addRow(kUnread, "SKEV", "a1", "0");

    // The SKEV row has no member behind it: the preview id becomes "0", nothing is fetched for it,
    // and Send stays plain and disabled while Delete still works.
    click(alert);

    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Scheduled maintenance"));
    QCOMPARE(previewInfo()->text(),
             QStringLiteral("You have received an alert from SKEV. You cannot reply to this message:"));
    QCOMPARE(w()->previewID(), QStringLiteral("0"));
    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    QVERIFY(msgDelete()->isEnabled());
    QVERIFY(!noteAdd()->isEnabled()); // as it was before the alert
    QCOMPARE(svc().count("preview"), 0);
    // Not even the preview address for id 0 is requested.
    QCOMPARE(svc().requestsTo(QStringLiteral("/v4/previews/KEY-1/0")).size(), 0);
}

void TestDisplay::previewFetchedOncePerMember() {
    svc().on("message", messageReply("m", "x"));
    svc().on("preview", previewReply(sam()));
    int first = addRow(QString(), "555", "m1", "555");
    int second = addRow(QString(), "555", "m2", "555");
    int third = addRow(QString(), "666", "m3", "666");

    click(first);
    click(second);
    QTRY_COMPARE(svc().count("message"), 2);
    // The second row from 555 reuses the preview already fetched; one preview serves both
    // messages.
    QCOMPARE(svc().count("preview"), 1);
    click(third);
    // A different member means a new preview fetch.
    QTRY_COMPARE(svc().count("preview"), 2);
    QCOMPARE(svc().last("preview").field("ID"), QStringLiteral("666"));
}

void TestDisplay::historyKeepsPreviewAndAddressee() {
    // View 4 is the history. The preview id and text are set by hand before the click.
    chooseView(4);
    w()->setPreviewID(QStringLiteral("555"));
    previewInfo()->setText(QStringLiteral("Sam from UK. Online now"));
    svc().on("message", messageReply("m1", "Old letter"));
    // The row's other side is 555, which Send then targets.
    int row = addRow(kUnread, "1234", "m1", "555");
    w()->setUnreadMsgs(4);

    click(row);

    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Old letter"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 555"));
    QCOMPARE(w()->previewID(), QStringLiteral("555"));
    QCOMPARE(previewInfo()->text(), QStringLiteral("Sam from UK. Online now"));
    QCOMPARE(mBox()->cellText(row, MailboxColumn::Marker), kUnread);
    // In the history neither the marker nor the count changes, and no preview is fetched.
    QCOMPARE(w()->unreadMsgs(), 4);
    QCOMPARE(svc().count("preview"), 0);
}

void TestDisplay::errorKeepsShownMessage() {
    // The two queued answers serve the two clicks in order: the first has a calendar reference,
    // the second is an error.
    svc().queue("message", messageReply("m1", "First", {{"calendar", "7"}}));
    svc().queue("message", errorReply("Message not found"));
    svc().on("preview", previewReply(sam()));
    int first = addRow(QString(), "555", "m1", "555");
    int second = addRow(QString(), "666", "m2", "666");

    click(first);
    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("First"));
    click(second);

    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Message not found"));
    QCOMPARE(messageText()->toPlainText(), QStringLiteral("First"));
    // The calendar button from the first message stays, along with its text and its IRT.
    QVERIFY(!launchCalendar()->isHidden());
    QCOMPARE(w()->messageIRT(), QStringLiteral("m1"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 666")); // armed before the request
    // Only the first row's preview is fetched; after the failed fetch 666 is not asked for.
    QCOMPARE(svc().count("preview"), 1);
    QVERIFY(f.boxes().isEmpty());
}

void TestDisplay::unusableRepliesAreReported_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text"); // messageText afterwards; "before" was shown first

    // Structural faults in a reply put up a message box with this text.
    const QString key = QStringLiteral("Key error in mBox.change");
    // An empty answer and one that is not JSON only put "Connection failed" on the status line,
    // with no box.
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << QString() << "before";
    QTest::newRow("not JSON") << Reply::text("<html>oops</html>") << "Connection failed" << QString()
                              << "before";
    // With status error and no info, the box appears but the status line stays empty.
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key << "before";
    // A status that is not text is the envelope's key error, and the reply is the failed connection's.
    QTest::newRow("status null") << Reply::json(QByteArray(R"({"status":null})")) << "Connection failed"
                                 << QStringLiteral(R"(Key error in callSKEVapi; result = {"status":null})")
                                 << "before";
    QTest::newRow("no message") << Reply::json(QByteArray(R"({"status":"ok"})")) << QString() << key
                                << "before";
    QTest::newRow("message is an array")
        << Reply::json(QByteArray(R"({"status":"ok","message":[]})")) << QString() << key << "before";
    QTest::newRow("content missing") << Reply::json(QByteArray(R"({"status":"ok","message":{"msgid":"m2"}})"))
                                     << QString() << key << "before";
    // With no msgid the content is shown, yet the box still appears and IRT stays on the previous
    // message.
    QTest::newRow("msgid missing") << Reply::json(
                                          QByteArray(R"({"status":"ok","message":{"content":"New"}})"))
                                   << QString() << key << "New";
    QTest::newRow("content an object")
        << Reply::json(QByteArray(R"({"status":"ok","message":{"content":{},"msgid":"m2"}})")) << QString()
        << key << "before";
}

void TestDisplay::unusableRepliesAreReported() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QString, box);
    QFETCH(QString, text);
    // "before" is shown first, so keeping it or replacing it is visible.
    svc().queue("message", messageReply("m1", "before"));
    svc().queue("message", reply);
    svc().on("preview", previewReply(sam()));
    const int first = addRow(QString(), "555", "m1", "555");
    const int second = addRow(QString(), "666", "m2", "666");
    click(first);
    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("before"));

    click(second);

    // Waits for both requests and for the end of work before reading the status line.
    QTRY_COMPARE(svc().count("message"), 2);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(messageText()->toPlainText(), text);
    // The failed second fetch never moves IRT off m1 at row 0.
    QCOMPARE(w()->messageIRT(), QStringLiteral("m1"));
    QCOMPARE(w()->mailboxRowById(w()->messageIRT()), 0);
    QCOMPARE(svc().count("preview"), 1);
}

void TestDisplay::emptySelectionDisablesActions() {
    svc().on("message", messageReply("m1", "Shown"));
    svc().on("preview", previewReply(sam()));
    click(addRow(QString(), "555", "m1", "555"));
    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Shown"));

    // Clearing the selection disarms every action but leaves the text and asks the service for
    // nothing.
    mBox()->clearSelection();

    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    QVERIFY(!msgDelete()->isEnabled());
    QVERIFY(!noteAdd()->isEnabled());
    QCOMPARE(messageText()->toPlainText(), QStringLiteral("Shown"));
    QCOMPARE(svc().count("message"), 1);
}

void TestDisplay::attachmentButtons_data() {
    // The first column holds the references of the second message; the rest are what must follow.
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("profilesShown");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("calendarShown");
    QTest::addColumn<QString>("linkTag"); // help tag of the link button; empty: button hidden
    QTest::addColumn<QString>("opens");   // what the link action hands to the browser; empty: nothing

    const QString tag = QStringLiteral("Click to open the link in this message\n");
    // Without a "url" the earlier link is kept as the button's target, but the button is hidden.
    const QString old = QStringLiteral("https://earlier.example/");
    QTest::newRow("none") << QJsonObject{} << false << QStringList{} << false << QString() << old;
    // profiles is a string that holds JSON; "[12]" shows its number as "12".
    QTest::newRow("profiles") << QJsonObject{{"profiles", R"(["12","34"])"}} << true
                              << QStringList{"12", "34"} << false << QString() << old;
    QTest::newRow("profiles as numbers")
        << QJsonObject{{"profiles", "[12]"}} << true << QStringList{"12"} << false << QString() << old;
    // An empty list still shows the list and its button, with no current entry, so currentIndex is
    // -1.
    QTest::newRow("empty profile list")
        << QJsonObject{{"profiles", "[]"}} << true << QStringList{} << false << QString() << old;
    // Text that is not JSON, an object, a null element or a value that is not a string each hide
    // the profile controls.
    QTest::newRow("profiles not JSON")
        << QJsonObject{{"profiles", "12,34"}} << false << QStringList{} << false << QString() << old;
    QTest::newRow("profiles an object")
        << QJsonObject{{"profiles", R"({"12":1})"}} << false << QStringList{} << false << QString() << old;
    QTest::newRow("profiles with a null")
        << QJsonObject{{"profiles", R"(["12",null])"}} << false << QStringList{} << false << QString() << old;
    QTest::newRow("profiles not text")
        << QJsonObject{{"profiles", QJsonArray{"12"}}} << false << QStringList{} << false << QString() << old;
    QTest::newRow("calendar") << QJsonObject{{"calendar", "77"}} << false << QStringList{} << true
                              << QString() << old;
    QTest::newRow("url without scheme") << QJsonObject{{"url", "www.x.org/a"}} << false << QStringList{}
                                        << false << tag + "http://www.x.org/a"
                                        << "http://www.x.org/a";
    // A scheme and host in capitals come out in lower case.
    QTest::newRow("url HTTPS in capitals") << QJsonObject{{"url", "HTTPS://X.org/a"}} << false
                                           << QStringList{} << false << tag + "https://x.org/a"
                                           << "https://x.org/a";
    // A non-ASCII host is shown and opened in its xn-- ASCII form.
    QTest::newRow("url with a look-alike host")
        << QJsonObject{{"url", QString::fromUtf8("https://p\u0430ypal.com/")}} << false << QStringList{}
        << false << tag + "https://xn--pypal-4ve.com/"
        << "https://xn--pypal-4ve.com/";
    // A file or javascript address neither shows the button nor reaches the browser. Unlike a
    // missing url, it also drops the earlier target, so opens is empty here rather than old.
    QTest::newRow("url file") << QJsonObject{{"url", "file:///etc/passwd"}} << false << QStringList{} << false
                              << QString() << QString();
    QTest::newRow("url javascript") << QJsonObject{{"url", "javascript:alert(1)"}} << false << QStringList{}
                                    << false << QString() << QString();
    QTest::newRow("all three") << QJsonObject{{"profiles", R"(["9"])"},
                                              {"calendar", "3"},
                                              {"url", "http://a.org"}}
                               << true << QStringList{"9"} << true << tag + "http://a.org"
                               << "http://a.org";
}

void TestDisplay::attachmentButtons() {
    QFETCH(QJsonObject, extra);
    QFETCH(bool, profilesShown);
    QFETCH(QStringList, entries);
    QFETCH(bool, calendarShown);
    QFETCH(QString, linkTag);
    QFETCH(QString, opens);
    // A message with every reference first, so that hiding is seen as well as showing.
    svc().queue("message", messageReply("m0", "first",
                                        {{"profiles", R"(["1","2","3"])"},
                                         {"calendar", "5"},
                                         {"url", "https://earlier.example/"}}));
    // The second message differs only in the row's references.
    svc().queue("message", messageReply("m1", "second", extra));
    svc().on("preview", previewReply(sam()));
    const int first = addRow(QString(), "555", "m0", "555");
    const int second = addRow(QString(), "555", "m1", "555");
    click(first);
    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("first"));

    click(second);

    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("second"));
    QCOMPARE(!attachmentList()->isHidden(), profilesShown);
    QCOMPARE(!attachProfile()->isHidden(), profilesShown);
    if (profilesShown) {
        QStringList shown;
        for (int i = 0; i < attachmentList()->count(); ++i)
            shown.append(attachmentList()->itemText(i));
        QCOMPARE(shown, entries);
        // When there are entries the first one is current.
        QCOMPARE(attachmentList()->currentIndex(), entries.isEmpty() ? -1 : 0);
    }
    QCOMPARE(!launchCalendar()->isHidden(), calendarShown);
    QCOMPARE(!launchWeb()->isHidden(), !linkTag.isEmpty());
    if (!linkTag.isEmpty()) QCOMPARE(launchWeb()->toolTip(), linkTag);
    QVERIFY(f.boxes().isEmpty());

    // Run even where the button is hidden: a foreign address never reaches the browser, and an empty
    // profile list opens nothing without an error.
    w()->attachProfile_Action();
    w()->launchWeb_Action();
    // openedUrls records every address handed to the browser. In the rows without a url the
    // earlier link still opens, even though the button is hidden.
    QCOMPARE(f.openedUrls(), opens.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opens)});
    QVERIFY(f.boxes().isEmpty());
}

void TestDisplay::referenceButtonsOpen() {
    // Calendar 77 and an address without a scheme, opened in that order below.
    svc().on("message", messageReply("m1", "See you there", {{"calendar", "77"}, {"url", "www.x.org/a"}}));
    svc().on("preview", previewReply(sam()));
    const int first = addRow(QString(), "555", "m1", "555");
    const int second = addRow(QString(), "555", "m2", "555");
    click(first);
    QTRY_VERIFY(!launchCalendar()->isHidden());

    QTest::mouseClick(launchCalendar(), Qt::LeftButton);
    QTest::mouseClick(launchWeb(), Qt::LeftButton);

    // The event page's base comes from ORVELLE_WEB_URL, so the expected addresses are built from
    // the same variable.
    const QString web = QString::fromLocal8Bit(qgetenv("ORVELLE_WEB_URL"));
    QCOMPARE(f.openedUrls(), (QList<QUrl>{QUrl(web + "/e/77"), QUrl("http://www.x.org/a")}));

    // Another member writes the calendar id: it stays one segment of the event page's address.
    svc().on("message", messageReply("m2", "x", {{"calendar", "../../admin?x=1"}}));
    click(second);
    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("x"));
    QTest::mouseClick(launchCalendar(), Qt::LeftButton);
    QCOMPARE(f.openedUrls().size(), 3);
    // The slashes, question mark and equals sign are percent-encoded, so the value stays a single
    // path segment after /e/.
    QCOMPARE(f.openedUrls().last().toString(QUrl::FullyEncoded), web + "/e/..%2F..%2Fadmin%3Fx%3D1");
}

void TestDisplay::rowMovedByPollDuringFetch() {
    svc().on("preview", previewReply(sam()));
    addRow(QString(), "777", "m0", "777");
    int row = addRow(kUnread, "555", "m1", "555");
    w()->setUnreadMsgs(1);
    bool arrived = false;
    answerAfterStep(
        svc(), actionIs("message"),
        [&] {
            // During the fetch of m1, a poll merges an unread m9 from 555. It lands on row 0 and
            // pushes m0 to row 1 and m1 to row 2.
            w()->mergeNewMessages({unreadEntry("m9", "555", 1800000000)});
            arrived = w()->mailboxRowById("m9") == 0;
        },
        messageById);

    click(row);

    QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Text of m1"));
    QVERIFY(arrived);
    // After the answer, m1 is still found by id at row 2.
    QCOMPARE(w()->mailboxRowById(w()->messageIRT()), 2);
    // The read marker is cleared on m1, not on the clicked row number, which now holds m0; m9
    // keeps its marker.
    QCOMPARE(mBox()->cellText(w()->mailboxRowById("m1"), MailboxColumn::Marker), QString());
    QCOMPARE(mBox()->cellText(w()->mailboxRowById("m9"), MailboxColumn::Marker), kUnread);
    // The count set to 1 falls to 0 when m1 is read.
    QCOMPARE(w()->unreadMsgs(), 0);
}

void TestDisplay::rowGoneDuringFetch() {
    int row = addRow(kUnread, "555", "m1", "555");
    w()->setUnreadMsgs(1);
    answerAfterStep(
        svc(), actionIs("message"), [&] { w()->clearMailbox(); }, messageById);

    click(row);

    QTRY_COMPARE(svc().count("message"), 1);
    QTRY_VERIFY(!working()->isVisible());
    // The answer for the vanished row is dropped: nothing is shown, the count stays at 1, no
    // preview is fetched and no box appears.
    QCOMPARE(messageText()->toPlainText(), QString());
    QCOMPARE(w()->unreadMsgs(), 1);
    QCOMPARE(svc().count("preview"), 0);
    QVERIFY(f.boxes().isEmpty());
}

void TestDisplay::otherRowSelectedDuringFetch() {
    svc().on("preview", previewReply(sam()));
    int first = addRow(QString(), "555", "m1", "555");
    int second = addRow(QString(), "666", "m2", "666");
    // The member clicks the second message while the first is still on its way; the first arrives last.
    answerAfterStep(
        svc(), actionIs("message"), [&] { click(second); }, messageById);

    click(first);

    QTRY_COMPARE(svc().count("message"), 2);
    QTRY_VERIFY(!working()->isVisible());
    // The late answer for m1 does not replace m2; the window keeps what the last selection asked
    // for.
    QCOMPARE(messageText()->toPlainText(), QStringLiteral("Text of m2"));
    QCOMPARE(w()->messageIRT(), QStringLiteral("m2"));
    QCOMPARE(w()->mailboxRowById(w()->messageIRT()), 1);
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 666"));
    QCOMPARE(w()->previewID(), QStringLiteral("666"));
}

void TestDisplay::screenshot() {
    const QString shots = QString::fromLocal8Bit(qgetenv("ORVELLE_SHOTS"));
    // Screenshots are taken only when ORVELLE_SHOTS names a folder.
    if (shots.isEmpty()) QSKIP("set ORVELLE_SHOTS to a folder to take screenshots");
    svc().on("message",
             messageReply(
                 "m2",
                 "Hi Bob,\nthe picnic is on Saturday, see the event page and the map link. "
                 "Sam and Kim are coming too.",
                 {{"profiles", R"(["2201","3188"])"}, {"calendar", "77"}, {"url", "maps.example.org/park"}}));
    svc().on("preview", previewReply(sam()));
    QJsonObject m3 = entry(kUnread, "3188", "m3", "3188");
    m3.insert("preview", "Are you coming on Saturday?");
    QJsonObject m2 = entry(kUnread, "2201", "m2", "2201");
    m2.insert("preview", "Picnic on Saturday");
    QJsonObject m1 = entry(QString::fromUtf8("\u2714"), "1502", "m1", "1502");
    m1.insert("preview", "Thanks for the photos");
    // The three rows are listed in one go, m3 first.
    f.listMailbox({m3, m2, m1});
    const int row = w()->mailboxRowById("m2");
    w()->setUnreadMsgs(2);
    // The counter labels are refreshed after the count of 2 is set by hand.
    w()->updateCounters();
    click(row);
    // The web button showing means m2's answer has been applied, so the grab includes the message.
    QTRY_VERIFY(!launchWeb()->isHidden());
    // mkpath creates the folder if it is missing.
    QDir().mkpath(shots);
    QVERIFY(w()->grab().save(shots + "/message-displayed.png"));
}

ORVELLE_WINDOW_TEST_MAIN(TestDisplay)
#include "tst_display.moc"
