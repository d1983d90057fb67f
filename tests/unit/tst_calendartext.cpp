// The events calendar without widgets: rows, the detail texts, the picture's name and address, and the
// fit of the picture onto the canvas.
#include "events/calendartext.h"
#include "members/memberhtml.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses JSON text into its top-level object; unparsable text or a top-level array yields an empty
// QJsonObject.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The complete event every detail test starts from: all keys present as strings, with a start time
// and a finish, so the time text takes the "From ... to ... on" form and "eventend" is left
// unread.
const char kEvent[] = R"({"title":"Club night","eventstart":"2018-03-05","eventend":"","time":"1930",
    "finish":"2300","description":"Bring your cap","location":"Harbour bar","event":"12","img":"e12.jpg"})";

// Copies kEvent, overwrites or adds each key in changes, then deletes each key in removed;
// removals run last, so a key named in both ends up missing.
QJsonObject eventWith(const QJsonObject& changes, const QStringList& removed = {}) {
    QJsonObject e = object(kEvent);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        e.insert(it.key(), it.value());
    for (const QString& key : removed)
        e.remove(key);
    return e;
}

} // namespace

class TestCalendarText : public QObject {
    Q_OBJECT
private slots:
    void buildsRows_data();
    void buildsRows();
    void formsTimeText_data();
    void formsTimeText();
    void readsDetail();
    void boundsDescription();
    void detailKeyErrors_data();
    void detailKeyErrors();
    void takesOnlyPlainFileNames_data();
    void takesOnlyPlainFileNames();
    void encodesPictureAddress_data();
    void encodesPictureAddress();
    void fitsPicture_data();
    void fitsPicture();
    void drawsCentredOnTransparentCanvas();
    void shrinksByAveraging();
    void loadsAndFitsFile_data();
    void loadsAndFitsFile();
};

// Each row gives a JSON array as raw text, the rows expected back as title, start date and the
// entry's zero-based index as text, and whether a key error is reported.
void TestCalendarText::buildsRows_data() {
    QTest::addColumn<QByteArray>("calendar");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("keyError");

    QTest::newRow("empty") << QByteArray("[]") << QList<QStringList>{} << false;
    QTest::newRow("two events, start date as sent")
        << QByteArray(R"([{"title":"A","eventstart":"2018-3-5"},{"title":"B","eventstart":"2019-12-31"}])")
        << QList<QStringList>{{"A", "2018-3-5", "0"}, {"B", "2019-12-31", "1"}} << false;
    QTest::newRow("title a number") << QByteArray(R"([{"title":7,"eventstart":"2018-03-05"}])")
                                    << QList<QStringList>{{"7", "2018-03-05", "0"}} << false;
    // The string "B" is the second entry: building stops there, so "A" keeps its row and "C" gets
    // none.
    QTest::newRow("entry not an object: rows before it")
        << QByteArray(R"([{"title":"A","eventstart":"x"},"B",{"title":"C","eventstart":"y"}])")
        << QList<QStringList>{{"A", "x", "0"}} << true;
    QTest::newRow("title missing") << QByteArray(R"([{"eventstart":"x"}])") << QList<QStringList>{} << true;
    QTest::newRow("start date null reads as empty")
        << QByteArray(R"([{"title":"A","eventstart":null}])") << QList<QStringList>{{"A", "", "0"}} << false;
    // An array start date is a key error with no row, unlike null, which gives an empty date cell.
    QTest::newRow("start date an array")
        << QByteArray(R"([{"title":"A","eventstart":[]}])") << QList<QStringList>{} << true;
}

// The array is parsed from raw text here; text that fails to parse would give an empty array and
// so an empty, error-free result.
void TestCalendarText::buildsRows() {
    QFETCH(QByteArray, calendar);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, keyError);
    const CalendarRows result = calendarRows(QJsonDocument::fromJson(calendar).array());
    QCOMPARE(result.rows, rows);
    QCOMPARE(result.keyError, keyError);
}

