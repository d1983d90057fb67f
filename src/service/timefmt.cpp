#include "service/timefmt.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <limits>

qint32 timeOffsetFrom(qint64 serverTimestamp, const QDateTime& nowLocal) {
    const qint64 local = nowLocal.toSecsSinceEpoch() + nowLocal.offsetFromUtc();
    const qint64 diff = local - serverTimestamp;
    if (diff > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (diff < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(diff);
}

QDateTime utcReading(qint64 t, qint32 offset) {
    // Clamped far beyond any real date, so that adding the offset cannot overflow.
    constexpr qint64 kLimit = qint64(1) << 50;
    return QDateTime::fromSecsSinceEpoch(std::clamp(t, -kLimit, kLimit) + offset, QTimeZone::utc());
}

QDateTime utcToDate(qint64 t, qint32 offset) {
    const QDateTime utc = utcReading(t, offset);
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

QString formatSkevDate(const QString& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList pieces = date.split(QLatin1Char('-'));
    if (pieces.size() < 3) return date;
    bool ok = false;
    const int month = pieces.at(1).toInt(&ok);
    if (!ok || month < 1 || month > 12) return date;
    return pieces.at(2) + QLatin1Char(' ') + QLatin1String(months[month - 1]) + QLatin1String(" '") +
           pieces.at(0).right(2);
}

namespace {
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

double leadingNumber(QStringView t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    const bool negative = i < n && t[i] == QLatin1Char('-');
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    qsizetype digits = 0;
    qint64 whole = 0;
    for (; i < n && isAsciiDigit(t[i]); ++i) {
        whole = digits < 18 ? whole * 10 + (t[i].unicode() - '0') : whole;
        ++digits;
    }
    // A whole number of up to 15 digits (member numbers, timestamps: every sort key of a long list) is
    // exact as a double; the general conversion costs ten times more.
    const bool moreFollows =
        i < n && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'));
    if (digits > 0 && digits <= 15 && !moreFollows) return negative ? -double(whole) : double(whole);
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < n && isAsciiDigit(t[i]); ++i)
            ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) ++j;
        if (j < n && isAsciiDigit(t[j])) {
            while (j < n && isAsciiDigit(t[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = t.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

qint64 createdSeconds(QStringView text) {
    const double d = leadingNumber(text);
    // Beyond this the conversion to a 64-bit integer is undefined; no real timestamp comes near it.
    constexpr double kLimit = 9.0e18;
    if (d >= kLimit) return std::numeric_limits<qint64>::max();
    if (d <= -kLimit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

QString abbreviatedDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd?[,.\\s\u060C]*"));
    static const QRegularExpression loose(QStringLiteral("^[,.\\s\u060C]+|[,\\s\u060C]+$"));
    format.remove(weekday);
    format.remove(loose);
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return format.isEmpty() ? locale.dateFormat(QLocale::ShortFormat) : format;
}

QString shortTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The separator before the seconds goes with them; a fraction of a second too.
    static const QRegularExpression seconds(QStringLiteral("[:.,]?s{1,2}(?:[.,]z+)?"));
    format.remove(seconds);
    return format.trimmed();
}

DateText::DateText(const QLocale& locale, Style style)
    : m_locale(locale)
    , m_dateFormat(style == Short ? locale.dateFormat(QLocale::ShortFormat) : abbreviatedDateFormat(locale))
    , m_timeFormat(shortTimeFormat(locale)) {}

QString DateText::operator()(const QDateTime& local) const {
    return date(local.date()) + QLatin1Char(' ') + time(local.time());
}

QString DateText::date(QDate date) const {
    return m_locale.toString(date, m_dateFormat);
}

QString DateText::time(QTime time) const {
    return m_locale.toString(time, m_timeFormat);
}
