// The photo upload window: opening, drops, the size rule, the confirmation, the exact request the service
// receives, the texts shown for its answers, and the temporary JPEG on every path.
#include "drop.h"
#include "pictures.h"
#include "replies.h"
#include "widgetprobes.h"
#include "windowtest.h"

#include "service/endpoints.h"
#include "service/http.h"
#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"
#include "upload/uploadpicture.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

using Reply = FakeService::Reply;

namespace {

// Requests are matched by this path, so login or other traffic to the fake service is not counted
// as an upload.
const QString kUploadPath = QStringLiteral("/v4/upload.php");
const QString kDragHere = QStringLiteral("Drag a photo into the box below");
const QString kConfirm =
    QStringLiteral("Does this photo match the SKEV dresscode? Click Yes to start the upload");
const QString kFailed = QStringLiteral("Sorry, an error occurred during uploading");
const QString kThanks = QStringLiteral("Thank you, your photo will be reviewed");

// This is the JPEG the upload writes in the program's temporary folder; init removes it and
// cleanup requires it gone after every test.
QString tempFile() {
    return TempFolder::filePath(QStringLiteral("uploadTMP.jpg"));
}

// A colour JPEG written a line at a time: a phone's full-resolution photo without the memory of one.
bool writeLargeJpeg(const QString& path, int width, int height) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    // A file that cannot be opened gives false, and the caller's QVERIFY fails.
    if (!out) return false;
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, out);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    // Quality 50 keeps the file of a 12000 x 9000 picture small on disk.
    jpeg_set_quality(&jpeg, 50, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    // One scanline of width * 3 bytes is reused for every row. For 12000 that is 36,000 bytes
    // instead of about 324 MB for the whole picture.
    std::vector<JSAMPLE> line(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises across the width and green down the height (x * 255 / width stays within 0
            // to 254), so the picture is not uniform.
            line[size_t(x) * 3] = JSAMPLE(x * 255 / width);
            line[size_t(x) * 3 + 1] = JSAMPLE(y * 255 / height);
            line[size_t(x) * 3 + 2] = 128;
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // The result of fclose is returned, so a failed final flush counts as a failure.
    return std::fclose(out) == 0;
}

QByteArray boundary() {
    // The multipart boundary the tests expect in both the content-type header and the body.
    return "KWX" + Endpoints::appId().toLatin1();
}

QByteArray bodyHead(const QByteArray& authKey) {
    // The body starts with CRLF before the first boundary. Next comes the AUTH part holding the
    // key, then the file part's headers; the JPEG bytes follow, then bodyTail. With an empty key
    // the AUTH value is empty.
    return "\r\n--" + boundary() + "\r\nContent-Disposition: form-data; name=\"AUTH\"\r\n\r\n" + authKey +
           "\r\n--" + boundary() +
           "\r\nContent-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\"\r\n"
           "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n";
}

QByteArray bodyTail() {
    return "\r\n--" + boundary() + "--\r\n";
}

// The picture the service received, from a body with the expected frame around it.
QImage uploadedPicture(const QByteArray& body, const QByteArray& authKey) {
    const QByteArray head = bodyHead(authKey);
    const QByteArray tail = bodyTail();
    // Any difference in the frame gives a null image, so size checks on it fail rather than decode
    // stray bytes.
    if (!body.startsWith(head) || !body.endsWith(tail)) return QImage();
    // The JPEG is the bytes between head and tail: body size minus the head and tail lengths.
    return QImage::fromData(body.mid(head.size(), body.size() - head.size() - tail.size()), "JPEG");
}

QImage logo() {
    // The well shows this picture when it is empty and after some failed uploads.
    return Resources::picture(QStringLiteral("SKEVlogoTrans.png")).toImage();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    // An open failure or a short write returns an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return file.fileName();
}

} // namespace

class TestUpload : public WindowTest {
    Q_OBJECT
    uploader* up() { return w()->uploaderWindow(); }

    uploader* open() {
        // Opens through the menu action. When the window is already open, the same one comes back.
        w()->menuItem(QStringLiteral("FileUpload"))->trigger();
        return w()->uploaderWindow();
    }

    static QMimeData* pictureData(const QImage& picture) {
        // The caller owns the returned object; callers hold it in a unique_ptr or pass a stack
        // object.
        auto* item = new QMimeData;
        item->setImageData(picture);
        return item;
    }

    // Drops the picture and waits for the upload to end with the given text.
    void dropAndWait(const QImage& picture, const QString& endText) {
        std::unique_ptr<QMimeData> item(pictureData(picture));
        QVERIFY(dropOnto(up()->uploadImage, item.get()));
        QTRY_COMPARE(up()->uploadResults->text(), endText);
    }

    // What the program showed and had on disk at the moment the service got the upload.
    struct AtSend {
        std::mutex lock;
        bool seen = false;
        // Starts true and seen starts false, so a request that never arrived cannot pass the "temp
        // file gone" check by default.
        bool tempFileThere = true;
        QString status;
    };
    std::shared_ptr<AtSend> watchSend(const Reply& reply) {
        auto at = std::make_shared<AtSend>();
        // The UI thread is held in the upload while the hook runs, so reading the label here races nothing.
        svc().onRequestHook([at, reply, label = QPointer<QLabel>(up()->uploadResults)](
                                const FakeService::Request& r) -> std::optional<Reply> {
            // Only the upload request is answered by this hook.
            if (r.path != kUploadPath) return std::nullopt;
            std::lock_guard guard(at->lock);
            at->seen = true;
            at->tempFileThere = QFile::exists(tempFile());
            // The QPointer gives an empty status if the label was deleted before the request
            // arrived.
            at->status = label ? label->text() : QString();
            return reply;
        });
        return at;
    }

private slots:
    void init() {
        f.make();
        // Removing any leftover file means cleanup's check reflects only this test.
        QFile::remove(tempFile());
    }
    void cleanup() {
        f.destroy();
        // Every test, whatever path it took, must leave no temporary JPEG behind.
        QVERIFY2(!QFile::exists(tempFile()), "uploadTMP.jpg stayed behind");
    }

    void opensWithDressCodeOnce();
    void upperControlsAndGroup();
    void closeKeyLeavesItOpen();
    void picturesUploadExactBody();
    void firstPictureFileOfSeveral();
    void dragOfOtherFilesRefused();
    void sizeRule_data();
    void sizeRule();
    void replyTexts_data();
    void replyTexts();
    void refusedSendsNothing();
    void notAPictureLeavesWell_data();
    void notAPictureLeavesWell();
    void tempFileGone_data();
    void tempFileGone();
    void notSignedInSendsEmptyKey();
    void noFolderForThePhotoSendsNothing();
    void handlesNoEventsWhileWaiting();
    void drawsButRunsNothingWhileWaiting();
    void largePhoto_data();
    void largePhoto();
    void ownTimeOutNotTheRequestOne();
};

void TestUpload::opensWithDressCodeOnce() {
    uploader* first = open();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // The dress code text names the host of the web address that the environment variable gives
    // the program.
    const QString host = QUrl(QString::fromUtf8(qgetenv("ORVELLE_WEB_URL"))).host();
    const QString dressCode =
        "All photos will be reviewed by the SKEV team after upload. Remember they must conform to the SKEV "
        "dresscode, which can be found at " +
        host +
        "/dresscode\n\nWhat's allowed:\nLeather uniform\nBreeches\nPolice bike leathers\n\nWhat's NOT "
        "allowed:\n"
        "Other bike leathers\nChaps\nHarnesses\nRubber\nSkinhead\nSports gear\nT-shirts, underwear\nNudity\n"
        "Nazi or SS";
    QCOMPARE(f.boxes(), QStringList{dressCode});
    // A new window shows the logo in its picture well.
    QCOMPARE(first->uploadImage->picture(), logo());
    QVERIFY(!first->uploadImage->picture().isNull());

    // Asked again: the same window, and no second box.
    first->uploadTypeHD->setChecked(true);
    QCOMPARE(open(), first);
    QCOMPARE(f.boxes().size(), 1);

    // Closed, it is gone; the next one starts afresh with the box and the fast choice.
    first->close();
    // Closing deletes the window, so the pointer goes null; QTRY waits for the deferred deletion.
    QTRY_VERIFY(!up());
    uploader* second = open();
    QVERIFY(second);
    // Each newly opened window shows the dress code box again.
    QCOMPARE(f.boxes(), (QStringList{dressCode, dressCode}));
    QVERIFY(second->uploadTypeSmall->isChecked());
    QVERIFY(!second->uploadTypeHD->isChecked());
}

void TestUpload::upperControlsAndGroup() {
    open();
    QCOMPARE(up()->uploadResults->text(), kDragHere);
    QVERIFY(up()->uploadResults->alignment() & Qt::AlignHCenter);
    QCOMPARE(up()->Label1->text(), QStringLiteral("Select upload speed and picture quality:"));
    QCOMPARE(up()->uploadTypeSmall->text(), QStringLiteral("Faster (shrink photos)"));
    QCOMPARE(up()->uploadTypeHD->text(), QStringLiteral("Slower (HD photos)"));
    // The label's box reaches under the first choice, but its text ends before it.
    QVERIFY(up()->Label1->fontMetrics().horizontalAdvance(up()->Label1->text()) < 298 - 24);

    // The two radio buttons exclude each other, in either direction.
    QTest::mouseClick(up()->uploadTypeHD, Qt::LeftButton, {}, QPoint(8, 10));
    QVERIFY(up()->uploadTypeHD->isChecked());
    QVERIFY(!up()->uploadTypeSmall->isChecked());
    QTest::mouseClick(up()->uploadTypeSmall, Qt::LeftButton, {}, QPoint(8, 10));
    QVERIFY(up()->uploadTypeSmall->isChecked());
    QVERIFY(!up()->uploadTypeHD->isChecked());

    // Larger, the window keeps every control where it was designed.
    up()->resize(900, 900);
    QCOMPARE(up()->uploadImage->geometry(), QRect(20, 56, 608, 608));
    QCOMPARE(up()->uploadTypeHD->geometry(), QRect(485, 35, 152, 20));
}

void TestUpload::closeKeyLeavesItOpen() {
    open();
    // Ctrl+W goes both to the window and to a child control; neither may close the uploader.
    QTest::keyClick(up(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(up()->uploadTypeSmall, Qt::Key_W, Qt::ControlModifier);
    // Processing events lets any deferred close take effect before the checks.
    QCoreApplication::processEvents();
    QVERIFY(up());
    QVERIFY(up()->isVisible());
}

void TestUpload::picturesUploadExactBody() {
    QVERIFY(f.signInAndClear());
    open();
    // The hook records what the program showed and had on disk at the moment the request arrived.
    const auto at = watchSend(Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    const QImage picture = testPicture({500, 400});
    // At 500 x 400 the picture is below 600 on both sides, so it is sent unscaled.
    dropAndWait(picture, kThanks);

    const QList<FakeService::Request> sent = svc().requestsTo(kUploadPath);
    QCOMPARE(sent.size(), 1);
    const FakeService::Request& r = sent.first();
    QCOMPARE(r.method, QByteArray("POST"));
    // The content-type header carries the same boundary that frames the body.
    QCOMPARE(r.header("content-type"), "multipart/form-data; boundary=" + boundary());
    QCOMPARE(r.header("user-agent"), QByteArray("Orvelle/1.4.7 (Macintosh)"));
    // The body is the head with key "KEY-1", the JPEG of the dropped picture and the tail, byte
    // for byte.
    QCOMPARE(r.body, bodyHead("KEY-1") + jpegOf(picture) + bodyTail());
    QCOMPARE(r.header("content-length"), QByteArray::number(r.body.size()));

    std::lock_guard guard(at->lock);
    QVERIFY(at->seen);
    // The temporary JPEG was already deleted when the request reached the service.
    QVERIFY(!at->tempFileThere);
    QCOMPARE(at->status, QStringLiteral("Please wait... uploading your photo to SKEV"));
    // The first box is the dress code; the drop adds only the confirmation.
    QCOMPARE(f.boxes().mid(1), QStringList{kConfirm});
    QCOMPARE(up()->uploadImage->picture(), picture);
}

void TestUpload::firstPictureFileOfSeveral() {
    QTemporaryDir dir;
    // Only big.PNG should be used. The remote URL, the text file and the six GIF header bytes are
    // passed over, and the later JPEG is never reached.
    const QString text = writeFile(dir, "notes.txt", "words");
    const QString gif = writeFile(dir, "anim.gif", "GIF89a");
    const QString png = dir.filePath("big.PNG");
    QVERIFY(testPicture({800, 600}).save(png, "PNG"));
    const QString jpg = dir.filePath("small.jpg");
    QVERIFY(testPicture({300, 300}).save(jpg, "JPEG"));

    QVERIFY(f.signInAndClear());
    open();
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    QMimeData item;
    item.setUrls({QUrl("https://example.org/remote.jpg"), QUrl::fromLocalFile(text), QUrl::fromLocalFile(gif),
                  QUrl::fromLocalFile(png), QUrl::fromLocalFile(jpg)});
    QVERIFY(dropOnto(up()->uploadImage, &item));
    QTRY_COMPARE(up()->uploadResults->text(), kThanks);

    QCOMPARE(svc().requestsTo(kUploadPath).size(), 1);
    // Decoded straight at the size it is sent.
    QImageReader reader(png);
    // 800 x 600 scaled to a longest side of 600 gives 600 x 450. The expected bytes match only if
    // the program decodes at that size too.
    reader.setScaledSize(QSize(600, 450));
    const QImage shrunk = reader.read();
    QCOMPARE(svc().requestsTo(kUploadPath).first().body, bodyHead("KEY-1") + jpegOf(shrunk) + bodyTail());
    // The shrunk picture took the dropped one's place.
    QCOMPARE(up()->uploadImage->picture().size(), QSize(600, 450));
    saveShot(up(), "uploader-shrunk");
}

void TestUpload::dragOfOtherFilesRefused() {
    QTemporaryDir dir;
    const QString text = writeFile(dir, "notes.txt", "words");
    open();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(text), QUrl("https://example.org/remote.jpg")});
    // The drop is refused: a local non-picture file, a remote URL and plain text.
    QVERIFY(!dropOnto(up()->uploadImage, &files));
    QMimeData words;
    words.setText("a.jpg");
    QVERIFY(!dropOnto(up()->uploadImage, &words));
    QCoreApplication::processEvents();
    // Nothing was dropped, so no confirmation box was added; the only box is still the dress code.
    QCOMPARE(f.boxes().size(), 1);
    QCOMPARE(up()->uploadResults->text(), kDragHere);
    QCOMPARE(up()->uploadImage->picture(), logo());
}

void TestUpload::sizeRule_data() {
    QTest::addColumn<QSize>("dropped");
    QTest::addColumn<bool>("hd");
    QTest::addColumn<QSize>("uploaded");
    // In fast mode the longer side is capped at 600 and the other side is truncated, not rounded.
    // For example, 601 x 400 gives 400 * 600 / 601 = 399.3, so 399; 1000 x 333 gives 199.8, so
    // 199; 900 x 1200 gives 450 x 600. HD sends the picture at its own size.
    QTest::newRow("600 square, fast") << QSize(600, 600) << false << QSize(600, 600);
    QTest::newRow("600 square, HD") << QSize(600, 600) << true << QSize(600, 600);
    QTest::newRow("601 wide, fast") << QSize(601, 400) << false << QSize(600, 399);
    QTest::newRow("601 wide, HD") << QSize(601, 400) << true << QSize(601, 400);
    QTest::newRow("portrait, fast") << QSize(900, 1200) << false << QSize(450, 600);
    QTest::newRow("fraction dropped") << QSize(1000, 333) << false << QSize(600, 199);
}

void TestUpload::sizeRule() {
    QFETCH(QSize, dropped);
    QFETCH(bool, hd);
    QFETCH(QSize, uploaded);
    open();
    up()->uploadTypeHD->setChecked(hd);
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    dropAndWait(testPicture(dropped), kThanks);
    QCOMPARE(svc().requestsTo(kUploadPath).size(), 1);
    // Nobody is signed in, so the AUTH part is empty.
    QCOMPARE(uploadedPicture(svc().requestsTo(kUploadPath).first().body, "").size(), uploaded);
    // The well then shows the picture at the size that was sent.
    QCOMPARE(up()->uploadImage->picture().size(), uploaded);
}

void TestUpload::replyTexts_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logo");
    QTest::newRow("ok") << 200 << QByteArray(R"({"status":"ok","success":"Uploaded, thanks"})")
                        << "Uploaded, thanks" << false;
    QTest::newRow("error") << 200 << QByteArray(R"({"status":"error","info":"The photo is too large"})")
                           << "The photo is too large" << false;
    // The HTTP status does not decide the text: a JSON error sent with 500 still shows its info.
    QTest::newRow("error with HTTP 500")
        << 500 << QByteArray(R"({"status":"error","info":"Server trouble"})") << "Server trouble" << false;
    QTest::newRow("markup shown as text")
        << 200 << QByteArray(R"({"status":"ok","success":"<i>ok</i>"})") << "<i>ok</i>" << false;
    // Only the empty answer puts the logo back; every other row keeps the dropped picture in the
    // well.
    QTest::newRow("empty answer") << 200 << QByteArray() << kFailed << true;
    QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << kFailed << false;
    QTest::newRow("JSON array") << 200 << QByteArray("[]") << kFailed << false;
    QTest::newRow("ok without success") << 200 << QByteArray(R"({"status":"ok"})") << kFailed << false;
}

void TestUpload::replyTexts() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(bool, logo);
    open();
    svc().onPath(kUploadPath, Reply::bytes(body, "application/json").withStatus(httpStatus));
    const QImage picture = testPicture({320, 240});
    dropAndWait(picture, text);
    // Plain text format is what keeps the markup row's tags literal.
    QCOMPARE(up()->uploadResults->textFormat(), Qt::PlainText);
    QCOMPARE(up()->uploadImage->picture(), logo ? ::logo() : picture);
}

