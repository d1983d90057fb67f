// Every operation reads its reply the same way: what the member sees for each kind of failed reply.
#include "replies.h"
#include "windowtest.h"

#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

using Reply = FakeService::Reply;
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// As the member does it: a click on the first row.
void clickFirstRow(Orvelle* w) {
    // Finds the mailbox list by object name and clicks the centre of row 0, so the list's own
    // click handling opens the message.
    ListBox* mBox = findControl<ListBox>(w, "mBox");
    QTest::mouseClick(mBox->viewport(), Qt::LeftButton, {}, mBox->rowRect(0).center());
}

// One operation under test: the action it sends, the box text expected when an error reply has no
// usable info, whether a message must be shown first (send, delete, to-note and star act on it),
// and the call that starts it.
struct Operation {
    const char* action;
    const char* keyError;
    bool needsDisplayedRow;
    std::function<void(Orvelle*)> run;
};

// Built once, on first call; data rows store an index into this list, so the order here decides
// each row's operation number.
const QList<Operation>& operations() {
    static const QList<Operation> ops = {
        {"inbox", "Key error in mailboxFetch", false, [](Orvelle* w) { w->mailboxFetch(); }},
        {"history", "Key error in historyFetch", false,
         [](Orvelle* w) { w->historyFetch(QStringLiteral("77")); }},
        {"listfolders", "Key error in updateFolders", false, [](Orvelle* w) { w->updateFolders(); }},
        {"newmsgs", "Key error in SKEVmsgCheck", false, [](Orvelle* w) { w->SKEVmsgCheck(); }},
        {"message", "Key error in mBox.change", false, [](Orvelle* w) { clickFirstRow(w); }},
        {"send", "Key error in sendMessage", true,
         [](Orvelle* w) { QTest::mouseClick(findControl<QPushButton>(w, "sendMessage"), Qt::LeftButton); }},
        {"delmsg", "Key error in msgDelete.Action", true,
         [](Orvelle* w) { QTest::mouseClick(findControl<QToolButton>(w, "msgDelete"), Qt::LeftButton); }},
        {"msgtonote", "Key error in noteAdd.Action", true,
         [](Orvelle* w) { QTest::mouseClick(findControl<QToolButton>(w, "noteAdd"), Qt::LeftButton); }},
        {"MSGSTAR", "Key error in mBox.ContextualMenuAction", true,
         [](Orvelle* w) {
             // Star is reached as a member reaches it: the context menu is built as for a
             // right-click and its action is looked up by the object name "Star"; if no such
             // action is found, nothing is sent.
             QMenu menu;
             w->mBox_ConstructContextualMenu(&menu, QPoint());
             if (QAction* star = menu.findChild<QAction*>(QStringLiteral("Star")))
                 w->mBox_ContextualMenuAction(star);
         }},
        {"purgein", "Key error in purgeIn", false, [](Orvelle* w) { w->_purgeIn_Action(); }},
        {"FILEIN", "Key error in saveReadMessages", false, [](Orvelle* w) { w->_saveReadMessages_Action(); }},
        {"msgsearch", "Key error in doMSGsearch", false,
         [](Orvelle* w) { w->doMSGsearch(QStringLiteral("hello")); }},
        {"preview", "Key error in getSKEVpreview", false,
         [](Orvelle* w) { w->getSKEVpreview(QStringLiteral("77")); }},
    };
    return ops;
}

} // namespace

class TestReplyStep : public WindowTest {
    Q_OBJECT
private slots:
    // Every row starts from a newly made, signed-in window and waits until the busy indicator
    // hides, so the sign-in's own request is done.
    void init() {
        f.make();
        f.signIn();
        QTRY_VERIFY(!working()->isVisible());
    }

    void failedRepliesShowTheSameWay_data();
    void failedRepliesShowTheSameWay();
};

