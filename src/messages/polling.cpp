// The new-message check every 30 seconds: the unread count and its counter line, the alert sound, and the
// merge of unread messages into an open inbox. The desktop shows the count and the notice it hands out.
#include "messages/notice.h"
#include "messages/rows.h"
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"

#include <QApplication>
#include <QLabel>

void Orvelle::msgCheck_Action() {
    SKEVmsgCheck();
}

void Orvelle::SKEVmsgCheck() {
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
        *msglist, [this](const QString& id) { return m_mBox->isListed(id) || m_polledIds.contains(id); });
    m_polledIds.clear();
    for (const QJsonValue& entry : *msglist)
        if (const auto id = readText(entry.toObject(), QStringLiteral("msgid"))) m_polledIds.insert(*id);
    if (m_unreadMsgs < count)
        if (const QString sound = alertSoundFile(alertSoundOf(audioAlert())); !sound.isEmpty())
            Resources::playSound(sound);
    m_unreadMsgs = count;
    updateCounters();
    if (notice) emit newMessagesNoticed(*notice);
    if (m_msgView->currentIndex() == InboxView) mergeNewMessages(*msglist);
}

void Orvelle::updateCounters() {
    m_newMsgInfo->setText(counterLine(m_unreadMsgs));
    emit unreadMsgsChanged(m_unreadMsgs);
}
