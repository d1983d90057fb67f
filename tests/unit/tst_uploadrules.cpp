// The photo upload without its window: the size rule, the multipart body, the reading of the reply, the
// accepted file types and the temporary JPEG.
#include "pictures.h"
#include "service/endpoints.h"
#include "upload/filetypes.h"
#include "upload/uploadpicture.h"
#include "upload/uploadrules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Tests the upload's pure rules together with the helpers that write the temporary JPEG and scale
// or read pictures.
class TestUploadRules : public QObject {
    Q_OBJECT
private slots:
    void sizeRule_data();
    void sizeRule();
    void body_data();
    void body();
    void boundaryIsKwxAndIdentifier();
    void outcome_data();
    void outcome();
    void fileTypes_data();
    void fileTypes();
    void tempFileLeavesNothing();
    void tempFileReplacesLinkWithoutFollowingIt();
    void tempFileFailures_data();
    void tempFileFailures();
    void shrinkFillsWholePictureOverWhite();
    void readsPictureByContent();
};

void TestUploadRules::sizeRule_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("hd");
    QTest::addColumn<QSize>("uploaded");
    // The cap is inclusive: 600 on the longer side stays unchanged.
    QTest::newRow("600 square is small") << QSize(600, 600) << false << QSize(600, 600);
    QTest::newRow("600 square in HD") << QSize(600, 600) << true << QSize(600, 600);
    // Without HD, the longer side is capped at 600 and the other side scales with the fraction
    // dropped: 400*600/601 = 399.3, which gives 399.
    QTest::newRow("601 wide shrinks") << QSize(601, 400) << false << QSize(600, 399);
    QTest::newRow("601 wide in HD") << QSize(601, 400) << true << QSize(601, 400);
    QTest::newRow("601 high shrinks") << QSize(400, 601) << false << QSize(399, 600);
    QTest::newRow("landscape") << QSize(1200, 900) << false << QSize(600, 450);
    QTest::newRow("portrait") << QSize(900, 1200) << false << QSize(450, 600);
    QTest::newRow("square goes by height") << QSize(1000, 1000) << false << QSize(600, 600);
    // 333*600/1000 = 199.8, and the fraction is dropped rather than rounded, giving 199.
    QTest::newRow("fraction dropped") << QSize(1000, 333) << false << QSize(600, 199);
    // Only the longer side decides the cap: 3000 becomes 600, and 200*600/3000 = 40.
    QTest::newRow("one side small, other large") << QSize(200, 3000) << false << QSize(40, 600);
    QTest::newRow("small stays small") << QSize(10, 20) << false << QSize(10, 20);
    QTest::newRow("HD keeps large") << QSize(4000, 3000) << true << QSize(4000, 3000);
    // 5,000,000 x 600 does not fit 32 bits.
    QTest::newRow("product beyond 32 bits") << QSize(9000000, 5000000) << false << QSize(600, 333);
    // 1*600/10000 would drop to 0, but a side is kept at one pixel at least.
    QTest::newRow("sliver keeps one row") << QSize(10000, 1) << false << QSize(600, 1);
    QTest::newRow("sliver keeps one column") << QSize(1, 10000) << false << QSize(1, 600);
}

void TestUploadRules::sizeRule() {
    QFETCH(QSize, picture);
    QFETCH(bool, hd);
    QFETCH(QSize, uploaded);
    QCOMPARE(uploadSize(picture, hd), uploaded);
}

void TestUploadRules::body_data() {
    QTest::addColumn<QString>("authKey");
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QByteArray>("expected");
    // The boundary is "KWX" plus 40 characters, 43 in all. The same length is expected from
    // uploadBoundary().
    const QByteArray b = "KWX0123456789abcdef0123456789abcdef01234567";
    // Every part begins with CRLF, "--" and the boundary, so the body itself starts with CRLF. The
    // AUTH part comes first, then the file part with its fixed field and file name, then the
    // closing boundary with a trailing "--".
    const QByteArray head = "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"AUTH\"\r\n\r\n";
    const QByteArray file =
        "\r\n--" + b +
        "\r\nContent-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\"\r\n"
        "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    const QByteArray tail = "\r\n--" + b + "--\r\n";
    static constexpr char kJpeg[] = "\xff\xd8\xff\xe0\x00\x10JFIF\x00\xff\xd9";
    const QByteArray jpeg(kJpeg, sizeof kJpeg - 1); // the NULs inside count, the terminating one not
    QTest::newRow("key and picture") << "0f1e2d3c" << jpeg << head + "0f1e2d3c" + file + jpeg + tail;
    // An empty key still sends the AUTH part, just with no value.
    QTest::newRow("not signed in: empty key") << "" << jpeg << head + file + jpeg + tail;
    // An unread file still sends the file part, just with no bytes.
    QTest::newRow("file not read: empty part") << "k" << QByteArray() << head + "k" + file + tail;
    // Picture bytes that spell out the closing delimiter, plus a NUL, are copied into the body
    // exactly as they are.
    const QByteArray tricky = "\r\n--" + b + "--\r\n" + QByteArray("\x00\r", 2);
    QTest::newRow("bytes like a boundary go unchanged") << "k" << tricky << head + "k" + file + tricky + tail;
    // The key goes out as UTF-8, so é becomes the two bytes C3 A9.
    QTest::newRow("key as UTF-8") << QStringLiteral("cl\u00e9") << jpeg
                                  << head + "cl\xc3\xa9" + file + jpeg + tail;
}

