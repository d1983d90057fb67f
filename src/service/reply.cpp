#include "service/reply.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

ParsedReply parseReply(const QByteArray& body, const char* fallback)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (body.isEmpty() || err.error != QJsonParseError::NoError || !doc.isObject())
        doc = QJsonDocument::fromJson(QByteArray(fallback));
    ParsedReply r;
    r.object = doc.object();
    r.hasStatus = r.object.value(QLatin1String("status")).isString();
    return r;
}

bool sameWord(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString statusOf(const QJsonObject& reply)
{
    return readText(reply, QStringLiteral("status")).value_or(QString());
}

StatusCheck checkStatus(const QJsonObject& reply)
{
    StatusCheck check;
    const QJsonValue status = reply.value(QLatin1String("status"));
    if (!status.isString())
        return check;
    check.status = status.toString();
    if (sameWord(check.status, "reauth")) {
        check.kind = StatusCheck::NotDone;
        return check;
    }
    if (!sameWord(check.status, "error")) {
        check.kind = StatusCheck::Ok;
        return check;
    }
    if (const std::optional<QString> info = readText(reply, QStringLiteral("info"))) {
        check.kind = StatusCheck::Error;
        check.info = *info;
    }
    return check;
}

static std::optional<QString> numberText(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    if (d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
}

std::optional<QString> readText(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isNull()) return QString();
    return std::nullopt;
}

bool hasValue(const QJsonObject& obj, const QString& key) {
    return obj.contains(key) && !obj.value(key).isNull();
}

std::optional<QJsonObject> readObject(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> readArray(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

std::optional<qint64> readInt64(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}
