#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"

#include <QTextBrowser>

void Orvelle::setAddressee(const std::optional<QString>& memberId) {
    sendMessage->setText(memberId ? QStringLiteral("Send to ") + *memberId : QStringLiteral("Send"));
    if (m_draftKeeper) m_draftKeeper->contextChanged();
}

void Orvelle::modePanel_Change() {
    const Tab tab = tabAt(modePanel->currentIndex());
    if (tab == Tab::Members && !currentMember.isEmpty()) {
        previewID = currentMember;
        setAddressee(previewID);
        sendMessage->setEnabled(true);
    }
    if (tab == Tab::Messages) {
        const int selected = mBox->selectedRow();
        if (selected >= 0) {
            sendMessage->setEnabled(true);
            setAddressee(otherPartyOf(selected));
            previewID = otherPartyOf(selected);
            msgDelete->setEnabled(true);
            noteAdd->setEnabled(true);
        } else {
            setAddressee(std::nullopt);
            sendMessage->setEnabled(false);
        }
    }
    if (tab == Tab::Events) {
        composer->hide();
        composer->setEnabled(false);
        sendMessage->hide();
        sendMessage->setEnabled(false);
        eventDesc->show();
        if (!m_calendarListed) getSKEVcalendar();
    } else {
        composer->show();
        composer->setEnabled(true);
        sendMessage->show();
        sendMessage->setEnabled(true);
        eventDesc->hide();
    }
    messageIRT.clear();
}
