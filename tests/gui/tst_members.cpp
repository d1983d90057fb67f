// The Members tab: the service's member lists, the member search and its window, choosing a member and
// the order of rows on a heading click.
#include "duringrequest.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "members/profileviewer.h"
#include "members/searchentry.h"
#include "samplemember.h"
#include "service/listcolumns.h"
#include "service/timefmt.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using Reply = FakeService::Reply;
// Registers Reply so it can be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// The bullet shown in the Online column for a member who is online.
const QString kDot = QStringLiteral("\u2022");
// The text the list title shows when the search entry, index 0 of the member list chooser, is
// chosen.
const QString kHint =
    QStringLiteral("Select a search from the menu or enter a user's profile number directly with Ctrl+U");

// Builds a member entry with every field the list reads. By default the member is offline ("n"),
// has a fixed last-logon stamp in seconds and lives in the UK. Tests blank or remove fields from
// it to build unusual or broken entries.
QJsonObject member(const QString& id, const QString& nic, const QString& online = QStringLiteral("n"),
                   const QString& lastLogon = QStringLiteral("1700000000"),
                   const QString& country = QStringLiteral("UK")) {
    return QJsonObject{{"memberid", id},     {"nic", nic},  {"fname", "First"}, {"lname", "Last"},
                       {"country", country}, {"city", "X"}, {"online", online}, {"last_logon", lastLogon},
                       {"tagtext", "Boots"}};
}

// An "ok" answer whose info names the list. The array goes under the "members" key unless another
// key is given, as the visitors list needs.
Reply memberListReply(const QString& info, const QJsonArray& members,
                      const QString& key = QStringLiteral("members")) {
    return Reply::json(QJsonObject{{"status", "ok"}, {"info", info}, {key, members}});
}

// An "ok" answer with info "search" and the given members.
Reply searchReply(const QJsonArray& members) {
    return Reply::json(QJsonObject{{"status", "ok"}, {"info", "search"}, {"members", members}});
}

} // namespace

// Each test starts from init with a freshly made, signed-in window, a preview answer and a picture
// for any preview path.
class TestMembers : public WindowTest {
    Q_OBJECT
    ListBox* list() { return memberResults(); }

    // Three members listed as online, to see what later requests keep.
    void listThree() {
        // Fills the list with members 11, 12 and 13, in reply order.
        svc().on("online",
                 memberListReply("online", {member("11", "Ann"), member("12", "Ben"), member("13", "Cy")}));
        w()->showMemberList("online");
        QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
        // Clears requests and shown boxes, so later counts and box checks see only what the test
        // itself causes.
        svc().clearRequests();
        MessageBox::clearShown();
    }
    // Triggers the Find members item and returns the search window the main window holds, which is
    // null if none is open.
    searchEntry* openSearch() {
        w()->menuItem(QStringLiteral("findMembers"))->trigger();
        return w()->searchEntryWindow();
    }
    // Selecting a row starts a preview. The working indicator hides once it is done, so the checks
    // that follow see the finished preview.
    void selectRow(int row) {
        list()->selectRow(row);
        QTRY_VERIFY(!working()->isVisible());
    }

private slots:
    // Every test gets a fresh signed-in window. Any row chosen is answered with a preview and a
    // 100 by 150 picture, so no request goes unanswered. The requests and boxes from signing in
    // are then cleared.
    void init() {
        f.make();
        f.signIn();
        QTRY_VERIFY(!working()->isVisible());
        svc().on("preview", Reply::json(QJsonObject{{"status", "ok"}, {"preview", member("0", "P")}}));
        svc().onPathPrefix("/v4/previews/", pictureReply(100, 150));
        svc().clearRequests();
        MessageBox::clearShown();
    }

    void listsChosenList_data();
    void listsChosenList();
    void rowsShowEntries();
    void visitorsReadFromTheirKey_data();
    void visitorsReadFromTheirKey();
    void menuCommands();
    void listCommandFromEventsTabStays();
    void emptyListKeepsRows();
    void failuresKeepRows_data();
    void failuresKeepRows();
    void brokenEntryKeepsEarlierRows();
    void eachAnswerShowsItsRowsUnderItsTitle_data();
    void eachAnswerShowsItsRowsUnderItsTitle();
    void memberListedTwiceHasTwoRows();
    void headingsSort();
    void columnsKeepTheirShares();
    void newListBackInReplyOrder();
    void choosingMemberPreviewsAndArmsSend();
    void returningToTabRearmsSend();
    void doubleClickOpensProfile();
    void searchEntryShowsHint();
    void searchWindowLayout();
    void searchWindowIsSingle();
    void searchSendsWordsAsTyped_data();
    void searchSendsWordsAsTyped();
    void searchRunsToItsEndBeforeClosing();
    void searchListsResults_data();
    void searchListsResults();
    void searchWithoutResultsKeepsAll();
    void searchFailures_data();
    void searchFailures();
    void searchWindowClosesOnCtrlW();
    void styleSheetReachesViewerOpenedMeanwhile();
};

