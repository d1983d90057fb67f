// The events calendar: listing it into eventList, the detail view of the selected event with its
// picture, and the event's page on the website.
#include "events/calendarpart.h"
#include "events/calendartext.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/tempfolder.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

namespace {

const QString kListingKeyError = QStringLiteral("Key error in getSKEVcalendar");
const QString kDetailKeyError = QStringLiteral("Key error in eventList_Change");

} // namespace

CalendarPart::CalendarPart(const PartContext& context, const Controls& controls, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_controls(controls) {
    connect(m_controls.eventList, &ListBox::selectionChanged, this, &CalendarPart::eventList_Change);
    connect(m_controls.refreshCalendar, &QToolButton::clicked, this, &CalendarPart::refreshCalendar_Action);
    connect(m_controls.calView, &QPushButton::clicked, this, &CalendarPart::calView_Action);
}

void CalendarPart::eventsTabShown() {
    m_controls.eventDesc->show();
    if (!m_calendarListed) getSKEVcalendar();
}

void CalendarPart::eventsTabHidden() {
    m_controls.eventDesc->hide();
}

void CalendarPart::getSKEVcalendar() {
    m_controls.calView->setEnabled(false);
    m_controls.eventList->clearRows();
    m_controls.eventList->resetHeadingOrder();
    const RequestTicket ticket = m_controls.eventList->ticket();
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("calendar")}};
    // An "error" shows its text and the listing still goes on, should the reply hold a calendar.
    const Answer answer = m_context.client.request(fields, kListingKeyError, ReplyUse::EvenAfterError);
    if (answer.outcome != Answer::Ok && answer.outcome != Answer::Error) return;
    const std::optional<QJsonArray> calendar = readArray(*answer, QStringLiteral("calendar"));
    m_calendarList = calendar.value_or(QJsonArray());
    // Another listing filled the list while this one waited: rows must come from this reply alone.
    if (ticket.overtaken()) m_controls.eventList->clearRows();
    if (!calendar) {
        // The "error" text already tells what went wrong; a calendar missing from "ok" is a key error.
        if (answer) MessageBox::show(kListingKeyError);
        return;
    }
    const CalendarRows rows = calendarRows(*calendar);
    QList<ListRow> listRows;
    listRows.reserve(rows.rows.size());
    for (const QStringList& cells : rows.rows) {
        ListRow row;
        row.cells = cells;
        listRows.append(row);
    }
    // A fill stops when the list is cleared meanwhile; rows are then no longer this listing's.
    const bool filled = m_controls.eventList->fill(listRows);
    if (filled && !rows.rows.isEmpty()) m_calendarListed = true;
    if (filled && rows.keyError) MessageBox::show(kListingKeyError);
}

void CalendarPart::eventList_Change() {
    // The hidden column holds the event's place in calendarList, whatever order the rows are in. Read
    // before any wait: a refresh meanwhile deletes the rows.
    QList<QJsonObject> events;
    if (const int row = m_controls.eventList->selectedRow(); row >= 0) {
        bool isNumber = false;
        const int position = m_controls.eventList->value(row, EventValue::Position).toInt(&isNumber);
        if (isNumber && position >= 0 && position < m_calendarList.size())
            events.append(m_calendarList.at(position).toObject());
    }
    for (const QJsonObject& event : events) {
        const std::optional<EventDetail> detail = readEventDetail(event);
        if (!detail) {
            MessageBox::show(kDetailKeyError);
            continue;
        }
        m_controls.eventName->setText(detail->title);
        m_controls.eventDesc->setHtml(detail->descriptionHtml);
        m_controls.eventTime->setText(detail->timeText);
        m_controls.calView->setEnabled(true);
        m_currentEvent = detail->event;
        m_eventShown.advance();
        const RequestTicket shown = m_eventShown.ticket();

        // "img" becomes a file name in the temporary folder and a path segment: only a plain name will do.
        const std::optional<QUrl> address = eventPictureUrl(Endpoints::apiBase(), detail->event, detail->img);
        if (!address) {
            m_controls.eventCanvas->hide();
            continue;
        }
        // Pictures are kept by file name alone, for later selections and later runs.
        const QString file = TempFolder::filePath(detail->img);
        if (file.isEmpty()) continue; // no private folder: as a failed download
        if (!isRegularFile(file)) {
            // A folder, a pipe or a link under the picture's name is not ours to read or replace.
            if (isTaken(file)) {
                m_controls.eventCanvas->hide();
                continue;
            }
            const bool downloaded = Http::download(*address, file, QByteArray());
            // A failed download leaves the canvas as it was; another event shown meanwhile keeps its own.
            if (!downloaded || shown.overtaken()) continue;
            m_eventPicturesWritten.insert(file);
        }
        const QImage picture = loadEventPicture(file);
        if (picture.isNull()) {
            // An error page saved in the picture's place would otherwise be taken from the cache for ever;
            // a file the program did not write itself is left alone.
            if (m_eventPicturesWritten.remove(file)) removeRegularFile(file);
            m_controls.eventCanvas->hide();
            continue;
        }
        m_controls.eventCanvas->setBackdrop(QPixmap::fromImage(picture));
        m_controls.eventCanvas->show();
    }
}

void CalendarPart::refreshCalendar_Action() {
    getSKEVcalendar();
}

void CalendarPart::calView_Action() {
    // The same page as a calendar entry referenced in a message.
    if (const std::optional<QUrl> page = calendarPageUrl(Endpoints::webBase(), m_currentEvent))
        QDesktopServices::openUrl(*page);
}