void TestUpload::refusedSendsNothing() {
    open();
    // The confirmation box is answered No.
    MessageBox::setNextAnswer(false);
    std::unique_ptr<QMimeData> item(pictureData(testPicture({1200, 900})));
    QVERIFY(dropOnto(up()->uploadImage, item.get()));
    QTRY_COMPARE(f.boxes().size(), 2);
    QCOMPARE(f.boxes().last(), kConfirm);
    // After refusing, the text and the logo are back as before the drop, and nothing is sent.
    QCOMPARE(up()->uploadResults->text(), kDragHere);
    QCOMPARE(up()->uploadImage->picture(), logo());
    QVERIFY(svc().requests().isEmpty());
}

void TestUpload::notAPictureLeavesWell_data() {
    QTest::addColumn<bool>("asFile");
    QTest::newRow("file named .jpg") << true;
    QTest::newRow("picture data that does not decode") << false;
}

void TestUpload::notAPictureLeavesWell() {
    QFETCH(bool, asFile);
    QTemporaryDir dir;
    // A file named .jpg whose 22 bytes do not decode as a picture.
    const QString bad = writeFile(dir, "holiday.jpg", QByteArray("\xff\xd8 this is no picture", 22));
    open();
    // A picture uploaded before stays in the well.
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    const QImage earlier = testPicture({200, 100});
    dropAndWait(earlier, kThanks);
    // Counting the boxes here shows that the bad drop adds none, not even the confirmation.
    const int boxes = int(f.boxes().size());

    QMimeData item;
    if (asFile)
        item.setUrls({QUrl::fromLocalFile(bad)});
    else
        item.setData("application/x-qt-image", "garbage");
    QVERIFY(dropOnto(up()->uploadImage, &item));
    QTRY_COMPARE(up()->uploadResults->text(), kFailed);
    // After a drop that is not a picture, the previously uploaded picture stays in the well.
    QCOMPARE(up()->uploadImage->picture(), earlier);
    QCOMPARE(f.boxes().size(), boxes);
    QCOMPARE(svc().requestsTo(kUploadPath).size(), 1);
}