void TestUploadRules::body() {
    QFETCH(QString, authKey);
    QFETCH(QByteArray, jpeg);
    QFETCH(QByteArray, expected);
    QCOMPARE(uploadBody("KWX0123456789abcdef0123456789abcdef01234567", authKey, jpeg), expected);
}

void TestUploadRules::boundaryIsKwxAndIdentifier() {
    // The expected size of 43 needs appId() to give 40 Latin-1 characters after "KWX".
    const QByteArray boundary = uploadBoundary(Endpoints::appId());
    QCOMPARE(boundary.size(), 43);
    QCOMPARE(boundary, "KWX" + Endpoints::appId().toLatin1());
    QCOMPARE(uploadContentType(boundary), "multipart/form-data; boundary=" + boundary);
}

void TestUploadRules::outcome_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logo");
    const QString failed = QStringLiteral("Sorry, an error occurred during uploading");
    // An empty reply is the only row that shows the logo.
    QTest::newRow("no answer") << QByteArray() << failed << true;
    QTest::newRow("ok") << QByteArray(R"({"status":"ok","success":"Thanks!","info":"x"})") << "Thanks!"
                        << false;
    // Status is matched without regard to case. On "ok" the "success" text is shown, even when
    // "info" is also present.
    QTest::newRow("ok in capitals") << QByteArray(R"({"status":"OK","success":"Thanks!"})") << "Thanks!"
                                    << false;
    // "error", any other status, or no status at all shows "info" instead.
    QTest::newRow("error") << QByteArray(R"({"status":"error","info":"Too big","success":"x"})") << "Too big"
                           << false;
    QTest::newRow("other status shows info")
        << QByteArray(R"({"status":"busy","info":"Later"})") << "Later" << false;
    QTest::newRow("no status shows info") << QByteArray(R"({"info":"Hm"})") << "Hm" << false;
    // A number in the shown field is turned into its text.
    QTest::newRow("number as text") << QByteArray(R"({"status":"error","info":42})") << "42" << false;
    // When the field to show is missing or is not text or a number, the failure message is shown
    // without the logo.
    QTest::newRow("ok without success") << QByteArray(R"({"status":"ok"})") << failed << false;
    QTest::newRow("reauth without info") << QByteArray(R"({"status":"reauth"})") << failed << false;
    QTest::newRow("info not text") << QByteArray(R"({"status":"error","info":{}})") << failed << false;
    // A reply that is not a JSON object, whether HTML, an array or cut off, also gives the failure
    // message without the logo.
    QTest::newRow("web page") << QByteArray("<html>502 Bad Gateway</html>") << failed << false;
    QTest::newRow("array") << QByteArray(R"(["ok"])") << failed << false;
    QTest::newRow("cut off") << QByteArray(R"({"status":"ok","succ)") << failed << false;
    // Markup is passed on as plain text; it is neither stripped nor rendered.
    QTest::newRow("markup stays text")
        << QByteArray(R"({"status":"ok","success":"<b>done</b>"})") << "<b>done</b>" << false;
}

void TestUploadRules::outcome() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(bool, logo);
    const UploadOutcome o = uploadOutcome(reply);
    QCOMPARE(o.text, text);
    QCOMPARE(o.showLogo, logo);
}

void TestUploadRules::fileTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type"); // empty: neither
    // Only the last suffix counts, and it is matched without regard to case. jpg, jpeg, jpe and
    // jfif are all JPEG.
    QTest::newRow("jpg") << "/p/a.jpg"
                         << "image/jpeg";
    QTest::newRow("JPG capitals") << "/p/A.JPG"
                                  << "image/jpeg";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "image/jpeg";
    QTest::newRow("jpe") << "a.jpe"
                         << "image/jpeg";
    QTest::newRow("jfif") << "a.jfif"
                          << "image/jpeg";
    QTest::newRow("png") << "a.Png"
                         << "image/png";
    QTest::newRow("gif") << "a.gif"
                         << "";
    QTest::newRow("extension not last") << "a.jpg.txt"
                                        << "";
    QTest::newRow("no dot") << "ajpg"
                            << "";
}

