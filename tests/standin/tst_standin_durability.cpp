// skev-standin loses no acknowledged message when it is killed outright in the middle of a request and
// started again on the same data: every message it answered "ok" for is there, with its text.
#include "standin_process.h"
#include "standinclient.h"

#include <QDir>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

// One value from the database file as another process sees it, read-only beside the running service.
QString pragma(const QString& dataDir, const char* sql) {
    // The handle is closed even when opening fails, since sqlite3_open_v2 can still hand back a
    // handle; sqlite3_close on null does nothing.
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dataDir).filePath(QStringLiteral("skev.sqlite")));
    QString value;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Only the first column of the first row is read. If preparing or stepping fails, value
        // stays empty, so the caller's comparison with "wal" or "ok" fails instead of passing.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // sqlite3_finalize accepts a null statement, so it runs whether or not prepare succeeded.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

class TestStandinDurability : public QObject {
    Q_OBJECT

private slots:
    void acknowledgedMessagesSurviveKill();
};

void TestStandinDurability::acknowledgedMessagesSurviveKill() {
    // The temporary directory outlives both service instances, so the restarted service opens the
    // same database files.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Filled only after a reply's status is "ok", so it holds exactly the acknowledged messages.
    // Keying by msgid means a repeated id would keep just the last text.
    QMap<QString, QString> acknowledged; // message id -> text
    {
        StandinProcess service({}, data.path());
        QVERIFY2(service.isReady(), qPrintable(service.errorString()));
        // A commit is on disk when it returns, without waiting for a checkpoint.
        QCOMPARE(pragma(service.dataDir(), "PRAGMA journal_mode"), QStringLiteral("wal"));

        StandinClient client(service);
        const QString keyA = client.login(service.authCodeA());
        QCOMPARE(keyA.size(), 32);
        // Forty sends, each checked for "ok" before its id is recorded.
        for (int n = 0; n < 40; ++n) {
            const QString text = QStringLiteral("Acknowledged message %1").arg(n);
            const QJsonObject reply = client.api(
                keyA, QStringLiteral("send"),
                {{QStringLiteral("ID"), StandinProcess::memberB()}, {QStringLiteral("TEXT"), text}});
            QCOMPARE(reply.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
            acknowledged.insert(reply.value(QStringLiteral("msgid")).toString(), text);
        }

        // The next send is stored, then its answer is held after the headers: the kill lands while that
        // request is still being answered and more sends are on their way in.
        const StandinClient::Answer rule =
            client.post(QStringLiteral("/_control/fault"),
                        StandinClient::encode({{QStringLiteral("action"), QStringLiteral("send")},
                                               {QStringLiteral("kind"), QStringLiteral("drip")},
                                               {QStringLiteral("bytes"), QStringLiteral("1")},
                                               {QStringLiteral("ms"), QStringLiteral("60000")},
                                               {QStringLiteral("count"), QStringLiteral("1")}}),
                        "application/x-www-form-urlencoded");
        QCOMPARE(rule.status, 200);

        QNetworkAccessManager manager;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(service.caFile()));
        // Sends go straight through QNetworkAccessManager, not StandinClient, so the test does not
        // wait for each answer. The caller owns the returned reply.
        const auto sendLater = [&](const QString& text) {
            QNetworkRequest request(QUrl(service.baseUrl() + QStringLiteral("/v4/api.php")));
            request.setSslConfiguration(ssl);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            return manager.post(request,
                                StandinClient::encode({{QStringLiteral("AUTH"), keyA},
                                                       {QStringLiteral("ACTION"), QStringLiteral("send")},
                                                       {QStringLiteral("ID"), StandinProcess::memberB()},
                                                       {QStringLiteral("TEXT"), text}}));
        };
        // Sent first so it is the single send (count 1) that the drip rule catches.
        std::unique_ptr<QNetworkReply> held(sendLater(QStringLiteral("Held message")));
        // Waits up to 20 s for a status code, meaning the response headers have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(), 20000);
        // No body byte has come yet, so the answer is being held after the headers.
        QCOMPARE(held->bytesAvailable(), 0);
        std::vector<std::unique_ptr<QNetworkReply>> inFlight;
        for (int n = 0; n < 8; ++n)
            inFlight.emplace_back(sendLater(QStringLiteral("In flight %1").arg(n)));
        // Gives the network manager a turn to start sending the eight queued requests.
        QCoreApplication::processEvents();
        // The held answer is still incomplete, so the kill lands in the middle of answering it.
        QVERIFY(!held->isFinished());

        // Whether the held and in-flight sends were stored is not checked; only acknowledged
        // messages must survive.
        service.kill();
    }

    StandinProcess restarted({}, data.path());
    QVERIFY2(restarted.isReady(), qPrintable(restarted.errorString()));
    // The restarted service must have left the database structurally sound after the abrupt kill.
    QCOMPARE(pragma(restarted.dataDir(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    StandinClient client(restarted);
    // Logs in as member B, the recipient of every send, to read the messages back.
    const QString keyB = client.login(restarted.authCodeB());
    QCOMPARE(keyB.size(), 32);
    // Each acknowledged id must be retrievable and carry exactly the text that was sent.
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
        const QJsonObject reply =
            client.api(keyB, QStringLiteral("message"), {{QStringLiteral("ID"), it.key()}});
        QCOMPARE(reply.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(
            reply.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toString(),
            it.value());
    }
}

QTEST_GUILESS_MAIN(TestStandinDurability)
#include "tst_standin_durability.moc"
