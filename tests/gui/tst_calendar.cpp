// The Events tab: listing the calendar, the detail view of the selected event, its picture and its page.
#include "duringrequest.h"
#include "jsonchanges.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "members/memberhtml.h"
#include "service/http.h"
#include "service/listcolumns.h"
#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

using Reply = FakeService::Reply;
// As in the other test, this lets the data functions use Reply columns.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// The defaults come from id and title: description "About <title>", location "Hall <id>", from
// 19:30 to 23:00, with no end date and no picture. The changes replace single keys; the tests pass
// kAbsent where a key is to be missing.
QJsonObject calendarEvent(const QString& id, const QString& title, const QString& start,
                          const QJsonObject& changes = {}) {
    QJsonObject e{{"event", id},
                  {"title", title},
                  {"eventstart", start},
                  {"eventend", ""},
                  {"time", "1930"},
                  {"finish", "2300"},
                  {"description", "About " + title},
                  {"location", "Hall " + id},
                  {"img", ""}};
    // withChanges applies the changes after the defaults, so a change always wins.
    return withChanges(e, changes);
}

// Three events, not in title order: "Club night" (12, picture e12.jpg), "Anniversary" (13, no picture),
// "Bike tour" (14, whole days).
QJsonArray threeEvents() {
    return QJsonArray{
        calendarEvent("12", "Club night", "2018-03-05", {{"img", "e12.jpg"}}),
        calendarEvent("13", "Anniversary", "2018-04-01", {{"time", ""}, {"eventend", ""}}),
        calendarEvent("14", "Bike tour", "2018-05-20", {{"time", ""}, {"eventend", "2018-05-22"}})};
}

Reply calendarReply(const QJsonArray& calendar, const QString& status = "ok") {
    // The status is "ok" unless the caller gives another one.
    return Reply::json(QJsonObject{{"status", status}, {"calendar", calendar}});
}

} // namespace

class TestCalendar : public WindowTest {
    Q_OBJECT
    QTemporaryDir temp;
    // Pictures are cached under their bare file name in the program's temporary folder.
    QString tempFile(const QString& name) const { return TempFolder::filePath(name); }
    QStringList column(int c) const { return columnTexts(eventList(), c); }
    // Gives -1 when no row has that title; select turns that into a failure that names the title.
    int rowTitled(const QString& title) const {
        return columnTexts(eventList(), EventColumn::Title).indexOf(title);
    }
    void select(const QString& title) {
        const int row = rowTitled(title);
        QVERIFY2(row >= 0, qPrintable(title));
        // Rows are picked by title, not by number, so the tests still work after the list is
        // sorted.
        eventList()->selectRow(row);
        QVERIFY(eventList()->isSelected(row));
    }
    void openEventsTab() {
        // Switching to the tab is what lists the calendar, when it is listed at all.
        showTab(Tab::Events);
        QTRY_VERIFY(!working()->isVisible());
    }
    // The files a test leaves in the program's temporary folder.
    QStringList tempFiles() const {
        return QDir(TempFolder::path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System); // broken links too
    }

private slots:
    // Done once, before any test, so every picture a test downloads lands in temp.
    void initTestCase() { useTemporaryFolder(temp); }
    void init() {
        // Leftovers are removed first, so no test finds a picture cached by an earlier one.
        for (const QString& name : tempFiles())
            QFile::remove(tempFile(name));
        f.make();
        QVERIFY(f.signInAndClear());
    }

    void listsCalendar();
    void fetchesOnceRowsWereGiven();
    void errorStillLists();
    void unusableReplies_data();
    void unusableReplies();
    void showsEvent_data();
    void showsEvent();
    void sortedListShowsSelectedEvent();
    void descriptionShowsOnlyWhatIsSafe();
    void detailKeyErrorShowsNothing();
    void downloadsPictureOnce();
    void pictureInTemporaryFolderNeedsNoRequest();
    void linkUnderPictureNameIsLeftAlone();
    void noPictureHidesCanvas();
    void unsafePictureNamesShowNothing_data();
    void unsafePictureNamesShowNothing();
    void undecodablePictureIsDeleted_data();
    void undecodablePictureIsDeleted();
    void failedDownloadLeavesCanvas();
    void laterSelectionKeepsItsPicture();
    void refreshKeepsDetailDisablesView();
    void refreshDuringListingListsOneReply();
    void viewOpensEventPage();
};

