// No request of the program follows a redirect: the form it posted (an auth code, a sign-in key) must
// never reach another address, and the 3xx answer is the reply like any other.
#include "replies.h"
#include "windowtest.h"

#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QTest>

using Reply = FakeService::Reply;

namespace {

// Every redirect points here, and the test answers this path with success, so a followed redirect
// would leave a request behind and change what the program shows.
const QString kTarget = QStringLiteral("/elsewhere");

// Builds the 3xx answer as an error whose info is "Moved", with the row's status and a Location
// header naming kTarget; an unfollowed redirect therefore shows "Moved" as the reply's own info.
Reply redirect(int status) {
    return errorReply("Moved").withStatus(status).withHeader("Location", kTarget.toUtf8());
}

} // namespace

class TestRedirects : public WindowTest {
    Q_OBJECT
private slots:
    void noRequestFollowsARedirect_data();
    void noRequestFollowsARedirect();
};

// Crosses the four operations with statuses 302, 307 and 308, giving twelve rows named like
// "sign-in, 307".
void TestRedirects::noRequestFollowsARedirect_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    for (const char* operation : {"API call", "sign-in", "sign-out", "picture download"}) {
        for (int status : {302, 307, 308})
            QTest::addRow("%s, %d", operation, status) << QString::fromLatin1(operation) << status;
    }
}

void TestRedirects::noRequestFollowsARedirect() {
    QFETCH(QString, operation);
    QFETCH(int, status);
    Orvelle* w = f.window();
    svc().onPath(kTarget, okReply()); // success, so that a followed redirect shows

    // Each branch checks that the operation takes the 3xx answer as its reply and sent exactly one
    // request to its own action or path.
    if (operation == QLatin1String("API call")) {
        svc().on("version", redirect(status));
        w->setAuthKey("KEY-1");
        Fields fields{{"ACTION", "version"}};
        const QJsonObject reply = w->callSKEVapi(fields);
        QCOMPARE(reply.value("info").toString(), QStringLiteral("Moved"));
        QCOMPARE(svc().count("version"), 1);
    } else if (operation == QLatin1String("sign-in")) {
        svc().on("login", redirect(status));
        f.signInWithCode(QStringLiteral("ABCD1234"));
        QVERIFY(!w->SKEVconnected());
        QCOMPARE(statusInfo()->text(), QStringLiteral("Moved"));
        QCOMPARE(svc().count("login"), 1);
    } else if (operation == QLatin1String("sign-out")) {
        QVERIFY(f.signInAndClear());
        svc().on("logout", redirect(status));
        f.signOut();
        // A sign-out answered with a redirect leaves the session connected and says that sign-out
        // did not complete.
        QVERIFY(w->SKEVconnected());
        QCOMPARE(statusInfo()->text(), QStringLiteral("Error: signout not complete"));
        QCOMPARE(svc().count("logout"), 1);
    } else {
        QVERIFY(f.signInAndClear());
        svc().on("preview", previewReply(QJsonObject{{"nic", "Sam"},
                                                     {"fname", ""},
                                                     {"lname", ""},
                                                     {"city", ""},
                                                     {"country", ""},
                                                     {"online", "y"},
                                                     {"last_logon", "0"},
                                                     {"tagtext", ""}}));
        // Only the picture path answers with the redirect; the preview action succeeds and returns
        // the member details, after which the picture is fetched.
        svc().onPathPrefix("/v4/previews/", redirect(status));
        w->getSKEVpreview(QStringLiteral("1234"));
        // The picture path carries the sign-in key and the member number, and exactly one request
        // went there.
        QCOMPARE(svc().requestsTo("/v4/previews/KEY-1/1234").size(), 1);
    }
    // Shared by every row: no request reached the redirect's target.
    QVERIFY2(svc().requestsTo(kTarget).isEmpty(), "the redirect was followed");
}

ORVELLE_WINDOW_TEST_MAIN(TestRedirects)
#include "tst_redirects.moc"
