// A window manager's close button on the main window: the member is signed out and the program ends.
#include "replies.h"
#include "windowtest.h"

#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Reply = FakeService::Reply;

class TestCloseRequest : public WindowTest {
    Q_OBJECT
private slots:
    void closeRequestQuits_data();
    void closeRequestQuits();
};

// Each row runs the close once, so the signed-in case and the signed-out case both have to end in
// exactly one quit.
void TestCloseRequest::closeRequestQuits_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed in") << true;
    QTest::newRow("signed out") << false;
}

void TestCloseRequest::closeRequestQuits() {
    QFETCH(bool, signedIn);
    if (signedIn) {
        f.signIn();
        // The working indicator hides once sign-in has finished, so the close below meets a member
        // who is fully signed in.
        QTRY_VERIFY(!working()->isVisible());
    }
    svc().on("logout", okReply());
    // An empty preview file in the temporary folder; it must be gone after the close.
    QFile preview(TempFolder::filePath(QStringLiteral("preview.jpg")));
    QVERIFY(preview.open(QIODevice::WriteOnly));
    preview.close();

    f.window()->close();

    QCOMPARE(f.quits(), 1);
    // A logout request goes out only when a member was signed in.
    QCOMPARE(svc().count("logout"), signedIn ? 1 : 0);
    QVERIFY(!f.window()->SKEVconnected());
    QVERIFY(!QFile::exists(preview.fileName()));
}

ORVELLE_WINDOW_TEST_MAIN(TestCloseRequest)
#include "tst_closerequest.moc"
