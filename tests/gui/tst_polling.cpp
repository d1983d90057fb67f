// The new-message check: counter line, icon badge, alert sound and the merge into an open inbox.
#include "privatebus.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"

#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/listcolumns.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdio>

using Reply = FakeService::Reply;
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Sign-in member id as a string; the tests below do not read it.
const QString kOwn = QStringLiteral("1234");
// Bullet character that the Marker column shows on unread rows that a poll merged in.
const QString kDot = QStringLiteral("\u2022");

// Already-read entry for rows that are listed before a poll: the unreadEntry fields, with opened
// set to "y" and replied to "n".
QJsonObject read(const QString& id) {
    QJsonObject m = unreadEntry(id);
    m[QStringLiteral("opened")] = QStringLiteral("y");
    m[QStringLiteral("replied")] = QStringLiteral("n");
    return m;
}

// Returns count unread entries with ids u0, u1, … in order; a count of 0 gives an empty list,
// which the service then reports as no new messages.
QJsonArray unreadList(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(unreadEntry(QStringLiteral("u%1").arg(i)));
    return list;
}

// Renders an icon at 256×256 in ARGB32, so that pixel colours compare exactly with QColor values
// and with the resource picture converted to the same format.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Directory for optional screenshots; when the variable is unset or empty, the tests save no
// pictures.
QString shotsDir() {
    return qEnvironmentVariable("ORVELLE_SHOTS");
}

} // namespace

// Receives the launcher count from the session bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    // Argument list of each Update signal received, oldest first; the test reads the last entry
    // and the number of entries.
    QList<QVariantList> updates;
public slots:
    void update(const QDBusMessage& message) { updates.append(message.arguments()); }
};

class TestPolling : public WindowTest {
    Q_OBJECT
private slots:
    void timerTickPolls();
    void alertSound_data();
    void alertSound();
    void counterAndBadge_data();
    void counterAndBadge();
    void mergesIntoInbox();
    void alertFromService();
    void otherViewsOnlyCount();
    void mergeFollowsTheIndex();
    void selectionSurvivesMerge();
    void faultyReplies_data();
    void faultyReplies();
    void pollDuringFillAddsNoDuplicate();
    void launcherCountOnSessionBus();
};

// Checks that the check timer runs at 30000 after sign-in, then shortens it to 10 so that QTRY
// sees a real tick send a request; the timer is stopped before the asserts so that later ticks
// cannot replace the last request.
void TestPolling::timerTickPolls() {
    f.signInWithInbox({}, unreadList(1));
    QVERIFY(msgCheck()->isActive());
    QCOMPARE(msgCheck()->interval(), 30000);
    const int before = svc().count(QStringLiteral("newmsgs"));
    msgCheck()->setInterval(10);
    QTRY_VERIFY(svc().count(QStringLiteral("newmsgs")) > before);
    msgCheck()->stop();
    // A poll sends only the session key and the action, with no other fields.
    QCOMPARE(svc().last(QStringLiteral("newmsgs")).fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "newmsgs"}}));
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 1 new message"));
}

// Columns: the audio setting, the unread count the window already knows, the count the service
// reports, and the sounds expected to play.
void TestPolling::alertSound_data() {
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("known");
    QTest::addColumn<int>("reported");
    QTest::addColumn<QStringList>("sounds");
    // A sound plays only when the reported count rises above the known one; for example, known 2
    // and reported 3 with setting 1 plays click.wav once, setting 3 gives no sound, and an equal
    // or lower count gives no sound.
    QTest::newRow("click on a rise") << 1 << 2 << 3 << QStringList{"click.wav"};
    QTest::newRow("pin on a rise") << 2 << 0 << 1 << QStringList{"pin.wav"};
    QTest::newRow("silent") << 0 << 0 << 4 << QStringList();
    QTest::newRow("unknown setting is silent") << 3 << 0 << 4 << QStringList();
    QTest::newRow("same count") << 1 << 3 << 3 << QStringList();
    QTest::newRow("fewer") << 2 << 5 << 2 << QStringList();
}