// Columns are passed to eventTimeText in the order time, finish, start date, end date; the last
// column is the sentence expected back.
void TestCalendarText::formsTimeText_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("text");

    QTest::newRow("start and end time") << "1930"
                                        << "2300"
                                        << "2018-03-05"
                                        << "2018-03-09"
                                        << "From 19:30 to 23:00 on 05 Mar '18";
    QTest::newRow("start time only") << "1930"
                                     << ""
                                     << "2018-03-05"
                                     << "2018-03-09"
                                     << "From 19:30 on 05 Mar '18";
    // With no start time the finish "2300" is ignored and the end date is used instead, giving the
    // day-range form.
    QTest::newRow("whole days") << ""
                                << "2300"
                                << "2018-12-31"
                                << "2019-01-02"
                                << "From 31 Dec '18 until 02 Jan '19";
    // No start time and no end date give an empty text, whatever the finish holds.
    QTest::newRow("no time, no end") << ""
                                     << "2300"
                                     << "2018-03-05"
                                     << ""
                                     << "";
    // The first two and last two characters, as written.
    QTest::newRow("time with a colon") << "19:30"
                                       << "23:00"
                                       << "2018-03-05"
                                       << ""
                                       << "From 19:30 to 23:00 on 05 Mar '18";
    // "930" gives "93" as the hours and "30" as the minutes.
    QTest::newRow("three digits") << "930"
                                  << ""
                                  << "2018-03-05"
                                  << ""
                                  << "From 93:30 on 05 Mar '18";
    // With a single character the first two and the last two are both "9", so the time reads
    // "9:9".
    QTest::newRow("one digit") << "9"
                               << ""
                               << "2018-03-05"
                               << ""
                               << "From 9:9 on 05 Mar '18";
    // A start date that is not in yyyy-MM-dd form is shown unchanged after "on".
    QTest::newRow("start date not a date") << "1930"
                                           << ""
                                           << "soon"
                                           << ""
                                           << "From 19:30 on soon";
}

void TestCalendarText::formsTimeText() {
    QFETCH(QString, time);
    QFETCH(QString, finish);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, text);
    QCOMPARE(eventTimeText(time, finish, start, end), text);
}

// Runs readEventDetail over the full event, then over variants showing which keys each time form
// reads.
void TestCalendarText::readsDetail() {
    const std::optional<EventDetail> d = readEventDetail(object(kEvent));
    QVERIFY(d);
    QCOMPARE(d->title, QStringLiteral("Club night"));
    // Line feed first, then carriage return.
    QCOMPARE(d->description, QStringLiteral("Bring your cap\n\rHarbour bar"));
    QCOMPARE(d->timeText, QStringLiteral("From 19:30 to 23:00 on 05 Mar '18"));
    QCOMPARE(d->event, QStringLiteral("12"));
    QCOMPARE(d->img, QStringLiteral("e12.jpg"));

    // "eventend" is read only without a start time, "finish" only with one.
    QVERIFY(readEventDetail(eventWith({}, {"eventend"})));
    // With an empty start time the missing "finish" is not needed.
    QVERIFY(readEventDetail(eventWith({{"time", ""}}, {"finish"})));
    // An empty time plus an end date gives the day range, from the start date until the end date.
    const auto days = readEventDetail(eventWith({{"time", ""}, {"eventend", "2018-03-07"}}, {"finish"}));
    QVERIFY(days);
    QCOMPARE(days->timeText, QStringLiteral("From 05 Mar '18 until 07 Mar '18"));
    // Numbers read as their decimal text.
    const auto numeric = readEventDetail(eventWith({{"event", 12}, {"time", 1930}, {"finish", 2300}}));
    QVERIFY(numeric);
    QCOMPARE(numeric->event, QStringLiteral("12"));
    QCOMPARE(numeric->timeText, QStringLiteral("From 19:30 to 23:00 on 05 Mar '18"));
}

