#pragma once

#include <QDateTime>
#include <QString>

// Seconds to add to service timestamps: the local zone's offset plus how far the local clock runs
// ahead of the service's.
qint32 timeOffsetFrom(qint64 serverTimestamp, const QDateTime& nowLocal);

// The local date-time whose calendar reading is the UTC reading of t + offset.
QDateTime utcToDate(qint64 t, qint32 offset);

// "2018-03-05" -> "05 Mar '18". Text that is not such a date comes back unchanged.
QString formatSkevDate(const QString& date);
