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
    if (tab == Tab::Members && !m_currentMember.isEmpty()) {
        m_previewID = m_currentMember;
        setAddressee(m_previewID);
        m_sendMessage->setEnabled(true);
    }
    if (tab == Tab::Messages) {
        if (const std::optional<QString> otherParty = m_mailbox->tabShown()) {
            m_sendMessage->setEnabled(true);
            setAddressee(*otherParty);
            m_previewID = *otherParty;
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
        m_eventDesc->show();
        if (!m_calendarListed) getSKEVcalendar();
    } else {
        m_composer->show();
        m_composer->setEnabled(true);
        m_sendMessage->show();
        m_sendMessage->setEnabled(true);
        m_eventDesc->hide();
    }
    m_messageIRT.clear();
}
