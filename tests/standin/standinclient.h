#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

class StandinProcess;

using FormFields = QList<QPair<QString, QString>>;

// A plain HTTPS client for the service's tests: form posts, raw posts and GETs, trusting its CA.
class StandinClient {
public:
    struct Answer {
        int status = 0;
        QByteArray body; // as sent, when the request names its own Accept-Encoding
        bool failed = false;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray& name) const;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit StandinClient(const StandinProcess& service);

    static QByteArray encode(const FormFields& fields);

    Answer post(const QString& path, const QByteArray& body, const QByteArray& contentType,
                const Headers& headers = {});
    Answer get(const QString& path);
    QJsonObject api(const FormFields& fields);
    QJsonObject api(const QString& key, const QString& action, const FormFields& more = {});
    QString login(const QString& authCode);

private:
    Answer wait(class QNetworkReply* reply);

    QNetworkAccessManager m_manager;
    QSslConfiguration m_ssl;
    QString m_base;
};
