#include "inmodal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* openModal() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

void closeIfOpen(QWidget* modal) {
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

void actInModal(QObject* context, std::function<void(QWidget* modal)> act) {
    // Looks from the event loop rather than waiting in a loop of its own, which would hold back the call
    // that is to open the window.
    auto* look = new QTimer(context);
    const QDeadlineTimer deadline(20000);
    QObject::connect(look, &QTimer::timeout, look, [look, deadline, act = std::move(act)] {
        QWidget* found = openModal();
        if (!found && !deadline.hasExpired()) {
            look->setInterval(10);
            return;
        }
        look->stop();
        look->deleteLater();
        if (!found) {
            QTest::qFail("no message box, dialog or menu opened", __FILE__, __LINE__);
            return;
        }
        const QPointer<QWidget> modal(found);
        const auto ending = qScopeGuard([modal] { closeIfOpen(modal); });
        act(modal);
    });
    look->start(0); // the first look at once: the window is usually up by then
}
