#pragma once

#include "service/request.h"
#include "ui/part.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

class ListBox;
class PictureCanvas;
class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;

// The events calendar of the Events tab: the listing, the event chosen with its picture and description,
// and the event's page on the website. It owns the calendar as listed and the event shown.
class CalendarPart : public QObject {
    Q_OBJECT
public:
    // The controls the window made for the part.
    struct Controls {
        ListBox* eventList = nullptr;
        QLabel* eventName = nullptr;
        QToolButton* refreshCalendar = nullptr;
        QPushButton* calView = nullptr;
        PictureCanvas* eventCanvas = nullptr;
        QLabel* eventTime = nullptr;
        QTextBrowser* eventDesc = nullptr; // in the composer's place, shown with the Events tab
    };

    CalendarPart(const PartContext& context, const Controls& controls, QObject* parent);

    const QJsonArray& calendarList() const { return m_calendarList; }
    const QString& currentEvent() const { return m_currentEvent; }

    ListBox* eventList() const { return m_controls.eventList; }
    QLabel* eventName() const { return m_controls.eventName; }
    QToolButton* refreshCalendar() const { return m_controls.refreshCalendar; }
    QPushButton* calView() const { return m_controls.calView; }
    PictureCanvas* eventCanvas() const { return m_controls.eventCanvas; }
    QLabel* eventTime() const { return m_controls.eventTime; }
    QTextBrowser* eventDesc() const { return m_controls.eventDesc; }

    void getSKEVcalendar();
    // The Events tab came forward: the description shows, and the calendar is listed until it has rows.
    void eventsTabShown();
    // Another tab came forward.
    void eventsTabHidden();

    void eventList_Change();
    void refreshCalendar_Action();
    void calView_Action();

private:
    PartContext m_context;
    Controls m_controls;
    QJsonArray m_calendarList;
    QString m_currentEvent;
    // Whether eventList has ever been given a row; the Events tab fetches the calendar until then.
    bool m_calendarListed = false;
    // Showing an event overtakes the picture requests of the one shown before.
    Generation m_eventShown;
    // Event pictures this run downloaded: the only ones it deletes when they turn out no picture.
    QSet<QString> m_eventPicturesWritten;
};