void TestCalendar::listsCalendar() {
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();

    QCOMPARE(svc().count("calendar"), 1);
    // Listing sends only the key and the action.
    QCOMPARE(svc().last("calendar").fields,
             (QMap<QString, QString>{{"AUTH", "KEY-1"}, {"ACTION", "calendar"}}));
    // The rows keep the reply's order, not the order of titles or dates.
    QCOMPARE(column(EventColumn::Title), (QStringList{"Club night", "Anniversary", "Bike tour"}));
    QCOMPARE(column(EventColumn::Date), (QStringList{"2018-03-05", "2018-04-01", "2018-05-20"}));
    // Hidden column 2 holds each event's index in the reply: "0", "1" and "2" here.
    QCOMPARE(valueTexts(eventList(), 2), (QStringList{"0", "1", "2"}));
    QVERIFY(eventList()->isColumnHidden(2));
    QCOMPARE(eventList()->headingText(0), QStringLiteral("Event"));
    QCOMPARE(eventList()->headingText(1), QStringLiteral("Date"));
    // View stays off until an event is selected.
    QVERIFY(!calView()->isEnabled());
    QCOMPARE(statusInfo()->text(), QString());
    QVERIFY(f.boxes().isEmpty());
}

void TestCalendar::fetchesOnceRowsWereGiven() {
    // An empty calendar gives no row, so the next visit to the tab asks again.
    svc().on("calendar", calendarReply({}));
    openEventsTab();
    QCOMPARE(eventList()->rowCount(), 0);
    QVERIFY(!calView()->isEnabled());
    showTab(Tab::Messages);
    openEventsTab();
    QCOMPARE(svc().count("calendar"), 2);

    // Once rows were given, the tab no longer asks, even after a refresh emptied the list.
    svc().on("calendar", calendarReply(threeEvents()));
    QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
    QTRY_COMPARE(eventList()->rowCount(), 3);
    svc().on("calendar", calendarReply({}));
    QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
    // Four in all: the two tab visits, then the two refreshes.
    QTRY_COMPARE(svc().count("calendar"), 4);
    QCOMPARE(eventList()->rowCount(), 0);
    showTab(Tab::Members);
    showTab(Tab::Events);
    // The tab visit adds no fifth request, because rows had once been listed.
    QCOMPARE(svc().count("calendar"), 4);
}

void TestCalendar::errorStillLists() {
    // An "error" whose reply still holds a calendar: its text is shown and the rows are listed.
    svc().on("calendar",
             Reply::json(QJsonObject{
                 {"status", "Error"}, {"info", "Some events are private"}, {"calendar", threeEvents()}}));
    openEventsTab();
    QCOMPARE(statusInfo()->text(), QStringLiteral("Some events are private"));
    QCOMPARE(column(EventColumn::Title), (QStringList{"Club night", "Anniversary", "Bike tour"}));
    QVERIFY(f.boxes().isEmpty());
}

