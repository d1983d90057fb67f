// Certificates the program must refuse: one from a CA it does not trust, one for another host name and an
// expired one. Every kind of request meets each of them on a second fake service; nothing may reach that
// service, and the member sees the request fail. A trusted certificate on the same second service is the
// control that shows the requests would otherwise have arrived.
#include "downloadpaths.h"
#include "duringrequest.h"
#include "foldertree.h"
#include "replies.h"
#include "testca.h"
#include "windowtest.h"

#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"

#include <QAction>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Reply = FakeService::Reply;

namespace {

enum class Cert { Trusted, UntrustedCa, OtherHost, Expired };

// A second fake service with the certificate of the row; the requests of the test are sent to it.
std::unique_ptr<FakeService> serviceWith(Cert cert) {
    auto service = std::make_unique<FakeService>();
    bool started = false;
    switch (cert) {
    case Cert::Trusted:
        started = service->start();
        break;
    case Cert::UntrustedCa:
    case Cert::OtherHost:
    case Cert::Expired: {
        const auto kind = cert == Cert::UntrustedCa ? TestCa::BadCertificate::UntrustedCa
                          : cert == Cert::OtherHost ? TestCa::BadCertificate::OtherHost
                                                    : TestCa::BadCertificate::Expired;
        const TestCa::ServerFiles files = TestCa::badServerFiles(kind);
        started = service->start(files.cert, files.key);
        break;
    }
    }
    if (!started) qFatal("the second fake service cannot listen");
    return service;
}

void sendRequestsTo(const FakeService& service) {
    const QByteArray url = service.baseUrl().toUtf8();
    qputenv("ORVELLE_API_URL", url);
    qputenv("ORVELLE_WEB_URL", url);
}

void addCertificateRows(const std::function<void(const QByteArray& certName, Cert cert)>& add) {
    add("trusted (control)", Cert::Trusted);
    add("untrusted CA", Cert::UntrustedCa);
    add("other host name", Cert::OtherHost);
    add("expired", Cert::Expired);
}

} // namespace

Q_DECLARE_METATYPE(Cert)