// Rows give the chooser index, the action sent and expected in info, and the title shown. Index 0
// is the search entry, covered by searchEntryShowsHint.
void TestMembers::listsChosenList_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Online") << 1 << "online"
                            << "Members currently online";
    QTest::newRow("My visitors") << 2 << "visitors"
                                 << "Visitors to your profile in the last 14 days";
    QTest::newRow("New") << 3 << "recent"
                         << "Members who joined SKEV in the last 14 days";
    QTest::newRow("Correspondents") << 4 << "correspondents"
                                    << "Members you've messaged in the last 14 days";
}

// Choosing a list from the Messages tab sends exactly one request with only AUTH and ACTION. It
// shows the list's title, the rows in reply order and the count, then moves to the Members tab
// without any box.
void TestMembers::listsChosenList() {
    QFETCH(int, entry);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QCOMPARE(shownTab(), Tab::Messages);
    // The visitors answer carries its array under "visitors"; every other list uses "members".
    svc().on(kind, memberListReply(kind, {member("21", "Dee"), member("22", "Eve")},
                                   kind == "visitors" ? kind : "members"));

    memberView()->setCurrentIndex(entry);

    QCOMPARE(svc().requests(kind).size(), 1);
    QCOMPARE(svc().last(kind).fields, (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", kind}}));
    QCOMPARE(listInfo()->text(), title);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"21", "22"}));
    QCOMPARE(statusInfo()->text(), QStringLiteral("2 members found"));
    QCOMPARE(shownTab(), Tab::Members);
    QVERIFY(f.boxes().isEmpty());
}

// Three members cover the row rules. Sam is online with "Y" and gets the bullet and tooltip. Entry
// 1021 has an empty nick, so first and last name are shown, and an empty logon, so "never" is
// shown with a tag of 0. Kim is offline with an older stamp. The checks also cover the headings,
// the placeholder picture, Send disarmed and no sort indicator.
void TestMembers::rowsShowEntries() {
    QJsonObject named = member("1021", "", "n", "");
    named.insert("fname", "Ann");
    named.insert("lname", "Lee");
    svc().on("online", memberListReply("online", {member("95", "Sam", "Y", "1700000000", "Wales"), named,
                                                  member("7", "Kim", "n", "1600000000", "France")}));
    // A picture and tags from an earlier member, which a new list replaces.
    showTab(Tab::Members);
    // The Members tab is shown first so Send is armed, and a 20 by 20 picture is set, so the new
    // list's reset of both can be seen.
    previewPic()->setBackdrop(QPixmap(20, 20));
    QVERIFY(sendMessage()->isEnabled());

    w()->showMemberList("online");

    QCOMPARE(list()->headingText(0), QStringLiteral(" "));
    QCOMPARE(list()->headingText(1), QStringLiteral("#"));
    QCOMPARE(list()->headingText(2), QStringLiteral("Nick"));
    QCOMPARE(list()->headingText(3), QStringLiteral("Country"));
    QCOMPARE(list()->headingText(4), QStringLiteral("Last online"));
    QCOMPARE(columnTexts(list(), MemberColumn::Online), (QStringList{kDot, "", ""}));
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"95", "1021", "7"}));
    QCOMPARE(columnTexts(list(), MemberColumn::Nick), (QStringList{"Sam", "Ann Lee", "Kim"}));
    QCOMPARE(columnTexts(list(), MemberColumn::Country), (QStringList{"Wales", "UK", "France"}));
    // The expected cell is built the same way the list builds it: the locale's short date, a
    // space, then the time in shortTimeFormat, both from UTCtoDate.
    const QDateTime shown = w()->UTCtoDate(1700000000);
    const QLocale locale;
    QCOMPARE(list()->cellText(0, MemberColumn::LastOnline),
             locale.toString(shown.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(shown.time(), shortTimeFormat(locale)));
    QCOMPARE(list()->cellText(1, MemberColumn::LastOnline), QStringLiteral("never"));
    QCOMPARE(list()->helpTag(0, MemberColumn::Online), QStringLiteral("Online now"));
    QVERIFY(list()->helpTag(1, MemberColumn::Online).isEmpty());
    // The Last online cell keeps the raw seconds as its tag, and 0 when the member was never
    // online.
    QCOMPARE(list()->cellTag(0, 4).toDouble(), 1700000000.0);
    QCOMPARE(list()->cellTag(1, 4).toDouble(), 0.0);
    QCOMPARE(previewPic()->backdrop().size(), QSize(100, 150)); // the placeholder
    QVERIFY(!sendMessage()->isEnabled());
    QVERIFY(!list()->header()->isSortIndicatorShown());
    QCOMPARE(list()->rowById("1021"), 1);
    saveShot(w(), "members-list");
}