void TestUpload::tempFileGone_data() {
    QTest::addColumn<QString>("path"); // how the upload ends
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logo");
    // Each row is one way an upload can end. When the service answered, the picture stays; when
    // the transfer failed, the logo is put back.
    QTest::newRow("success") << "ok" << kThanks << false;
    QTest::newRow("refused by the service") << "error"
                                            << "Not allowed" << false;
    QTest::newRow("empty answer") << "empty" << kFailed << true;
    QTest::newRow("answer cut off") << "cut" << kFailed << true;
    QTest::newRow("timed out mid-answer") << "timeout" << kFailed << true;
    QTest::newRow("service unreachable") << "unreachable" << kFailed << true;
}

void TestUpload::tempFileGone() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(bool, logo);
    open();
    const QByteArray okBody = R"({"status":"ok","success":"Thank you, your photo will be reviewed"})";
    Reply reply = Reply::json(okBody);
    if (path == "error")
        reply = errorReply("Not allowed");
    else if (path == "empty")
        reply = Reply::empty();
    else if (path == "cut" || path == "timeout")
        reply = Reply::json(okBody).dripped(10, 0);
    if (path == "cut" || path == "timeout") reply.stall = true;
    const auto at = watchSend(reply);
    // A short upload time-out lets the held reply end in the client's time-out.
    if (path == "timeout") Http::setUploadTimeout(300);
    if (path == "unreachable") qputenv("ORVELLE_API_URL", "https://127.0.0.1:1");

    // The first ten bytes go out, then the service holds the rest: "cut" closes the connection at once,
    // "timeout" keeps it open until the client gives up.
    std::atomic<bool> uploadDone = false;
    std::thread releaser;
    if (path == "cut")
        releaser = std::thread([this, &uploadDone] {
            while (!uploadDone && svc().requestsTo(kUploadPath).isEmpty())
                std::this_thread::yield();
            svc().releaseStalls();
        });

    const QImage picture = testPicture({1024, 768});
    std::unique_ptr<QMimeData> item(pictureData(picture));
    QVERIFY(dropOnto(up()->uploadImage, item.get()));
    QTRY_COMPARE(up()->uploadResults->text(), text);
    uploadDone = true;
    // Joining before the checks ensures the thread no longer uses uploadDone, which it captured by
    // reference.
    if (releaser.joinable()) releaser.join();
    svc().exportEnvironment();

    QVERIFY(!QFile::exists(tempFile()));
    // In fast mode, 1024 x 768 is shown as 600 x 450 after a service answer.
    QCOMPARE(up()->uploadImage->picture(), logo ? ::logo() : pictureAtSize(picture, {600, 450}));
    std::lock_guard guard(at->lock);
    // Only the unreachable row never reaches the hook. Wherever the request arrived, the temporary
    // file was already gone.
    QCOMPARE(at->seen, path != "unreachable");
    QVERIFY(!at->seen || !at->tempFileThere);
}