void TestCalendar::unusableReplies_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("titles");

    // This key error is shown whenever the calendar in the reply cannot be read.
    const QStringList key{QStringLiteral("Key error in getSKEVcalendar")};
    // No body and an error page are both reported as "Connection failed", with no box and no rows.
    QTest::newRow("no connection") << Reply::empty() << "Connection failed" << QStringList() << QStringList();
    QTest::newRow("error page") << Reply::text("Bad gateway").withStatus(502) << "Connection failed"
                                << QStringList() << QStringList();
    QTest::newRow("error without calendar")
        << errorReply("Calendar closed") << "Calendar closed" << QStringList() << QStringList();
    QTest::newRow("error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << QString() << key << QStringList();
    QTest::newRow("no calendar") << Reply::json(QByteArray(R"({"status":"ok"})")) << QString() << key
                                 << QStringList();
    // A calendar that is an object, a text or null is not an array, so it lists nothing and shows
    // the key error.
    QTest::newRow("calendar an object") << Reply::json(QByteArray(R"({"status":"ok","calendar":{"0":{}}})"))
                                        << QString() << key << QStringList();
    QTest::newRow("calendar a text") << Reply::json(QByteArray(R"({"status":"ok","calendar":"[]"})"))
                                     << QString() << key << QStringList();
    QTest::newRow("calendar null") << Reply::json(QByteArray(R"({"status":"ok","calendar":null})"))
                                   << QString() << key << QStringList();
    QJsonArray withText = threeEvents();
    // The text is inserted at index 1, so only "Club night" comes before it; the rows listed so
    // far stay and the listing stops at the text.
    withText.insert(1, QStringLiteral("Anniversary"));
    QTest::newRow("an event that is text")
        << calendarReply(withText) << QString() << key << QStringList{"Club night"};
    QJsonArray withoutTitle = threeEvents();
    // The third event has no title, so the two events before it stay listed.
    withoutTitle.replace(2, calendarEvent("14", "x", "2018-05-20", {{"title", kAbsent}}));
    QTest::newRow("an event without title")
        << calendarReply(withoutTitle) << QString() << key << QStringList{"Club night", "Anniversary"};
    QJsonArray startAsArray = threeEvents();
    // A bad first event means no row is listed at all.
    startAsArray.replace(0, calendarEvent("12", "Club night", "x", {{"eventstart", QJsonArray{}}}));
    QTest::newRow("a start date that is an array")
        << calendarReply(startAsArray) << QString() << key << QStringList();
}

void TestCalendar::unusableReplies() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, titles);
    svc().on("calendar", reply);

    openEventsTab();

    QCOMPARE(statusInfo()->text(), status);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(column(EventColumn::Title), titles);
    // With no event selected, View stays off and no picture is fetched.
    QVERIFY(!calView()->isEnabled());
    QVERIFY(pictureRequests().isEmpty());
}

void TestCalendar::showsEvent_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("id");

    // The time "1930" and finish "2300" become "From 19:30 to 23:00", followed by the start date
    // "2018-03-05" as "05 Mar '18".
    QTest::newRow("start and end time") << "Club night"
                                        << "From 19:30 to 23:00 on 05 Mar '18"
                                        << "About Club night\n\nHall 12"
                                        << "12";
    // With neither a time nor an end date, the time line is empty.
    QTest::newRow("no time, no end") << "Anniversary"
                                     << ""
                                     << "About Anniversary\n\nHall 13"
                                     << "13";
    // With no time but an end date, the line runs from the start day to the end day: "From 20 May
    // '18 until 22 May '18".
    QTest::newRow("whole days") << "Bike tour"
                                << "From 20 May '18 until 22 May '18"
                                << "About Bike tour\n\nHall 14"
                                << "14";
}

void TestCalendar::showsEvent() {
    QFETCH(QString, title);
    QFETCH(QString, time);
    QFETCH(QString, description);
    QFETCH(QString, id);
    svc().on("calendar", calendarReply(threeEvents()));
    // Pictures are fetched from /v4/photos/events/<event>/<img>.
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    openEventsTab();

    select(title);

    QCOMPARE(eventName()->text(), title);
    QCOMPARE(eventTime()->text(), time);
    // The line feed and the carriage return each end a line, so the location follows an empty line.
    QCOMPARE(eventDesc()->toPlainText(), description);
    QVERIFY(eventDesc()->isVisible());
    QVERIFY(calView()->isEnabled());
    QCOMPARE(w()->currentEvent(), id);
    QVERIFY(f.boxes().isEmpty());
}

// How deep frames (tables and their cells) lie inside each other under frame.
int frameDepth(const QTextFrame* frame) {
    // A frame with no child frames gives 0; a root holding one table that holds another gives 2.
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, 1 + frameDepth(child));
    return deepest;
}

