// Every operation against every kind of hostile answer the service could give: what the member sees
// afterwards, and that the window still answers a click.
#include "foldertree.h"
#include "replies.h"
#include "samplemember.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "members/memberhtml.h"
#include "members/memberrows.h"
#include "members/profileviewer.h"
#include "messages/messagesearch.h"
#include "messages/rows.h"
#include "service/http.h"
#include "service/listcolumns.h"
#include "service/tempfolder.h"
#include "settings/aboutwindow.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <sys/stat.h>

using Reply = FakeService::Reply;
// Registering Reply as a metatype lets it be a column of the data table and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// These are the texts the window shows, compared literally in the expected results.
const QString kUnable = QStringLiteral("Error: unable to connect to SKEV");
const QString kFailed = QStringLiteral("Connection failed");
const QString kUploadFailed = QStringLiteral("Sorry, an error occurred during uploading");
const QString kOwnId = QStringLiteral("1234");
// Stands in the table for the 50 MB answer.
constexpr char kHuge[] = "huge";

// How the outcome of an operation is read and which answer it is given.
enum class Kind {
    Api,      // through the request envelope and the shared reply step
    SignIn,   // the sign-in request, read by the sign-in itself
    SignOut,  // the sign-out request, read by the sign-out itself
    Download, // a picture fetched by GET
    Upload,   // the photo upload
};

// One operation of the matrix. addCases pairs it with every hostile answer. prepare brings the
// window to the state the operation needs, run triggers its request, and seen reads the outcome as
// one string, compared with okSeen, failedSeen or a text derived from them.
struct Operation {
    QString name;
    Kind kind = Kind::Api;
    // A value starting with '/' is answered by path, and any other value by action (see script).
    QString answeredAt; // the "ACTION", or the path of a download or the upload
    QJsonObject good;   // an answer it reads whole (not for downloads)
    // prepare runs before the time-outs are shortened and before the hostile answer is scripted,
    // so the side requests it makes get good answers in normal time.
    std::function<void()> prepare;
    std::function<void()> run;
    // What the member sees: for requests through the envelope, the status line, "|", and the
    // operation's own result (rows, a counter, a text).
    std::function<QString()> seen;
    // Expected after the good answer, and also after the 50 MB and slow-drip rows, which still
    // carry it whole.
    QString okSeen;
    // Expected for an answer the operation cannot use at all; withStatus builds other expectations
    // from it.
    QString failedSeen;
    // Requests made after it (a listing after choosing folders, a preview after a history) clear the
    // status line, so a failure shows there no longer.
    bool statusStays = true;
    QString keyError;     // the message box of a key missing or of a wrong type; empty when none is shown
    QString keyErrorSeen; // what it shows instead, when it shows no box
    std::optional<QString> reauthSeen; // when signing in again over and over leaves more behind
    // Cases (named as in the table, without the operation) whose message boxes differ from the rule.
    QHash<QString, QStringList> boxesOf;
    // Each listed member is replaced in turn by every wrong kind of value except its own type;
    // keyRows decides per type what must be seen.
    QStringList textKeys; // paths such as "msglist/0/msgid"; a number is read as its decimal text
    QStringList arrayKeys;
    QStringList objectKeys;
    QStringList numberKeys;
    // Downloads: what the canvas shows after a complete answer that is no picture, and after none.
    QString notPictureSeen;
    QString noAnswerSeen;
};

// This walks the slash-separated path one step per call, rebuilding each level on the way back,
// since QJsonObject and QJsonArray are values. For "msglist/0/msgid" set to 7, it copies the
// object, then its msglist array, then element 0, sets msgid to 7, and inserts each copy back into
// its parent.
QJsonValue changedAt(const QJsonValue& at, QStringList path, const std::optional<QJsonValue>& to) {
    const QString head = path.takeFirst();
    if (at.isArray()) {
        QJsonArray list = at.toArray();
        const int i = head.toInt();
        // In an array, "no value" becomes null rather than removal, so the entries after it keep
        // their indices.
        list[i] = path.isEmpty() ? to.value_or(QJsonValue()) : changedAt(list.at(i), path, to);
        return list;
    }
    QJsonObject object = at.toObject();
    // Only the last step removes a member; every step before it inserts the rebuilt child.
    if (path.isEmpty() && !to)
        object.remove(head);
    else
        object.insert(head, path.isEmpty() ? *to : changedAt(object.value(head), path, to));
    return object;
}

// The answer with the member at `path` taken out (no value) or replaced.
QByteArray changed(const QJsonObject& good, const QString& path, const std::optional<QJsonValue>& to) {
    // The top level is always an object here, so toObject keeps the whole answer.
    return QJsonDocument(changedAt(good, path.split(QLatin1Char('/')), to).toObject())
        .toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Built once: the good answer followed by 50 MB of a member nobody reads, or 50 MB that is no picture.
const QByteArray& fiftyMegabytes() {
    // This is a function-local static: built on the first call, it holds 52,428,800 bytes of 'x'
    // and is shared by every case that needs it.
    static const QByteArray bytes(50 << 20, 'x');
    return bytes;
}
// The closing '}' is chopped and a string member is appended before closing again. {"status":"ok"}
// becomes {"status":"ok","padding":"xxx…"}, still one valid object whose members are all there.
QByteArray padded(const QJsonObject& good) {
    QByteArray body = compact(good);
    body.chop(1);
    const QByteArrayView head = ",\"padding\":\"", tail = "\"}";
    // One copy of the 50 MB: each copy into fresh memory costs a tenth of a second, more under ASan.
    body.reserve(body.size() + head.size() + fiftyMegabytes().size() + tail.size());
    body.append(head).append(fiftyMegabytes()).append(tail);
    return body;
}

// This reuses the body of the shared picture reply, so downloads and the replies they are compared
// with carry the same image.
QByteArray pictureBytes(int width, int height) {
    return pictureReply(width, height).body;
}

// checkShown: whether a canvas left hidden counts; the photo sits on a tab not shown.
QString pictureState(const QLabel* canvas, const QString& placeholderName, const QString& placeholderText,
                     bool checkShown = true) {
    // isVisibleTo asks whether the canvas would show if its window did, so a window that is not on
    // screen still reads as shown.
    if (checkShown && !canvas->isVisibleTo(canvas->window())) return QStringLiteral("hidden");
    const QPixmap shown = canvas->pixmap();
    if (shown.isNull()) return QStringLiteral("no picture");
    // A picture equal pixel for pixel to the named resource is reported by the placeholder's short
    // name rather than its size.
    if (!placeholderName.isEmpty() && shown.toImage() == Resources::picture(placeholderName).toImage())
        return placeholderText;
    // Anything else is reported by its size, such as "48x36".
    return QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height());
}

// "replied" and "deleted" are added because the inbox and history operations list them among the
// keys they read.
QJsonObject mailEntry(const QString& id, const QString& sender, const QString& recipient) {
    QJsonObject entry = listEntry(id, sender, recipient, QStringLiteral("y"));
    entry.insert(QStringLiteral("replied"), QStringLiteral("n"));
    entry.insert(QStringLiteral("deleted"), QStringLiteral("n"));
    return entry;
}

// This is the answer shape every message listing reads: "ok" with a one-entry "msglist".
QJsonObject listing(const QJsonObject& entry) {
    return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                       {QStringLiteral("msglist"), QJsonArray{entry}}};
}

// These values produce the preview line "Kim from Leeds, UK. Online now" expected by the preview
// operation.
QJsonObject memberPreview() {
    return QJsonObject{
        {"nic", "Kim"},    {"fname", "Kimberly"}, {"lname", "Jones"},           {"city", "Leeds"},
        {"country", "UK"}, {"online", "y"},       {"last_logon", "1700000000"}, {"tagtext", "Boots"}};
}