// Each answer carries both a "visitors" array (member 31) and a "members" array (member 32). When
// info is "visitors", in either case, only the visitors array is read; any other info reads
// members.
void TestMembers::visitorsReadFromTheirKey_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("rows");
    const QJsonArray visitors{member("31", "V")};
    const QJsonArray members{member("32", "M")};
    QTest::newRow("info visitors") << Reply::json(QJsonObject{{"status", "ok"},
                                                              {"info", "visitors"},
                                                              {"visitors", visitors},
                                                              {"members", members}})
                                   << QStringList{"31"};
    QTest::newRow("info Visitors") << Reply::json(QJsonObject{{"status", "ok"},
                                                              {"info", "Visitors"},
                                                              {"visitors", visitors},
                                                              {"members", members}})
                                   << QStringList{"31"};
    QTest::newRow("other info") << Reply::json(QJsonObject{{"status", "ok"},
                                                           {"info", "recent"},
                                                           {"visitors", visitors},
                                                           {"members", members}})
                                << QStringList{"32"};
}

// The request always asks for visitors, so only the answer's info decides which array is listed.
void TestMembers::visitorsReadFromTheirKey() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, rows);
    svc().on("visitors", reply);
    memberView()->setCurrentIndex(2);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), rows);
}

// Ctrl+O chooses Online (index 1) and Ctrl+Y chooses My visitors (index 2), fetching each once.
// Repeating a command fetches again even when that list is already shown. Ctrl+F only opens the
// search window; it sends no search.
void TestMembers::menuCommands() {
    svc().on("online", memberListReply("online", {member("41", "On")}));
    svc().on("visitors", memberListReply("visitors", {member("42", "Vis")}, "visitors"));
    QTest::keyClick(w(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(memberView()->currentIndex(), 1);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"41"});
    QCOMPARE(shownTab(), Tab::Members);

    QTest::keyClick(w(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(memberView()->currentIndex(), 2);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"42"});
    QCOMPARE(svc().count("online"), 1);
    QCOMPARE(svc().count("visitors"), 1);

    // The list shown already is fetched again.
    svc().on("visitors", memberListReply("visitors", {member("43", "New visitor")}, "visitors"));
    QTest::keyClick(w(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(svc().count("visitors"), 2);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"43"});
    svc().on("online", memberListReply("online", {member("44", "On again")}));
    QTest::keyClick(w(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(w(), Qt::Key_O, Qt::ControlModifier);
    // Three online requests: the first Ctrl+O and both presses here. The second press comes while
    // the online list is already shown and still fetches.
    QCOMPARE(svc().count("online"), 3);

    QTest::keyClick(w(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w()->searchEntryWindow());
    QTRY_VERIFY(w()->searchEntryWindow()->isVisible());
    QCOMPARE(svc().count("search"), 0);
}

// A list command from the Events tab fills the rows but leaves Events shown.
void TestMembers::listCommandFromEventsTabStays() {
    showTab(Tab::Events);
    QTRY_VERIFY(!working()->isVisible());
    svc().on("online", memberListReply("online", {member("41", "On")}));
    w()->menuItem(QStringLiteral("membersOnline"))->trigger();
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"41"});
    QCOMPARE(shownTab(), Tab::Events);

    // An error, too, moves from the Messages tab only.
    showTab(Tab::Messages);
    svc().on("visitors", errorReply("Visitors are private"));
    w()->menuItem(QStringLiteral("myVisitors"))->trigger();
    // The error text goes to the status line, the tab moves to Members and the rows from the
    // online list stay.
    QCOMPARE(statusInfo()->text(), QStringLiteral("Visitors are private"));
    QCOMPARE(shownTab(), Tab::Members);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"41"});
}

// An empty answer reports "0 members found" but keeps the three rows and the online title, and
// shows no box.
void TestMembers::emptyListKeepsRows() {
    listThree();
    svc().on("recent", memberListReply("recent", {}));
    memberView()->setCurrentIndex(3);
    QCOMPARE(statusInfo()->text(), QStringLiteral("0 members found"));
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
    // The title names the rows shown, which are still those of the online list.
    QCOMPARE(listInfo()->text(), QStringLiteral("Members currently online"));
    QVERIFY(f.boxes().isEmpty());
}