// Checks descriptionHtml: description and location joined by two <br> tags, the location
// HTML-escaped, long words broken and the whole held to a bound.
void TestCalendarText::boundsDescription() {
    QCOMPARE(readEventDetail(object(kEvent))->descriptionHtml,
             QStringLiteral("Bring your cap<br><br>Harbour bar"));
    // The description and the place are one page: what fills it leaves out what comes after, and says so.
    const QString word(1 << 20, QLatin1Char('w'));
    const QString longDescription = readEventDetail(eventWith({{"description", word}}))->descriptionHtml;
    QVERIFY(longDescription.endsWith(memberHtmlCutNote() + QStringLiteral("<br><br>")));
    // The 8 matches the length of the trailing "<br><br>".
    QVERIFY(longDescription.size() <= kMemberHtmlMaxText + 8);
    // Inside the word a zero-width space (U+200B) follows the first kMemberHtmlMaxWord characters,
    // giving the view a place to wrap.
    QVERIFY(longDescription.startsWith(QString(kMemberHtmlMaxWord, QLatin1Char('w')) + QChar(0x200B) +
                                       QLatin1Char('w')));
    // Here the description fits, so the long text is the location; its "<b>" must come out
    // escaped, not as markup.
    const QString longPlace = readEventDetail(eventWith({{"location", "<b>" + word}}))->descriptionHtml;
    QVERIFY(longPlace.startsWith(QStringLiteral("Bring your cap<br><br>&lt;b&gt;w")));
    // Unlike the description case, no "<br><br>" follows the cut note, since nothing comes after
    // the location.
    QVERIFY(longPlace.endsWith(memberHtmlCutNote()));
    QVERIFY(longPlace.size() <= kMemberHtmlMaxText + 30);
}

// Each row is an event that readEventDetail must reject with no value: eight required keys removed
// one at a time, then wrong JSON types.
void TestCalendarText::detailKeyErrors_data() {
    QTest::addColumn<QJsonObject>("event");
    for (const char* key :
         {"title", "description", "location", "eventstart", "time", "event", "img", "finish"})
        QTest::addRow("%s missing", key) << eventWith({}, {QLatin1String(key)});
    // "eventend" becomes required once the start time is empty, since the day-range form reads it.
    QTest::newRow("eventend missing without a start time") << eventWith({{"time", ""}}, {"eventend"});
    QTest::newRow("img an array") << eventWith({{"img", QJsonArray{}}});
    QTest::newRow("title an object") << eventWith({{"title", QJsonObject{}}});
    QTest::newRow("time a Boolean") << eventWith({{"time", true}});
    QTest::newRow("location an array") << eventWith({{"location", QJsonArray{"x"}}});
    // An empty object lacks every key and so is rejected too.
    QTest::newRow("not an object") << QJsonObject{};
}

void TestCalendarText::detailKeyErrors() {
    QFETCH(QJsonObject, event);
    QVERIFY(!readEventDetail(event));
}

// isPlainFileName accepts a bare file name: not empty, no leading dot, no slash or backslash, no
// NUL; inner dots, spaces and accented letters pass.
void TestCalendarText::takesOnlyPlainFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("picture name") << "skev_event3_7.jpg" << true;
    QTest::newRow("spaces and accents") << QString::fromUtf8("f\u00eate d'\u00e9t\u00e9.png") << true;
    QTest::newRow("dots inside") << "a..b.jpg" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("here") << "." << false;
    // A leading dot is refused even when the rest is ordinary, as with "." and "..".
    QTest::newRow("hidden file") << ".bashrc" << false;
    QTest::newRow("path") << "../../home/x/.profile" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("slash inside") << "a/b.jpg" << false;
    QTest::newRow("backslash") << "a\\b.jpg" << false;
    // The NUL sits before ".png", so a check stopping at the first NUL would see only "a.jpg".
    QTest::newRow("NUL") << QStringLiteral("a.jpg") + QChar(0) + QStringLiteral(".png") << false;
}

void TestCalendarText::takesOnlyPlainFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainFileName(name), plain);
}

