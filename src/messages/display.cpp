// Showing the selected message, and the buttons for what it refers to.
#include "messages/messagetext.h"
#include "service/endpoints.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/views.h"
#include "shell/widgets.h"

#include <QDesktopServices>
#include <QLabel>

namespace {

const QString kSkev = QStringLiteral("SKEV");

void keyError() { MessageBox::show(QStringLiteral("Key error in mBox.change")); }

} // namespace

QTreeWidgetItem* Orvelle::selectedMailboxRow() const
{
    QTreeWidgetItem* last = nullptr;
    int lastIndex = -1;
    const QList<QTreeWidgetItem*> selected = mBox->selectedItems();
    for (QTreeWidgetItem* row : selected) {
        const int index = mBox->indexOfTopLevelItem(row);
        if (index > lastIndex) {
            lastIndex = index;
            last = row;
        }
    }
    return last;
}

void Orvelle::mBox_Change()
{
    QTreeWidgetItem* row = selectedMailboxRow();
    if (!row) {
        sendMessage->setEnabled(false);
        setAddressee(std::nullopt);
        msgDelete->setEnabled(false);
        noteAdd->setEnabled(false);
        return;
    }
    // The composer is left alone: a reply being typed goes to the newly named member.
    if (row->text(1) != kSkev) {
        sendMessage->setEnabled(true);
        noteAdd->setEnabled(true);
        setAddressee(row->text(5));
    }
    msgDelete->setEnabled(true);

    const QString messageId = row->text(4);
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("message")},
                  {QStringLiteral("ID"), messageId}};
    const Answer answer = request(fields, QStringLiteral("Key error in mBox.change"));
    if (!answer)
        return;

    // The wait let other events run: a poll may have inserted rows, a reload or another view may have
    // replaced them, or another row may have been selected and shown meanwhile. Only the row that is
    // still selected gets its message shown.
    row = mailboxRowById(messageId);
    if (!row || !row->isSelected())
        return;

    const DisplayedMessage message = readDisplayedMessage(*answer);
    if (message.content)
        messageText->setPlainText(*message.content);
    if (message.keyError())
        return keyError();
    messageIRT = *message.msgid;
    currentIndex = mBox->indexOfTopLevelItem(row);
    m_displayedMessageId = messageId;

    attachmentList->clear();
    if (message.showsProfiles()) {
        attachmentList->addItems(*message.profiles);
        attachmentList->setVisible(true);
        attachProfile->setVisible(true);
        if (attachmentList->count() > 0)
            attachmentList->setCurrentIndex(0);
    } else {
        attachmentList->setVisible(false);
        attachProfile->setVisible(false);
    }

    if (message.calendarId) {
        calendarID = *message.calendarId;
        launchCalendar->setVisible(true);
    } else {
        launchCalendar->setVisible(false);
    }

    if (message.link) {
        messageLinkedURL = message.link->stored;
        // Links come from other members: only web addresses get a button, and it names the real target.
        m_linkToOpen = message.link->openable.value_or(QUrl());
        if (message.link->openable) {
            setHelpTag(launchWeb, QStringLiteral("Click to open the link in this message\n")
                                      + message.link->openable->toString(QUrl::FullyEncoded));
            launchWeb->setVisible(true);
        } else {
            launchWeb->setVisible(false);
        }
    } else {
        launchWeb->setVisible(false);
    }

    if (msgView->currentIndex() == HistoryView)
        return;
    const QString member = row->text(1);
    const QString otherParty = row->text(5);
    if (msgView->currentIndex() == InboxView && row->text(0) == kUnreadMarker) {
        row->setText(0, QString());
        row->setToolTip(0, QString());
        // A poll may already have counted it as read.
        if (unreadMsgs > 0)
            --unreadMsgs;
        updateCounters();
    }
    const bool newMember = otherParty != previewID && member != kSkev;
    // Named before the preview's wait, so a message shown meanwhile keeps its own addressee.
    previewID = otherParty;
    if (member == kSkev) {
        previewID = QStringLiteral("0");
        previewInfo->setText(
            QStringLiteral("You have received an alert from SKEV. You cannot reply to this message:"));
        sendMessage->setEnabled(false);
        setAddressee(std::nullopt);
    }
    if (newMember)
        getSKEVpreview(otherParty);
}

void Orvelle::mBox_DoubleClick() { getProfile(previewID); }

void Orvelle::thumbnail_DoubleClick() { getProfile(previewID); }

void Orvelle::attachProfile_Action()
{
    // An empty list offers nothing to open.
    if (attachmentList->currentIndex() < 0)
        return;
    getProfile(attachmentList->currentText());
}

void Orvelle::launchCalendar_Action()
{
    if (const std::optional<QUrl> page = calendarPageUrl(Endpoints::webBase(), calendarID))
        QDesktopServices::openUrl(*page);
}

void Orvelle::launchWeb_Action()
{
    // messageLinkedURL as vetted when shown: with "http://" put in front, "file:..." would pass a new check.
    if (m_linkToOpen.isValid())
        QDesktopServices::openUrl(m_linkToOpen);
}
