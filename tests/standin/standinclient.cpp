/*
 * Sends HTTPS requests to a running service process and blocks until each reply is complete. The
 * constructor copies the default SSL configuration and adds the service's CA file to it; every
 * request then uses that configuration. post() and get() build a request and hand the reply to
 * wait(), which runs a local event loop and copies the status, body and headers into an Answer.
 * api() form-encodes fields, posts them to /v4/api.php and parses the reply as a JSON object.
 * login() is one such api call and returns the session key.
 */
#include "standinclient.h"

#include "standin_process.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

StandinClient::StandinClient(const StandinProcess& service)
    : m_base(service.baseUrl()) {
    m_ssl = QSslConfiguration::defaultConfiguration();
    m_ssl.addCaCertificates(QSslCertificate::fromPath(service.caFile()));
}

QByteArray StandinClient::encode(const FormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Fields are joined with '&' in list order; an empty list gives an empty body.
        if (!body.isEmpty()) body += '&';
        // Percent-encoding writes a space as %20, which is then turned into '+' as form encoding
        // expects. For example {"TEXT", "a b"} becomes TEXT=a+b. A literal '+' is already %2B, so
        // it cannot be confused with a space.
        body += QUrl::toPercentEncoding(name).replace("%20", "+") + '=' +
                QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return body;
}

StandinClient::Answer StandinClient::wait(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is skipped when the reply is already finished, because finished would never fire
    // again to quit it.
    if (!reply->isFinished()) loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // failed is set only for transport errors with no HTTP status at all. A 404 or 500 reply keeps
    // failed false, so callers check status instead.
    answer.failed = reply->error() != QNetworkReply::NoError && answer.status == 0;
    // The reply is freed later, on a later pass of an event loop, after its data has been copied
    // out.
    reply->deleteLater();
    return answer;
}

// Header names are compared ignoring case. The first match wins, and a missing header gives an
// empty array.
QByteArray StandinClient::Answer::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

StandinClient::Answer StandinClient::post(const QString& path, const QByteArray& body,
                                          const QByteArray& contentType, const Headers& headers) {
    // The path is appended to the base with no separator, so every path passed in starts with '/'.
    QNetworkRequest request(QUrl(m_base + path));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setSslConfiguration(m_ssl);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Orvelle/1.4.7 (Macintosh)"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A request with no transfer progress for 20 s is aborted. wait() still returns, with failed
    // set when no status arrived.
    request.setTransferTimeout(20000);
    return wait(m_manager.post(request, body));
}

StandinClient::Answer StandinClient::get(const QString& path) {
    QNetworkRequest request(QUrl(m_base + path));
    request.setSslConfiguration(m_ssl);
    request.setTransferTimeout(20000);
    return wait(m_manager.get(request));
}

QJsonObject StandinClient::api(const FormFields& fields) {
    const Answer answer =
        post(QStringLiteral("/v4/api.php"), encode(fields), "application/x-www-form-urlencoded");
    // A body that is not a JSON object yields an empty object, so a broken reply shows up as a
    // missing "status".
    return QJsonDocument::fromJson(answer.body).object();
}

QJsonObject StandinClient::api(const QString& key, const QString& action, const FormFields& more) {
    // AUTH and ACTION come first, followed by the extra fields in their given order.
    FormFields fields{{QStringLiteral("AUTH"), key}, {QStringLiteral("ACTION"), action}};
    fields += more;
    return api(fields);
}

QString StandinClient::login(const QString& authCode) {
    const QJsonObject reply =
        api({{QStringLiteral("ACTION"), QStringLiteral("login")},
             {QStringLiteral("APPKEY"), QStringLiteral("faf41437a9ab82386db2f6552052995d444ea9d4")},
             {QStringLiteral("USERKEY"), authCode}});
    // Returns an empty string when the reply has no auth.key, as happens when the code is refused.
    return reply.value(QStringLiteral("auth")).toObject().value(QStringLiteral("key")).toString();
}