void TestUpload::noFolderForThePhotoSendsNothing() {
    open();
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    // No private runtime folder, and a temporary folder where none can be made.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    // The scope guard puts both variables back even when a check below fails and returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temp);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    // A nested folder under the old temporary folder that does not exist.
    qputenv("TMPDIR", temp + "/missing/tmp");
    const QString text =
        QStringLiteral("The photo could not be prepared, so nothing was sent (is the disk full?)");
    dropAndWait(testPicture({800, 600}), text);
    // The text fits within the label's width.
    QVERIFY(up()->uploadResults->fontMetrics().horizontalAdvance(text) <= up()->uploadResults->width());
    // The confirmation is still asked; the preparation fails only after it.
    QCOMPARE(f.boxes().last(), kConfirm);
    QCOMPARE(up()->uploadImage->picture(), logo());
    QVERIFY(svc().requestsTo(kUploadPath).isEmpty());
}

void TestUpload::notSignedInSendsEmptyKey() {
    open();
    svc().onPath(kUploadPath, errorReply("You are not signed in"));
    const QImage picture = testPicture({100, 100});
    dropAndWait(picture, "You are not signed in");
    QCOMPARE(svc().requestsTo(kUploadPath).first().body, bodyHead("") + jpegOf(picture) + bodyTail());
}