void TestPolling::alertSound() {
    QFETCH(int, audio);
    QFETCH(int, known);
    QFETCH(int, reported);
    QFETCH(QStringList, sounds);
    f.signInWithInbox({}, unreadList(reported));
    w()->setAudioAlert(audio);
    // Set after sign-in, so that this poll compares against the chosen count and not against
    // whatever sign-in left.
    w()->setUnreadMsgs(known);
    w()->SKEVmsgCheck();
    QCOMPARE(f.sounds(), sounds);
    // The stored count takes the reported value even when no sound plays, for example going from 5
    // down to 2.
    QCOMPARE(w()->unreadMsgs(), reported);
    // Unchanged on the next poll: no sound again.
    w()->SKEVmsgCheck();
    QCOMPARE(f.sounds(), sounds);
}

// The rows cover the plural and singular wording and the step from one-digit to two-digit badges.
void TestPolling::counterAndBadge_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("none") << 0 << "You have 0 new messages";
    QTest::newRow("one") << 1 << "You have 1 new message";
    QTest::newRow("nine") << 9 << "You have 9 new messages";
    QTest::newRow("twelve") << 12 << "You have 12 new messages";
}

void TestPolling::counterAndBadge() {
    QFETCH(int, count);
    QFETCH(QString, line);
    msgView()->setCurrentIndex(1); // no merge: only the count matters here
    svc().on(QStringLiteral("newmsgs"), listReply(unreadList(count)));
    svc().on(QStringLiteral("outbox"), listReply({}));
    // A two-digit count is drawn first, so each row checks that the poll redraws the icon instead
    // of adding to the old badge.
    w()->setUnreadMsgs(30); // a badge from before must not show through
    w()->updateCounters();
    w()->SKEVmsgCheck();
    QCOMPARE(newMsgInfo()->text(), line);

    // The plain application picture, which the icons are compared against.
    const QImage own =
        Resources::picture(QStringLiteral("orvelle.png")).toImage().convertToFormat(QImage::Format_ARGB32);
    // The window icon and the application icon must both carry the same badge.
    for (const QImage& shown : {iconImage(w()->windowIcon()), iconImage(QApplication::windowIcon())}) {
        QCOMPARE(shown.size(), own.size());
        // With no new messages, the icon is pixel for pixel the plain picture.
        if (count == 0) {
            QCOMPARE(shown, own);
            continue;
        }
        // With a badge, a fixed pixel in the top-left corner is pure red, while the centre pixel
        // stays as in the plain picture.
        QCOMPARE(shown.pixelColor(3, 22), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(100, 100), own.pixelColor(100, 100));
        // Finds the leftmost pure white pixel in the 45×45 top-left corner, which is the left edge
        // of the digits; left starts at 45, so if no white pixel is found both ranges fail.
        int left = 45;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 45; ++x)
                if (shown.pixelColor(x, y) == QColor(255, 255, 255)) left = std::min(left, x);
        // Two digits start further left: counts 1 and 9 must give 15 to 19, and 12 must give 7 to
        // 11.
        QVERIFY2(left >= (count < 10 ? 15 : 7) && left <= (count < 10 ? 19 : 11),
                 qPrintable(QString::number(left)));
    }
    if (!shotsDir().isEmpty())
        iconImage(w()->windowIcon()).save(shotsDir() + QStringLiteral("/badge-%1.png").arg(count));
}

