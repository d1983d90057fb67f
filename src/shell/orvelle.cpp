#include "shell/orvelle.h"

#include "service/reply.h"
#include "service/timefmt.h"
#include "shell/menukeys.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {
Orvelle* g_instance = nullptr;
std::function<void()> g_quitHandler;
} // namespace

Orvelle::Orvelle(QWidget* parent)
    : QMainWindow(parent) {
    g_instance = this;
    setObjectName(QStringLiteral("Orvelle"));
    setWindowTitle(QStringLiteral("Orvelle"));
    // No close button: the program ends through its quit commands.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(Resources::icon(QStringLiteral("orvelle.png")));
    buildMenuBar();
    buildControls();
    makeDesktopParts();
    connect(&m_client, &RequestClient::busyChanged, m_working, &QWidget::setVisible);
    connect(&m_client, &RequestClient::statusChanged, m_statusInfo, &QLabel::setText);
    connect(&m_client, &RequestClient::told, this, [](const QString& text) { MessageBox::show(text); });
    m_client.setSignInAgain([this] { return signIn(); });
    addMenuHandlers();
    QList<QAction*> keyed;
    for (QAction* item : m_menuBar->findChildren<QAction*>()) {
        if (!item->shortcut().isEmpty()) keyed.append(item);
    }
    new MenuKeys(this, keyed, EditMenu()->actions(),
                 {menuItem(QStringLiteral("purgeIn")), menuItem(QStringLiteral("purgeSent")),
                  menuItem(QStringLiteral("quitPurge"))});
    qApp->installEventFilter(new HelpTagLines(this));
    m_composerPart->keepDrafts();
}

Orvelle::~Orvelle() {
    if (g_instance == this) g_instance = nullptr;
    // Closing the window moves the focus, which rehighlights the composer and so "changes" it: the
    // keeper must not watch a window that is half gone (the end of the program has saved already).
    m_composerPart->stopKeepingDrafts();
}

Orvelle* Orvelle::instance() {
    if (!g_instance) {
        auto* window = new Orvelle;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    }
    return g_instance;
}

Orvelle* Orvelle::existing() {
    return g_instance;
}

void Orvelle::setQuitHandlerForTesting(std::function<void()> handler) {
    g_quitHandler = std::move(handler);
}

void Orvelle::quitProgram() {
    if (g_quitHandler) {
        g_quitHandler();
        return;
    }
    m_quitting = true;
    // exit() rather than quit(): quit() first asks every window to close and gives up if one refuses,
    // and it ends the waits of requests still under way as well, so the program ends from any depth.
    QApplication::exit(0);
}

void Orvelle::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    // The window has no close button of its own, but window managers offer one anyway. With a tray the
    // window goes there and polling goes on; without one a close request is a Quit, so the member is
    // signed out and the temporary pictures go.
    event->ignore();
    if (hideToTray()) return;
    _FileQuit_Action();
}

void Orvelle::keyPressEvent(QKeyEvent* event) {
    // Here only when no control took the key. A popup that has the focus keeps Return to itself, as on
    // the desktop the program comes from; Qt's own default button works in dialogs only.
    const bool isReturn = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                          (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (isReturn && !qobject_cast<QComboBox*>(QApplication::focusWidget()) && sendMessage()->isVisible()) {
        if (sendMessage()->isEnabled()) sendMessage()->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

QDateTime Orvelle::UTCtoDate(qint64 timestamp) const {
    return ::UTCtoDate(timestamp, m_timeOffset);
}

qint32 Orvelle::getTimeOffset(const QJsonObject& server) const {
    return timeOffsetFrom(readInt64(server, QStringLiteral("timestamp")).value_or(0),
                          QDateTime::currentDateTime());
}
