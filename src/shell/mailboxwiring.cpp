// The mailbox part made from its controls, and what it asks of the rest of the window.
#include "messages/notifier.h"
#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"

#include <QLabel>

void Orvelle::makeMailboxPart(const MailboxControls& controls) {
    // Positional: each lambda answers one of the mailbox's questions about the window when it is
    // asked, so it always sees the current preview id, member, alert setting and whether the
    // Messages tab is shown.
    MailboxLinks links{
        [this] { return previewID(); },
        [this](const QString& memberId) { setPreviewID(memberId); },
        [this] { return currentMember(); },
        [this] { return audioAlert(); },
        [this] { return tabAt(m_modePanel->currentIndex()) == Tab::Messages; },
    };
    m_mailbox = new MailboxPart(PartContext{m_client, m_statusInfo, this}, controls, std::move(links), this);
    // A reply sent to the member of the message shown marks its row answered.
    connect(m_composerPart, &ComposerPart::sent, m_mailbox, &MailboxPart::replySent);
    connect(m_mailbox, &MailboxPart::previewWanted, this, &Orvelle::getSKEVpreview);
    connect(m_mailbox, &MailboxPart::profileWanted, this, &Orvelle::getProfile);
    connect(m_mailbox, &MailboxPart::previewInfoChanged, previewInfo(), &QLabel::setText);
    // An empty optional means no addressee: Send is disabled before the window takes the change.
    connect(m_mailbox, &MailboxPart::addresseeChosen, this, [this](const std::optional<QString>& memberId) {
        sendMessage()->setEnabled(memberId.has_value());
        setAddressee(memberId);
    });
    // The message answered is part of the draft, so the keeper hears of it after the window has
    // stored the new id; without a keeper only the window is updated.
    connect(m_mailbox, &MailboxPart::replyContextChanged, this, [this](const QString& messageId) {
        setMessageIRT(messageId);
        if (draftKeeper()) draftKeeper()->contextChanged();
    });
    connect(m_mailbox, &MailboxPart::messagesTabWanted, this,
            [this] { m_modePanel->setCurrentIndex(tabIndex(Tab::Messages)); });
    connect(m_mailbox, &MailboxPart::unreadCountChanged, this, &Orvelle::unreadMsgsChanged);
    connect(m_mailbox, &MailboxPart::newMessagesNoticed, this, &Orvelle::newMessagesNoticed);
}