// The inbox lists L as read; the poll reports A (created at ...100), the already listed L, and B
// (created at ...200).
void TestPolling::mergesIntoInbox() {
    f.signInWithInbox({read(QStringLiteral("L"))},
                      {unreadEntry(QStringLiteral("A"), QStringLiteral("77"), 1700000100),
                       unreadEntry(QStringLiteral("L")),
                       unreadEntry(QStringLiteral("B"), QStringLiteral("88"), 1700000200)});
    w()->SKEVmsgCheck();
    ListBox* box = mBox();
    // New entries go above the listed rows, newest created first, so B comes before A, followed by
    // L.
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"B", "A", "L"}));
    QCOMPARE(columnTexts(box, MailboxColumn::Marker),
             (QStringList{kDot, kDot, ""})); // a listed row is not touched
    // The Member column and the stored other party both hold the sender; L keeps the values of its
    // listed row.
    QCOMPARE(columnTexts(box, MailboxColumn::Member), (QStringList{"88", "77", "77"}));
    QCOMPARE(valueTexts(box, MailboxValue::OtherParty), (QStringList{"88", "77", "77"}));
    QCOMPARE(columnTexts(box, MailboxColumn::Preview), (QStringList{"about B", "about A", "about L"}));
    QCOMPARE(box->helpTag(0, MailboxColumn::Marker), QStringLiteral("Unread"));
    QCOMPARE(box->helpTag(1, MailboxColumn::Marker), QStringLiteral("Unread"));
    // Column 2 keeps the raw created time as its tag, 1700000200 for B.
    QCOMPARE(box->cellTag(0, 2).toLongLong(), 1700000200);
    // The date text has no padding and is not empty.
    QCOMPARE(box->cellText(0, MailboxColumn::Date), box->cellText(0, MailboxColumn::Date).trimmed());
    QVERIFY(!box->cellText(0, MailboxColumn::Date).isEmpty());
    // The counter counts all three reported entries, including L, which was already listed.
    QCOMPARE(w()->unreadMsgs(), 3);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 3 new messages"));
    // The id index was updated for the inserted rows, so B maps to row 0.
    QCOMPARE(w()->mailboxRowById(QStringLiteral("B")), 0);

    // Polled again: nothing doubles.
    w()->SKEVmsgCheck();
    QCOMPARE(valueTexts(box, MailboxValue::MessageId), (QStringList{"B", "A", "L"}));
    if (!shotsDir().isEmpty()) w()->grab().save(shotsDir() + QStringLiteral("/inbox-after-poll.png"));
}

// Sender "-1" is shown as SKEV in the Member column and leaves the other party empty.
void TestPolling::alertFromService() {
    f.signInWithInbox({}, {unreadEntry(QStringLiteral("S"), QStringLiteral("-1"))});
    w()->SKEVmsgCheck();
    QCOMPARE(columnTexts(mBox(), MailboxColumn::Member), QStringList{"SKEV"});
    QCOMPARE(valueTexts(mBox(), MailboxValue::OtherParty), QStringList{""});
}

// On view 1 the poll only updates the counter and badge; it adds no inbox rows.
void TestPolling::otherViewsOnlyCount() {
    f.signInWithInbox({}, {unreadEntry(QStringLiteral("A")), unreadEntry(QStringLiteral("B"))});
    svc().on(QStringLiteral("outbox"), listReply({}));
    msgView()->setCurrentIndex(1);
    w()->SKEVmsgCheck();
    QCOMPARE(mBox()->rowCount(), 0);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 2 new messages"));
    QCOMPARE(iconImage(w()->windowIcon()).pixelColor(3, 22), QColor(255, 0, 0));
}

void TestPolling::mergeFollowsTheIndex() {
    f.signInWithInbox({read(QStringLiteral("L")), read(QStringLiteral("K"))},
                      {unreadEntry(QStringLiteral("L")), unreadEntry(QStringLiteral("R"))});
    // Rows removed and added by other operations are seen by the next poll.
    w()->removeMailboxRow(w()->mailboxRowById(QStringLiteral("L")));
    // This listing replaces the inbox with K and R, so after it L is missing and R is already
    // present.
    f.listMailbox({read(QStringLiteral("K")), read(QStringLiteral("R"))});
    w()->SKEVmsgCheck();
    // L is new again and goes on top; R is not added twice because the index already knows it.
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), (QStringList{"L", "K", "R"}));
}