class TestTls : public WindowTest {
    Q_OBJECT
    QTemporaryDir temp;

private slots:
    void initTestCase() {
        // The program's temporary folders, so a picture that got through would show.
        useTemporaryFolder(temp);
        const QString runtime = QDir(temp.path()).filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void cleanup() {
        f.destroy();
        for (const QString& folder : {temp.path(), TempFolder::path()})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(QDir(folder).filePath(name));
        svc().exportEnvironment();
    }

    void apiCalls_data();
    void apiCalls();
    void downloads_data();
    void downloads();
    void upload_data();
    void upload();
};

void TestTls::apiCalls_data() {
    QTest::addColumn<Cert>("cert");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failure"); // the status line when the certificate is refused
    addCertificateRows([](const QByteArray& certName, Cert cert) {
        QTest::newRow(certName + ", operation") << cert << "newmsgs"
                                                << "Connection failed";
        QTest::newRow(certName + ", sign-in") << cert << "login"
                                              << "Connection failed in login";
        QTest::newRow(certName + ", sign-out") << cert << "logout"
                                               << "Error: signout not complete";
    });
}

void TestTls::apiCalls() {
    QFETCH(Cert, cert);
    QFETCH(QString, action);
    QFETCH(QString, failure);
    const bool signingIn = action == QLatin1String("login");
    if (!signingIn) f.signIn();
    const std::unique_ptr<FakeService> other = serviceWith(cert);
    other->on("login", Reply::json(WindowFixture::loginReply()));
    other->on("logout", okReply());
    sendRequestsTo(*other);

    if (action == QLatin1String("newmsgs")) {
        w()->SKEVmsgCheck();
    } else {
        w()->setAuthCode(QStringLiteral("ABCD1234"));
        w()->SKEVlogin();
    }

    if (cert == Cert::Trusted) {
        QCOMPARE(other->count(action), 1);
        QVERIFY(statusInfo()->text() != failure);
        QCOMPARE(w()->SKEVconnected(), action != QLatin1String("logout"));
    } else {
        QCOMPARE(other->requests().size(), 0);
        QCOMPARE(statusInfo()->text(), failure);
        // A refused sign-out leaves the member signed in: the key was never given back.
        QCOMPARE(w()->SKEVconnected(), !signingIn);
    }
    QVERIFY(f.boxes().isEmpty());
}

void TestTls::downloads_data() {
    QTest::addColumn<Cert>("cert");
    QTest::addColumn<int>("path");
    const QList<DownloadPath> paths = downloadPaths();
    addCertificateRows([&](const QByteArray& certName, Cert cert) {
        for (int i = 0; i < paths.size(); ++i)
            QTest::newRow(certName + ", " + paths.at(i).name.toUtf8()) << cert << i;
    });
}

// The answer that names the picture comes from the trusted service; the picture itself is to come from
// the second one, named while the window waits for that answer.
void TestTls::downloads() {
    QFETCH(Cert, cert);
    QFETCH(int, path);
    const DownloadPath download = downloadPaths().at(path);
    const bool accepted = cert == Cert::Trusted;
    const QString value = QStringLiteral("555");
    const std::unique_ptr<FakeService> other = serviceWith(cert);
    other->onRequestHook([](const FakeService::Request& r) -> std::optional<Reply> {
        if (r.method == "GET") return pictureReply(40, 60);
        return std::nullopt;
    });
    download.prepare(f, value);
    svc().clearRequests();
    const FolderTree before = FolderTree::of(temp.path());
    answerAfterStep(
        svc(), actionIs(download.action), [&] { sendRequestsTo(*other); },
        [&](const FakeService::Request&) { return download.answer(value); });

    download.run(f, value);

    QTRY_COMPARE(svc().count(download.action), 1);
    QTRY_VERIFY(!working()->isVisible());
    for (const FakeService::Request& r : svc().requests())
        QVERIFY2(r.method != "GET", qPrintable(r.path));
    const QStringList written = FolderTree::of(temp.path()).changesSince(before);
    if (accepted) {
        QCOMPARE(other->requests().size(), 1);
        QCOMPARE(other->requests().first().method, QByteArray("GET"));
        QVERIFY2(!written.isEmpty(), "the control download wrote nothing");
    } else {
        QCOMPARE(other->requests().size(), 0);
        QCOMPARE(written, QStringList());
    }
}

void TestTls::upload_data() {
    QTest::addColumn<Cert>("cert");
    addCertificateRows([](const QByteArray& certName, Cert cert) { QTest::newRow(certName) << cert; });
}

// The photo goes to the second service; the temporary JPEG must be gone whether it was refused or sent.
void TestTls::upload() {
    QFETCH(Cert, cert);
    f.signIn();
    w()->menuItem(QStringLiteral("FileUpload"))->trigger();
    MessageBox::clearShown();
    const std::unique_ptr<FakeService> other = serviceWith(cert);
    other->onPath(
        QStringLiteral("/v4/upload.php"),
        Reply::json(QJsonObject{{"status", "ok"}, {"success", "Thank you, your photo will be reviewed"}}));
    sendRequestsTo(*other);

    dropPhotoToUpload();
    if (QTest::currentTestFailed()) return;

    const QString seen = w()->uploaderWindow()->uploadResults->text();
    if (cert == Cert::Trusted) {
        QCOMPARE(other->requests().size(), 1);
        QCOMPARE(seen, QStringLiteral("Thank you, your photo will be reviewed"));
    } else {
        QCOMPARE(other->requests().size(), 0);
        QCOMPARE(seen, QStringLiteral("Sorry, an error occurred during uploading"));
    }
    QVERIFY(!QFile::exists(TempFolder::filePath(QStringLiteral("uploadTMP.jpg"))));
}

ORVELLE_WINDOW_TEST_MAIN(TestTls)
#include "tst_tls.moc"