// The address is the base URL plus /v4/photos/events/, the event and the image name, each as one
// percent-encoded path segment; an empty address column means eventPictureUrl returns no value.
void TestCalendarText::encodesPictureAddress_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("img");
    QTest::addColumn<QString>("address"); // empty: none

    QTest::newRow("plain") << "12"
                           << "e12.jpg"
                           << "https://api.test/v4/photos/events/12/e12.jpg";
    // A space becomes %20 and "#" becomes %23, so the name cannot end the path and start a
    // fragment.
    QTest::newRow("space and hash") << "12"
                                    << "club night #1.jpg"
                                    << "https://api.test/v4/photos/events/12/club%20night%20%231.jpg";
    // "?" and "=" are encoded too, so the name adds no query to the address.
    QTest::newRow("query in the name") << "12"
                                       << "a.jpg?x=1"
                                       << "https://api.test/v4/photos/events/12/a.jpg%3Fx%3D1";
    // A slash in the event is encoded as %2F, keeping the event to one segment instead of climbing
    // out of /events/.
    QTest::newRow("event with a slash") << "1/../../x"
                                        << "a.jpg"
                                        << "https://api.test/v4/photos/events/1%2F..%2F..%2Fx/a.jpg";
    // An event of exactly ".." is refused outright rather than encoded.
    QTest::newRow("event a parent step") << ".."
                                         << "a.jpg"
                                         << "";
    // The image name must pass isPlainFileName; "../a.jpg" fails it and gives no address.
    QTest::newRow("img a path") << "12"
                                << "../a.jpg"
                                << "";
    QTest::newRow("img empty") << "12"
                               << ""
                               << "";
}

void TestCalendarText::encodesPictureAddress() {
    QFETCH(QString, event);
    QFETCH(QString, img);
    QFETCH(QString, address);
    // FullyEncoded gives the percent-escaped form the table lists; no value compares as an empty
    // string.
    const std::optional<QUrl> url = eventPictureUrl(QUrl(QStringLiteral("https://api.test")), event, img);
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), address);
}

// Source sizes and the rectangle each picture takes on the 200 x 200 canvas: the longer side
// becomes 200, the other scales in proportion, and the picture is centred along the shorter axis.
void TestCalendarText::fitsPicture_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QRect>("drawn");

    // 400 x 200 becomes 200 x 100, and (200 - 100) / 2 = 50 puts it at y 50.
    QTest::newRow("landscape 400x200") << QSize(400, 200) << QRect(0, 50, 200, 100);
    QTest::newRow("portrait 150x300") << QSize(150, 300) << QRect(50, 0, 100, 200);
    QTest::newRow("small square enlarged") << QSize(50, 50) << QRect(0, 0, 200, 200);
    // 3000 * 200 / 4000 = 150, and (200 - 150) / 2 = 25.
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QRect(0, 25, 200, 150);
    // Fractions dropped: 300 * 200 / 700 = 85.7 -> 85; (200 - 85) / 2 = 57.5 -> 57.
    QTest::newRow("portrait 300x700") << QSize(300, 700) << QRect(57, 0, 85, 200);
    // 301 * 200 / 700 = 86 after dropping the fraction, and (200 - 86) / 2 = 57.
    QTest::newRow("landscape 700x301") << QSize(700, 301) << QRect(0, 57, 200, 86);
    // 1 * 200 / 1000 = 0, so the rectangle has no width but is still placed at x 100.
    QTest::newRow("one pixel wide") << QSize(1, 1000) << QRect(100, 0, 0, 200);
    // The product would not fit 32 bits.
    QTest::newRow("very wide") << QSize(30000000, 3000000) << QRect(0, 90, 200, 20);
    // Any zero side gives a null QRect.
    QTest::newRow("empty") << QSize(0, 0) << QRect();
    QTest::newRow("no height") << QSize(10, 0) << QRect();
}

void TestCalendarText::fitsPicture() {
    QFETCH(QSize, source);
    QFETCH(QRect, drawn);
    QCOMPARE(eventPictureFit(source), drawn);
}

// A red 400 x 200 picture lands in rows 50 to 149 of a 200 x 200 canvas that has alpha; the bands
// above and below stay fully transparent.
void TestCalendarText::drawsCentredOnTransparentCanvas() {
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::red);
    const QImage canvas = fitEventPicture(source);
    QCOMPARE(canvas.size(), QSize(200, 200));
    QVERIFY(canvas.hasAlphaChannel());
    QCOMPARE(canvas.pixelColor(100, 10).alpha(), 0);  // above the picture
    QCOMPARE(canvas.pixelColor(100, 190).alpha(), 0); // below it
    QCOMPARE(canvas.pixelColor(0, 50), QColor(Qt::red));
    // (199, 149) is the band's bottom-right pixel, so the picture fills its rectangle up to the
    // last row and column.
    QCOMPARE(canvas.pixelColor(199, 149), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(100, 100), QColor(Qt::red));
}