void TestPolling::selectionSurvivesMerge() {
    f.signInWithInbox({read(QStringLiteral("L")), read(QStringLiteral("K"))},
                      {unreadEntry(QStringLiteral("N"))});
    // Any message request during this test gets an error reply.
    svc().on(QStringLiteral("message"), errorReply("not now"));
    mBox()->selectRow(w()->mailboxRowById(QStringLiteral("K")));
    w()->SKEVmsgCheck();
    QVERIFY(mBox()->selectedRow() >= 0);
    QCOMPARE(w()->messageIdOf(mBox()->selectedRow()), QStringLiteral("K"));
    // Inserting N above the listed rows moves K from row 1 to row 2, and the selection moves with
    // it.
    QCOMPARE(w()->mailboxRowById(QStringLiteral("K")), 2);
}

// Columns: view index, the reply to newmsgs, the expected message box, the status line, the unread
// count afterwards, and the inbox ids afterwards.
void TestPolling::faultyReplies_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ids");

    const QStringList before{"L"};
    // Transport and status failures only set the status line; the count stays at the 4 from the
    // first poll.
    QTest::newRow("error") << 0 << errorReply("Slow down") << QString() << "Slow down" << 4 << before;
    QTest::newRow("no answer") << 0 << Reply::empty() << QString() << "Connection failed" << 4 << before;
    QTest::newRow("not JSON") << 0 << Reply::text("oops") << QString() << "Connection failed" << 4 << before;
    // A msglist that is missing or not an array raises a key error box and leaves the count and
    // the inbox as they were.
    QTest::newRow("msglist missing") << 0 << Reply::json(QByteArray(R"({"status":"ok"})"))
                                     << "Key error in SKEVmsgCheck" << QString() << 4 << before;
    QTest::newRow("msglist text") << 0 << Reply::json(QByteArray(R"({"status":"ok","msglist":"3"})"))
                                  << "Key error in SKEVmsgCheck" << QString() << 4 << before;
    // A is merged before the faulty B stops the loop, and C is never reached; in this row and the
    // next two, the count follows the length of msglist (3, 1, 2) even though an entry fails.
    QTest::newRow("entry faulty: rows before it stay")
        << 0 << Reply::json(QByteArray(R"({"status":"ok","msglist":[
               {"msgid":"A","created":"1","preview":"p","sender":"7"},
               {"msgid":"B","created":"1","preview":{},"sender":"7"},
               {"msgid":"C","created":"1","preview":"p","sender":"7"}]})"))
        << "Key error in SKEVmsgCheck" << QString() << 3 << QStringList{"A", "L"};
    QTest::newRow("entry not an object")
        << 0 << Reply::json(QByteArray(R"({"status":"ok","msglist":[null]})")) << "Key error in SKEVmsgCheck"
        << QString() << 1 << before;
    // Outside the inbox the entries are only counted.
    QTest::newRow("faulty entries, other view")
        << 1 << Reply::json(QByteArray(R"({"status":"ok","msglist":[null, 5]})")) << QString() << QString()
        << 2 << QStringList();
}