void TestUpload::handlesNoEventsWhileWaiting() {
    open();
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    up()->uploadImage->setPicture(testPicture({100, 100}));
    bool timerRan = false;
    // This zero-delay timer fires as soon as any event processing happens.
    QTimer::singleShot(0, w(), [&] { timerRan = true; });
    up()->SKEVprocessFile();
    // The upload ran to its final text without dispatching the pending timer.
    QVERIFY(!timerRan);
    QCOMPARE(up()->uploadResults->text(), kThanks);
    QTRY_VERIFY(timerRan);
}

namespace {

// What a test saw while the service held an upload; shared, so calls still queued when a check fails
// find it alive.
struct HeldUpload {
    std::mutex lock;
    int paints = 0;
    QSet<int> frames; // the steps of the busy sign's spin that were drawn
    // Released on the fourth paint; the hook waits on it.
    QSemaphore enoughPaints;
    std::atomic<bool> timerRan = false;
    std::atomic<bool> queuedRan = false;
    // The status text at the moment the queued click landed.
    QString textAtClick;
};

// Counts the paints of a busy sign and the steps of its spin they showed.
class PaintWatch : public QObject {
public:
    // Parented to the busy sign, so the watch is deleted with it.
    PaintWatch(BusyIndicator* sign, std::shared_ptr<HeldUpload> held)
        : QObject(sign)
        , m_sign(sign)
        , m_held(std::move(held)) {
        sign->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_sign && event->type() == QEvent::Paint) {
            std::lock_guard guard(m_held->lock);
            m_held->frames.insert(m_sign->frame());
            // Released once, exactly when the count reaches 4.
            if (++m_held->paints == 4) m_held->enoughPaints.release();
        }
        // Returning false lets every paint go through.
        return false;
    }

private:
    BusyIndicator* m_sign;
    std::shared_ptr<HeldUpload> m_held;
};

} // namespace

