// Saving a draft costs the typing nothing visible: one save of a 10,000-character draft (target 2 ms or
// less), and a burst of typing into the real composer saves only a few times, from the timer, never in
// the key handling itself.
#include "shell/app.h"
#include "shell/draft.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    App app(argc, argv);

    const QString folder = Drafts::folder();
    const Draft draft{QString(10000, QLatin1Char('x')), QStringLiteral("77"), QStringLiteral("9001")};
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        Drafts::save(folder, QStringLiteral("1234"), draft);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("save of 10,000 characters: median %.3f ms, 95th %.3f ms, max %.3f ms (target <= 2 ms)\n",
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());

    // Typing: 300 keys, one every 20 ms (a fast typist), into the real composer of a signed-in member.
    Orvelle window;
    window.show();
    window.draftKeeper()->signedIn(QStringLiteral("1234"));
    Drafts::remove(folder, QStringLiteral("1234"));
    int saves = 0;
    qint64 lastSaved = 0;
    const QString file = Drafts::filePath(folder, QStringLiteral("1234"));
    std::vector<double> keyMs;
    QElapsedTimer clock;
    clock.start();
    qint64 longestGap = 0, lastSaveAt = 0;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer key;
        key.start();
        QTest::keyClick(window.composer(), Qt::Key_A);
        keyMs.push_back(key.nsecsElapsed() / 1e6);
        const qint64 until = clock.elapsed() + 20;
        while (clock.elapsed() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QFileInfo info(file);
            if (info.exists() && info.lastModified().toMSecsSinceEpoch() != lastSaved) {
                lastSaved = info.lastModified().toMSecsSinceEpoch();
                ++saves;
                longestGap = std::max(longestGap, clock.elapsed() - lastSaveAt);
                lastSaveAt = clock.elapsed();
            }
        }
    }
    std::sort(keyMs.begin(), keyMs.end());
    std::printf(
        "typing 300 keys over %.1f s: %d saves (one per %lld ms or less at most), key handling median "
        "%.3f ms, max %.3f ms\n",
        clock.elapsed() / 1000.0, saves, static_cast<long long>(DraftKeeper::kLongestWaitMs),
        keyMs[keyMs.size() / 2], keyMs.back());
    std::printf("longest time between saves while typing: %lld ms\n", static_cast<long long>(longestGap));
    return 0;
}
