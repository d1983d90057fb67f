/*
 * Reacts to modePanel switching tabs: it sets the addressee and preview for the tab now shown,
 * shows the composer and Send button on every tab but Events, and tells the calendar whether its
 * tab is visible.
 */
#include "service/views.h"
#include "shell/orvelle.h"

#include <QTextBrowser>

void Orvelle::modePanel_Change() {
    const Tab tab = tabAt(m_modePanel->currentIndex());
    if (tab == Tab::Members && !currentMember().isEmpty()) {
        setPreviewID(currentMember());
        setAddressee(previewID());
        sendMessage()->setEnabled(true);
    }
    if (tab == Tab::Messages) {
        // Messages takes its addressee from the mailbox's shown entry; without one the addressee
        // is cleared.
        if (const std::optional<QString> otherParty = m_mailbox->tabShown()) {
            sendMessage()->setEnabled(true);
            setAddressee(*otherParty);
            setPreviewID(*otherParty);
        } else {
            setAddressee(std::nullopt);
            sendMessage()->setEnabled(false);
        }
    }
    // Events hides and disables the composer and Send; any other tab shows and enables both.
    if (tab == Tab::Events) {
        composer()->hide();
        composer()->setEnabled(false);
        sendMessage()->hide();
        sendMessage()->setEnabled(false);
        m_calendar->eventsTabShown();
    } else {
        composer()->show();
        composer()->setEnabled(true);
        sendMessage()->show();
        sendMessage()->setEnabled(true);
        m_calendar->eventsTabHidden();
    }
    // The message IRT is reset to empty on every tab change.
    setMessageIRT(QString());
}
