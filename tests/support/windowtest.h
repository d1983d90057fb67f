#pragma once

#include "service/views.h"
#include "windowfixture.h"

#include <QList>
#include <QObject>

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