// Member 555 is what memberIds must read after a good member listing.
QJsonObject memberEntry() {
    return QJsonObject{{"memberid", "555"}, {"nic", "Sam"},  {"fname", "Samuel"},         {"lname", "Jones"},
                       {"country", "UK"},   {"online", "y"}, {"last_logon", "1700000000"}};
}

QJsonObject profile() {
    return sampleMember({{"tagtext", "Boots"}, {"profile", "<p>Rides.</p>"}});
}

// Event "12" matches the /v4/photos/events/12/ paths the event-picture cases answer.
QJsonObject calendarEntry(const QString& title, const QString& img = QStringLiteral("none.jpg")) {
    return QJsonObject{{"title", title},         {"eventstart", "2026-12-24"}, {"eventend", "2026-12-24"},
                       {"time", "1930"},         {"finish", "2300"},           {"event", "12"},
                       {"description", "Party"}, {"location", "Hall"},         {"img", img}};
}

// Members are inserted after "status", so a member named "status" would replace it.
QJsonObject ok(std::initializer_list<QPair<QString, QJsonValue>> members) {
    QJsonObject reply{{QStringLiteral("status"), QStringLiteral("ok")}};
    for (const auto& member : members)
        reply.insert(member.first, member.second);
    return reply;
}

} // namespace

// Content another member wrote, or something already in a folder the program uses: what the member sees
// afterwards. The steps run the window into the content; `seen` reads what it shows.
struct ContentCase {
    QString name;
    std::function<void()> run;
    std::function<QString()> seen;
    QString expected;
    QStringList keptNames; // entries laid in the system's and the program's temporary folders beforehand
};

class TestHostile : public WindowTest {
    Q_OBJECT
    QList<Operation> m_ops;
    // This counts only the cases that passed whole, stillAnswers included; cleanupTestCase prints
    // it.
    int m_cases = 0;
    // The system's temporary folder and the runtime folder of this test, so that whatever the program
    // writes outside its own folder shows.
    QTemporaryDir m_world;

    QString status() { return statusInfo()->text(); }
    // Ids are joined with commas, so an empty mailbox reads as an empty string.
    QString mailIds() { return valueTexts(mBox(), MailboxValue::MessageId).join(QLatin1Char(',')); }
    QString memberIds() { return columnTexts(memberResults(), MemberColumn::Number).join(QLatin1Char(',')); }

