// Desktop notifications of new messages, against a notification service on a session bus of the test's own.
#include "fakenotifications.h"
#include "privatebus.h"
#include "replies.h"
#include "windowtest.h"

#include "shell/orvelle.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

using Reply = FakeService::Reply;

namespace {

// An unread message to the signed-in member.
PrivateSessionBus* g_bus = nullptr;

} // namespace

class TestNotifications : public WindowTest {
    Q_OBJECT
    std::unique_ptr<FakeNotifications> daemon;

    // Signs in (its own poll finds nothing unread) with this inbox listed.
    void signInWith(const QJsonArray& inbox = {}) {
        svc().queue(QStringLiteral("newmsgs"), listReply({}));
        svc().on(QStringLiteral("inbox"), listReply(inbox));
        f.signIn();
    }
    // One poll that reports these unread messages.
    void poll(const QJsonArray& unreadList) {
        svc().queue(QStringLiteral("newmsgs"), listReply(unreadList));
        w()->SKEVmsgCheck();
    }

private slots:
    void init() {
        daemon = std::make_unique<FakeNotifications>(g_bus->address());
        // The calls in the log show what a member's desktop would have been asked to show.
        daemon->printCalls = true;
        QVERIFY(daemon->registerService());
        f.make();
    }
    void cleanup() {
        f.destroy();
        daemon.reset();
    }

    void oneNewMessageNamesSender();
    void replacesAndAnnouncesOnlyNew();
    void listedMessagesAreNotAnnounced();
    void closedWhenNothingUnread();
    void clickShowsInbox();
    void previewMarkup_data();
    void previewMarkup();
    void withoutServiceRunsOn();
};

void TestNotifications::oneNewMessageNamesSender() {
    w()->setAudioAlert(1);
    signInWith();
    poll({unreadEntry(QStringLiteral("m1"), QStringLiteral("77"), 1700000000,
                      QStringLiteral("Dinner on Friday?"))});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    const FakeNotifications::Call n = daemon->notifies().first();
    QCOMPARE(n.appName, QStringLiteral("Orvelle"));
    QCOMPARE(n.replacesId, 0u);
    QCOMPARE(n.summary, QStringLiteral("New message from 77"));
    QCOMPARE(n.body, QStringLiteral("Dinner on Friday?"));
    QCOMPARE(n.actions, (QStringList{"default", "Show inbox"}));
    QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("orvelle"));
    QCOMPARE(n.hints.value(QStringLiteral("category")).toString(), QStringLiteral("im.received"));
    // The build tree has no installed icon file: the icon theme's name stands for it.
    QCOMPARE(n.appIcon, QStringLiteral("orvelle"));
    // The alert sound is played as before, once.
    QCOMPARE(f.sounds(), QStringList{"click.wav"});
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 1 new message"));
}

void TestNotifications::replacesAndAnnouncesOnlyNew() {
    signInWith();
    const QJsonObject a = unreadEntry("a", "71"), b = unreadEntry("b", "72"), c = unreadEntry("c", "73"),
                      d = unreadEntry("d", "74");
    poll({a});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    const uint first = daemon->notifies().last().id;

    poll({a, b, c});
    QTRY_COMPARE(daemon->notifies().size(), 2);
    QCOMPARE(daemon->notifies().last().summary, QStringLiteral("2 new messages"));
    QCOMPARE(daemon->notifies().last().body, QString());
    QCOMPARE(daemon->notifies().last().replacesId, first);

    // Nothing new: no notice. The next poll with one new message shows that none went out in between.
    poll({a, b, c});
    poll({a, b, c, d});
    QTRY_COMPARE(daemon->notifies().size(), 3);
    QCOMPARE(daemon->notifies().last().summary, QStringLiteral("New message from 74"));
    QCOMPARE(daemon->notifies().last().replacesId, first);
    QCOMPARE(daemon->capabilityQueries, 1);
}