void TestCalendar::descriptionShowsOnlyWhatIsSafe() {
    // A member-written description that would read a local style sheet, run a script and nest tables
    // deep enough to freeze the layout.
    const QString css = temp.filePath("red.css");
    {
        // The style sheet would turn paragraph text red if the description could load it.
        QFile file(css);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("p { color: #ff0000; }");
    }
    QString tables;
    // Forty tables are nested, each inside a cell of the one before.
    for (int i = 0; i < 40; ++i)
        tables += QStringLiteral("<table><tr><td>");
    tables += QStringLiteral("deep");
    const QString description = "<link rel=\"stylesheet\" href=\"" + css + "\"><style>@import url(\"file://" +
                                css + "\");</style><p>Bring <b>boots</b></p><script>alert(1)</script>" +
                                tables;
    svc().on("calendar", calendarReply(QJsonArray{calendarEvent("12", "Club night", "2018-03-05",
                                                                {{"description", description}})}));
    openEventsTab();

    select(QStringLiteral("Club night"));

    QTextDocument* document = eventDesc()->document();
    const QString text = eventDesc()->toPlainText();
    // Text that starts with "Bring boots" shows that the link, style and script added no text
    // before it.
    QVERIFY2(text.startsWith(QStringLiteral("Bring boots")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("deep")));
    QVERIFY(text.contains(QStringLiteral("Hall 12")));
    QVERIFY(!text.contains(QStringLiteral("alert")));
    // The paragraph is not red, so neither the link nor the @import took effect.
    QVERIFY(document->find(QStringLiteral("Bring")).charFormat().foreground().color() != QColor(Qt::red));
    // Each table is a frame inside the frame of the table around it.
    const int depth = frameDepth(document->rootFrame());
    // At least one table is kept and "deep" still shows, but the nesting is cut to no more than
    // kMemberHtmlMaxTableDepth + 1 frames.
    QVERIFY2(depth >= 1 && depth <= kMemberHtmlMaxTableDepth + 1, qPrintable(QString::number(depth)));
    QVERIFY(f.boxes().isEmpty());
}

void TestCalendar::sortedListShowsSelectedEvent() {
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();

    // A click on the "Event" heading orders the rows by title.
    QHeaderView* heading = eventList()->header();
    // The click lands in the middle of section 0, the "Event" heading.
    QTest::mouseClick(
        heading->viewport(), Qt::LeftButton, {},
        QPoint(heading->sectionViewportPosition(0) + heading->sectionSize(0) / 2, heading->height() / 2));
    QCOMPARE(column(EventColumn::Title), (QStringList{"Anniversary", "Bike tour", "Club night"}));
    // The hidden indexes move with their rows, "1", "2", "0", so each row still leads to its own
    // event.
    QCOMPARE(valueTexts(eventList(), 2), (QStringList{"1", "2", "0"}));

    for (const QString& title : QStringList{"Bike tour", "Anniversary"}) {
        select(title);
        QCOMPARE(eventName()->text(), title);
    }
    // Anniversary, selected last, is event 13.
    QCOMPARE(w()->currentEvent(), QStringLiteral("13"));
}

void TestCalendar::detailKeyErrorShowsNothing() {
    QJsonArray events = threeEvents();
    // Anniversary lacks its location and Bike tour's img is an array; selecting either shows the
    // eventList_Change key error.
    events.replace(1, calendarEvent("13", "Anniversary", "2018-04-01", {{"location", kAbsent}}));
    events.replace(2, calendarEvent("14", "Bike tour", "2018-05-20", {{"img", QJsonArray{}}}));
    svc().on("calendar", calendarReply(events));
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    openEventsTab();
    select("Club night");

    for (const QString& title : QStringList{"Anniversary", "Bike tour"}) {
        // Boxes are cleared before each selection, so each check sees only that selection's box.
        MessageBox::clearShown();
        select(title);
        QCOMPARE(f.boxes(), QStringList{"Key error in eventList_Change"});
        // After such an error the detail still shows Club night, with its id and picture.
        QCOMPARE(eventName()->text(), QStringLiteral("Club night"));
        QCOMPARE(w()->currentEvent(), QStringLiteral("12"));
        QVERIFY(eventCanvas()->isVisible());
    }
}

