#pragma once

#include "service/views.h"
#include "ui/listbox.h"
#include "ui/widgets.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

class Orvelle;
class QTemporaryDir;

// The base of a test class that drives the real window: a fresh window before each test function, gone
// after it. A class that needs more around a test declares its own init() or cleanup() slot (Qt Test calls
// the most derived one) and calls f.make() or f.destroy() there itself; one whose functions make their
// window when they need it declares an empty init().
class WindowTest : public QObject {
    Q_OBJECT
protected:
    WindowFixture f;
    static FakeService& svc() { return WindowFixture::service(); }
    Orvelle* w() const { return f.window(); }
    // The main window's controls by their objectName.
    template <class T> T* control(const char* name) const { return findControl<T>(windowObject(), name); }
    const QObject* windowObject() const;
    // the whole window
    QTabWidget* modePanel() const { return control<QTabWidget>("modePanel"); }
    QLabel* statusInfo() const { return control<QLabel>("statusInfo"); }
    QLabel* userInfo() const { return control<QLabel>("userInfo"); }
    BusyIndicator* working() const { return control<BusyIndicator>("working"); }
    // Messages tab
    QComboBox* msgView() const { return control<QComboBox>("msgView"); }
    QToolButton* refreshMailbox() const { return control<QToolButton>("refreshMailbox"); }
    ListBox* mBox() const { return control<ListBox>("mBox"); }
    QToolButton* msgDelete() const { return control<QToolButton>("msgDelete"); }
    QToolButton* launchCalendar() const { return control<QToolButton>("launchCalendar"); }
    PictureCanvas* thumbnail() const { return control<PictureCanvas>("thumbnail"); }
    QToolButton* attachProfile() const { return control<QToolButton>("attachProfile"); }
    QComboBox* attachmentList() const { return control<QComboBox>("attachmentList"); }
    QTextEdit* messageText() const { return control<QTextEdit>("messageText"); }
    QToolButton* noteAdd() const { return control<QToolButton>("noteAdd"); }
    QToolButton* launchWeb() const { return control<QToolButton>("launchWeb"); }
    QTimer* msgCheck() const { return control<QTimer>("msgCheck"); }
    QLabel* newMsgInfo() const { return control<QLabel>("newMsgInfo"); }
    // Members tab
    ListBox* memberResults() const { return control<ListBox>("memberResults"); }
    PictureCanvas* previewPic() const { return control<PictureCanvas>("previewPic"); }
    QComboBox* memberView() const { return control<QComboBox>("memberView"); }
    QLabel* previewInfo() const { return control<QLabel>("previewInfo"); }
    QLabel* listInfo() const { return control<QLabel>("listInfo"); }
    // Events tab
    ListBox* eventList() const { return control<ListBox>("eventList"); }
    QLabel* eventName() const { return control<QLabel>("eventName"); }
    QToolButton* refreshCalendar() const { return control<QToolButton>("refreshCalendar"); }
    QPushButton* calView() const { return control<QPushButton>("calView"); }
    PictureCanvas* eventCanvas() const { return control<PictureCanvas>("eventCanvas"); }
    QLabel* eventTime() const { return control<QLabel>("eventTime"); }
    QTextBrowser* eventDesc() const { return control<QTextBrowser>("eventDesc"); }
    // the composer
    QTextEdit* composer() const { return control<QTextEdit>("composer"); }
    QPushButton* sendMessage() const { return control<QPushButton>("sendMessage"); }

    // Makes `folder` the program's temporary folder (for initTestCase), so the files it writes can be
    // watched there.
    static void useTemporaryFolder(const QTemporaryDir& folder);
    // The downloads (GET requests: pictures) the service received since it was last cleared.
    static QList<FakeService::Request> pictureRequests();
    // The tab of modePanel brought forward, as a click on it does; and the one shown.
    void showTab(Tab tab) const;
    Tab shownTab() const;
    // Drops a photo on the open upload window and confirms it; the upload then runs to its end, which a
    // message box tells.
    void dropPhotoToUpload();

protected slots:
    void init() { f.make(); }
    void cleanup() { f.destroy(); }
};