void TestCalendarText::shrinksByAveraging() {
    // Stripes of two black pixels and one white shrink twenty times to an even dark grey: every canvas
    // pixel stands for all the picture's pixels under it, not for the two or four nearest its centre.
    QImage stripes(4000, 3000, QImage::Format_RGB32);
    // Columns with x % 3 == 2 are white, so a third of the pixels are 255 and the overall average
    // is 85.
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 3 == 2 ? 0xffffffff : 0xff000000);
    // 4000 x 3000 is 20 times the 200 x 150 it is fitted to, so each canvas pixel covers a 20 x 20
    // block holding six or seven white columns, about 76 or 89 on average.
    const QImage canvas = fitEventPicture(stripes);
    // Only row 100, inside the band at y 25 to 174, and columns 10 to 189 are checked; any grey
    // from 60 to 110 passes, leaving room for the block-to-block spread.
    for (int x = 10; x < 190; ++x) {
        const int grey = canvas.pixelColor(x, 100).red();
        QVERIFY2(grey > 60 && grey < 110, qPrintable(QStringLiteral("%1 at x = %2").arg(grey).arg(x)));
    }
}

// Each row saves a blue picture of the given size under the name picture.jpg, in the listed
// encoding, and gives the rectangle it must cover after loading.
void TestCalendarText::loadsAndFitsFile_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("large JPEG, scaled while decoded")
        << QSize(4000, 3000) << QByteArray("JPG") << QRect(0, 25, 200, 150);
    QTest::newRow("small PNG enlarged") << QSize(50, 100) << QByteArray("PNG") << QRect(50, 0, 100, 200);
    // The content is PNG while the name says .jpg, so loading has to go by the bytes, not by the
    // suffix.
    QTest::newRow("PNG saved under a .jpg name")
        << QSize(300, 150) << QByteArray("PNG-as-jpg") << QRect(0, 50, 200, 100);
}

void TestCalendarText::loadsAndFitsFile() {
    QFETCH(QSize, source);
    QFETCH(QByteArray, format);
    QFETCH(QRect, drawn);
    // The folder and everything in it are removed when dir goes out of scope at the end of the
    // test.
    QTemporaryDir dir;
    QImage image(source, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("picture.jpg"));
    // Only the "JPG" row writes JPEG; both other rows write PNG.
    QVERIFY(image.save(file, format == "JPG" ? "JPG" : "PNG"));

    const QImage canvas = loadEventPicture(file);
    QCOMPARE(canvas.size(), QSize(200, 200));
    // JPEG is lossy, so blue here means opaque, with blue above 200 and red and green below 40,
    // rather than one exact colour.
    const auto isBlue = [&](int x, int y) {
        const QColor c = canvas.pixelColor(x, y);
        return c.alpha() == 255 && c.blue() > 200 && c.red() < 40 && c.green() < 40;
    };
    // The rectangle's first and last pixels must be blue, and where there is a margin the pixel
    // just outside its top or left edge must be transparent.
    QVERIFY(isBlue(drawn.left(), drawn.top()));
    QVERIFY(isBlue(drawn.right(), drawn.bottom()));
    if (drawn.top() > 0) QCOMPARE(canvas.pixelColor(100, drawn.top() - 1).alpha(), 0);
    if (drawn.left() > 0) QCOMPARE(canvas.pixelColor(drawn.left() - 1, 100).alpha(), 0);

    // Not a picture: an error page saved by a download.
    QFile page(dir.filePath(QStringLiteral("page.jpg")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>404 Not Found</body></html>");
    page.close();
    // Content that no image reader accepts gives a null QImage, as does a path with no file behind
    // it.
    QVERIFY(loadEventPicture(page.fileName()).isNull());
    QVERIFY(loadEventPicture(dir.filePath(QStringLiteral("absent.jpg"))).isNull());
}

QTEST_MAIN(TestCalendarText)
#include "tst_calendartext.moc"
