// The real window against the real local service: member lists, the member search, a profile with its
// photos and website page, and the visit that shows in the other member's visitors.
#include "standinmain.h"

#include "members/profileentry.h"
#include "members/profileviewer.h"
#include "members/searchentry.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Each test signs in one demo member, and a test may switch to the other member partway through.
class TestEndToEndMembers : public WindowTest {
    Q_OBJECT
    Orvelle* signInAs(const QString& code) {
        // Sets the code and calls signIn on the window directly. Callers check SKEVconnected
        // themselves.
        Orvelle* w = f.make();
        w->setAuthCode(code);
        w->signIn();
        return w;
    }
    // Null while no profile viewer is open, which is why the tests poll it with QTRY_VERIFY.
    profileViewer* v() { return w()->profileViewerWindow(); }
    // Reads the member number cell of each row, in row order, so the result can be compared with a
    // list of ids.
    QStringList members() {
        QStringList ids;
        for (int i = 0; i < memberResults()->rowCount(); ++i)
            ids.append(memberResults()->cellText(i, MemberColumn::Number));
        return ids;
    }
    // Also used in the middle of a test, before signing in as the other member.
    void signOut() {
        if (w() && w()->SKEVconnected()) w()->signOut();
    }

private slots:
    void init() {} // each test function makes its window when it needs it
    void cleanup() {
        signOut();
        f.destroy();
    }

    void listsSearchesAndOpensProfile();
    void renumberedMemberIsTold();
};

