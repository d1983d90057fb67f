// Time offset, timestamp conversion and date texts. The input is three lines as the service sends
// their values: a message's "created" text, the sign-in reply's "timestamp" and a calendar date.
#include "fuzzcheck.h"
#include "messages/rows.h"
#include "service/reply.h"
#include "service/timefmt.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// The local clock of the member's computer at sign-in, fixed so that each input gives one result.
const QDateTime kSignInClock(QDate(2024, 3, 31), QTime(1, 30, 15), Qt::UTC);

QString line(const QStringList& lines, int index) {
    return index < lines.size() ? lines[index] : QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with daylight-saving changes: the conversion gives readings that fall in the hour the
    // clocks skip, which the listing's own day arithmetic must show the same way.
    setenv("TZ", "Europe/London", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(QLatin1Char('\n'));

    const qint64 created = createdSeconds(line(lines, 0));
    const QJsonObject server{{QStringLiteral("timestamp"), line(lines, 1)}};
    const qint32 offset =
        timeOffsetFrom(readInt64(server, QStringLiteral("timestamp")).value_or(0), kSignInClock);

    static const QList<QLocale> locales{QLocale::c(), QLocale(QLocale::English, QLocale::UnitedKingdom),
                                        QLocale(QLocale::German, QLocale::Germany),
                                        QLocale(QLocale::Arabic, QLocale::Egypt)};
    const QLocale& locale = locales[static_cast<qsizetype>(size % static_cast<size_t>(locales.size()))];
    const QDateTime local = UTCtoDate(created, offset);
    FUZZ_CHECK(listingDates(offset, locale)(created) == DateText(locale)(local));

    const QString date = line(lines, 2);
    const QString shown = FormatSKEVdate(date);
    // The day piece, a month abbreviation and the year's last two characters, or the text unchanged.
    const QStringList pieces = date.split(QLatin1Char('-'));
    if (shown != date) FUZZ_CHECK(pieces.size() >= 3 && shown.startsWith(pieces[2] + QLatin1Char(' ')));
    return 0;
}
