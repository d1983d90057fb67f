#include "service/timefmt.h"

#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <limits>

qint32 timeOffsetFrom(qint64 serverTimestamp, const QDateTime& nowLocal)
{
    const qint64 local = nowLocal.toSecsSinceEpoch() + nowLocal.offsetFromUtc();
    const qint64 diff = local - serverTimestamp;
    if (diff > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (diff < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(diff);
}

QDateTime utcToDate(qint64 t, qint32 offset)
{
    // Clamped far beyond any real date, so that adding the offset cannot overflow.
    constexpr qint64 kLimit = qint64(1) << 50;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(std::clamp(t, -kLimit, kLimit) + offset, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

QString formatSkevDate(const QString& date)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList pieces = date.split(QLatin1Char('-'));
    if (pieces.size() < 3)
        return date;
    bool ok = false;
    const int month = pieces.at(1).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return date;
    return pieces.at(2) + QLatin1Char(' ') + QLatin1String(months[month - 1]) + QLatin1String(" '")
           + pieces.at(0).right(2);
}
