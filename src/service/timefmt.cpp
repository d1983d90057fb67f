/*
 * Turns service timestamps into local calendar readings and display text, and reads numbers from
 * the leading part of text fields. A timestamp plus the sign-in's offset is split by readingOf
 * into a day and a second, which become a UTC QDateTime or, through cachedDateText's shared
 * tables, text in a locale's trimmed formats.
 */
#include "service/timefmt.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>

qint32 timeOffsetFrom(qint64 serverTimestamp, const QDateTime& nowLocal) {
    // Local wall-clock seconds: 1000 UTC in a zone at +3600 reads 4600; against a server at 900
    // the offset is 3700.
    const qint64 local = nowLocal.toSecsSinceEpoch() + nowLocal.offsetFromUtc();
    const qint64 diff = local - serverTimestamp;
    // Offsets beyond the 32-bit range are clamped to its ends rather than wrapped.
    if (diff > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (diff < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(diff);
}

namespace {

// The calendar reading of t + offset: the day since 1970-01-01 and the second of that day.
struct Reading {
    qint64 day;
    int second;
};

Reading readingOf(qint64 t, qint32 offset) {
    constexpr qint64 kDay = 86400;
    // Clamped far beyond any real date, so that adding the offset cannot overflow.
    constexpr qint64 kLimit = qint64(1) << 50;
    const qint64 s = std::clamp(t, -kLimit, kLimit) + offset;
    // Floor division, so times before 1970 fall on the day before: s = -1 gives day -1 and second
    // 86399, s = 90000 gives day 1 and second 3600.
    const qint64 day = s >= 0 ? s / kDay : -((-s + kDay - 1) / kDay);
    return {day, int(s - day * kDay)};
}

QDate dateOf(qint64 day) {
    // fromJulianDay takes a Julian day number; adding the epoch's makes day 0 the first of January
    // 1970.
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    return QDate::fromJulianDay(kEpochJulianDay + day);
}

QTime timeOf(int second) {
    return QTime::fromMSecsSinceStartOfDay(second * 1000);
}

} // namespace

QDateTime UTCtoDate(qint64 t, qint32 offset) {
    const Reading r = readingOf(t, offset);
    return QDateTime(dateOf(r.day), timeOf(r.second), Qt::UTC);
}

QString FormatSKEVdate(const QString& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList pieces = date.split(QLatin1Char('-'));
    // Only the month is checked: "2018-13-05" comes back unchanged, while pieces past the third
    // are ignored and the year's last two characters are taken.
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
        // Digits after the eighteenth are counted but not added, so whole never overflows; the
        // fast path below takes at most 15 anyway.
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
    // No digit on either side of a point, as in "-" or "abc", reads as 0.
    if (digits == 0) return 0;
    // An exponent counts only with digits after it: "12e" reads as 12 and "1.5e3x" as 1500.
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
    // The cast drops the fraction toward zero: "12.9" is 12 and "-1.5" is -1.
    return static_cast<qint64>(d);
}

QString abbreviatedDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // weekday takes "ddd" or "dddd" with the separators after it; loose then strips separators
    // left at either end, a trailing full stop excepted. "dddd, MMMM d, yyyy" becomes "MMM d,
    // yyyy".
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

DateTextOf cachedDateText(qint32 offset, DateText::Style style, const QLocale& locale) {
    struct Cache {
        DateText format;
        QHash<qint64, QString> days;
        QHash<int, QString> times;
    };
    // Behind a shared pointer, every copy of the returned function fills and reads one set of
    // tables; times hold at most 86400 entries.
    auto cache = std::make_shared<Cache>(Cache{DateText(locale, style), {}, {}});
    return [cache, offset](qint64 t) {
        const Reading r = readingOf(t, offset);
        auto date = cache->days.constFind(r.day);
        if (date == cache->days.cend()) date = cache->days.insert(r.day, cache->format.date(dateOf(r.day)));
        auto time = cache->times.constFind(r.second);
        if (time == cache->times.cend())
            time = cache->times.insert(r.second, cache->format.time(timeOf(r.second)));
        return *date + QLatin1Char(' ') + *time;
    };
}

QString DateText::date(QDate date) const {
    return m_locale.toString(date, m_dateFormat);
}

QString DateText::time(QTime time) const {
    return m_locale.toString(time, m_timeFormat);
}