    // The side requests of a signed-in window answered well, so that only the operation's own answer is
    // hostile; a re-sign-in after "reauth" succeeds.
    void scriptSignedIn(const QJsonArray& inbox = {}) {
        // Every sign-in here, including a re-sign-in after "reauth", gets a good answer.
        svc().on("login", Reply::json(WindowFixture::loginReply()));
        svc().on("newmsgs", listReply());
        svc().on("inbox", listReply(inbox));
        svc().on("preview", previewReply(memberPreview()));
        // Thumbnails of any member are answered with a 40x30 picture.
        svc().onPathPrefix("/v4/previews/", pictureReply(40, 30));
    }
    // Signed in as the sign-in leaves the window, without its requests: the matrix is large, and the
    // sign-in itself is one of its operations.
    void signedIn(const QJsonArray& inbox = {}) {
        // The state is set directly, and the listing is handed in as an object parsed back from
        // the same reply body the service would send.
        scriptSignedIn(inbox);
        Orvelle* window = w();
        window->setAuthCode(QStringLiteral("ABCD1234"));
        window->setAuthKey(QStringLiteral("KEY-1"));
        window->setSKEVmemberid(kOwnId);
        window->setSKEVconnected(true);
        window->showMailboxListing(QJsonDocument::fromJson(listReply(inbox).body).object(),
                                   MailboxView::Inbox);
        // This waits until the listing has reached the mailbox rows.
        QTRY_COMPARE(mBox()->rowCount(), inbox.size());
    }
    void clickRow(ListBox* list, int row) {
        // The click lands at the centre of the row inside the viewport, where a user's click would
        // go.
        const QRect rect = list->rowRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // A signed-in window showing message m1 from member 77 in the view chosen.
    void showingMessage(int view = 0) {
        signedIn({mailEntry("m1", "77", kOwnId)});
        svc().on("message", messageReply("m1", "Hello"));
        const QJsonArray mixed{mailEntry("m1", "77", kOwnId)};
        // Sent and starred are answered too, so views 1 and 2 also list m1.
        svc().on("outbox", listReply({mailEntry("m1", kOwnId, "77")}));
        svc().on("starmsgs", listReply(mixed));
        msgView()->setCurrentIndex(view);
        QTRY_COMPARE(mailIds(), QStringLiteral("m1"));
        clickRow(mBox(), 0);
        QTRY_COMPARE(messageText()->toPlainText(), QStringLiteral("Hello"));
        // Requests and boxes left by the set-up are cleared, so the later counts and checks see
        // only the operation.
        svc().clearRequests();
        MessageBox::clearShown();
    }
    void chooseTab(int tab) {
        // The click goes to the tab's rectangle on the bar, as a user would switch tabs.
        QTabBar* bar = modePanel()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    void uploadPhoto() {
        dropPhotoToUpload();
        // Boxes shown while dropping the photo are cleared, so only the upload's own boxes are
        // compared.
        MessageBox::clearShown();
    }
    void fileAction(const QString& itemText) {
        // The handler receives only the action, so its text alone selects the filing.
        QAction item(itemText);
        w()->mBox_ContextualMenuAction(&item);
    }

    void addOperations();
    void addMailbox(const QString& name, const QString& action, int view, const QJsonObject& entry,
                    const QStringList& entryKeys);
    void addFiling(const QString& name, const QString& action, const QString& itemText, int view);
    void addMemberList(const QString& kind, int entry);
    void addCases(int op);
    void script(const Operation& op, const Reply& reply);
    void stillAnswers();

    QList<ContentCase> contentCases();
    void showProfilePage(const QString& html);
    QString profilePageSeen();
    void showEventPicture(const QString& img);
    void layEntry(const QString& folder, const QString& name, const QString& kind);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileAnswer_data();
    void hostileAnswer();
    void hostileContent_data();
    void hostileContent();
};

void TestHostile::addMailbox(const QString& name, const QString& action, int view, const QJsonObject& entry,
                             const QStringList& entryKeys) {
    Operation op;
    op.name = name;
    op.answeredAt = action;
    op.good = listing(entry);
    op.prepare = [this] { signedIn(); };
    // The inbox is already the current view after signedIn, so it is listed again by the refresh
    // button. The other views are listed by switching to them.
    op.run = [this, view] {
        if (view == 0)
            QTest::mouseClick(refreshMailbox(), Qt::LeftButton);
        else
            msgView()->setCurrentIndex(view);
    };
    op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
    op.okSeen = QStringLiteral("|m1");
    op.failedSeen = kFailed + QLatin1Char('|');
    op.keyError = QStringLiteral("Key error in mailboxFetch");
    op.arrayKeys = {QStringLiteral("msglist")};
    for (const QString& key : entryKeys)
        op.textKeys.append(QStringLiteral("msglist/0/") + key);
    m_ops.append(op);
}

void TestHostile::addFiling(const QString& name, const QString& action, const QString& itemText, int view) {
    Operation op;
    op.name = name;
    op.answeredAt = action;
    op.good = ok({});
    op.prepare = [this, view] { showingMessage(view); };
    op.run = [this, itemText] { fileAction(itemText); };
    op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
    op.okSeen = QStringLiteral("|");
    op.failedSeen = kFailed + QStringLiteral("|m1");
    op.keyError = QStringLiteral("Key error in mBox.ContextualMenuAction");
    m_ops.append(op);
}

void TestHostile::addMemberList(const QString& kind, int entry) {
    Operation op;
    op.name = QStringLiteral("member list ") + kind;
    op.answeredAt = kind;
    // The visitors list is read under "visitors" and every other list under "members".
    const QString key = kind == QLatin1String("visitors") ? kind : QStringLiteral("members");
    op.good = ok({{"info", kind}, {key, QJsonArray{memberEntry()}}});
    op.prepare = [this] { signedIn(); };
    op.run = [this, entry] { memberView()->setCurrentIndex(entry); };
    op.seen = [this] { return status() + QLatin1Char('|') + memberIds(); };
    op.okSeen = membersFoundLine(1) + QStringLiteral("|555");
    op.failedSeen = kFailed + QLatin1Char('|');
    op.keyError = QStringLiteral("Key error in showMemberList");
    op.arrayKeys = {key};
    op.textKeys = {QStringLiteral("info")};
    for (const char* member : {"last_logon", "online", "nic", "memberid", "country"})
        op.textKeys.append(key + QStringLiteral("/0/") + QLatin1String(member));
    // Any "info" but "visitors" names the list "members", which this answer does not have.
    if (key == kind)
        for (const char* how : {"info number", "info null"})
            op.boxesOf.insert(QLatin1String(how), {op.keyError});
    m_ops.append(op);
}

void TestHostile::addOperations() {
    // This is the fake service's own address, so photo sources resolve back to it.
    const QString base = svc().baseUrl();
    {
        Operation op;
        op.name = QStringLiteral("sign-in");
        op.kind = Kind::SignIn;
        op.answeredAt = QStringLiteral("login");
        op.good = WindowFixture::loginReply();
        op.prepare = [this] {
            scriptSignedIn();
            // Requests made while scripting are cleared, so only the sign-in's own requests are
            // recorded.
            svc().clearRequests();
        };
        op.run = [this] { f.signInWithCode(QStringLiteral("ABCD1234")); };
        op.seen = [this] { return status() + QLatin1Char('|') + userInfo()->text(); };
        op.okSeen = QStringLiteral("|Welcome to Orvelle, Bob (1234)");
        op.failedSeen = QStringLiteral("Connection failed in login|");
        op.keyError = QStringLiteral("Key error in SKEVlogin");
        // A null key is no key: no later request could be made with it.
        op.boxesOf.insert(QStringLiteral("auth/key null"), {op.keyError});
        op.objectKeys = {QStringLiteral("auth"), QStringLiteral("server")};
        op.textKeys = {QStringLiteral("auth/key"), QStringLiteral("auth/nic"), QStringLiteral("auth/fname"),
                       QStringLiteral("auth/lname"), QStringLiteral("auth/memberid")};
        op.numberKeys = {QStringLiteral("server/timestamp")};
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("sign-out");
        op.kind = Kind::SignOut;
        op.answeredAt = QStringLiteral("logout");
        op.good = ok({});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { f.signOut(); };
        op.seen = [this] { return status(); };
        op.okSeen = QStringLiteral("Signed out from Orvelle");
        op.failedSeen = QStringLiteral("Error: signout not complete");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("new-message poll");
        op.answeredAt = QStringLiteral("newmsgs");
        op.good = listing(mailEntry("m9", "77", kOwnId));
        op.prepare = [this] { signedIn(); };
        op.run = [this] { w()->msgCheck_Action(); };
        op.seen = [this] { return status() + QLatin1Char('|') + newMsgInfo()->text(); };
        op.okSeen = QLatin1Char('|') + counterLine(1);
        op.failedSeen = kFailed + QLatin1Char('|') + counterLine(0);
        op.reauthSeen = kUnable + QLatin1Char('|'); // each sign-in clears the counter line
        op.keyError = QStringLiteral("Key error in SKEVmsgCheck");
        op.arrayKeys = {QStringLiteral("msglist")};
        op.textKeys = {QStringLiteral("msglist/0/msgid"), QStringLiteral("msglist/0/sender"),
                       QStringLiteral("msglist/0/created"), QStringLiteral("msglist/0/preview")};
        m_ops.append(op);
    }
    // These are the keys every message listing reads; each listing adds its own.
    const QStringList common{"created", "opened", "preview", "msgid"};
    addMailbox(QStringLiteral("inbox"), QStringLiteral("inbox"), 0, mailEntry("m1", "77", kOwnId),
               common + QStringList{"sender", "recipient", "replied"});
    addMailbox(QStringLiteral("sent"), QStringLiteral("outbox"), 1, mailEntry("m1", kOwnId, "77"),
               common + QStringList{"recipient"});
    addMailbox(QStringLiteral("starred"), QStringLiteral("starmsgs"), 2, mailEntry("m1", "77", kOwnId),
               common + QStringList{"sender", "recipient", "replied"});
    addMailbox(QStringLiteral("favourites"), QStringLiteral("favemsgs"), 3, mailEntry("m1", "77", kOwnId),
               common + QStringList{"sender", "recipient", "replied"});
    {
        Operation op;
        op.name = QStringLiteral("folder");
        op.answeredAt = QStringLiteral("folder");
        op.good = listing(mailEntry("m1", "77", kOwnId));
        op.prepare = [this] {
            signedIn();
            svc().on(
                "listfolders",
                Reply::json(ok({{"folderlist", QJsonArray{QJsonObject{{"name", "Work"}, {"id", "9"}}}}})));
            msgView()->setCurrentIndex(msgView()->count() - 1);
            QTRY_COMPARE(msgView()->itemText(6), QStringLiteral("Work"));
        };
        // Index 6 is the "Work" folder laid in prepare.
        op.run = [this] { msgView()->setCurrentIndex(6); };
        op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
        op.okSeen = QStringLiteral("|m1");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in mailboxFetch");
        op.arrayKeys = {QStringLiteral("msglist")};
        for (const QString& key : common + QStringList{"sender", "recipient", "replied"})
            op.textKeys.append(QStringLiteral("msglist/0/") + key);
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("folder list");
        op.answeredAt = QStringLiteral("listfolders");
        op.good = ok({{"folderlist", QJsonArray{QJsonObject{{"name", "Work"}, {"id", "9"}}}}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { msgView()->setCurrentIndex(msgView()->count() - 1); };
        op.seen = [this] {
            return status() + QLatin1Char('|') + comboTexts(msgView()).join(QLatin1Char(','));
        };
        const QString views = QStringLiteral("Inbox,Sent,Starred,Favourites,History,Search ...,");
        op.okSeen = QLatin1Char('|') + views + QStringLiteral("Work,Get folders...");
        op.failedSeen = QLatin1Char('|') + views + QStringLiteral("Get folders...");
        op.statusStays = false;
        op.keyError = QStringLiteral("Key error in updateFolders");
        op.arrayKeys = {QStringLiteral("folderlist")};
        op.textKeys = {QStringLiteral("folderlist/0/name"), QStringLiteral("folderlist/0/id")};
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("history");
        op.answeredAt = QStringLiteral("history");
        op.good = listing(mailEntry("m1", "77", kOwnId));
        op.prepare = [this] {
            signedIn();
            // The history asked for is that of member 77.
            w()->setPreviewID(QStringLiteral("77"));
        };
        op.run = [this] { w()->menuItem(QStringLiteral("getHistory"))->trigger(); };
        op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
        op.okSeen = QStringLiteral("|m1");
        op.failedSeen = QStringLiteral("|");
        op.statusStays = false;
        op.keyError = QStringLiteral("Key error in historyFetch");
        op.arrayKeys = {QStringLiteral("msglist")};
        for (const QString& key : common + QStringList{"sender", "deleted"})
            op.textKeys.append(QStringLiteral("msglist/0/") + key);
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("message");
        op.answeredAt = QStringLiteral("message");
        op.good = ok({{"message", QJsonObject{{"msgid", "m1"}, {"content", "Hello"}}}});
        op.prepare = [this] { signedIn({mailEntry("m1", "77", kOwnId)}); };
        op.run = [this] { clickRow(mBox(), 0); };
        op.seen = [this] { return status() + QLatin1Char('|') + messageText()->toPlainText(); };
        op.okSeen = QStringLiteral("|Hello");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in mBox.change");
        op.objectKeys = {QStringLiteral("message")};
        op.textKeys = {QStringLiteral("message/content"), QStringLiteral("message/msgid")};
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("send");
        op.answeredAt = QStringLiteral("send");
        op.good = ok({});
        op.prepare = [this] {
            showingMessage();
            composer()->setPlainText(QStringLiteral("Hi"));
        };
        op.run = [this] { QTest::mouseClick(sendMessage(), Qt::LeftButton); };
        op.seen = [this] { return status() + QLatin1Char('|') + composer()->toPlainText(); };
        op.okSeen = QStringLiteral("Message sent|");
        // A failed send keeps the composed text.
        op.failedSeen = kFailed + QStringLiteral("|Hi");
        op.keyError = QStringLiteral("Key error in sendMessage");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("delete");
        op.answeredAt = QStringLiteral("delmsg");
        op.good = ok({});
        op.prepare = [this] { showingMessage(); };
        op.run = [this] { QTest::mouseClick(msgDelete(), Qt::LeftButton); };
        op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
        op.okSeen = QStringLiteral("|");
        // A failed delete leaves m1 listed.
        op.failedSeen = kFailed + QStringLiteral("|m1");
        op.keyError = QStringLiteral("Key error in msgDelete.Action");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("copy to notes");
        op.answeredAt = QStringLiteral("msgtonote");
        op.good = ok({});
        op.prepare = [this] { showingMessage(); };
        op.run = [this] { QTest::mouseClick(noteAdd(), Qt::LeftButton); };
        op.seen = [this] { return status(); };
        op.okSeen = QStringLiteral("Message saved to your notes");
        op.failedSeen = kFailed;
        op.keyError = QStringLiteral("Key error in noteAdd.Action");
        m_ops.append(op);
    }
    // Each filing starts in a view where its item applies: file to inbox from starred (2), revoke
    // from sent (1), the rest from the inbox.
    addFiling(QStringLiteral("file to inbox"), QStringLiteral("MSGINBOX"), QStringLiteral("Inbox"), 2);
    addFiling(QStringLiteral("save"), QStringLiteral("MSGSAVE"), QStringLiteral("Save"), 0);
    addFiling(QStringLiteral("star"), QStringLiteral("MSGSTAR"), QStringLiteral("Star"), 0);
    addFiling(QStringLiteral("favourite"), QStringLiteral("MSGFAVE"), QStringLiteral("Favourite"), 0);
    addFiling(QStringLiteral("revoke"), QStringLiteral("REVOKE"), QStringLiteral("Revoke"), 1);
    for (const auto& [action, item, keyError] :
         {std::tuple{"purgein", "purgeIn", "Key error in purgeIn"},
          std::tuple{"purgeout", "purgeSent", "Key error in purgeOut"}}) {
        Operation op;
        op.name = QLatin1String(action);
        op.answeredAt = QLatin1String(action);
        op.good = ok({});
        op.prepare = [this] { signedIn(); };
        op.run = [this, item = QLatin1String(item)] { w()->menuItem(item)->trigger(); };
        op.seen = [this] { return status(); };
        op.okSeen = QStringLiteral("Mailbox purged");
        op.failedSeen = kFailed;
        op.keyError = QLatin1String(keyError);
        m_ops.append(op);
    }
    {
        // Quits whatever the purges' answers: they are not read.
        Operation op;
        op.name = QStringLiteral("purge and quit");
        // Only the inbox purge gets the hostile answer; the outbox purge and the sign-out are
        // answered well.
        op.answeredAt = QStringLiteral("purgein");
        op.good = ok({});
        op.prepare = [this] {
            signedIn();
            svc().on("purgeout", okReply());
            svc().on("logout", okReply());
        };
        op.run = [this] { w()->menuItem(QStringLiteral("quitPurge"))->trigger(); };
        // f.quits counts how often the window quit, so "quit 1" means it quit exactly once.
        op.seen = [this] { return status() + QStringLiteral("|quit %1").arg(f.quits()); };
        op.okSeen = QStringLiteral("Signed out from Orvelle|quit 1");
        op.failedSeen = op.okSeen;
        op.statusStays = false;
        op.keyErrorSeen = op.okSeen;
        m_ops.append(op);
    }
    // FILEIN and FILEOUT each take the hostile answer in turn while the other is answered well.
    for (const char* action : {"FILEIN", "FILEOUT"}) {
        Operation op;
        op.name = QStringLiteral("save read ") + QLatin1String(action);
        op.answeredAt = QLatin1String(action);
        op.good = ok({});
        op.prepare = [this] {
            signedIn();
            svc().on("FILEIN", okReply());
            svc().on("FILEOUT", okReply());
        };
        op.run = [this] { w()->menuItem(QStringLiteral("saveReadMessages"))->trigger(); };
        // The number of inbox listings shows whether saving went on to list the inbox.
        op.seen = [this] { return status() + QStringLiteral("|listed %1").arg(svc().count("inbox")); };
        op.okSeen = QStringLiteral("|listed 1");
        op.failedSeen = kFailed + QStringLiteral("|listed 0");
        op.reauthSeen = kUnable + QStringLiteral("|listed 3"); // each sign-in lists the inbox
        op.keyError = QStringLiteral("Key error in saveReadMessages");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("message search");
        op.answeredAt = QStringLiteral("msgsearch");
        op.good = listing(mailEntry("m1", "77", kOwnId));
        op.prepare = [this] { signedIn(); };
        op.run = [this] {
            w()->menuItem(QStringLiteral("msgSearch"))->trigger();
            // The search text is typed and the start button clicked, as a member would.
            QTest::keyClicks(w()->messageSearchWindow()->searchReq, QStringLiteral("hello"));
            QTest::mouseClick(w()->messageSearchWindow()->startSearch, Qt::LeftButton);
        };
        op.seen = [this] { return status() + QLatin1Char('|') + mailIds(); };
        op.okSeen = QStringLiteral("|m1");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in doMSGsearch");
        op.arrayKeys = {QStringLiteral("msglist")};
        for (const QString& key : common + QStringList{"sender", "recipient"})
            op.textKeys.append(QStringLiteral("msglist/0/") + key);
        m_ops.append(op);
    }
    // The second argument is the entry chosen in the member view's list.
    addMemberList(QStringLiteral("online"), 1);
    addMemberList(QStringLiteral("visitors"), 2);
    addMemberList(QStringLiteral("recent"), 3);
    addMemberList(QStringLiteral("correspondents"), 4);
    {
        Operation op;
        op.name = QStringLiteral("member search");
        op.answeredAt = QStringLiteral("search");
        op.good = ok({{"members", QJsonArray{memberEntry()}}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { w()->doSKEVsearch(QStringLiteral("Sam")); };
        op.seen = [this] { return status() + QLatin1Char('|') + memberIds(); };
        op.okSeen = membersFoundLine(1) + QStringLiteral("|555");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in doSKEVsearch");
        op.arrayKeys = {QStringLiteral("members")};
        for (const char* member : {"last_logon", "online", "nic", "memberid", "country"})
            op.textKeys.append(QStringLiteral("members/0/") + QLatin1String(member));
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("preview");
        op.answeredAt = QStringLiteral("preview");
        op.good = ok({{"preview", memberPreview()}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { w()->getSKEVpreview(QStringLiteral("555")); };
        op.seen = [this] { return status() + QLatin1Char('|') + previewInfo()->text(); };
        op.okSeen = QStringLiteral("|Kim from Leeds, UK. Online now");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in getSKEVpreview");
        op.objectKeys = {QStringLiteral("preview")};
        for (const char* member : {"nic", "city", "country", "online", "tagtext"})
            op.textKeys.append(QStringLiteral("preview/") + QLatin1String(member));
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("profile");
        op.answeredAt = QStringLiteral("profile");
        op.good = ok({{"profile", profile()}});
        op.prepare = [this] {
            signedIn();
            // An empty photo list gives the title its "(0 photos)".
            svc().on("photos", Reply::json(ok({{"photos", QJsonArray{}}})));
        };
        op.run = [this] { w()->getProfile(QStringLiteral("555")); };
        op.seen = [this] {
            return status() + QLatin1Char('|') +
                   (w()->profileViewerWindow() ? w()->profileViewerWindow()->windowTitle() : QString());
        };
        op.okSeen = QStringLiteral("|Profile Viewer: Sam #555 (0 photos)");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in getProfile");
        op.objectKeys = {QStringLiteral("profile")};
        for (const char* member :
             {"redirect", "nic", "memberid", "city", "country", "tagtext", "online", "profile"})
            op.textKeys.append(QStringLiteral("profile/") + QLatin1String(member));
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("photos");
        op.answeredAt = QStringLiteral("photos");
        op.good =
            ok({{"photos", QJsonArray{QJsonObject{{"src", base + "/pics/1.jpg"}, {"caption", "Rally"}}}}});
        op.prepare = [this] {
            signedIn();
            svc().on("profile", Reply::json(ok({{"profile", profile()}})));
            svc().onPath("/pics/1.jpg", pictureReply(60, 40));
        };
        op.run = [this] { w()->getProfile(QStringLiteral("555")); };
        op.seen = [this] {
            const profileViewer* viewer = w()->profileViewerWindow();
            return status() + QLatin1Char('|') +
                   (viewer ? viewer->photoInfoCaption->text() + QLatin1Char(' ') +
                                 pictureState(viewer->photoBox, QStringLiteral("SKEVlogoTrans.png"),
                                              QStringLiteral("logo"), false)
                           : QString());
        };
        op.okSeen = QStringLiteral("|Rally 60x40");
        // A failed photo list leaves an empty caption, then the space, then the logo placeholder.
        op.failedSeen = kFailed + QStringLiteral("| logo");
        op.keyError = QStringLiteral("Key error in getProfile");
        op.arrayKeys = {QStringLiteral("photos")};
        op.textKeys = {QStringLiteral("photos/0/src"), QStringLiteral("photos/0/caption")};
        // A list not made yet.
        op.boxesOf.insert(QStringLiteral("photos null"), {QStringLiteral("Please wait... images loading")});
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("calendar");
        op.answeredAt = QStringLiteral("calendar");
        op.good = ok({{"calendar", QJsonArray{calendarEntry(QStringLiteral("Yule"))}}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { QTest::mouseClick(refreshCalendar(), Qt::LeftButton); };
        op.seen = [this] {
            return status() + QLatin1Char('|') +
                   columnTexts(eventList(), EventColumn::Title).join(QLatin1Char(','));
        };
        op.okSeen = QStringLiteral("|Yule");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in getSKEVcalendar");
        op.arrayKeys = {QStringLiteral("calendar")};
        op.textKeys = {QStringLiteral("calendar/0/title"), QStringLiteral("calendar/0/eventstart")};
        m_ops.append(op);
    }
    {
        // The calendar's answer read again when an event is chosen.
        Operation op;
        op.name = QStringLiteral("event details");
        op.answeredAt = QStringLiteral("calendar");
        op.good = ok({{"calendar", QJsonArray{calendarEntry(QStringLiteral("Yule"))}}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] {
            QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
            // A row is clicked only if the listing produced one; after an unusable answer there is
            // none.
            if (eventList()->rowCount() > 0) clickRow(eventList(), 0);
        };
        op.seen = [this] { return status() + QLatin1Char('|') + eventName()->text(); };
        op.okSeen = QStringLiteral("|Yule");
        op.failedSeen = kFailed + QLatin1Char('|');
        op.keyError = QStringLiteral("Key error in eventList_Change");
        for (const char* member : {"description", "location", "time", "event", "img", "finish"})
            op.textKeys.append(QStringLiteral("calendar/0/") + QLatin1String(member));
        // An "error" without its text is the listing's to tell (null is empty text).
        for (const char* how : {"missing", "object", "array"})
            op.boxesOf.insert(QStringLiteral("error info ") + QLatin1String(how),
                              {QStringLiteral("Key error in getSKEVcalendar")});
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("version check");
        op.answeredAt = QStringLiteral("version");
        op.good = ok({{"version", QJsonObject{{"version", "100"}}}});
        op.prepare = [this] { signedIn(); };
        op.run = [this] { w()->menuItem(QStringLiteral("aboutMenu"))->trigger(); };
        op.seen = [this] {
            return status() + QLatin1Char('|') +
                   (w()->aboutWindow() ? w()->aboutWindow()->updateLabel->text() : QString());
        };
        op.okSeen = QStringLiteral("|No updates available");
        op.failedSeen = QStringLiteral("|");
        op.statusStays = false;
        // No box is shown for a key error here, and the update label stays empty.
        op.keyErrorSeen = QStringLiteral("|");
        op.objectKeys = {QStringLiteral("version")};
        op.textKeys = {QStringLiteral("version/version")};
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("upload");
        op.kind = Kind::Upload;
        op.answeredAt = QStringLiteral("/v4/upload.php");
        op.good = ok({{"success", "Thank you, your photo will be reviewed"}});
        op.prepare = [this] {
            signedIn();
            w()->menuItem(QStringLiteral("FileUpload"))->trigger();
            MessageBox::clearShown();
        };
        op.run = [this] { uploadPhoto(); };
        op.seen = [this] { return w()->uploaderWindow()->uploadResults->text(); };
        op.okSeen = QStringLiteral("Thank you, your photo will be reviewed");
        op.failedSeen = kUploadFailed;
        op.textKeys = {QStringLiteral("success")};
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("preview picture");
        op.kind = Kind::Download;
        // The path holds the key set by signedIn and the member previewed.
        op.answeredAt = QStringLiteral("/v4/previews/KEY-1/555");
        op.prepare = [this] { signedIn(); };
        op.run = [this] { w()->getSKEVpreview(QStringLiteral("555")); };
        op.seen = [this] {
            return pictureState(thumbnail(), QStringLiteral("Orvellethumb2.png"),
                                QStringLiteral("placeholder"));
        };
        // This is the 48x36 picture the download rows serve at this exact path, not the 40x30
        // thumbnails of scriptSignedIn.
        op.okSeen = QStringLiteral("48x36");
        op.notPictureSeen = QStringLiteral("no picture");
        op.noAnswerSeen = QStringLiteral("placeholder");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("event picture");
        op.kind = Kind::Download;
        // The process id keeps this name apart from that of other processes.
        const QString img = QStringLiteral("hostile-%1.jpg").arg(QCoreApplication::applicationPid());
        op.answeredAt = QStringLiteral("/v4/photos/events/12/") + img;
        op.prepare = [this, img] {
            // The cached picture is removed before and after each run, so no copy from an earlier
            // row is in the temporary folder when this one runs.
            QFile::remove(TempFolder::filePath(img));
            signedIn();
            svc().on("calendar", Reply::json(ok({{"calendar", QJsonArray{calendarEntry("Yule", img)}}})));
            chooseTab(2);
            QTRY_COMPARE(eventList()->rowCount(), 1);
        };
        op.run = [this, img] {
            clickRow(eventList(), 0);
            QFile::remove(TempFolder::filePath(img));
        };
        op.seen = [this] { return pictureState(eventCanvas(), QString(), QString()); };
        op.okSeen = QStringLiteral("200x200"); // fitted to the canvas
        op.notPictureSeen = QStringLiteral("hidden");
        op.noAnswerSeen = QStringLiteral("no picture");
        m_ops.append(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("profile photo");
        op.kind = Kind::Download;
        op.answeredAt = QStringLiteral("/pics/1.jpg");
        op.prepare = [this, base] {
            signedIn();
            svc().on("profile", Reply::json(ok({{"profile", profile()}})));
            svc().on("photos",
                     Reply::json(ok({{"photos", QJsonArray{QJsonObject{{"src", base + "/pics/1.jpg"},
                                                                       {"caption", "Rally"}}}}})));
        };
        op.run = [this] { w()->getProfile(QStringLiteral("555")); };
        op.seen = [this] {
            return pictureState(w()->profileViewerWindow()->photoBox, QStringLiteral("SKEVlogoTrans.png"),
                                QStringLiteral("logo"), false);
        };
        op.okSeen = QStringLiteral("48x36");
        op.notPictureSeen = QStringLiteral("no picture");
        op.noAnswerSeen = QStringLiteral("logo");
        m_ops.append(op);
    }
}

void TestHostile::initTestCase() {
    QVERIFY(m_world.isValid());
    const QDir world(m_world.path());
    // The system's temporary folder and the runtime folder both lie inside m_world, so whatever
    // the program writes in either shows in its tree.
    QVERIFY(world.mkpath(QStringLiteral("tmp")) && world.mkpath(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(world.filePath(QStringLiteral("run")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("TMPDIR", QFile::encodeName(world.filePath(QStringLiteral("tmp"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(world.filePath(QStringLiteral("run"))));
    // With a runtime folder set, the program's own folder must be orvelle inside it;
    // hostileContent tells its changes apart by this path.
    QCOMPARE(TempFolder::path(), world.filePath(QStringLiteral("run/orvelle")));
    addOperations();
}

void TestHostile::cleanupTestCase() {
    qInfo("hostile matrix: %d cases", m_cases);
}

void TestHostile::script(const Operation& op, const Reply& reply) {
    // The answer goes by path or by action, after answeredAt (see Operation).
    if (op.answeredAt.startsWith(QLatin1Char('/')))
        svc().onPath(op.answeredAt, reply);
    else
        svc().on(op.answeredAt, reply);
}

// A click on the Events tab and on its refresh button lists the calendar anew: the window has come back
// from the operation and takes further commands.
void TestHostile::stillAnswers() {
    // The hostile scripts are dropped and the time-outs restored to their defaults, since rows
    // shorten them.
    svc().reset();
    Http::setTransferTimeout(Http::kDefaultTransferTimeoutMs);
    Http::setDownloadTimeout(Http::kDefaultDownloadTimeoutMs);
    svc().on("calendar",
             Reply::json(ok({{"calendar", QJsonArray{calendarEntry(QStringLiteral("Still here"))}}})));
    chooseTab(2);
    QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
    // This waits until the new listing shows, failing the row if the window never gets there.
    QTRY_COMPARE(columnTexts(eventList(), EventColumn::Title), QStringList{QStringLiteral("Still here")});
}

void TestHostile::hostileAnswer_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<Reply>("reply");
    // A time-out of 0 keeps the defaults; other values set the transfer, download and upload
    // time-outs.
    QTest::addColumn<int>("timeoutMs"); // 0: as it is
    QTest::addColumn<bool>("checkSeen");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QStringList>("boxes");
    // HOSTILE_SHARD=k/n runs every n-th operation from the k-th, so that the matrix can run as n processes.
    int shard = 0, shards = 1;
    const QList<QByteArray> parts = qgetenv("HOSTILE_SHARD").split('/');
    if (parts.size() == 2 && parts.at(1).toInt() > 0) {
        shard = parts.at(0).toInt();
        shards = parts.at(1).toInt();
    }
    for (int i = shard; i < m_ops.size(); i += shards)
        addCases(i);
}

void TestHostile::addCases(int i) {
    const Operation& op = m_ops.at(i);
    const QByteArray name = op.name.toUtf8();
    // A case named in boxesOf replaces the expected boxes and skips the seen check.
    const auto row = [&](const char* hostile, const Reply& reply, int timeoutMs, bool checkSeen,
                         const QString& seen, const QStringList& boxes) {
        const auto other = op.boxesOf.constFind(QLatin1String(hostile));
        if (other != op.boxesOf.constEnd())
            QTest::addRow("%s: %s", name.constData(), hostile)
                << i << reply << timeoutMs << false << QString() << *other;
        else
            QTest::addRow("%s: %s", name.constData(), hostile)
                << i << reply << timeoutMs << checkSeen << seen << boxes;
    };
    const QByteArray errorPage = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    // The good body is sent in 8-byte pieces 10 ms apart; the copy with stall set is the one used
    // for the mid-body row.
    const Reply stallMidBody = Reply::json(compact(op.good)).dripped(8, 10);
    Reply stall = stallMidBody;
    stall.stall = true;

    // Downloads get their own rows, read on the canvas, and return before the request rows.
    if (op.kind == Kind::Download) {
        const QByteArray picture = pictureBytes(48, 36);
        row("empty body", Reply::bytes(QByteArray(), "image/jpeg"), 0, true, op.notPictureSeen, {});
        row("not JSON", Reply::text("no picture here"), 0, true, op.notPictureSeen, {});
        row("JSON array", Reply::json(QByteArray("[1,2]")), 0, true, op.notPictureSeen, {});
        // Past the picture cap: cut off, as a failed download.
        row("50 MB body", Reply::bytes(fiftyMegabytes(), "image/jpeg"), 0, true, op.noAnswerSeen, {});
        // The pieces are a sixth of the picture plus one byte, so it arrives in at most six
        // pieces, about half a second in all. Each 100 ms pause is far inside the 1500 ms
        // time-out.
        row("drip under the time-out",
            Reply::bytes(picture, "image/jpeg").dripped(picture.size() / 6 + 1, 100), 1500, true, op.okSeen,
            {});
        // Both stall rows get a 400 ms time-out, so they end quickly.
        row("stall before answering", Reply::stalled(), 400, true, op.noAnswerSeen, {});
        Reply pictureStall = Reply::bytes(picture, "image/jpeg").dripped(64, 10);
        pictureStall.stall = true;
        row("stall mid-body", pictureStall, 400, true, op.noAnswerSeen, {});
        row("HTTP 500 page", Reply::bytes(errorPage, "text/html").withStatus(500), 0, true, op.notPictureSeen,
            {});
        // The JSON "reauth" answer is not a picture, and a download does not sign in again.
        row("reauth", Reply::json(QByteArray(R"({"status":"reauth"})")), 0, true, op.notPictureSeen, {});
        return;
    }

    const bool api = op.kind == Kind::Api;
    const QStringList none;
    // What an answer the operation cannot use at all shows.
    const QString failed = op.failedSeen;
    row("empty body", Reply::empty(), 0, true, failed, none);
    row("not JSON", Reply::text("Service temporarily unavailable"), 0, true, failed, none);
    row("JSON array", Reply::json(QByteArray(R"([{"status":"ok"}])")), 0, true, failed, none);
    // Made when the case runs, so that the table does not hold 50 MB for every operation.
    row("50 MB body", Reply::json(QByteArray(kHuge)), 0, true, op.okSeen, none);
    // The same drip is used for requests: at most six pieces of the good body, 100 ms apart.
    row("drip under the time-out",
        Reply::json(compact(op.good)).dripped(int(compact(op.good).size() / 6 + 1), 100), 1500, true,
        op.okSeen, none);
    row("stall before answering", Reply::stalled(), 400, true, failed, none);
    row("stall mid-body", stall, 400, true, failed, none);
    row("HTTP 500 page", Reply::bytes(errorPage, "text/html").withStatus(500), 0, true, failed, none);

    // The status line part of `failed` with another text there.
    const auto withStatus = [&](const QString& text) {
        // Without a status part to replace (status not kept, upload or sign-out), the failed text
        // is returned as it is. Otherwise, for "Connection failed|m1" with kUnable, the result is
        // "Error: unable to connect to SKEV|m1".
        if (!op.statusStays || op.kind == Kind::Upload || op.kind == Kind::SignOut) return failed;
        const qsizetype bar = failed.indexOf(QLatin1Char('|'));
        return bar < 0 ? text : text + failed.mid(bar);
    };
    const Reply reauth = Reply::json(QByteArray(R"({"status":"reauth"})"));
    // Only requests through the envelope show the "unable to connect" box. The sign-in and
    // sign-out read "reauth" themselves.
    if (api)
        row("endless reauth", reauth, 0, true, op.reauthSeen.value_or(withStatus(kUnable)), {kUnable});
    else if (op.kind == Kind::SignIn)
        row("endless reauth", reauth, 0, true, QStringLiteral("|"), none);
    else
        row("endless reauth", reauth, 0, true, failed, none);

    // These are the five replacements for a member: taken out, null, the number 7, an object and
    // an array.
    const QList<QPair<const char*, std::optional<QJsonValue>>> wrong{{"missing", std::nullopt},
                                                                     {"null", QJsonValue(QJsonValue::Null)},
                                                                     {"number", QJsonValue(7)},
                                                                     {"object", QJsonObject{{"a", 1}}},
                                                                     {"array", QJsonArray{1}}};

    // "status" itself.
    for (const auto& [how, to] : wrong) {
        // Through the envelope, a bad "status" shows a box that quotes the exact body sent, and
        // "Connection failed" on the status line.
        const QByteArray body = changed(op.good, QStringLiteral("status"), to);
        const QByteArray label = QByteArray("status ") + how;
        if (api)
            row(label.constData(), Reply::json(body), 0, true, withStatus(kFailed),
                {QStringLiteral("Key error in callSKEVapi; result = ") + QString::fromUtf8(body)});
        else if (op.kind == Kind::SignIn)
            row(label.constData(), Reply::json(body), 0, true, QStringLiteral("|"), none);
        else
            row(label.constData(), Reply::json(body), 0, true, failed, none);
    }

    // An "error" and its "info".
    const QJsonObject error{{QStringLiteral("status"), QStringLiteral("error")},
                            {QStringLiteral("info"), QStringLiteral("Not today")}};
    // The sign-in shows the info where its status goes, with the user line empty; the others show
    // it in the status part of the failed text.
    const QString errorSeen =
        op.kind == Kind::SignIn ? QStringLiteral("Not today|") : withStatus(QStringLiteral("Not today"));
    row("error with info", Reply::json(error), 0, true,
        op.kind == Kind::Upload ? QStringLiteral("Not today") : errorSeen, none);
    for (const auto& [how, to] : wrong) {
        const QByteArray body = changed(error, QStringLiteral("info"), to);
        const QByteArray label = QByteArray("error info ") + how;
        // A number info is shown as its text "7", and a null info as empty text; neither shows a
        // box.
        const bool number = to && to->isDouble();
        const bool null = to && to->isNull(); // read as empty text
        if (op.kind == Kind::Upload)
            row(label.constData(), Reply::json(body), 0, true,
                number ? QStringLiteral("7")
                : null ? QString()
                       : kUploadFailed,
                none);
        else if (op.kind == Kind::SignIn)
            row(label.constData(), Reply::json(body), 0, true,
                number ? QStringLiteral("7|") : QStringLiteral("|"), none);
        else if (op.kind == Kind::SignOut)
            row(label.constData(), Reply::json(body), 0, true, failed, none);
        else if (number || null)
            row(label.constData(), Reply::json(body), 0, true,
                withStatus(number ? QStringLiteral("7") : QString()), none);
        else if (op.keyError.isEmpty())
            row(label.constData(), Reply::json(body), 0, true, op.keyErrorSeen, none);
        else
            row(label.constData(), Reply::json(body), 0, false, QString(), {op.keyError});
    }

    // Each member the operation reads.
    const auto keyRows = [&](const QStringList& keys, const char* goodType) {
        for (const QString& key : keys) {
            for (const auto& [how, to] : wrong) {
                if (QLatin1String(how) == QLatin1String(goodType)) continue;
                const QByteArray body = changed(op.good, key, to);
                const QByteArray label = key.toUtf8() + ' ' + how;
                const bool isText = QLatin1String(goodType) == QLatin1String("text");
                const bool nullAsText = to && to->isNull() && isText;
                // For a text key, a number read as its decimal text and a null read as empty text
                // are accepted, so such rows expect no box and check nothing shown.
                const bool numberAsText = (to && to->isDouble() && isText) || nullAsText;
                if (op.kind == Kind::Upload)
                    row(label.constData(), Reply::json(body), 0, true,
                        nullAsText     ? QString()
                        : numberAsText ? QStringLiteral("7")
                                       : kUploadFailed,
                        none);
                else if (numberAsText)
                    row(label.constData(), Reply::json(body), 0, false, QString(), none);
                else if (op.keyError.isEmpty())
                    row(label.constData(), Reply::json(body), 0, true, op.keyErrorSeen, none);
                else
                    row(label.constData(), Reply::json(body), 0, false, QString(), {op.keyError});
            }
        }
    };
    // The good type chosen for each list of keys decides which replacement is skipped.
    keyRows(op.textKeys, "text");
    keyRows(op.arrayKeys, "array");
    keyRows(op.objectKeys, "object");
    keyRows(op.numberKeys, "number");
}

// The order of steps matters: prepare with default time-outs, clear the boxes it left, shorten the
// time-outs, script the hostile answer, run, check, and then prove the window still answers.
void TestHostile::hostileAnswer() {
    QFETCH(int, op);
    QFETCH(Reply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(bool, checkSeen);
    QFETCH(QString, seen);
    QFETCH(QStringList, boxes);
    const Operation& operation = m_ops.at(op);

    operation.prepare();
    // If prepare failed, the rest would run against the wrong state, so the row ends there.
    if (QTest::currentTestFailed()) return;
    MessageBox::clearShown();
    if (timeoutMs > 0) {
        Http::setTransferTimeout(timeoutMs);
        Http::setDownloadTimeout(timeoutMs);
        Http::setUploadTimeout(timeoutMs);
    }
    // The placeholder in the table is replaced here, so the 50 MB body exists only while this row
    // runs.
    if (reply.body == kHuge) reply = Reply::json(padded(operation.good));
    script(operation, reply);

    operation.run();
    if (QTest::currentTestFailed()) return;
    // The busy indicator must be hidden when run returns: the operation has finished, whatever
    // answer it got.
    QVERIFY(!working()->isVisible());
    if (checkSeen) QCOMPARE(operation.seen(), seen);
    QCOMPARE(f.boxes(), boxes);

    stillAnswers();
    // The case is counted only if every check, stillAnswers included, passed.
    if (!QTest::currentTestFailed()) ++m_cases;
}

// The closing "<p>The end</p>" makes the page's last line tell whether everything was read to its
// end.
void TestHostile::showProfilePage(const QString& html) {
    signedIn();
    QJsonObject shown = profile();
    shown.insert(QStringLiteral("profile"), html + QStringLiteral("<p>The end</p>"));
    svc().on("profile", Reply::json(ok({{"profile", shown}})));
    svc().on("photos", Reply::json(ok({{"photos", QJsonArray{}}})));
    w()->getProfile(QStringLiteral("555"));
}

// The viewer's title and the page's last line, once the page has been laid out as the window shows it.
QString TestHostile::profilePageSeen() {
    const profileViewer* viewer = w()->profileViewerWindow();
    if (!viewer) return QStringLiteral("no viewer");
    QTextDocument* page = viewer->profileView->document();
    // Asking for the document size forces a full layout, and repaint paints it, so whatever the
    // page makes the browser do happens inside the test.
    page->documentLayout()->documentSize();
    viewer->profileView->repaint();
    const QStringList lines = page->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Past the element cap the rest of the text runs on in the element still open.
    return viewer->windowTitle() + QLatin1Char('|') + (lines.isEmpty() ? QString() : lines.last().right(7));
}

void TestHostile::showEventPicture(const QString& img) {
    signedIn();
    svc().on("calendar", Reply::json(ok({{"calendar", QJsonArray{calendarEntry("Yule", img)}}})));
    chooseTab(2);
    QTRY_COMPARE(eventList()->rowCount(), 1);
    clickRow(eventList(), 0);
}

// A member's file, a named pipe or a folder under a name.
void TestHostile::layEntry(const QString& folder, const QString& name, const QString& kind) {
    // The kind is taken as the name's suffix after '-', as hostileContent passes it.
    const QString path = QDir(folder).filePath(name);
    if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the member's own notes\n");
    } else if (kind == QLatin1String("pipe")) {
        // A pipe with no writer would block anyone opening it to read.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(path));
    }
}

QList<ContentCase> TestHostile::contentCases() {
    // This returns a step that shows the given page, bound to its HTML.
    const auto page = [this](const QString& html) { return [this, html] { showProfilePage(html); }; };
    const auto pageSeen = [this] { return profilePageSeen(); };
    const QString shownPage = QStringLiteral("Profile Viewer: Sam #555 (0 photos)|The end");
    const auto eventSeen = [this] { return pictureState(eventCanvas(), QString(), QString()); };
    QList<ContentCase> cases;
    // The text browser read these itself: /dev/zero until memory ran out.
    cases.append({QStringLiteral("local-link page"),
                  page(QStringLiteral(R"(<link rel="stylesheet" type="text/css" href="/dev/zero">)"
                                      R"(<style>@import url("file:///dev/zero");</style>)"
                                      R"(<img src="/dev/zero"><img src="file:///dev/zero">)")),
                  pageSeen,
                  shownPage,
                  {}});
    // Laid out in time that doubles with each level: this froze the window for good.
    cases.append({QStringLiteral("nested-table page"),
                  page(QStringLiteral("<table><tr><td>").repeated(40)),
                  pageSeen,
                  shownPage,
                  {}});
    QString large;
    // Pieces are added until the text reaches 1,048,576 characters; each piece opens a table it
    // never closes.
    while (large.size() < (1 << 20))
        large += QStringLiteral(
            "<table><tr><td><b>Boots</b> <i>and</i> <a href=\"https://x.example/\">breeches</a> ");
    // Past the page's text budget the page ends with a note that says so.
    cases.append({QStringLiteral("1 MB page"),
                  page(large),
                  pageSeen,
                  QStringLiteral("Profile Viewer: Sam #555 (0 photos)|") + memberHtmlCutNote().right(7),
                  {}});
    for (const char* kind : {"file", "pipe", "folder"}) {
        const QString name = QStringLiteral("notes-") + QLatin1String(kind);
        ContentCase c;
        c.name = QStringLiteral("img names an existing ") + QLatin1String(kind);
        c.keptNames = {name};
        // The picture path answers any event picture, so only the name's clash with an existing
        // entry is tested.
        c.run = [this, name] {
            svc().onPathPrefix("/v4/photos/events/", pictureReply(48, 36));
            showEventPicture(name);
        };
        c.seen = eventSeen;
        // The canvas must stay hidden, and hostileContent checks that the entry under that name is
        // left as it was.
        c.expected = QStringLiteral("hidden");
        cases.append(c);
    }
    // Past the picture cap: the transfer is cut off, as a failed download. A picture with endless bytes
    // after it would otherwise be read whole and shown.
    cases.append({QStringLiteral("endless picture"),
                  [this] {
                      QByteArray endless = pictureBytes(48, 36);
                      // The zero bytes alone equal the cap, so with the picture in front the body
                      // is over it. It is served in 1 MiB pieces 1 ms apart.
                      endless.append(QByteArray(Http::kMaxPictureBytes, '\0'));
                      svc().onPath("/v4/photos/events/12/endless.jpg",
                                   Reply::bytes(endless, "image/jpeg").dripped(1 << 20, 1));
                      showEventPicture(QStringLiteral("endless.jpg"));
                  },
                  eventSeen,
                  QStringLiteral("no picture"),
                  {}});
    cases.append({QStringLiteral("endless API reply"),
                  [this] {
                      signedIn();
                      QByteArray body = compact(ok({{"calendar", QJsonArray{calendarEntry("Yule")}}}));
                      body.chop(1);
                      // The padding alone equals the reply cap, so the body goes over it. It is
                      // served in 4 MiB pieces.
                      body += ",\"padding\":\"" + QByteArray(Http::kMaxReplyBytes, 'x') + "\"}";
                      svc().on("calendar", Reply::json(body).dripped(4 << 20, 1));
                      QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
                  },
                  [this] {
                      return status() + QLatin1Char('|') +
                             columnTexts(eventList(), EventColumn::Title).join(QLatin1Char(','));
                  },
                  kFailed + QLatin1Char('|'),
                  {}});
    // A byte now and then keeps the inactivity time-out from ever ending the wait, which holds the window.
    cases.append(
        {QStringLiteral("drip on the upload"),
         [this] {
             signedIn();
             w()->menuItem(QStringLiteral("FileUpload"))->trigger();
             MessageBox::clearShown();
             // One byte every 50 ms never leaves the upload idle for the 1000 ms time-out. The
             // 66-byte answer would take about 3.3 s, so only the 1500 ms deadline ends the wait.
             Http::setUploadTimeout(1000);
             Http::setUploadDeadline(1500);
             svc().onPath(
                 "/v4/upload.php",
                 Reply::json(ok({{"success", "Thank you, your photo will be reviewed"}})).dripped(1, 50));
             uploadPhoto();
         },
         [this] { return w()->uploaderWindow()->uploadResults->text(); },
         kUploadFailed,
         {}});
    return cases;
}

void TestHostile::hostileContent_data() {
    QTest::addColumn<int>("index");
    const QList<ContentCase> cases = contentCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", qPrintable(cases.at(i).name)) << i;
}

void TestHostile::hostileContent() {
    QFETCH(int, index);
    // The cases are rebuilt for each row and taken by index, since their steps are lambdas that
    // cannot sit in the data table.
    const ContentCase c = contentCases().at(index);
    const QString own = TempFolder::path();
    const QString system = QDir::tempPath();
    for (const QString& name : c.keptNames) {
        const QString kind = name.mid(name.indexOf(QLatin1Char('-')) + 1);
        // The entry is laid in both the system's and the program's temporary folders, so a write
        // into either shows.
        layEntry(system, name, kind);
        layEntry(own, name, kind);
    }
    // Both snapshots are taken after the entries are laid, so laying them counts as no change.
    const FolderTree before = FolderTree::of(m_world.path());
    const FolderTree ownBefore = FolderTree::of(own);

    c.run();
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(!working()->isVisible());
    QCOMPARE(c.seen(), c.expected);

    // Nothing outside the program's own folder changed; what lay in it before is still there as it was.
    const QString ownPrefix = QDir(m_world.path()).relativeFilePath(own) + QLatin1Char('/');
    for (const QString& change : FolderTree::of(m_world.path()).changesSince(before))
        QVERIFY2(change.mid(1).startsWith(ownPrefix), qPrintable(change));
    for (const QString& change : FolderTree::of(own).changesSince(ownBefore))
        QVERIFY2(!c.keptNames.contains(change.mid(1).section(QLatin1Char('/'), 0, 0)), qPrintable(change));
    stillAnswers();
    for (const QString& name : c.keptNames) {
        // The kind is not kept, so both a folder removal and a file removal are tried; only the
        // one that fits the entry acts.
        QDir(system).rmdir(name);
        QFile::remove(QDir(system).filePath(name));
        QDir(own).rmdir(name);
        QFile::remove(QDir(own).filePath(name));
    }
    if (!QTest::currentTestFailed()) ++m_cases;
}

ORVELLE_WINDOW_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