// Seven reply kinds for each of the 13 operations, so 91 rows; each row gives the expected status
// line text and the boxes shown.
void TestReplyStep::failedRepliesShowTheSameWay_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");

    const QString unable = QStringLiteral("Error: unable to connect to SKEV");
    for (int i = 0; i < operations().size(); ++i) {
        const Operation& op = operations().at(i);
        const QString key = QLatin1String(op.keyError);
        // Adds a row named "action: kind", fills its operation column and returns the row so the
        // other three columns can be streamed after it.
        const auto row = [&](const char* kind) -> QTestData& {
            return QTest::addRow("%s: %s", op.action, kind) << i;
        };
        // An error with text info shows that info in the status line and opens no box.
        row("error") << Reply::json(QByteArray(R"({"status":"error","info":"Not today"})")) << "Not today"
                     << QStringList{};
        // The capitalised "Error" is still taken as an error, and a numeric info is shown as its
        // text, "42".
        row("error, info a number") << Reply::json(QByteArray(R"({"status":"Error","info":42})")) << "42"
                                    << QStringList{};
        // An error whose info is absent or not text empties the status line and opens one box with
        // the operation's key error.
        row("error without info") << Reply::json(QByteArray(R"({"status":"error"})")) << QString()
                                  << QStringList{key};
        row("error, info an object") << Reply::json(QByteArray(R"({"status":"error","info":{}})"))
                                     << QString() << QStringList{key};
        // An empty answer gives "Connection failed" and no box.
        row("no answer") << Reply::empty() << "Connection failed" << QStringList{};
        // A status that is not text puts the whole reply into a box naming callSKEVapi, and the
        // status line says "Connection failed".
        row("status a number") << Reply::json(QByteArray(R"({"status":1})")) << "Connection failed"
                               << QStringList{
                                      QStringLiteral(R"(Key error in callSKEVapi; result = {"status":1})")};
        // A "reauth" whose re-sign-in fails ends as the same unable-to-connect text in both the
        // status line and a box.
        row("reauth left over") << Reply::json(QByteArray(R"({"status":"reauth"})")) << unable
                                << QStringList{unable};
    }
}

void TestReplyStep::failedRepliesShowTheSameWay() {
    QFETCH(int, operation);
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    const Operation& op = operations().at(operation);
    Orvelle* w = f.window();

    // One read entry, so row-based operations have a row to act on and the row count has something
    // to keep.
    f.listMailbox({readEntry(QStringLiteral("m1"), QStringLiteral("77"), w->SKEVmemberid())});
    // Operations that act on the shown message first open row 0 with an ok answer, waiting for its
    // text and for the busy indicator to hide.
    if (op.needsDisplayedRow) {
        svc().on("message",
                 Reply::json(QByteArray(R"({"status":"ok","message":{"msgid":"m1","content":"Hi"}})")));
        clickFirstRow(w);
        QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Hi"));
        QTRY_VERIFY(!working()->isVisible());
    }
    // Signing in again fails, so a "reauth" is left over for the operation.
    svc().on("login", Reply::json(QByteArray(R"({"status":"error","info":"Unknown auth code"})")));
    // Set only after the message was opened, so the opening above got the ok answer and just the
    // operation gets the row's reply.
    svc().on(QLatin1String(op.action), reply);
    // Typed but unsent text must survive every failure; it is compared at the end.
    composer()->setPlainText(QStringLiteral("unsent"));
    const int rows = mBox()->rowCount();
    // Forgets boxes shown so far, so f.boxes() holds only what this operation opened.
    MessageBox::clearShown();

    op.run(w);

    // Some operations answer later; wait for the action to be sent and the busy indicator to hide
    // before comparing.
    QTRY_VERIFY(svc().count(QLatin1String(op.action)) >= 1);
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(composer()->toPlainText(), QStringLiteral("unsent"));
    // A failed reply lists, removes and files nothing (a failed re-sign-in empties the list itself).
    if (!reply.body.contains("reauth")) QCOMPARE(mBox()->rowCount(), rows);
}

ORVELLE_WINDOW_TEST_MAIN(TestReplyStep)
#include "tst_replystep.moc"
