/*
 * Builds a fresh main window for each test against a fake service that runWindowTest starts for
 * the whole process and publishes through g_service. The constructor routes every scheme in
 * kSchemes to a recorder, so opened links are collected rather than handed to the system. make()
 * resets all per-test state before it creates and activates a new window: temporary preference
 * folders, recorders, the sound and quit hooks, network timeouts and the list fill budget. The
 * sign-in helpers queue scripted replies on the service before they call the window's sign-in.
 */
#include "windowfixture.h"

#include "replies.h"

#include "service/http.h"
#include "service/views.h"
#include "settings/preferences.h"
#include "shell/app.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QTest>

namespace {
FakeService* g_service = nullptr;
// The fixture takes over only these schemes; URLs with any other scheme are not recorded.
const char* const kSchemes[] = {"https", "http", "file", "ftp", "mailto", "javascript", "data"};
} // namespace

// Each scheme's handler is the recorder's open slot, so QDesktopServices::openUrl appends the URL
// to m_urls.
WindowFixture::WindowFixture() {
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_urls, "open");
}

// The window goes first, while the hooks still record. The sound player and quit handler are then
// cleared because their lambdas capture this fixture.
WindowFixture::~WindowFixture() {
    destroy();
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    Resources::setSoundPlayerForTesting({});
    Orvelle::setQuitHandlerForTesting({});
}

// Valid only while runWindowTest runs, because that is where g_service is set.
FakeService& WindowFixture::service() {
    return *g_service;
}

// The old window is destroyed before the folders change. Folders, recorders and hooks are all set
// before the new window is constructed, so anything it reads, plays or opens at start-up lands in
// this test's state. Timeouts and the fill budget go back to their defaults in case a previous
// test changed them.
Orvelle* WindowFixture::make() {
    destroy();
    if (g_service) g_service->reset();
    m_appDir = std::make_unique<QTemporaryDir>();
    m_userDir = std::make_unique<QTemporaryDir>();
    Preferences::setFoldersForTesting(m_appDir->path(), m_userDir->path());
    MessageBox::startRecording();
    m_sounds.clear();
    m_urls.urls.clear();
    m_quits = 0;
    m_listed = {};
    Resources::setSoundPlayerForTesting([this](const QString& name) { m_sounds.append(name); });
    Orvelle::setQuitHandlerForTesting([this] { ++m_quits; });
    Http::setTransferTimeout(Http::kDefaultTransferTimeoutMs);
    Http::setDownloadTimeout(Http::kDefaultDownloadTimeoutMs);
    Http::setUploadTimeout(Http::kDefaultUploadTimeoutMs);
    Http::setUploadDeadline(Http::kDefaultUploadDeadlineMs);
    ListBox::setFillBudgetForTesting(ListBox::kFillBudgetMs);
    m_window = new Orvelle;
    m_window->show();
    // Menu shortcuts only reach the active window.
    QApplication::setActiveWindow(m_window);
    // On an X display without a window manager only a focus request makes the window active.
    m_window->activateWindow();
    // Only warns, so a test that does not need shortcuts can still run.
    if (!QTest::qWaitForWindowActive(m_window)) qWarning("the main window did not become active");
    return m_window;
}

// Calling destroy() without a window does nothing, so make() and the destructor can call it
// freely.
void WindowFixture::destroy() {
    if (!m_window) return;
    findControl<QTimer>(m_window, "msgCheck")->stop();
    delete m_window;
    m_window = nullptr;
}

QStringList WindowFixture::boxes() const {
    return MessageBox::shown();
}

QJsonObject WindowFixture::loginReply(const QString& key, const QString& memberId, const QString& nic) {
    return QJsonObject{
        {QStringLiteral("status"), QStringLiteral("ok")},
        {QStringLiteral("auth"), QJsonObject{{QStringLiteral("key"), key},
                                             {QStringLiteral("nic"), nic},
                                             {QStringLiteral("fname"), QStringLiteral("Robert")},
                                             {QStringLiteral("lname"), QStringLiteral("Smith")},
                                             {QStringLiteral("memberid"), memberId}}},
        {QStringLiteral("server"), QJsonObject{{QStringLiteral("timestamp"), 1700000000}}},
    };
}

// Queues one login reply. The code is fixed, so tests vary the reply instead.
void WindowFixture::signIn(const QJsonObject& reply) {
    service().queue(QStringLiteral("login"), FakeService::Reply::json(reply));
    signInWithCode(QStringLiteral("ABCD1234"));
}

// The empty newmsgs reply is queued before signing in, so the sign-in's first poll finds nothing;
// the standing answer switches to laterPolls only afterwards.
void WindowFixture::signInWithInbox(const QJsonArray& inbox, const QJsonArray& laterPolls) {
    service().queue(QStringLiteral("newmsgs"), listReply());
    service().on(QStringLiteral("inbox"), listReply(inbox));
    signIn();
    service().on(QStringLiteral("newmsgs"), listReply(laterPolls));
}

// The array is kept for addToMailbox. The view msgView currently shows decides between a history
// listing and a mailbox listing.
void WindowFixture::listMailbox(const QJsonArray& msglist) {
    m_listed = msglist;
    const QJsonObject reply{{QStringLiteral("status"), QStringLiteral("ok")},
                            {QStringLiteral("msglist"), msglist}};
    const MailboxView view = mailboxViewAt(findControl<QComboBox>(m_window, "msgView")->currentIndex());
    if (view == MailboxView::History)
        m_window->showHistoryListing(reply);
    else
        m_window->showMailboxListing(reply, view);
}

// For example, after listMailbox([a, b]), addToMailbox(c) lists [a, b, c] and returns c's row,
// found by its msgid.
int WindowFixture::addToMailbox(const QJsonObject& entry) {
    QJsonArray listed = m_listed;
    listed.append(entry);
    listMailbox(listed);
    return m_window->mailboxRowById(entry.value(QStringLiteral("msgid")).toString());
}

// Waits up to 10 seconds for the busy indicator to hide. Requests and message boxes are cleared
// even on a timeout; the result tells whether the window went idle.
bool WindowFixture::signInAndClear(const QJsonObject& reply) {
    signIn(reply);
    const bool idle = QTest::qWaitFor(
        [this] { return !findControl<BusyIndicator>(m_window, "working")->isVisible(); }, 10000);
    service().clearRequests();
    MessageBox::clearShown();
    return idle;
}

void WindowFixture::signInWithCode(const QString& code) {
    m_window->setAuthCode(code);
    m_window->signIn();
}

void WindowFixture::signOut() {
    if (m_window && m_window->SKEVconnected()) m_window->signOut();
}

// Uses the offscreen platform only when none is set, before the application object exists. There
// is no fake service here, so service() must not be used.
int runWindowTestAgainst(int argc, char** argv, QObject* test, const std::function<bool()>& prepare) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!prepare()) return 1;
    App app(argc, argv);
    return QTest::qExec(test, argc, argv);
}

// The service lives in this frame for the whole run, and g_service is cleared before it goes away.
// AA_Use96Dpi keeps widget sizes independent of the display.
int runWindowTest(int argc, char** argv, QObject* test) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FakeService service;
    if (!service.start()) qFatal("the fake service cannot listen");
    service.exportEnvironment();
    g_service = &service;
    App app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const int rc = QTest::qExec(test, argc, argv);
    g_service = nullptr;
    return rc;
}