void TestCalendar::downloadsPictureOnce() {
    svc().on("calendar", calendarReply(threeEvents()));
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    openEventsTab();

    select("Club night");

    // One GET for the picture, as the only event selected has one.
    QList<FakeService::Request> gets = pictureRequests();
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().target, QByteArray("/v4/photos/events/12/e12.jpg"));
    // No extra headers: no "User-Agent" of the program's own.
    QVERIFY(!gets.first().header("user-agent").startsWith("Orvelle"));
    // The downloaded picture is kept in the temporary folder under its own name.
    QVERIFY(QFile::exists(tempFile("e12.jpg")));
    QVERIFY(eventCanvas()->isVisible());
    const QImage shown = eventCanvas()->backdrop().toImage();
    QCOMPARE(shown.size(), QSize(200, 200));
    // 400 x 200 is drawn 200 x 100 at (0, 50) on a transparent picture.
    QCOMPARE(shown.pixelColor(100, 49).alpha(), 0);
    QCOMPARE(shown.pixelColor(100, 150).alpha(), 0);
    QCOMPARE(shown.pixelColor(0, 50).alpha(), 255);
    QCOMPARE(shown.pixelColor(199, 149).alpha(), 255);
    QCOMPARE(statusInfo()->text(), QString());

    // Shown again from the temporary folder, without a request.
    select("Anniversary");
    select("Club night");
    // The second selection of Club night finds e12.jpg in the folder, so the count stays at one.
    QCOMPARE(pictureRequests().size(), 1);
    QVERIFY(eventCanvas()->isVisible());
}

void TestCalendar::pictureInTemporaryFolderNeedsNoRequest() {
    // The cache is kept by file name alone: another event's picture of that name is taken as it is.
    QFile cached(tempFile("e12.jpg"));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    // The file holds the bytes of a real 150 x 300 picture, written before the calendar is listed.
    cached.write(pictureReply(150, 300).body);
    cached.close();
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();

    select("Club night");

    QVERIFY(pictureRequests().isEmpty());
    const QImage shown = eventCanvas()->backdrop().toImage();
    QVERIFY(eventCanvas()->isVisible());
    // 150 x 300 is drawn 100 x 200 at (50, 0).
    QCOMPARE(shown.pixelColor(49, 100).alpha(), 0);
    QCOMPARE(shown.pixelColor(50, 100).alpha(), 255);
    QCOMPARE(shown.pixelColor(149, 100).alpha(), 255);
    QCOMPARE(shown.pixelColor(150, 100).alpha(), 0);
}

void TestCalendar::linkUnderPictureNameIsLeftAlone() {
    // A link where the picture goes is neither followed nor replaced: the program did not put it there.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("notes.txt"));
    // The link's target does not exist, so following it would create a file elsewhere.
    QVERIFY(QFile::link(target, tempFile("e12.jpg")));
    svc().on("calendar", calendarReply(threeEvents()));
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    openEventsTab();

    select("Club night");

    // Finding the link under the picture's name, the program neither fetches nor shows anything.
    QCOMPARE(pictureRequests().size(), 0);
    QVERIFY(!eventCanvas()->isVisible());
    // The target was not created and the other folder stays empty: the link was not written
    // through.
    QVERIFY(!QFile::exists(target));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // The link still points where it did, and it is the only file in the folder.
    QCOMPARE(QFileInfo(tempFile("e12.jpg")).symLinkTarget(), target);
    QCOMPARE(tempFiles(), QStringList{QStringLiteral("e12.jpg")});
}

void TestCalendar::noPictureHidesCanvas() {
    svc().on("calendar", calendarReply(threeEvents()));
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    openEventsTab();
    select("Club night");
    QVERIFY(eventCanvas()->isVisible());

    // An event with no picture hides the canvas and sends no request for a picture.
    select("Anniversary");
    QVERIFY(!eventCanvas()->isVisible());
    QCOMPARE(eventName()->text(), QStringLiteral("Anniversary"));
    QCOMPARE(eventTime()->text(), QString());
    QCOMPARE(pictureRequests().size(), 1);
}

void TestCalendar::unsafePictureNamesShowNothing_data() {
    QTest::addColumn<QString>("img");
    QTest::addColumn<QString>("id");
    // Each row gives a picture name that would reach outside the temporary folder, name a hidden
    // file or hold a backslash or NUL; the last row puts ".." in the event id, which is part of
    // the path.
    QTest::newRow("parent folder") << "../escaped.jpg"
                                   << "12";
    QTest::newRow("absolute path") << "/tmp/escaped.jpg"
                                   << "12";
    QTest::newRow("parent step alone") << ".."
                                       << "12";
    QTest::newRow("hidden file") << ".escaped"
                                 << "12";
    QTest::newRow("backslash") << "a\\escaped.jpg"
                               << "12";
    QTest::newRow("NUL") << QStringLiteral("escaped.jpg") + QChar(0) << "12";
    QTest::newRow("event a parent step") << "escaped.jpg"
                                         << "..";
}

