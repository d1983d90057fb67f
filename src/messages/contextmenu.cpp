// The mailbox's contextual menu: filing the selected message, or revoking a sent one.
#include "messages/mailboxpart.h"
#include "messages/messagetext.h"
#include "service/reply.h"
#include "ui/listbox.h"
#include "ui/resources.h"

#include <QComboBox>
#include <QMenu>

void MailboxPart::showMailboxMenu(const QPoint& position) {
    QMenu menu(m_context.window);
    menu.setObjectName(QStringLiteral("mBoxMenu"));
    mBox_ConstructContextualMenu(&menu, position);
    if (QAction* chosen = menu.exec(m_c.mBox->viewport()->mapToGlobal(position)))
        mBox_ContextualMenuAction(chosen);
}

bool MailboxPart::mBox_ConstructContextualMenu(QMenu* base, const QPoint&) {
    const QList<MenuItemSpec> items = mailboxMenuItems(mailboxViewAt(m_c.msgView->currentIndex()));
    for (const MenuItemSpec& item : items) {
        QAction* action = base->addAction(Resources::icon(item.icon), item.text);
        action->setObjectName(item.text);
    }
    return true;
}

bool MailboxPart::mBox_ContextualMenuAction(QAction* item) {
    const int row = selectedMailboxRow();
    if (row < 0 || !item) return false;
    const MailboxView view = mailboxViewAt(m_c.msgView->currentIndex());
    const std::optional<QString> action = mailboxMenuAction(item->text(), view);
    if (!action) return false;
    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), *action}, {QStringLiteral("ID"), messageId}};
    if (!request(fields, QStringLiteral("Key error in mBox.ContextualMenuAction"))) return false;
    // The message has left the view it was filed from. Found again by its id: a poll may have moved it
    // meanwhile; in another view chosen during the wait it may rightly be listed.
    const int filed = mailboxRowById(messageId);
    if (filed >= 0 && mailboxViewAt(m_c.msgView->currentIndex()) == view) removeMailboxRow(filed);
    return false;
}
