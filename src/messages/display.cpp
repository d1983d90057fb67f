// Showing the selected message, and the buttons for what it refers to.
#include "messages/messagetext.h"
#include "service/endpoints.h"
#include "service/reply.h"
#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

#include <QDesktopServices>
#include <QLabel>

namespace {

const QString kSkev = QStringLiteral("SKEV");

void keyError() {
    MessageBox::show(QStringLiteral("Key error in mBox.change"));
}

} // namespace

void Orvelle::mBox_Change() {
    int row = selectedMailboxRow();
    if (row < 0) {
        m_sendMessage->setEnabled(false);
        setAddressee(std::nullopt);
        m_msgDelete->setEnabled(false);
        m_noteAdd->setEnabled(false);
        return;
    }
    // The composer is left alone: a reply being typed goes to the newly named member.
    if (shownMemberOf(row) != kSkev) {
        m_sendMessage->setEnabled(true);
        m_noteAdd->setEnabled(true);
        setAddressee(otherPartyOf(row));
    }
    m_msgDelete->setEnabled(true);

    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("message")}, {QStringLiteral("ID"), messageId}};
    const Answer answer = request(fields, QStringLiteral("Key error in mBox.change"));
    if (!answer) return;

    // The wait let other events run: a poll may have inserted rows, a reload or another view may have
    // replaced them, or another row may have been selected and shown meanwhile. Only the row that is
    // still selected gets its message shown.
    row = mailboxRowById(messageId);
    if (!m_mBox->isSelected(row)) return;

    const DisplayedMessage message = readDisplayedMessage(*answer);
    if (message.content) m_messageText->setPlainText(*message.content);
    if (message.keyError()) return keyError();
    m_messageIRT = *message.msgid;
    // The addressee was named before the wait; the message answered is known only now.
    if (m_draftKeeper) m_draftKeeper->contextChanged();
    m_displayedMessageId = messageId;

    m_attachmentList->clear();
    if (message.showsProfiles()) {
        m_attachmentList->addItems(*message.profiles);
        m_attachmentList->setVisible(true);
        m_attachProfile->setVisible(true);
        if (m_attachmentList->count() > 0) m_attachmentList->setCurrentIndex(0);
    } else {
        m_attachmentList->setVisible(false);
        m_attachProfile->setVisible(false);
    }

    if (message.calendarId) {
        m_calendarID = *message.calendarId;
        m_launchCalendar->setVisible(true);
    } else {
        m_launchCalendar->setVisible(false);
    }

    if (message.link) {
        // Links come from other members: only web addresses get a button, and it names the real target.
        m_linkToOpen = message.link->openable.value_or(QUrl());
        if (message.link->openable) {
            setHelpTag(m_launchWeb, QStringLiteral("Click to open the link in this message\n") +
                                        message.link->openable->toString(QUrl::FullyEncoded));
            m_launchWeb->setVisible(true);
        } else {
            m_launchWeb->setVisible(false);
        }
    } else {
        m_launchWeb->setVisible(false);
    }

    if (m_msgView->currentIndex() == HistoryView) return;
    const QString member = shownMemberOf(row);
    const QString otherParty = otherPartyOf(row);
    if (m_msgView->currentIndex() == InboxView && stateOf(row).testFlag(RowState::Unread)) {
        m_mBox->setRowState(row, stateOf(row) & ~RowStates(RowState::Unread));
        m_mBox->setHelpTag(row, MailboxColumn::Marker, QString());
        // A poll may already have counted it as read.
        if (m_unreadMsgs > 0) --m_unreadMsgs;
        updateCounters();
    }
    const bool newMember = otherParty != previewID() && member != kSkev;
    // Named before the preview's wait, so a message shown meanwhile keeps its own addressee.
    setPreviewID(otherParty);
    if (member == kSkev) {
        setPreviewID(QStringLiteral("0"));
        previewInfo()->setText(
            QStringLiteral("You have received an alert from SKEV. You cannot reply to this message:"));
        m_sendMessage->setEnabled(false);
        setAddressee(std::nullopt);
    }
    if (newMember) getSKEVpreview(otherParty);
}

void Orvelle::mBox_DoubleClick() {
    getProfile(previewID());
}

void Orvelle::thumbnail_DoubleClick() {
    getProfile(previewID());
}

void Orvelle::attachProfile_Action() {
    // An empty list offers nothing to open.
    if (m_attachmentList->currentIndex() < 0) return;
    getProfile(m_attachmentList->currentText());
}

void Orvelle::launchCalendar_Action() {
    if (const std::optional<QUrl> page = calendarPageUrl(Endpoints::webBase(), m_calendarID))
        QDesktopServices::openUrl(*page);
}

void Orvelle::launchWeb_Action() {
    // The link as vetted when shown: with "http://" put in front, "file:..." would pass a new check.
    if (m_linkToOpen.isValid()) QDesktopServices::openUrl(m_linkToOpen);
}