// Rows give the answer, the expected status text, the boxes expected and whether the tab moves to
// Members. Answers with an error text or no answer at all set the status and move. Answers missing
// info, missing or mistyped arrays, or with a non-object element show a key error box, leave the
// status blank and stay on Messages.
void TestMembers::failuresKeepRows_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("toMembersTab");

    const QStringList none;
    const QStringList keyError{QStringLiteral("Key error in showMemberList")};
    QTest::newRow("error") << errorReply("Try later") << "Try later" << none << true;
    QTest::newRow("empty answer") << Reply::empty() << "Connection failed" << none << true;
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << "" << keyError << false;
    QTest::newRow("no info") << Reply::json(QByteArray(R"({"status":"ok","members":[]})")) << "" << keyError
                             << false;
    QTest::newRow("visitors without their list")
        << Reply::json(QByteArray(R"({"status":"ok","info":"visitors","members":[]})")) << "" << keyError
        << false;
    QTest::newRow("members text") << Reply::json(
                                         QByteArray(R"({"status":"ok","info":"online","members":"x"})"))
                                  << "" << keyError << false;
    QTest::newRow("members null") << Reply::json(
                                         QByteArray(R"({"status":"ok","info":"online","members":null})"))
                                  << "" << keyError << false;
    QTest::newRow("element not an object")
        << Reply::json(QByteArray(
               R"({"status":"ok","info":"online","members":[{"memberid":"5","nic":"A","country":"","online":"n","last_logon":""},"6"]})"))
        << "" << keyError << false;
    QTest::newRow("reauth left over") << Reply::json(QByteArray(R"({"status":"reauth"})"))
                                      << "Error: unable to connect to SKEV" << none << true;
}

// Starts from three rows on the Messages tab. None of the failures may remove or reorder them, and
// rowById must still find 12 at row 1. Tab index 1 is Members and 0 is Messages.
void TestMembers::failuresKeepRows() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    QFETCH(bool, toMembersTab);
    listThree();
    showTab(Tab::Messages);
    // A failed sign-in after "reauth" gives up at once.
    svc().on("login", errorReply("Auth code not valid"));
    svc().on("correspondents", reply);

    memberView()->setCurrentIndex(4);

    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
    QCOMPARE(list()->rowById("12"), 1);
    // The boxes are compared on every row except the reauth one, whose expected box list is empty.
    if (!boxes.isEmpty() || status != QLatin1String("Error: unable to connect to SKEV"))
        QCOMPARE(f.boxes(), boxes);
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(modePanel()->currentIndex(), toMembersTab ? 1 : 0);
}

// The middle entry lacks a country. The list is cleared and 51 is added before the broken entry
// stops the filling, so 53 never comes. The status already counts the three entries the answer
// holds, a key error box is shown and the tab stays on Messages.
void TestMembers::brokenEntryKeepsEarlierRows() {
    listThree();
    showTab(Tab::Messages);
    QJsonObject broken = member("52", "B");
    broken.remove("country");
    svc().on("online", memberListReply("online", {member("51", "A"), broken, member("53", "C")}));
    w()->showMemberList("online");
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"51"});
    QCOMPARE(f.boxes(), QStringList{QStringLiteral("Key error in showMemberList")});
    QCOMPARE(statusInfo()->text(), QStringLiteral("3 members found"));
    QCOMPARE(shownTab(), Tab::Messages);
}

// What the member does while the online answer is held back: choose the visitors list again, or
// run a search that finds nobody.
void TestMembers::eachAnswerShowsItsRowsUnderItsTitle_data() {
    QTest::addColumn<QString>("during");
    QTest::newRow("another list chosen") << "visitors";
    QTest::newRow("a search that finds nobody") << "search";
}

void TestMembers::eachAnswerShowsItsRowsUnderItsTitle() {
    // The visitors are shown; the online list is on its way while the member does something else. Every
    // answer is shown when it comes, and the title always names the rows under it.
    QFETCH(QString, during);
    const QString visitorsTitle = QStringLiteral("Visitors to your profile in the last 14 days");
    svc().on("visitors", memberListReply("visitors", {member("62", "Vis")}, "visitors"));
    memberView()->setCurrentIndex(2);
    QTRY_COMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"62"});
    svc().on("search", searchReply({}));
    svc().on("visitors", memberListReply("visitors", {member("63", "Vis2")}, "visitors"));
    QStringList rowsMeanwhile;
    QString titleMeanwhile;
    // The online request is held: the step runs first and records the rows and title at that
    // moment, and only then is the online answer built. This puts each of the two actions in the
    // middle of the pending request.
    answerAfterStep(
        svc(), actionIs("online"),
        [&] {
            if (during == QLatin1String("search"))
                w()->doSKEVsearch(QStringLiteral("nobody"));
            else
                memberView()->setCurrentIndex(2);
            rowsMeanwhile = columnTexts(list(), MemberColumn::Number);
            titleMeanwhile = listInfo()->text();
        },
        [](const FakeService::Request&) { return memberListReply("online", {member("61", "On")}); });
    memberView()->setCurrentIndex(1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(titleMeanwhile, visitorsTitle);
    // Choosing visitors again shows 63 at once. The empty search changes nothing, so 62 stays. In
    // both cases the title still reads the visitors title.
    QCOMPARE(rowsMeanwhile, during == QLatin1String("search") ? QStringList{"62"} : QStringList{"63"});
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"61"});
    QCOMPARE(listInfo()->text(), QStringLiteral("Members currently online"));
    QCOMPARE(statusInfo()->text(), QStringLiteral("1 members found"));
    QCOMPARE(svc().count("online"), 1);
}

