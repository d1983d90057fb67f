#include "shell/orvelle.h"

#include "service/reply.h"
#include "service/timefmt.h"
#include "shell/resources.h"

#include <QApplication>
#include <QCloseEvent>

namespace {
Orvelle* g_instance = nullptr;
std::function<void()> g_quitHandler;
} // namespace

Orvelle::Orvelle(QWidget* parent)
    : QMainWindow(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("Orvelle"));
    setWindowTitle(QStringLiteral("Orvelle"));
    // No close button: the program ends through its quit commands.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(Resources::icon(QStringLiteral("orvelle.png")));
    buildMenuBar();
    buildControls();
    addMenuHandlers();
}

Orvelle::~Orvelle()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Orvelle* Orvelle::instance()
{
    if (!g_instance) {
        auto* window = new Orvelle;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    }
    return g_instance;
}

Orvelle* Orvelle::existing() { return g_instance; }

void Orvelle::setQuitHandlerForTesting(std::function<void()> handler) { g_quitHandler = std::move(handler); }

void Orvelle::quitProgram()
{
    if (g_quitHandler) {
        g_quitHandler();
        return;
    }
    QApplication::quit();
}

void Orvelle::closeEvent(QCloseEvent* event)
{
    // The window is never closed; a window manager's close request is refused.
    event->ignore();
}

QDateTime Orvelle::UTCtoDate(qint64 timestamp) const { return utcToDate(timestamp, timeOffset); }

qint32 Orvelle::getTimeOffset(const QJsonObject& server) const
{
    return timeOffsetFrom(readInt64(server, QStringLiteral("timestamp")).value_or(0), QDateTime::currentDateTime());
}

QString Orvelle::FormatSKEVdate(const QString& date) const { return formatSkevDate(date); }
