// Memory of the real main window over a long run, in two parts.
//
// Soak: signed in with an inbox of 10,000 messages, 1,000 polls (SKEVmsgCheck over HTTPS to the fake service
// in a child process), each bringing two new unread messages that the poll merges in. After each poll the
// member's two oldest messages leave the list, so it stays at 10,000 rows and any growth is memory the
// polls keep. The peak RSS counts from the end of the sign-in; the target is at most 1 MB between poll
// 100 and poll 1,000.
//
// Large inbox: a child process signs in to skev-standin with 60,000 extra inbox messages and lists them;
// its peak RSS is the program's with that inbox (target at most 110 MB).
#include "fakeservice.h"
#include "standin_process.h"

#include "service/endpoints.h"
#include "settings/preferences.h"
#include "shell/app.h"
#include "shell/orvelle.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <malloc.h>

#include <atomic>

namespace {

constexpr int kListed = 10000;
constexpr int kPolls = 1000;
constexpr int kEarly = 100;
constexpr int kNewPerPoll = 2;
constexpr int kUnreadShown = 6; // the unread list of each poll: the newest unread messages
constexpr int kLargeInbox = 60000;
constexpr double kGrowthTargetMb = 1.0;
constexpr double kLargeTargetMb = 110.0;
const QString kOwn = QStringLiteral("1234");

// VmHWM or VmRSS of this process, in kB.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak over from what is resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qWarning("the peak RSS cannot be reset; it includes the sign-in");
}

double mb(qint64 kb) {
    return double(kb) / 1024.0;
}

QJsonObject message(qint64 n, bool unread) {
    return QJsonObject{
        {QStringLiteral("msgid"), QString::number(1000000 + n)},
        {QStringLiteral("created"), QString::number(1700000000 + n * 60)},
        {QStringLiteral("opened"), unread ? QStringLiteral("n") : QStringLiteral("y")},
        {QStringLiteral("preview"), QStringLiteral("Preview text of message number %1").arg(n)},
        {QStringLiteral("sender"), QString::number(20000 + n % 300)},
        {QStringLiteral("recipient"), kOwn},
        {QStringLiteral("replied"), n % 3 == 0 ? QStringLiteral("y") : QStringLiteral("n")}};
}

QJsonObject ok(const QString& key, const QJsonValue& value) {
    return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {key, value}};
}

// The fake service, in a process of its own so that the measured one holds only the program. It prints
// its address and CA, then serves until its standard input closes. The n-th "newmsgs" after the sign-in's
// lists the newest unread messages, of which the last kNewPerPoll are new.
int serve() {
    FakeService service;
    if (!service.start()) return 1;
    // Newest first, as the service lists a mailbox.
    QJsonArray listing;
    for (int n = kListed - 1; n >= 0; --n)
        listing.append(message(n, false));
    service.on("inbox", FakeService::Reply::json(ok(QStringLiteral("msglist"), listing)));
    listing = QJsonArray();
    service.on("login",
               FakeService::Reply::json(QJsonObject{
                   {QStringLiteral("status"), QStringLiteral("ok")},
                   {QStringLiteral("auth"), QJsonObject{{QStringLiteral("key"), QStringLiteral("KEY-1")},
                                                        {QStringLiteral("nic"), QStringLiteral("Bob")},
                                                        {QStringLiteral("fname"), QString()},
                                                        {QStringLiteral("lname"), QString()},
                                                        {QStringLiteral("memberid"), kOwn}}},
                   {QStringLiteral("server"), QJsonObject{{QStringLiteral("timestamp"), 1700000000}}}}));
    service.on("preview", FakeService::Reply::json(QByteArray(R"({"status":"error","info":""})")));
    std::atomic<int> poll{0};
    service.onRequestHook([&](const FakeService::Request& r) -> std::optional<FakeService::Reply> {
        if (r.action != QLatin1String("newmsgs")) return std::nullopt;
        QJsonArray unread;
        const qint64 newest = kListed - 1 + qint64(poll++) * kNewPerPoll;
        for (qint64 n = newest - kUnreadShown + 1; n <= newest; ++n)
            unread.append(message(n, true));
        return FakeService::Reply::json(ok(QStringLiteral("msglist"), unread));
    });
    std::printf("%s\n%s\n", qPrintable(service.baseUrl()), qPrintable(FakeService::caFile()));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    service.stop();
    return 0;
}