// While the service holds the upload the window goes on being drawn with its busy sign moving, and
// nothing of the program runs: a timer due, a queued call, a click. They run once the upload has ended,
// after its outcome is shown, not inside it.
void TestUpload::drawsButRunsNothingWhileWaiting() {
    open();
    // The window must be on screen for paint events to happen while the upload is held.
    QVERIFY(QTest::qWaitForWindowExposed(up()));
    up()->uploadImage->setPicture(testPicture({100, 100}));
    auto held = std::make_shared<HeldUpload>();
    new PaintWatch(up()->uploadWorking, held);
    auto* due = new QTimer(up());
    // An interval of 0 makes the timer due on any turn of an event loop.
    due->setInterval(0);
    connect(due, &QTimer::timeout, due, [held] { held->timerRan = true; });
    due->start();
    connect(up()->uploadTypeHD, &QRadioButton::clicked, up(),
            [held, label = up()->uploadResults] { held->textAtClick = label->text(); });
    struct Seen {
        bool painted = false;
        bool moved = false;
        // These start true and painted starts false, so a hook that never ran fails the checks.
        bool timer = true;
        bool queued = true;
        QString status;
    };
    auto seen = std::make_shared<Seen>();
    svc().onRequestHook([held, seen, label = QPointer<QLabel>(up()->uploadResults),
                         hd = QPointer<QRadioButton>(up()->uploadTypeHD)](
                            const FakeService::Request& r) -> std::optional<Reply> {
        if (r.path != kUploadPath) return std::nullopt;
        // Arrives while the upload waits; it would click the window's own button.
        QMetaObject::invokeMethod(
            qApp,
            [held, hd] {
                held->queuedRan = true;
                if (hd) QTest::mouseClick(hd, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        // Waits up to 20000 ms for four paints of the busy sign. Two or more different frames show
        // that it moved.
        seen->painted = held->enoughPaints.tryAcquire(1, 20000);
        {
            std::lock_guard guard(held->lock);
            seen->moved = held->frames.size() >= 2;
        }
        seen->timer = held->timerRan;
        seen->queued = held->queuedRan;
        seen->status = label ? label->text() : QString();
        return Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}});
    });
    up()->SKEVprocessFile();
    QVERIFY(seen->painted);
    QVERIFY(seen->moved);
    QVERIFY(!seen->timer);
    QVERIFY(!seen->queued);
    QCOMPARE(seen->status, QStringLiteral("Please wait... uploading your photo to SKEV"));
    // Neither the timer nor the queued call ran inside SKEVprocessFile.
    QVERIFY(!held->timerRan);
    QVERIFY(!held->queuedRan);
    QCOMPARE(up()->uploadResults->text(), kThanks);
    // The busy sign is hidden once the upload ends.
    QVERIFY(up()->uploadWorking->isHidden());
    QTRY_VERIFY(held->timerRan);
    // The click arrives after the upload and sees the final text, not the waiting text.
    QTRY_COMPARE(held->textAtClick, kThanks);
}

