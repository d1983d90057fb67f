// Start-up with a large inbox against a small one: the time from starting the program to its signed-in
// window (inbox listed, own preview shown), signed in automatically as demo member 1001 of skev-standin,
// once with the seeded inbox and once with 10,000 more messages. Target: at most 1.3 times as long.
// Usage: bench_startup_inbox [RUNS]   (default 7; QT_QPA_PLATFORM defaults to offscreen)
#include "standin_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int extraMessages = 10000;
constexpr double targetRatio = 1.3;

struct Run {
    double ms = 0;
    int rows = -1;
    bool preview = false;
};

// One start of the program against `service`, timed until it reports the signed-in window.
bool startOnce(const StandinProcess& service, const QString& config, const QString& temp, Run& run) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVELLE_API_URL"), service.baseUrl());
    env.insert(QStringLiteral("ORVELLE_WEB_URL"), service.baseUrl());
    env.insert(QStringLiteral("ORVELLE_CA_FILE"), service.caFile());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("TMPDIR"), temp);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    program.start(QStringLiteral(BENCH_SIGNIN_CLIENT), {});
    while (!program.canReadLine() && program.waitForReadyRead(120000)) {
    }
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const QList<QByteArray> fields = program.readLine().trimmed().split(' ');
    program.waitForFinished(10000);
    if (fields.size() == 2) {
        run.rows = fields[0].toInt();
        run.preview = fields[1] == "1";
    }
    if (run.rows > 0 && run.preview) return true;
    // Qt's notes on stderr are noise while all goes well.
    std::fprintf(stderr, "%s", program.readAllStandardError().constData());
    return false;
}

struct Figures {
    double median, best, worst;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    StandinProcess small;
    StandinProcess large({QStringLiteral("--demo-inbox"), QString::number(extraMessages)});
    for (const StandinProcess* service : {&small, &large}) {
        if (!service->isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(service->errorString()));
            return 1;
        }
    }
    QTemporaryDir config, temp;
    QFile prefs(config.filePath(QStringLiteral("com.skev.orvelle.ini")));
    if (!config.isValid() || !temp.isValid() || !prefs.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    prefs.write("authcode=" + small.authCodeA().toUtf8() + "\nautologin=true\nusername=\naudio=0\n");
    prefs.close();

    // Taking turns spreads any slowing of the machine over both.
    std::vector<double> smallMs, largeMs;
    Run smallRun, largeRun;
    for (int i = 0; i < runs; ++i) {
        if (!startOnce(small, config.path(), temp.path(), smallRun) ||
            !startOnce(large, config.path(), temp.path(), largeRun)) {
            std::fprintf(stderr, "the program did not reach its signed-in window\n");
            return 1;
        }
        smallMs.push_back(smallRun.ms);
        largeMs.push_back(largeRun.ms);
    }

    const Figures s = figures(smallMs), l = figures(largeMs);
    const double ratio = l.median / s.median;
    std::printf("start-up to the signed-in window (inbox listed, own preview shown), %d runs each\n", runs);
    std::printf("  small inbox (%5d rows): median %7.1f ms (best %.1f, worst %.1f)\n", smallRun.rows,
                s.median, s.best, s.worst);
    std::printf("  large inbox (%5d rows): median %7.1f ms (best %.1f, worst %.1f)\n", largeRun.rows,
                l.median, l.best, l.worst);
    std::printf("  ratio %.2f, target: at most %.1f -> %s\n", ratio, targetRatio,
                ratio <= targetRatio ? "met" : "NOT met");
    return 0;
}