int soak(QTextStream& out) {
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    QStringList lines;
    while (lines.size() < 2 && server.waitForReadyRead(30000))
        while (server.canReadLine())
            lines.append(QString::fromUtf8(server.readLine()).trimmed());
    if (lines.size() < 2) {
        out << "the fake service did not start\n";
        return 1;
    }
    qputenv("ORVELLE_API_URL", lines[0].toUtf8());
    qputenv("ORVELLE_WEB_URL", lines[0].toUtf8());
    qputenv("ORVELLE_CA_FILE", QFile::encodeName(lines[1]));
    Endpoints::installTrustedCAs();
    QTemporaryDir prefs;
    Preferences::setFoldersForTesting(prefs.path(), prefs.path());

    auto* w = new Orvelle;
    w->show();
    w->setAuthCode(QStringLiteral("ABCD1234"));
    w->signIn();
    w->msgCheck()->stop(); // the polls are driven here, one after another
    if (!w->SKEVconnected() || w->mBox()->rowCount() != kListed) {
        out << "sign-in listed " << w->mBox()->rowCount() << " rows\n";
        return 1;
    }
    QCoreApplication::processEvents();
    malloc_trim(0);
    resetPeak();
    const qint64 start = statusKb("VmHWM:");

    qint64 peakEarly = 0, rssEarly = 0;
    QElapsedTimer timer;
    timer.start();
    for (int p = 1; p <= kPolls; ++p) {
        w->SKEVmsgCheck();
        for (int k = 0; k < kNewPerPoll; ++k)
            w->removeMailboxRow(w->mBox()->rowCount() - 1);
        QCoreApplication::processEvents();
        if (p == kEarly) {
            peakEarly = statusKb("VmHWM:");
            rssEarly = statusKb("VmRSS:");
        }
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    const qint64 peakLate = statusKb("VmHWM:");
    const qint64 rssLate = statusKb("VmRSS:");
    const int rows = w->mBox()->rowCount();
    const bool merged = w->mailboxRowById(QString::number(1000000 + kListed - 1 + kPolls * kNewPerPoll)) >= 0;
    delete w;
    server.closeWriteChannel();
    server.waitForFinished(10000);
    if (rows != kListed || !merged) {
        out << "the polls did not merge as expected: " << rows << " rows\n";
        return 1;
    }

    const double growth = mb(peakLate - peakEarly);
    out << QStringLiteral("soak: %1 polls, %2 new messages each, inbox held at %3 rows, %4 s\n")
               .arg(kPolls)
               .arg(kNewPerPoll)
               .arg(kListed)
               .arg(seconds, 0, 'f', 1);
    out << QStringLiteral("  peak RSS after sign-in          %1 MB\n").arg(mb(start), 7, 'f', 1);
    out << QStringLiteral("  peak RSS after %1 polls        %2 MB   (RSS now %3 MB)\n")
               .arg(kEarly)
               .arg(mb(peakEarly), 7, 'f', 1)
               .arg(mb(rssEarly), 0, 'f', 1);
    out << QStringLiteral("  peak RSS after %1 polls      %2 MB   (RSS now %3 MB)\n")
               .arg(kPolls)
               .arg(mb(peakLate), 7, 'f', 1)
               .arg(mb(rssLate), 0, 'f', 1);
    out << QStringLiteral("  growth from poll %1 to %2    %3 MB   target <= %4 MB\n")
               .arg(kEarly)
               .arg(kPolls)
               .arg(growth, 7, 'f', 2)
               .arg(kGrowthTargetMb, 0, 'f', 0);
    out.flush();
    return growth <= kGrowthTargetMb ? 0 : 2;
}

// In the child: the real service with a large inbox in its own process, so only the program is measured.
int largeInbox(QTextStream& out) {
    StandinProcess service({QStringLiteral("--demo-inbox"), QString::number(kLargeInbox)});
    if (!service.isReady()) {
        out << service.errorString() << '\n';
        return 1;
    }
    qputenv("ORVELLE_API_URL", service.baseUrl().toUtf8());
    qputenv("ORVELLE_WEB_URL", service.baseUrl().toUtf8());
    qputenv("ORVELLE_CA_FILE", QFile::encodeName(service.caFile()));
    Endpoints::installTrustedCAs();
    QTemporaryDir prefs;
    Preferences::setFoldersForTesting(prefs.path(), prefs.path());

    auto* w = new Orvelle;
    w->show();
    w->setAuthCode(service.authCodeA());
    QElapsedTimer timer;
    timer.start();
    w->signIn();
    w->msgCheck()->stop();
    const qint64 ms = timer.elapsed();
    QCoreApplication::processEvents();
    const int rows = w->mBox()->rowCount();
    const qint64 peak = statusKb("VmHWM:");
    out << rows << ' ' << peak << ' ' << ms << '\n';
    out.flush();
    delete w;
    return rows >= kLargeInbox ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc > 1 && qstrcmp(argv[1], "--large-inbox") == 0;
    QTextStream out(stdout);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0) return serve();
    if (child) {
        App app(argc, argv);
        return largeInbox(out);
    }
    App app(argc, argv);
    out << "Memory of the main window, " << BENCH_BUILD_TYPE << " build\n";
    const int rc = soak(out);

    QProcess large;
    large.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    large.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--large-inbox")});
    large.waitForFinished(600000);
    const QList<QByteArray> figures = large.readAllStandardOutput().trimmed().split(' ');
    if (large.exitCode() != 0 || figures.size() != 3) {
        out << "large inbox: the child failed: " << figures.join(' ') << '\n';
        return 1;
    }
    const double peak = mb(figures[1].toLongLong());
    out << QStringLiteral("large inbox: %1 rows listed in %2 s, peak RSS %3 MB   target <= %4 MB\n")
               .arg(QString::fromLatin1(figures[0]))
               .arg(figures[2].toDouble() / 1000.0, 0, 'f', 1)
               .arg(peak, 0, 'f', 1)
               .arg(kLargeTargetMb, 0, 'f', 0);
    const bool met = rc == 0 && peak <= kLargeTargetMb;
    out << (met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