// A member listed twice gets two rows, and the count includes both.
void TestMembers::memberListedTwiceHasTwoRows() {
    svc().on("online",
             memberListReply("online", {member("11", "Ann"), member("11", "Ann"), member("12", "Ben")}));
    memberView()->setCurrentIndex(1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), QStringLiteral("3 members found"));
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "11", "12"}));
    QCOMPARE(columnTexts(list(), MemberColumn::Nick), (QStringList{"Ann", "Ann", "Ben"}));
}

// The five sections split the viewport width in shares that sum to 8.25. For example, an 825 px
// viewport gives 50, 75, 200, 250 and 250 px. Up to 2 px of rounding is allowed. Dragging each of
// the first four borders 30 px to the right must leave every width unchanged.
void TestMembers::columnsKeepTheirShares() {
    // Widths 0.5 : 0.75 : 2 : 2.5 : 2.5 of the list, which a drag on a heading border does not change.
    QHeaderView* heading = list()->header();
    const double shares[] = {0.5, 0.75, 2, 2.5, 2.5};
    QList<int> widths;
    for (int c = 0; c < 5; ++c)
        widths.append(heading->sectionSize(c));
    const int usable = list()->viewport()->width();
    for (int c = 0; c < 5; ++c)
        QVERIFY2(qAbs(widths[c] - usable * shares[c] / 8.25) <= 2, qPrintable(QString::number(c)));

    for (int c = 0; c < 4; ++c) {
        // Places the press on the last pixel of section c, in viewport coordinates, which is the
        // border a drag grabs.
        const int border = heading->sectionViewportPosition(c) + heading->sectionSize(c) - 1;
        const int y = heading->height() / 2;
        QTest::mousePress(heading->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(heading->viewport(), QPoint(border + 30, y));
        QTest::mouseRelease(heading->viewport(), Qt::LeftButton, {}, QPoint(border + 30, y));
        for (int k = 0; k < 5; ++k)
            QCOMPARE(heading->sectionSize(k), widths[k]);
    }
}

// The reply order is 1021, 95, 300, and a fresh list shows it unsorted. The checks cover numeric
// order on the number column, stamp order on Last online, and case-blind order on Nick.
void TestMembers::headingsSort() {
    svc().on("online", memberListReply("online", {member("1021", "Zed", "n", "1700000000"),
                                                  member("95", "amy", "n", ""),
                                                  member("300", "Bob", "n", "1500000000")}));
    w()->showMemberList("online");
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"1021", "95", "300"}));

    clickHeading(list(), 1);
    // The order is by value, not text: a text order would be "1021", "300", "95".
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"95", "300", "1021"}));
    clickHeading(list(), 1);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"1021", "300", "95"}));
    clickHeading(list(), 4);
    // Ascending Last online runs never, 1500000000, 1700000000, so 95, then 300, then 1021.
    QCOMPARE(columnTexts(list(), MemberColumn::LastOnline).first(), QStringLiteral("never"));
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"95", "300", "1021"}));
    clickHeading(list(), 4);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"1021", "300", "95"}));
    // Names as people read them, not capitals first.
    clickHeading(list(), 2);
    QCOMPARE(columnTexts(list(), MemberColumn::Nick), (QStringList{"amy", "Bob", "Zed"}));
    // rowById follows the sorted position, not the reply position.
    QCOMPARE(list()->rowById("95"), columnTexts(list(), MemberColumn::Number).indexOf("95"));
}

// After a descending sort, a new list comes back in its reply order and the sort indicator is
// gone.
void TestMembers::newListBackInReplyOrder() {
    listThree();
    clickHeading(list(), 1);
    clickHeading(list(), 1);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"13", "12", "11"}));
    svc().on("recent", memberListReply("recent", {member("2", "B"), member("3", "C"), member("1", "A")}));
    w()->showMemberList("recent");
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"2", "3", "1"}));
    QVERIFY(!list()->header()->isSortIndicatorShown());
}

