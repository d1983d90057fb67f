#pragma once

// The events calendar without widgets: the rows of eventList, the texts of the detail view, the event
// picture's file name and address, and how the picture is fitted onto the 200 x 200 canvas.

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Rows read from a "calendar" array: title, start date as sent, position in the array. On a key error
// (an entry that is no object, or a title or start date that is not text) rows holds the entries
// before the faulty one.
struct CalendarRows {
    QList<QStringList> rows;
    bool keyError = false;
};
CalendarRows calendarRows(const QJsonArray& calendar);

// What the detail view shows of one event.
struct EventDetail {
    QString title;
    QString description; // "description", line feed, carriage return, "location"
    // What the detail view shows: the description as sanitised HTML (members write it), a line end
    // each for the line feed and the carriage return, and the location as plain text.
    QString descriptionHtml;
    QString timeText;
    QString event; // the event id
    QString img;   // the picture's file name as sent; empty: no picture
};

// Reads the keys the detail view needs; "finish" only with a start time, "eventend" only without one.
// No value when one of them is missing or is not text.
std::optional<EventDetail> readEventDetail(const QJsonObject& event);

// "From 19:30 to 23:00 on 05 Mar '18", "From 19:30 on ...", "From 05 Mar '18 until 07 Mar '18" or empty.
QString eventTimeText(const QString& time, const QString& finish, const QString& eventstart,
                      const QString& eventend);

// "img" names a file in the temporary folder: only a plain name is taken, never a path.
bool isPlainFileName(const QString& name);

// The picture's address: "/v4/photos/events/" + event + "/" + img on the API host, each part one
// percent-encoded path segment. No value when either part cannot be one.
std::optional<QUrl> eventPictureUrl(const QUrl& apiBase, const QString& event, const QString& img);

// The side of the event canvas.
inline constexpr int kEventCanvasSide = 200;

// Where a picture of this size is drawn on the canvas: its proportions kept, the longer side filling
// the canvas, centred. Integer products, divisions with the fraction dropped. Empty for an empty size.
QRect eventPictureFit(QSize source);

// The canvas picture: transparent, with the source drawn into eventPictureFit(source.size()).
QImage fitEventPicture(const QImage& source);

// Reads a picture file and fits it. A large picture is scaled while it is decoded, which is far quicker
// than decoding it whole. Null when the file is not a regular file of at most the picture cap, or does
// not decode as a picture.
QImage loadEventPicture(const QString& file);
