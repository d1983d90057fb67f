#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"

#include <QTextBrowser>

void Orvelle::setAddressee(const std::optional<QString>& memberId) {
    m_sendMessage->setText(memberId ? QStringLiteral("Send to ") + *memberId : QStringLiteral("Send"));
    if (m_draftKeeper) m_draftKeeper->contextChanged();
}

void Orvelle::modePanel_Change() {
    const Tab tab = tabAt(m_modePanel->currentIndex());
    if (tab == Tab::Members && !currentMember().isEmpty()) {
        setPreviewID(currentMember());
        setAddressee(previewID());
        m_sendMessage->setEnabled(true);
    }
    if (tab == Tab::Messages) {
        const int selected = m_mBox->selectedRow();
        if (selected >= 0) {
            m_sendMessage->setEnabled(true);
            setAddressee(otherPartyOf(selected));
            setPreviewID(otherPartyOf(selected));
            m_msgDelete->setEnabled(true);
            m_noteAdd->setEnabled(true);
        } else {
            setAddressee(std::nullopt);
            m_sendMessage->setEnabled(false);
        }
    }
    if (tab == Tab::Events) {
        m_composer->hide();
        m_composer->setEnabled(false);
        m_sendMessage->hide();
        m_sendMessage->setEnabled(false);
        m_calendar->eventsTabShown();
    } else {
        m_composer->show();
        m_composer->setEnabled(true);
        m_sendMessage->show();
        m_sendMessage->setEnabled(true);
        m_calendar->eventsTabHidden();
    }
    m_messageIRT.clear();
}