void TestUploadRules::fileTypes() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    const FileTypeSet& types = FileTypes1();
    QCOMPARE(types.pJpeg.macType, QStringLiteral("JPEG"));
    QCOMPARE(types.pPng.macCreator, QStringLiteral("ogle"));
    QString found;
    // The last type that matches wins. If none matches, found stays empty.
    for (const FileType* t : {&types.pJpeg, &types.pPng})
        if (isOfType(name, *t)) found = t->name;
    QCOMPARE(found, type);
}

// Returns true only if the file opened and every byte was written.
static bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

static QStringList entriesOf(const QTemporaryDir& dir) {
    // Hidden and system entries are included too, so a leftover temporary file or link cannot go
    // unseen. An empty list means the folder is empty.
    return QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A stale uploadTMP.jpg is overwritten and then deleted. The bytes returned equal a direct
// encoding of the picture.
void TestUploadRules::tempFileLeavesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("uploadTMP.jpg");
    QVERIFY(writeFile(path, "left over"));
    const QImage picture = testPicture({300, 200});
    const QByteArray bytes = encodeThroughTempFile(picture, dir.path());
    QCOMPARE(bytes, jpegOf(picture));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(entriesOf(dir), QStringList());
}

// A link at the temporary name is replaced, not written through. The file it pointed to keeps its
// content, and the link itself is gone afterwards.
void TestUploadRules::tempFileReplacesLinkWithoutFollowingIt() {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious.txt");
    QVERIFY(writeFile(target, "keep me"));
    QVERIFY(QFile::link(target, dir.filePath("uploadTMP.jpg")));
    const QByteArray bytes = encodeThroughTempFile(testPicture({40, 30}), dir.path());
    QVERIFY(bytes.startsWith("\xff\xd8"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    QCOMPARE(entriesOf(dir), QStringList());
}

void TestUploadRules::tempFileFailures_data() {
    QTest::addColumn<bool>("nullPicture");
    QTest::addColumn<bool>("missingFolder");
    QTest::newRow("no picture") << true << false;
    QTest::newRow("folder gone") << false << true;
}

// Both failures return an empty array and leave nothing behind. The missing "gone" folder is not
// created.
void TestUploadRules::tempFileFailures() {
    QFETCH(bool, nullPicture);
    QFETCH(bool, missingFolder);
    QTemporaryDir dir;
    const QString folder = missingFolder ? dir.filePath("gone") : dir.path();
    QCOMPARE(encodeThroughTempFile(nullPicture ? QImage() : testPicture({10, 10}), folder), QByteArray());
    QCOMPARE(entriesOf(dir), QStringList());
}

// The left half is transparent and the right half black. After shrinking to 600x450, the
// transparent part is painted over white with no alpha left, so the corner at (0,0) is white and
// the one at (599,449) is black.
void TestUploadRules::shrinkFillsWholePictureOverWhite() {
    QImage picture(1200, 900, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(600, 0, 600, 900, Qt::black);
    const QImage shrunk = pictureAtSize(picture, uploadSize(picture.size(), false));
    QCOMPARE(shrunk.size(), QSize(600, 450));
    QCOMPARE(shrunk.depth(), 32);
    QVERIFY(!shrunk.hasAlphaChannel());
    QCOMPARE(shrunk.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(shrunk.pixelColor(599, 449), QColor(Qt::black));
    // At unchanged size the very same image comes back, which the equal cacheKey shows.
    QCOMPARE(pictureAtSize(picture, picture.size()).cacheKey(), picture.cacheKey());
}

// Pictures are read by their content, not their extension: a PNG named .jpg loads, while text
// named .png and a missing file both give a null image.
void TestUploadRules::readsPictureByContent() {
    QTemporaryDir dir;
    const QString png = dir.filePath("really-a-png.jpg");
    QVERIFY(testPicture({20, 10}).save(png, "PNG"));
    QCOMPARE(readPictureFile(png).size(), QSize(20, 10));
    const QString text = dir.filePath("note.png");
    QVERIFY(writeFile(text, "not a picture at all"));
    QVERIFY(readPictureFile(text).isNull());
    QVERIFY(readPictureFile(dir.filePath("missing.jpg")).isNull());
}

QTEST_MAIN(TestUploadRules)
#include "tst_uploadrules.moc"