// Choosing row 1 previews member 12 with one request carrying ID 12, and loads that member's
// picture path. The 60 by 90 size, unlike init's 100 by 150, shows the member's own picture was
// used. The tooltip starts with the tag text, and clearing the selection disarms Send.
void TestMembers::choosingMemberPreviewsAndArmsSend() {
    listThree();
    svc().on("preview", Reply::json(QJsonObject{{"status", "ok"},
                                                {"preview", QJsonObject{{"nic", "Ben"},
                                                                        {"city", ""},
                                                                        {"country", "UK"},
                                                                        {"online", "y"},
                                                                        {"tagtext", "Boots"}}}}));
    svc().onPath("/v4/previews/KEY-1/12", pictureReply(60, 90));

    selectRow(1);

    QCOMPARE(svc().last("preview").field("ID"), QStringLiteral("12"));
    QCOMPARE(w()->previewID(), QStringLiteral("12"));
    QCOMPARE(w()->currentMember(), QStringLiteral("12"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 12"));
    QVERIFY(sendMessage()->isEnabled());
    QCOMPARE(previewPic()->backdrop().size(), QSize(60, 90));
    QVERIFY(previewPic()->toolTip().startsWith(QStringLiteral("Boots")));

    list()->clearSelection();
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    QVERIFY(!sendMessage()->isEnabled());
}

// Leaving the tab resets Send. Coming back re-arms it from the still-selected row 13.
void TestMembers::returningToTabRearmsSend() {
    listThree();
    selectRow(2);
    showTab(Tab::Messages);
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    showTab(Tab::Members);
    QCOMPARE(w()->previewID(), QStringLiteral("13"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 13"));
    QVERIFY(sendMessage()->isEnabled());
}

// A click selects row 0 and a double-click asks once for the profile of 11. The error text in the
// answer reaches the status line.
void TestMembers::doubleClickOpensProfile() {
    listThree();
    svc().on("profile", errorReply("Profile hidden"));
    int row = 0;
    const QRect cell = list()->rowRect(row);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(svc().count("profile"), 1);
    QCOMPARE(svc().last("profile").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "profile"}, {"ID", "11"}}));
    QTRY_COMPARE(statusInfo()->text(), QStringLiteral("Profile hidden"));
}

// Index 1 is set with signals blocked, so no request is sent and choosing index 0 afterwards is a
// change that does run. Choosing the search entry shows the hint, keeps the rows, drops the
// preview tooltip and picture back to 100 by 150, and sends nothing. It does not open the search
// window.
void TestMembers::searchEntryShowsHint() {
    listThree();
    {
        QSignalBlocker quiet(memberView());
        memberView()->setCurrentIndex(1);
    }
    previewPic()->setToolTip(QStringLiteral("Boots\rDouble click to view profile"));
    memberView()->setCurrentIndex(0);
    QCOMPARE(listInfo()->text(), kHint);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
    QVERIFY(previewPic()->toolTip().isEmpty());
    QCOMPARE(previewPic()->backdrop().size(), QSize(100, 150));
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(!w()->searchEntryWindow());
}

// The prompt is centred and fits its label. Search is the default button and may be at most 20 px
// narrower than its size hint.
void TestMembers::searchWindowLayout() {
    searchEntry* window = openSearch();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Label1->text(), QStringLiteral("Enter your search term"));
    QVERIFY(window->Label1->alignment() & Qt::AlignHCenter);
    QCOMPARE(window->startSearch->text(), QStringLiteral("Search"));
    QVERIFY(window->startSearch->isDefault());
    QVERIFY(window->Label1->sizeHint().width() <= window->Label1->width());
    QVERIFY(window->startSearch->sizeHint().width() <= window->startSearch->width() + 20);
    saveShot(window, "member-search-window");
}

// Asking again while the window is open returns the same window with its typed text, and only one
// exists. Once it is closed the main window drops it, and the next one opens empty. No search is
// sent at any point.
void TestMembers::searchWindowIsSingle() {
    searchEntry* first = openSearch();
    QTest::keyClicks(first->searchReq, QStringLiteral("abc"));
    QCOMPARE(openSearch(), first);
    QCOMPARE(w()->findChildren<searchEntry*>().size(), 1);
    QCOMPARE(first->searchReq->text(), QStringLiteral("abc"));
    first->close();
    QTRY_VERIFY(!w()->searchEntryWindow());
    searchEntry* second = openSearch();
    QVERIFY(second->isVisible());
    QVERIFY(second->searchReq->text().isEmpty());
    QCOMPARE(svc().count("search"), 0);
}

