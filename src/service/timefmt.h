#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <functional>

// Seconds to add to service timestamps: the local zone's offset plus how far the local clock runs
// ahead of the service's.
qint32 timeOffsetFrom(qint64 serverTimestamp, const QDateTime& nowLocal);

// How every timestamp of the service is shown: the date and time of day read from t + offset as UTC,
// taken as the member's local date and time (offset is the sign-in's time offset, which holds the local
// zone). date() and time() are that reading; the value is kept in UTC so that no caller asks the system's
// zone, whose rules would move a reading that falls in a daylight-saving gap (and cost a file system
// look-up on every date of a long list).
QDateTime UTCtoDate(qint64 t, qint32 offset);

// "2018-03-05" -> "05 Mar '18". Text that is not such a date comes back unchanged.
QString FormatSKEVdate(const QString& date);

// The leading numeric value of a text, as a number field reads it: "12abc" is 12, "SKEV" and "» 12" are 0.
double leadingNumber(QStringView text);
// "created" as whole seconds: its leading numeric part, 0 without one.
qint64 createdSeconds(QStringView text);

// The local date in the locale's abbreviated form (month name shortened, no weekday), or in its short
// form, one space, the short time without seconds. The formats are worked out once, as a listing formats
// thousands of dates. The locale is the program's, the system's unless a test sets another.
class DateText {
public:
    enum Style { Abbreviated, Short };
    explicit DateText(const QLocale& locale = QLocale(), Style style = Abbreviated);
    QString operator()(const QDateTime& local) const;
    QString date(QDate date) const;
    QString time(QTime time) const;

private:
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
};

// Turns a service timestamp into the text of a date cell or line.
using DateTextOf = std::function<QString(qint64 seconds)>;

// DateText of UTCtoDate for many timestamps: each day and each time of day is formatted once, as a
// listing shows thousands of dates and a member list hundreds.
DateTextOf cachedDateText(qint32 offset, DateText::Style style = DateText::Abbreviated,
                          const QLocale& locale = QLocale());

// The long date format of a locale without its weekday and with the short month name.
QString abbreviatedDateFormat(const QLocale& locale);
// The short time format of a locale to the minute: some (C, for one) carry seconds, which no list has
// room for and a message time does not need.
QString shortTimeFormat(const QLocale& locale);