void TestCalendar::unsafePictureNamesShowNothing() {
    QFETCH(QString, img);
    QFETCH(QString, id);
    // Every path gets a real picture, so a request sent by mistake would succeed and show one.
    svc().onPathPrefix("/", pictureReply(400, 200));
    svc().on("calendar", calendarReply(QJsonArray{calendarEvent(id, "Odd", "2018-03-05", {{"img", img}})}));
    openEventsTab();
    // The canvas is shown first, so its being hidden afterwards comes from the selection.
    eventCanvas()->show();

    select("Odd");

    QCOMPARE(eventName()->text(), QStringLiteral("Odd"));
    QVERIFY(!eventCanvas()->isVisible());
    QVERIFY(pictureRequests().isEmpty());
    QVERIFY(tempFiles().isEmpty());
    // No file was written in the folder above the temporary one either.
    QVERIFY(!QFile::exists(QDir(TempFolder::path()).filePath("../escaped.jpg")));
    QVERIFY(f.boxes().isEmpty());
}

void TestCalendar::undecodablePictureIsDeleted_data() {
    QTest::addColumn<bool>("cached");
    QTest::addColumn<Reply>("answer");
    QTest::newRow("downloaded error page") << false << Reply::text("Not Found").withStatus(404);
    // The bytes are served as JPEG but do not decode as a picture.
    QTest::newRow("downloaded, not a picture") << false << Reply::bytes("GIF89a?", "image/jpeg");
    // With cached set, the answer is never asked for: the HTML file already in the folder is what
    // fails to decode.
    QTest::newRow("cached, not a picture") << true << pictureReply(400, 200);
}

