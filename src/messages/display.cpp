// Showing the selected message, and the buttons for what it refers to.
#include "messages/mailboxpart.h"
#include "messages/messagetext.h"
#include "service/endpoints.h"
#include "service/reply.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QTextEdit>
#include <QToolButton>

namespace {

void keyError() {
    MessageBox::show(QStringLiteral("Key error in mBox.change"));
}

} // namespace

void MailboxPart::mBox_Change() {
    int row = selectedMailboxRow();
    if (row < 0) {
        emit addresseeChosen(std::nullopt);
        m_c.msgDelete->setEnabled(false);
        m_c.noteAdd->setEnabled(false);
        return;
    }
    // The composer is left alone: a reply being typed goes to the newly named member. An alert is told
    // by the row's state, never by what its member cell shows.
    if (!stateOf(row).testFlag(RowState::ServiceAlert)) {
        m_c.noteAdd->setEnabled(true);
        emit addresseeChosen(otherPartyOf(row));
    }
    m_c.msgDelete->setEnabled(true);

    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("message")}, {QStringLiteral("ID"), messageId}};
    const Answer answer = request(fields, QStringLiteral("Key error in mBox.change"));
    if (!answer) return;

    // The wait let other events run: a poll may have inserted rows, a reload or another view may have
    // replaced them, or another row may have been selected and shown meanwhile. Only the row that is
    // still selected gets its message shown.
    row = mailboxRowById(messageId);
    if (!m_c.mBox->isSelected(row)) return;

    const DisplayedMessage message = readDisplayedMessage(*answer);
    if (message.content) m_c.messageText->setPlainText(*message.content);
    if (message.keyError()) return keyError();
    // The addressee was named before the wait; the message answered is known only now.
    emit replyContextChanged(*message.msgid);
    m_displayedMessageId = messageId;

    m_c.attachmentList->clear();
    if (message.showsProfiles()) {
        m_c.attachmentList->addItems(*message.profiles);
        m_c.attachmentList->setVisible(true);
        m_c.attachProfile->setVisible(true);
        if (m_c.attachmentList->count() > 0) m_c.attachmentList->setCurrentIndex(0);
    } else {
        m_c.attachmentList->setVisible(false);
        m_c.attachProfile->setVisible(false);
    }

    if (message.calendarId) {
        m_calendarID = *message.calendarId;
        m_c.launchCalendar->setVisible(true);
    } else {
        m_c.launchCalendar->setVisible(false);
    }

    if (message.link) {
        // Links come from other members: only web addresses get a button, and it names the real target.
        m_linkToOpen = message.link->openable.value_or(QUrl());
        if (message.link->openable) {
            setHelpTag(m_c.launchWeb, QStringLiteral("Click to open the link in this message\n") +
                                          message.link->openable->toString(QUrl::FullyEncoded));
            m_c.launchWeb->setVisible(true);
        } else {
            m_c.launchWeb->setVisible(false);
        }
    } else {
        m_c.launchWeb->setVisible(false);
    }

    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::History) return;
    const bool alert = stateOf(row).testFlag(RowState::ServiceAlert);
    const QString otherParty = otherPartyOf(row);
    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::Inbox &&
        stateOf(row).testFlag(RowState::Unread)) {
        m_c.mBox->setRowState(row, stateOf(row) & ~RowStates(RowState::Unread));
        m_c.mBox->setHelpTag(row, MailboxColumn::Marker, QString());
        // A poll may already have counted it as read.
        if (m_unreadMsgs > 0) --m_unreadMsgs;
        updateCounters();
    }
    const bool newMember = otherParty != m_links.previewID() && !alert;
    // Named before the preview's wait, so a message shown meanwhile keeps its own addressee.
    m_links.setPreviewID(otherParty);
    if (alert) {
        m_links.setPreviewID(QStringLiteral("0"));
        emit previewInfoChanged(
            QStringLiteral("You have received an alert from SKEV. You cannot reply to this message:"));
        emit addresseeChosen(std::nullopt);
    }
    if (newMember) emit previewWanted(otherParty);
}

void MailboxPart::mBox_DoubleClick() {
    emit profileWanted(m_links.previewID());
}

void MailboxPart::thumbnail_DoubleClick() {
    emit profileWanted(m_links.previewID());
}

void MailboxPart::attachProfile_Action() {
    // An empty list offers nothing to open.
    if (m_c.attachmentList->currentIndex() < 0) return;
    emit profileWanted(m_c.attachmentList->currentText());
}

void MailboxPart::launchCalendar_Action() {
    if (const std::optional<QUrl> page = calendarPageUrl(Endpoints::webBase(), m_calendarID))
        QDesktopServices::openUrl(*page);
}

void MailboxPart::launchWeb_Action() {
    // The link as vetted when shown: with "http://" put in front, "file:..." would pass a new check.
    if (m_linkToOpen.isValid()) QDesktopServices::openUrl(m_linkToOpen);
}