void TestEndToEndMembers::listsSearchesAndOpensProfile() {
    signInAs(g_standin->authCodeB());
    QVERIFY(w()->SKEVconnected());

    // Who's online: the member signed in now, marked.
    QTest::keyClick(w(), Qt::Key_O, Qt::ControlModifier);
    // Ctrl+O shows the online list on the Members tab.
    QCOMPARE(shownTab(), Tab::Members);
    QCOMPARE(listInfo()->text(), QStringLiteral("Members currently online"));
    // rowById gives -1 when the member is not listed, so this proves the signed-in member is
    // there.
    const int self = memberResults()->rowById(StandinProcess::memberB());
    QVERIFY(self >= 0);
    QCOMPARE(memberResults()->cellText(self, MemberColumn::Online), QStringLiteral("\u2022"));
    QCOMPARE(memberResults()->helpTag(self, MemberColumn::Online), QStringLiteral("Online now"));
    // The status line counts the same rows that members() reads.
    QCOMPARE(statusInfo()->text(), QString::number(members().size()) + QStringLiteral(" members found"));

    // The search window finds the other demo member by nickname.
    w()->menuItem(QStringLiteral("findMembers"))->trigger();
    QVERIFY(w()->searchEntryWindow());
    w()->searchEntryWindow()->searchReq->setText(QStringLiteral("LeatherMarc"));
    QTest::mouseClick(w()->searchEntryWindow()->startSearch, Qt::LeftButton);
    // Starting a search closes the search window, and the pointer is polled until it goes null.
    QTRY_VERIFY(!w()->searchEntryWindow());
    QCOMPARE(members(), QStringList{StandinProcess::memberA()});
    QCOMPARE(listInfo()->text(), QStringLiteral("Results of your search for 'LeatherMarc'"));
    QCOMPARE(memberResults()->cellText(0, MemberColumn::Nick), QStringLiteral("LeatherMarc"));

    // Choosing the row previews the member; a double click opens the profile.
    int row = 0;
    memberResults()->selectRow(row);
    // The preview picture is downloaded, so its 100 x 150 size is polled.
    QTRY_COMPARE(previewPic()->backdrop().size(), QSize(100, 150));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 1001"));
    const QPoint cell = memberResults()->rowRect(row).center();
    // Clicks go to the viewport at the centre of the row's rectangle. A single click comes first,
    // then the double click.
    QTest::mouseClick(memberResults()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(memberResults()->viewport(), Qt::LeftButton, {}, cell);
    QTRY_VERIFY(v());
    QTRY_COMPARE(v()->windowTitle(), QStringLiteral("Profile Viewer: LeatherMarc #1001 (3 photos)"));
    QVERIFY(v()->profileView->toPlainText().startsWith(QStringLiteral("LeatherMarc\nFrom ")));
    // The style sheet is applied after the profile text, so it is polled separately.
    QTRY_VERIFY(!v()->profileView->document()->defaultStyleSheet().isEmpty());

    // Three photos of three sizes, stepped round.
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(600, 450));
    const QString firstCaption = v()->photoInfoCaption->text();
    // Moving to tab 1 first shows the photo page, where the next and previous buttons act.
    v()->viewSwitch->setCurrentIndex(1);
    QTest::mouseClick(v()->nextPhoto, Qt::LeftButton);
    QTRY_VERIFY(v()->photoInfoCaption->text().startsWith(QStringLiteral("Photo 2 of 3")));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(450, 600));
    QTest::mouseClick(v()->prevPhoto, Qt::LeftButton);
    // The caption adds " : " and the caption text only when the first photo has one, so the
    // expected text follows firstCaption.
    QTRY_COMPARE(v()->photoInfoCaption->text(), firstCaption.isEmpty()
                                                    ? QStringLiteral("Photo 1 of 3")
                                                    : QStringLiteral("Photo 1 of 3 : ") + firstCaption);
    // Stepping back from photo 1 wraps round to photo 3 of 3, the 600 x 600 one.
    QTest::mouseClick(v()->prevPhoto, Qt::LeftButton);
    QTRY_VERIFY(v()->photoInfoCaption->text().startsWith(QStringLiteral("Photo 3 of 3")));
    QCOMPARE(v()->photoBox->backdrop().size(), QSize(600, 600));

    // The website tab opens the member's page in the browser and comes back.
    QTabBar* tabs = v()->viewSwitch->tabBar();
    // Clicking tab 2 opens /profiles/1001 and leaves the viewer on tab 0, with no third page
    // staying selected.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QCOMPARE(f.openedUrls(), QList<QUrl>{QUrl(g_standin->baseUrl() + QStringLiteral("/profiles/1001"))});
    QCOMPARE(v()->viewSwitch->currentIndex(), 0);
    signOut();

    // The visit shows in the other member's visitors, and on the visitor's profile.
    signInAs(g_standin->authCodeA());
    QVERIFY(w()->SKEVconnected());
    // Ctrl+Y lists the visitors of the signed-in member.
    QTest::keyClick(w(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(listInfo()->text(), QStringLiteral("Visitors to your profile in the last 14 days"));
    QVERIFY2(members().contains(StandinProcess::memberB()), qPrintable(members().join(QLatin1Char(','))));
    w()->getProfile(StandinProcess::memberB());
    QTRY_VERIFY(v());
    // Member 1002 has one photo, so the title ends in "(1 photos)".
    QTRY_VERIFY(v()->windowTitle().endsWith(QStringLiteral("#1002 (1 photos)")));
    QVERIFY(v()->profileView->toPlainText().contains(QStringLiteral(", viewed your profile ")));
    QCOMPARE(w()->currentMember(), QStringLiteral("1002"));
}

// Asking for 1000 only puts the new number, 1013, in the status line, and no viewer opens.
void TestEndToEndMembers::renumberedMemberIsTold() {
    signInAs(g_standin->authCodeA());
    QVERIFY(w()->SKEVconnected());
    w()->_gotoProfile_Action();
    QVERIFY(w()->profileEntryWindow());
    w()->getProfile(QStringLiteral("1000"));
    QCOMPARE(statusInfo()->text(), QStringLiteral("Member has a new number: 1013"));
    QVERIFY(!v());
}

ORVELLE_STANDIN_TEST_MAIN(TestEndToEndMembers)
#include "tst_e2e_members.moc"
