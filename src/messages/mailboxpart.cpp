// The mailbox part: its controls' wiring, the request path and the row access every file of it uses.
#include "messages/mailboxpart.h"

#include "messages/rows.h"
#include "service/requestclient.h"
#include "ui/listbox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

MailboxPart::MailboxPart(const PartContext& context, const MailboxControls& controls, MailboxLinks links,
                         QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_c(controls)
    , m_links(std::move(links)) {
    connect(m_c.msgView, &QComboBox::currentIndexChanged, this, &MailboxPart::msgView_Change);
    connect(m_c.refreshMailbox, &QToolButton::clicked, this, &MailboxPart::refreshMailbox_Action);
    connect(m_c.mBox, &ListBox::selectionChanged, this, &MailboxPart::mBox_Change);
    connect(m_c.mBox, &ListBox::rowDoubleClicked, this, &MailboxPart::mBox_DoubleClick);
    connect(m_c.mBox, &ListBox::contextMenuRequested, this, &MailboxPart::showMailboxMenu);
    connect(m_c.launchCalendar, &QToolButton::clicked, this, &MailboxPart::launchCalendar_Action);
    connect(m_c.thumbnail, &PictureCanvas::doubleClicked, this, &MailboxPart::thumbnail_DoubleClick);
    connect(m_c.attachProfile, &QToolButton::clicked, this, &MailboxPart::attachProfile_Action);
    connect(m_c.launchWeb, &QToolButton::clicked, this, &MailboxPart::launchWeb_Action);
    connect(m_c.msgDelete, &QToolButton::clicked, this, &MailboxPart::msgDelete_Action);
    connect(m_c.noteAdd, &QToolButton::clicked, this, &MailboxPart::noteAdd_Action);
    connect(m_c.msgCheck, &QTimer::timeout, this, &MailboxPart::msgCheck_Action);
}

Answer MailboxPart::request(Fields fields, const QString& keyError, ReplyUse use, const RequestTicket* ticket,
                            const char* listKey) {
    return m_context.client.request(std::move(fields), keyError, use, ticket, listKey);
}

const Session& MailboxPart::session() const {
    return m_context.client.session();
}

void MailboxPart::startPolling() {
    m_c.msgCheck->start(); // repeating
}

void MailboxPart::stopPolling() {
    m_c.msgCheck->stop();
}

void MailboxPart::clearShown() {
    clearMailbox();
    m_c.messageText->clear();
    m_c.thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
}

void MailboxPart::clearForSignIn() {
    clearShown();
    m_c.newMsgInfo->clear();
}

std::optional<QString> MailboxPart::tabShown() {
    const int selected = selectedMailboxRow();
    if (selected < 0) return std::nullopt;
    m_c.msgDelete->setEnabled(true);
    m_c.noteAdd->setEnabled(true);
    return otherPartyOf(selected);
}

int MailboxPart::selectedMailboxRow() const {
    return m_c.mBox->selectedRow();
}

void MailboxPart::removeMailboxRow(int row) {
    m_c.mBox->removeRow(row);
}

void MailboxPart::clearMailbox() {
    m_c.mBox->clearRows();
}

int MailboxPart::mailboxRowById(const QString& messageId) const {
    return m_c.mBox->rowById(messageId);
}

QString MailboxPart::messageIdOf(int row) const {
    return m_c.mBox->value(row, MailboxValue::MessageId);
}

QString MailboxPart::otherPartyOf(int row) const {
    return m_c.mBox->value(row, MailboxValue::OtherParty);
}

QString MailboxPart::shownMemberOf(int row) const {
    return m_c.mBox->cellText(row, MailboxColumn::Member);
}

RowStates MailboxPart::stateOf(int row) const {
    return m_c.mBox->rowState(row);
}