// Words are sent unchanged: spaces at either end, form separators such as + & = %, accented
// letters and an empty string.
void TestMembers::searchSendsWordsAsTyped_data() {
    QTest::addColumn<QString>("words");
    QTest::newRow("two words") << QStringLiteral("leather Leeds");
    QTest::newRow("spaces kept") << QStringLiteral("  padded ");
    QTest::newRow("form separators") << QStringLiteral("a+b&c=d%");
    QTest::newRow("accents") << QString::fromUtf8("Zoë");
    QTest::newRow("nothing typed") << QString();
}

// Return in the field starts the search and closes the window. The single request's TEXT field
// must equal the words exactly.
void TestMembers::searchSendsWordsAsTyped() {
    QFETCH(QString, words);
    svc().on("search", searchReply({}));
    searchEntry* window = openSearch();
    window->searchReq->setText(words);
    QTest::keyClick(window->searchReq, Qt::Key_Return);
    QTRY_VERIFY(!w()->searchEntryWindow());
    QCOMPARE(svc().requests("search").size(), 1);
    QCOMPARE(svc().last("search").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "search"}, {"TEXT", words}}));
}

// The step records whether the search window is still open while the search request is pending. It
// must be, and it closes only after the answer, whose row is then listed.
void TestMembers::searchRunsToItsEndBeforeClosing() {
    bool openDuringRequest = false;
    answerAfterStep(
        svc(), actionIs("search"),
        [&] { openDuringRequest = w()->searchEntryWindow() && w()->searchEntryWindow()->isVisible(); },
        [](const FakeService::Request&) { return searchReply({member("71", "Found")}); });
    searchEntry* window = openSearch();
    window->searchReq->setText("found");
    QTest::mouseClick(window->startSearch, Qt::LeftButton);
    QTRY_VERIFY(!w()->searchEntryWindow());
    QVERIFY(openDuringRequest);
    QCOMPARE(columnTexts(list(), MemberColumn::Number), QStringList{"71"});
}

void TestMembers::searchListsResults_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("from Messages") << 0;
    QTest::newRow("from Members") << 1;
    QTest::newRow("from Events") << 2;
}

// The chooser is moved to index 3 with signals blocked, so the later index 0 can only come from
// the search. From any tab the results fill the list, move to Members, select the search entry and
// set a plain-text title, so the quoted words, markup included, show as typed.
void TestMembers::searchListsResults() {
    QFETCH(int, tab);
    listThree();
    {
        QSignalBlocker quiet(memberView());
        memberView()->setCurrentIndex(3);
    }
    modePanel()->setCurrentIndex(tab);
    QTRY_VERIFY(!working()->isVisible());
    svc().on("search", searchReply({member("81", "Lea", "y"), member("82", "Max")}));

    w()->doSKEVsearch(QStringLiteral("boots 'n' <b>"));

    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"81", "82"}));
    QCOMPARE(list()->helpTag(0, MemberColumn::Online), QStringLiteral("Online now"));
    QCOMPARE(statusInfo()->text(), QStringLiteral("2 members found"));
    QCOMPARE(shownTab(), Tab::Members);
    QCOMPARE(memberView()->currentIndex(), 0);
    QCOMPARE(listInfo()->text(), QStringLiteral("Results of your search for 'boots 'n' <b>'"));
    QCOMPARE(listInfo()->textFormat(), Qt::PlainText);
    // Coming to the Members tab arms the Send button again, as every tab change to it does.
    QCOMPARE(sendMessage()->isEnabled(), tab != 1);
}

// A search that finds nobody only updates the count. The rows, title, tab and chooser entry all
// stay as they were.
void TestMembers::searchWithoutResultsKeepsAll() {
    listThree();
    showTab(Tab::Messages);
    const QString title = listInfo()->text();
    svc().on("search", searchReply({}));
    w()->doSKEVsearch(QStringLiteral("nobody"));
    QCOMPARE(statusInfo()->text(), QStringLiteral("0 members found"));
    QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
    QCOMPARE(listInfo()->text(), title);
    QCOMPARE(shownTab(), Tab::Messages);
    QCOMPARE(memberView()->currentIndex(), 0);
}

// An error text goes only to the status line. Answers without a usable members array, or with an
// element that is not an object, give a key error box and a blank status. An entry without a
// number fails after the count is already set and the rows are cleared.
void TestMembers::searchFailures_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    const QStringList keyError{QStringLiteral("Key error in doSKEVsearch")};
    QTest::newRow("error") << errorReply("Enter a search word") << "Enter a search word" << QStringList();
    QTest::newRow("no members") << Reply::json(QByteArray(R"({"status":"ok","info":"search"})")) << ""
                                << keyError;
    QTest::newRow("members an object")
        << Reply::json(QByteArray(R"({"status":"ok","members":{"0":{}}})")) << "" << keyError;
    QTest::newRow("element a number")
        << Reply::json(QByteArray(R"({"status":"ok","members":[1]})")) << "" << keyError;
    QTest::newRow("entry without number")
        << Reply::json(QByteArray(
               R"({"status":"ok","members":[{"nic":"A","country":"","online":"n","last_logon":""}]})"))
        << "1 members found" << keyError;
}

