#include "shell/orvelle.h"

#include <QTextBrowser>

void Orvelle::modePanel_Change()
{
    const int tab = modePanel->currentIndex();
    if (tab == 1 && !currentMember.isEmpty()) {
        previewID = currentMember;
        sendMessage->setText(QStringLiteral("Send to ") + previewID);
        sendMessage->setEnabled(true);
    }
    if (tab == 0) {
        const int selected = mBox->selectedRow();
        if (selected >= 0) {
            sendMessage->setEnabled(true);
            sendMessage->setText(QStringLiteral("Send to ") + otherPartyOf(selected));
            previewID = otherPartyOf(selected);
            msgDelete->setEnabled(true);
            noteAdd->setEnabled(true);
        } else {
            sendMessage->setText(QStringLiteral("Send"));
            sendMessage->setEnabled(false);
        }
    }
    if (tab == 2) {
        composer->hide();
        composer->setEnabled(false);
        sendMessage->hide();
        sendMessage->setEnabled(false);
        eventDesc->show();
        if (m_eventListLastAdded == -1)
            getSKEVcalendar();
    } else {
        composer->show();
        composer->setEnabled(true);
        sendMessage->show();
        sendMessage->setEnabled(true);
        eventDesc->hide();
    }
    messageIRT.clear();
}