// The first poll sets the count to 4 and merges u0 to u3; the rows are trimmed back to L, then the
// view and the faulty reply are set, and a second poll runs. The timer must still be active after
// every failure.
void TestPolling::faultyReplies() {
    QFETCH(int, view);
    QFETCH(Reply, reply);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(int, count);
    QFETCH(QStringList, ids);
    f.signInWithInbox({read(QStringLiteral("L"))}, unreadList(4));
    w()->SKEVmsgCheck();
    QCOMPARE(w()->unreadMsgs(), 4);
    // The merged rows sit above L, so removing row 0 again and again leaves only L.
    while (mBox()->rowCount() > 1)
        w()->removeMailboxRow(0);
    svc().on(QStringLiteral("outbox"), listReply({}));
    msgView()->setCurrentIndex(view);
    svc().on(QStringLiteral("newmsgs"), reply);
    w()->SKEVmsgCheck();
    QCOMPARE(f.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(w()->unreadMsgs(), count);
    QCOMPARE(valueTexts(mBox(), MailboxValue::MessageId), ids);
    QVERIFY(msgCheck()->isActive());
}

// The listing holds 700 read rows, m0 to m699; the poll reports m600, which the listing holds, and
// fresh, which it does not.
void TestPolling::pollDuringFillAddsNoDuplicate() {
    QJsonArray big;
    for (int i = 0; i < 700; ++i)
        big.append(read(QStringLiteral("m%1").arg(i)));
    f.signInWithInbox({}, {unreadEntry(QStringLiteral("m600")), unreadEntry(QStringLiteral("fresh"))});
    svc().on(QStringLiteral("inbox"), listReply(big));
    // Set before the refresh, so that the fill that follows uses a budget of 0.
    ListBox::setFillBudgetForTesting(0);
    // The timer fires while the listing is being filled.
    bool polled = false;
    // Only the first insert schedules a poll; singleShot(0) runs it on a later pass of the event
    // loop, while the listing is still being filled.
    connect(mBox(), &ListBox::rowsInserted, w(), [&] {
        if (!polled) {
            polled = true;
            QTimer::singleShot(0, w(), [this] { w()->msgCheck_Action(); });
        }
    });
    refreshMailbox()->click();
    QVERIFY(polled);
    const QStringList ids = valueTexts(mBox(), MailboxValue::MessageId);
    // The 700 listed rows plus fresh, with m600 present only once.
    QCOMPARE(ids.size(), 701);
    QCOMPARE(ids.count(QStringLiteral("m600")), 1);
    QCOMPARE(ids.count(QStringLiteral("fresh")), 1);
    // The index entry for m600 matches the row where it actually is.
    QCOMPARE(w()->mailboxRowById(QStringLiteral("m600")), ids.indexOf(QStringLiteral("m600")));
}

void TestPolling::launcherCountOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    LauncherListener listener;
    // D-Bus match rules take a slot by name; there is no pointer-to-member form for them.
    QVERIFY(bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                        QStringLiteral("Update"), &listener, SLOT(update(QDBusMessage))));
    // A count of 7 is sent as count 7 with count-visible true.
    w()->setUnreadMsgs(7);
    w()->updateCounters();
    QTRY_VERIFY(!listener.updates.isEmpty());
    const QVariantList args = listener.updates.last();
    // The first argument names the application by its desktop file.
    QCOMPARE(args.value(0).toString(), QStringLiteral("application://orvelle.desktop"));
    // The property map arrives as a D-Bus argument; qdbus_cast unpacks it into a QVariantMap.
    const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(1));
    QCOMPARE(properties.value(QStringLiteral("count")).toLongLong(), 7);
    QCOMPARE(properties.value(QStringLiteral("count-visible")).toBool(), true);
    w()->setUnreadMsgs(0);
    w()->updateCounters();
    // A count of 0 sends exactly one more update, with count-visible false.
    QTRY_COMPARE(listener.updates.size(), 2);
    QCOMPARE(qdbus_cast<QVariantMap>(listener.updates.last().value(1))
                 .value(QStringLiteral("count-visible"))
                 .toBool(),
             false);
}

// The launcher count goes over a session bus of the test's own.
int main(int argc, char** argv) {
    // Started before the test object is made and run; if the daemon does not start, the run
    // returns 1 without running any test.
    PrivateSessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "dbus-daemon could not be started (Debian package dbus)\n");
        return 1;
    }
    TestPolling test;
    return runWindowTest(argc, argv, &test);
}
#include "tst_polling.moc"
