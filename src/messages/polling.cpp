// The new-message check every 30 seconds: the unread count and its counter line, the alert sound, the
// notice of new messages and the merge of unread messages into an open inbox.
#include "messages/mailboxpart.h"
#include "messages/notice.h"
#include "messages/rows.h"
#include "service/reply.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/resources.h"

#include <QComboBox>
#include <QLabel>

void MailboxPart::msgCheck_Action() {
    SKEVmsgCheck();
}

void MailboxPart::SKEVmsgCheck() {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("newmsgs")}};
    const Answer answer = request(fields, QStringLiteral("Key error in SKEVmsgCheck"));
    if (!answer) return;
    const std::optional<QJsonArray> msglist = readArray(*answer, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in SKEVmsgCheck"));
        return;
    }
    const qint32 count = qint32(std::min<qsizetype>(msglist->size(), std::numeric_limits<qint32>::max()));
    // Announced are the messages neither listed nor reported by an earlier poll, read before the merge
    // lists them.
    const std::optional<Notice> notice = newMessageNotice(
        *msglist, [this](const QString& id) { return m_c.mBox->isListed(id) || m_polledIds.contains(id); });
    m_polledIds.clear();
    for (const QJsonValue& entry : *msglist)
        if (const auto id = readText(entry.toObject(), QStringLiteral("msgid"))) m_polledIds.insert(*id);
    if (m_unreadMsgs < count)
        if (const QString sound = alertSoundFile(alertSoundOf(m_links.audioAlert())); !sound.isEmpty())
            Resources::playSound(sound);
    m_unreadMsgs = count;
    updateCounters();
    if (notice) emit newMessagesNoticed(*notice);
    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::Inbox) mergeNewMessages(*msglist);
}

void MailboxPart::updateCounters() {
    m_c.newMsgInfo->setText(counterLine(m_unreadMsgs));
    emit unreadCountChanged(m_unreadMsgs);
}