void TestUpload::ownTimeOutNotTheRequestOne() {
    open();
    // Far longer than the request time-out, well within the upload's own.
    Http::setTransferTimeout(100);
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}).delayed(600));
    dropAndWait(testPicture({100, 100}), kThanks);
}

// 12000 x 9000, the full resolution of many phones: Qt refuses to decode it whole (it needs more than
// its 128 MB limit). The fast mode decodes it straight at the size it sends; the HD mode sends pictures
// at their own size, so this one is refused with the upload's error text, and the window goes on.
void TestUpload::largePhoto_data() {
    QTest::addColumn<bool>("hd");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("uploaded");
    QTest::newRow("fast") << false << kThanks << QSize(600, 450);
    // An invalid size means nothing may be sent.
    QTest::newRow("HD") << true << kFailed << QSize();
}

void TestUpload::largePhoto() {
    QFETCH(bool, hd);
    QFETCH(QString, text);
    QFETCH(QSize, uploaded);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("phone.jpg"));
    // The 12000 x 9000 file is written without ever holding the whole picture in memory.
    QVERIFY(writeLargeJpeg(photo, 12000, 9000));
    open();
    up()->uploadTypeHD->setChecked(hd);
    svc().onPath(kUploadPath, Reply::json(QJsonObject{{"status", "ok"}, {"success", kThanks}}));
    QMimeData item;
    item.setUrls({QUrl::fromLocalFile(photo)});
    QVERIFY(dropOnto(up()->uploadImage, &item));
    QTRY_COMPARE(up()->uploadResults->text(), text);
    const QList<FakeService::Request> sent = svc().requestsTo(kUploadPath);
    // The number of upload requests follows from whether the row expects a size: one for fast
    // mode, none for HD.
    QCOMPARE(sent.size(), uploaded.isValid() ? 1 : 0);
    if (uploaded.isValid()) {
        QCOMPARE(uploadedPicture(sent.first().body, "").size(), uploaded);
        QCOMPARE(up()->uploadImage->picture().size(), uploaded);
    }

    // The window takes the next photo.
    svc().onPath(kUploadPath,
                 Reply::json(QJsonObject{{"status", "ok"}, {"success", QStringLiteral("Next one")}}));
    // After either outcome, a normal drop still uploads.
    dropAndWait(testPicture({200, 100}), QStringLiteral("Next one"));
}

ORVELLE_WINDOW_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
