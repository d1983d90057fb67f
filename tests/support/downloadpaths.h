#pragma once

#include "fakeservice.h"

#include <QList>
#include <QString>
#include <functional>

class WindowFixture;

// Every way a picture reaches the temporary folder, as table rows for the tests that must hold for each
// download: bad certificates are refused, and hostile names and numbers write nothing outside the
// temporary folder. A new download is one more entry of downloadPaths().
//
// A row carries a value the service chooses (a member number, a sign-in key, a picture name) to the
// download. `prepare` scripts what the window needs first and brings it to the last step; the test then
// answers `action`, the API request whose answer leads to the download, itself (answer() is what the
// service sends), so it can also act while the window waits for it; `run` takes the member's last step,
// which ends in the download.
struct DownloadPath {
    QString name;
    QString action;
    std::function<void(WindowFixture&, const QString& value)> prepare;
    std::function<FakeService::Reply(const QString& value)> answer;
    std::function<void(WindowFixture&, const QString& value)> run;
};

QList<DownloadPath> downloadPaths();