void TestCalendar::undecodablePictureIsDeleted() {
    QFETCH(bool, cached);
    QFETCH(Reply, answer);
    if (cached) {
        QFile file(tempFile("e12.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>Service Unavailable</html>");
    }
    svc().on("calendar", calendarReply(threeEvents()));
    svc().onPath("/v4/photos/events/12/e12.jpg", answer);
    openEventsTab();
    // Bike tour has no picture, so the canvas is shown by hand to see that the failed picture
    // hides it.
    select("Bike tour");
    eventCanvas()->show();

    select("Club night");

    // A cached file is used without a request; otherwise one GET goes out.
    QCOMPARE(pictureRequests().size(), cached ? 0 : 1);
    // Only what this run downloaded is deleted: a file already there may be the member's own.
    QCOMPARE(QFile::exists(tempFile("e12.jpg")), cached);
    QVERIFY(!eventCanvas()->isVisible());
    QCOMPARE(eventName()->text(), QStringLiteral("Club night"));
    QVERIFY(f.boxes().isEmpty());

    // The next selection fetches the picture again, or keeps to the file that is not its own.
    svc().onPath("/v4/photos/events/12/e12.jpg", pictureReply(400, 200));
    select("Bike tour");
    select("Club night");
    // Worked through: cached gives 0 requests and a hidden canvas, because the member's file is
    // still there; downloaded gives a second GET and a shown canvas.
    QCOMPARE(pictureRequests().size(), cached ? 0 : 2);
    QCOMPARE(eventCanvas()->isVisible(), !cached);
}

void TestCalendar::failedDownloadLeavesCanvas() {
    QJsonArray events = threeEvents();
    events.replace(2, calendarEvent("14", "Bike tour", "2018-05-20", {{"img", "e14.png"}}));
    svc().on("calendar", calendarReply(events));
    svc().onPath("/v4/photos/events/14/e14.png", pictureReply(150, 300));
    // The stalled reply with a short download timeout makes the Club night picture fail.
    svc().onPath("/v4/photos/events/12/e12.jpg", Reply::stalled());
    Http::setDownloadTimeout(300);
    openEventsTab();
    select("Bike tour");
    // Bike tour's e14.png is on the canvas before Club night is selected.
    const QImage before = eventCanvas()->backdrop().toImage();

    select("Club night");

    QCOMPARE(pictureRequests().size(), 2);
    QCOMPARE(eventName()->text(), QStringLiteral("Club night"));
    QVERIFY(eventCanvas()->isVisible());
    // After the failed download, the canvas keeps Bike tour's picture while the name shows Club
    // night.
    QCOMPARE(eventCanvas()->backdrop().toImage(), before);
    // No file is left behind from the failed download.
    QVERIFY(!QFile::exists(tempFile("e12.jpg")));
    QVERIFY(f.boxes().isEmpty());
    QCOMPARE(statusInfo()->text(), QString());
}

void TestCalendar::laterSelectionKeepsItsPicture() {
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();
    // The member selects an event without picture while the first event's picture is on its way.
    answerAfterStep(
        svc(), [](const FakeService::Request& r) { return r.method == "GET"; },
        [&] { select("Anniversary"); }, [](const FakeService::Request&) { return pictureReply(400, 200); });

    // Selecting Club night starts the GET; the step then selects Anniversary before the picture
    // arrives.
    eventList()->selectRow(rowTitled("Club night"));

    QCOMPARE(pictureRequests().size(), 1);
    QCOMPARE(eventName()->text(), QStringLiteral("Anniversary"));
    QCOMPARE(w()->currentEvent(), QStringLiteral("13"));
    // The picture that arrives late is not shown over Anniversary, which has none.
    QVERIFY(!eventCanvas()->isVisible());
    // The picture is kept for the next time.
    QVERIFY(QFile::exists(tempFile("e12.jpg")));
}

void TestCalendar::refreshKeepsDetailDisablesView() {
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();
    select("Bike tour");
    QVERIFY(calView()->isEnabled());

    // The new calendar does not hold Bike tour, the selected event.
    svc().on("calendar", calendarReply(QJsonArray{calendarEvent("20", "Summer camp", "2018-07-01")}));
    QTest::mouseClick(refreshCalendar(), Qt::LeftButton);
    QTRY_COMPARE(column(EventColumn::Title), QStringList{"Summer camp"});

    // The detail still shows Bike tour after the refresh, though no row for it is listed.
    QCOMPARE(eventName()->text(), QStringLiteral("Bike tour"));
    QCOMPARE(eventTime()->text(), QStringLiteral("From 20 May '18 until 22 May '18"));
    // View goes off because no row is selected in the new list.
    QVERIFY(!calView()->isEnabled());
    QCOMPARE(w()->currentEvent(), QStringLiteral("14"));
}

void TestCalendar::refreshDuringListingListsOneReply() {
    // The first listing's answer comes last, after a refresh clicked while it waited was listed.
    auto served = std::make_shared<std::atomic<int>>(0);
    answerAfterStep(
        svc(), actionIs("calendar"), [&] { QTest::mouseClick(refreshCalendar(), Qt::LeftButton); },
        [served](const FakeService::Request&) {
            return ++*served == 1
                       ? calendarReply(QJsonArray{calendarEvent("20", "Summer camp", "2018-07-01"),
                                                  calendarEvent("21", "Winter ball", "2018-12-01")})
                       : calendarReply(threeEvents());
        });
    openEventsTab();
    QTRY_COMPARE(svc().count("calendar"), 2);
    QTRY_VERIFY(!working()->isVisible());

    // The answer that came last is listed, and rows and the events they stand for come from it alone.
    const QStringList titles = column(EventColumn::Title);
    // The three events are listed, not the two, and not both calendars together.
    QCOMPARE(titles, (QStringList{"Club night", "Anniversary", "Bike tour"}));
    // The events behind the rows hold only the three from that answer, so the row indexes point
    // into it.
    QCOMPARE(w()->calendarList().size(), 3);
    for (const QString& title : titles) {
        select(title);
        QCOMPARE(eventName()->text(), title);
    }
}

void TestCalendar::viewOpensEventPage() {
    svc().on("calendar", calendarReply(threeEvents()));
    openEventsTab();
    select("Anniversary");

    QTest::mouseClick(calView(), Qt::LeftButton);

    // The page opened is the service's base URL followed by "/e/" and the selected event's id, 13
    // for Anniversary.
    QCOMPARE(f.openedUrls(), QList<QUrl>{QUrl(svc().baseUrl() + "/e/13")});
}

ORVELLE_WINDOW_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
