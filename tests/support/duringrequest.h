#pragma once

#include "fakeservice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <atomic>
#include <functional>
#include <memory>

// Answers the requests matched by `matches` with `answer`. The first of them is held until `uiStep` has
// run on the UI thread, which then waits in the request as the program does: a poll inserting rows, a
// click selecting another row or a tab change lands there exactly as it can in real use.
// Requests of an action answered here must not also be scripted with on() or queue(), which come first.
inline void answerAfterStep(FakeService& service, std::function<bool(const FakeService::Request&)> matches,
                            std::function<void()> uiStep,
                            std::function<FakeService::Reply(const FakeService::Request&)> answer) {
    auto stepTaken = std::make_shared<std::atomic<bool>>(false);
    service.onRequestHook([=](const FakeService::Request& request) -> std::optional<FakeService::Reply> {
        if (!matches(request)) return std::nullopt;
        if (!stepTaken->exchange(true)) {
            auto ran = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(
                qApp,
                [uiStep, ran] {
                    uiStep();
                    ran->release();
                },
                Qt::QueuedConnection);
            ran->tryAcquire(1, 20000);
        }
        return answer(request);
    });
}

inline std::function<bool(const FakeService::Request&)> actionIs(const QString& action) {
    return [action](const FakeService::Request& r) { return r.action == action; };
}