void TestNotifications::listedMessagesAreNotAnnounced() {
    // Listed by the inbox at sign-in, then reported unread by a poll: already in front of the member.
    signInWith({unreadEntry("m1", "71"), unreadEntry("m2", "72")});
    QTRY_COMPARE(mBox()->rowCount(), 2);
    poll({unreadEntry("m1", "71"), unreadEntry("m2", "72")});
    poll({unreadEntry("m1", "71"), unreadEntry("m2", "72"), unreadEntry("m3", "73")});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    QCOMPARE(daemon->notifies().first().summary, QStringLiteral("New message from 73"));
    QCOMPARE(mBox()->rowCount(), 3);
}

void TestNotifications::closedWhenNothingUnread() {
    signInWith();
    poll({unreadEntry("m1")});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    const uint id = daemon->notifies().first().id;
    poll({unreadEntry("m1")}); // still unread: the notice stays
    poll({});
    QTRY_COMPARE(daemon->calls.size(), 2);
    QCOMPARE(daemon->calls.last().method, QStringLiteral("CloseNotification"));
    QCOMPARE(daemon->calls.last().id, id);
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 0 new messages"));
}

void TestNotifications::clickShowsInbox() {
    signInWith();
    svc().on(QStringLiteral("outbox"), listReply({}));
    msgView()->setCurrentIndex(1);
    showTab(Tab::Events);
    poll({unreadEntry("m1")});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    w()->hide();
    const int listings = svc().count(QStringLiteral("inbox"));
    daemon->click(daemon->notifies().first().id);
    QTRY_VERIFY(w()->isVisible());
    QCOMPARE(shownTab(), Tab::Messages);
    QCOMPARE(msgView()->currentIndex(), 0);
    QTRY_COMPARE(svc().count(QStringLiteral("inbox")), listings + 1);
    // Another action, or a click on someone else's notice, does nothing.
    w()->hide();
    daemon->click(daemon->notifies().first().id, QStringLiteral("other"));
    daemon->click(9999);
    poll({unreadEntry("m1"), unreadEntry("m2")}); // a round trip over the bus, so both clicks have arrived
    QTRY_COMPARE(daemon->notifies().size(), 2);
    QVERIFY(!w()->isVisible());
}

void TestNotifications::previewMarkup_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("service reads markup") << QStringList{"actions", "body", "body-markup"}
                                          << "&lt;img src=&quot;x&quot;&gt; &amp; &lt;b&gt;hi&lt;/b&gt;";
    QTest::newRow("plain service") << QStringList{"actions", "body"} << "<img src=\"x\"> & <b>hi</b>";
}

void TestNotifications::previewMarkup() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    daemon->capabilities = capabilities;
    signInWith();
    poll({unreadEntry("m1", "77", 1700000000, "<img src=\"x\"> & <b>hi</b>")});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    QCOMPARE(daemon->notifies().first().body, body);
}

void TestNotifications::withoutServiceRunsOn() {
    daemon->unregisterService();
    w()->setAudioAlert(2);
    signInWith();
    poll({unreadEntry("m1")});
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 1 new message"));
    QCOMPARE(f.sounds(), QStringList{"pin.wav"});
    QVERIFY(f.boxes().isEmpty());
    QVERIFY(statusInfo()->text().isEmpty());
    // A service that comes later gets the next notice.
    QVERIFY(daemon->registerService());
    poll({unreadEntry("m1"), unreadEntry("m2", "88")});
    QTRY_COMPARE(daemon->notifies().size(), 1);
    QCOMPARE(daemon->notifies().first().summary, QStringLiteral("New message from 88"));
}

int main(int argc, char** argv) {
    PrivateSessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "dbus-daemon could not be started (Debian package dbus)\n");
        return 1;
    }
    g_bus = &bus;
    TestNotifications test;
    return runWindowTest(argc, argv, &test);
}

#include "tst_notifications.moc"
