/*
 * Turns a "calendar" array and one event object into the texts the detail view shows, builds the
 * event picture's address, and fits a decoded picture onto the square canvas. readEventDetail
 * sends the description and then the location through one shared MemberHtmlBudget, and builds the
 * time line with eventTimeText. loadEventPicture reads the file and asks eventPictureFit for the
 * target size so the reader scales while decoding. fitEventPicture then centres the result on a
 * transparent canvas.
 */
#include "events/calendartext.h"

#include "members/memberhtml.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/reply.h"
#include "service/tempfolder.h"
#include "service/timefmt.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// "1930" -> "19:30": the first two and the last two characters, whatever lies between.
QString clockText(const QString& hhmm) {
    return hhmm.left(2) + QLatin1Char(':') + hhmm.right(2);
}

} // namespace

CalendarRows calendarRows(const QJsonArray& calendar) {
    CalendarRows result;
    result.rows.reserve(calendar.size());
    // The third cell is the entry's index i, so a row still finds its calendar entry after the
    // rows are reordered. The loop stops at the first faulty entry, and later valid entries are
    // not listed.
    for (qsizetype i = 0; i < calendar.size(); ++i) {
        const QJsonValue entry = calendar.at(i);
        const std::optional<QString> title =
            entry.isObject() ? readText(entry.toObject(), key("title")) : std::nullopt;
        const std::optional<QString> start =
            entry.isObject() ? readText(entry.toObject(), key("eventstart")) : std::nullopt;
        if (!title || !start) {
            result.keyError = true;
            break;
        }
        result.rows.append({*title, *start, QString::number(i)});
    }
    return result;
}

std::optional<EventDetail> readEventDetail(const QJsonObject& event) {
    const auto title = readText(event, key("title"));
    const auto description = readText(event, key("description"));
    const auto location = readText(event, key("location"));
    const auto start = readText(event, key("eventstart"));
    const auto time = readText(event, key("time"));
    const auto id = readText(event, key("event"));
    const auto img = readText(event, key("img"));
    if (!title || !description || !location || !start || !time || !id || !img) return std::nullopt;
    std::optional<QString> finish;
    std::optional<QString> end;
    // Only one of "finish" and "eventend" is read, depending on whether "time" is empty. That one
    // must be present as text, though it may be empty.
    if (time->isEmpty())
        end = readText(event, key("eventend"));
    else
        finish = readText(event, key("finish"));
    if (!finish && !end) return std::nullopt;

    EventDetail detail;
    detail.title = *title;
    detail.description = *description + QChar(10) + QChar(13) + *location;
    // The location only gets what the description leaves. If the description was cut, budget.cut
    // is set and sanitizeMemberHtml returns an empty string for the location.
    MemberHtmlBudget budget; // one for the description and the place together, in this order
    const QString descriptionHtml = sanitizeMemberHtml(*description, &budget);
    detail.descriptionHtml =
        descriptionHtml + QStringLiteral("<br><br>") + memberPlainHtml(*location, &budget);
    detail.timeText = eventTimeText(*time, finish.value_or(QString()), *start, end.value_or(QString()));
    detail.event = *id;
    detail.img = *img;
    return detail;
}

QString eventTimeText(const QString& time, const QString& finish, const QString& eventstart,
                      const QString& eventend) {
    // With a start time, eventend is ignored. With neither a time nor an eventend, the result is
    // empty.
    if (!time.isEmpty()) {
        QString text = QStringLiteral("From ") + clockText(time);
        if (!finish.isEmpty()) text += QStringLiteral(" to ") + clockText(finish);
        return text + QStringLiteral(" on ") + FormatSKEVdate(eventstart);
    }
    if (!eventend.isEmpty())
        return QStringLiteral("From ") + FormatSKEVdate(eventstart) + QStringLiteral(" until ") +
               FormatSKEVdate(eventend);
    return QString();
}

// A leading dot rules out "." and "..". Both slash kinds and NUL are refused, so the name stays
// one file in the temporary folder.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<QUrl> eventPictureUrl(const QUrl& apiBase, const QString& event, const QString& img) {
    if (!isPlainFileName(img)) return std::nullopt;
    return withPathSegments(
        apiBase, {QStringLiteral("v4"), QStringLiteral("photos"), QStringLiteral("events"), event, img});
}

QRect eventPictureFit(QSize source) {
    const qint64 w = source.width();
    const qint64 h = source.height();
    // qint64 keeps w * side from overflowing for any int side. Example: 400 x 100 takes the else
    // branch, giving height 100*200/400 = 50 and y = 75, so QRect(0, 75, 200, 50). For 150 x 300,
    // width 100 and x = 50. A square or a small picture fills the whole 200 x 200.
    if (w <= 0 || h <= 0) return QRect();
    constexpr int side = kEventCanvasSide;
    int drawnWidth = side;
    int drawnHeight = side;
    if (w < h)
        drawnWidth = static_cast<int>(static_cast<double>(w * side) / static_cast<double>(h));
    else
        drawnHeight = static_cast<int>(static_cast<double>(h * side) / static_cast<double>(w));
    const int x = static_cast<int>((side - drawnWidth) / 2.0);
    const int y = static_cast<int>((side - drawnHeight) / 2.0);
    return QRect(x, y, drawnWidth, drawnHeight);
}

QImage fitEventPicture(const QImage& source) {
    QImage canvas(kEventCanvasSide, kEventCanvasSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRect target = eventPictureFit(source.size());
    // An invalid or empty source gives the bare transparent canvas.
    if (target.isEmpty()) return canvas;
    // A painter's smooth scaling samples a large picture too sparsely when shrinking it; QImage averages.
    const QImage drawn = source.size() == target.size()
                             ? source
                             : source.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter(&canvas).drawImage(target.topLeft(), drawn);
    return canvas;
}

QImage loadEventPicture(const QString& file) {
    // Only a regular file is read: a pipe under the picture's name would hold the window for ever.
    const std::optional<QByteArray> bytes = readRegularFile(file, Http::kMaxPictureBytes);
    if (!bytes) return QImage();
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer);
    // If the format cannot report its size, reader.size() is invalid and target is empty. The
    // picture then decodes whole and fitEventPicture scales it.
    const QRect target = eventPictureFit(reader.size());
    if (!target.isEmpty()) reader.setScaledSize(target.size());
    const QImage picture = reader.read();
    if (picture.isNull()) return QImage();
    return fitEventPicture(picture);
}