// Starts from three rows on the Messages tab. Only the failure that got as far as clearing rows
// changes the title to the search's; every other failure keeps the rows and the title. The tab
// always stays on Messages.
void TestMembers::searchFailures() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    listThree();
    showTab(Tab::Messages);
    const QString title = listInfo()->text();
    svc().on("search", reply);
    w()->doSKEVsearch(QStringLiteral("x"));
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(shownTab(), Tab::Messages);
    // Rows taken away for the search's own are under its title.
    QCOMPARE(listInfo()->text(), status == QLatin1String("1 members found")
                                     ? QStringLiteral("Results of your search for 'x'")
                                     : title);
    if (status != QLatin1String("1 members found"))
        QCOMPARE(columnTexts(list(), MemberColumn::Number), (QStringList{"11", "12", "13"}));
    else
        QCOMPARE(list()->rowCount(), 0);
}

// Ctrl+W is sent straight to the search field. The field must leave the event unaccepted so the
// window's close key acts: the window goes and no search is sent.
void TestMembers::searchWindowClosesOnCtrlW() {
    searchEntry* window = openSearch();
    // The event carries the text character a Ctrl+W press produces, as a real key press would.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
    QApplication::sendEvent(window->searchReq, &press);
    QVERIFY2(!press.isAccepted(), "the close key is left to others");
    QTRY_VERIFY(!w()->searchEntryWindow());
    QCOMPARE(svc().count("search"), 0);
}

void TestMembers::styleSheetReachesViewerOpenedMeanwhile() {
    // The website's style sheet is fetched once per run (so here, in a process whose viewers have not
    // fetched it yet). The viewer that asked for it is closed before it comes; the viewer open then is
    // styled by it, without asking again.
    const QByteArray css = "h1 { color: #7a0c0c; }\n";
    // The style sheet answer waits on this semaphore. The scope guard releases it on any early
    // return, so a failing test does not leave the hook waiting. The shared pointer keeps the
    // semaphore alive for the hook's copy.
    auto gate = std::make_shared<QSemaphore>();
    const auto letGo = qScopeGuard([gate] { gate->release(); });
    svc().onRequestHook([gate, css](const FakeService::Request& request) -> std::optional<Reply> {
        if (request.path != QLatin1String("/api/styles.css")) return std::nullopt;
        // The wait is bounded at 20000 ms, so the hook answers even if it is never released.
        gate->tryAcquire(1, 20000);
        return Reply::bytes(css, "text/css");
    });
    // Counts requests for the style sheet path among everything the fake service has recorded.
    const auto styleRequests = [] {
        const QList<FakeService::Request> all = svc().requests();
        return std::count_if(all.cbegin(), all.cend(), [](const FakeService::Request& request) {
            return request.path == QLatin1String("/api/styles.css");
        });
    };
    svc().on("profile", Reply::json(QJsonObject{{"status", "ok"}, {"profile", sampleMember()}}));
    svc().on("photos", Reply::json(QJsonObject{{"status", "ok"}, {"photos", QJsonArray()}}));

    w()->getProfile(QStringLiteral("555"));
    QPointer<profileViewer> first = w()->profileViewerWindow();
    QVERIFY(first);
    // The first viewer started the style sheet fetch, which is now held. It is then closed before
    // the answer comes.
    QTRY_COMPARE(styleRequests(), 1);
    first->close();
    QTRY_VERIFY(!first);
    w()->getProfile(QStringLiteral("555"));
    profileViewer* second = w()->profileViewerWindow();
    QVERIFY(second);
    // The second viewer opens while the fetch is still held, so it has no style sheet yet.
    QVERIFY(second->profileView->document()->defaultStyleSheet().isEmpty());

    gate->release();
    QTRY_COMPARE(second->profileView->document()->defaultStyleSheet(), QString::fromUtf8(css));
    // The colour of the first text fragment shows the sheet was applied to the shown content, not
    // only stored. The count of one shows the second viewer did not ask again.
    const QTextCharFormat heading = second->profileView->document()->begin().begin().fragment().charFormat();
    QCOMPARE(heading.foreground().color(), QColor(0x7a, 0x0c, 0x0c));
    QCOMPARE(styleRequests(), 1);
}

// Builds the test's main function for this class.
ORVELLE_WINDOW_TEST_MAIN(TestMembers)
#include "tst_members.moc"
