// Writing and sending messages.
#include "shell/composerpart.h"

#include "service/requestclient.h"
#include "shell/draftkeeper.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

ComposerPart::ComposerPart(const PartContext& context, const ComposerControls& controls,
                           std::function<QString()> previewId, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_controls(controls)
    , m_previewId(std::move(previewId)) {
    connect(m_controls.sendMessage, &QPushButton::clicked, this, &ComposerPart::sendMessage_Action);
}

void ComposerPart::keepDrafts() {
    if (!m_draftKeeper) m_draftKeeper = new DraftKeeper(this, m_context.statusLine);
}

void ComposerPart::stopKeepingDrafts() {
    delete m_draftKeeper;
    m_draftKeeper = nullptr;
}

void ComposerPart::setAddressee(const std::optional<QString>& memberId) {
    m_controls.sendMessage->setText(memberId ? QStringLiteral("Send to ") + *memberId
                                             : QStringLiteral("Send"));
    if (m_draftKeeper) m_draftKeeper->contextChanged();
}

void ComposerPart::sendMessage_Action() {
    const QString addressee = previewID();
    QTextEdit* composer = m_controls.composer;
    const QString text = composer->toPlainText();
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("send")},
                  {QStringLiteral("ID"), addressee},
                  {QStringLiteral("TEXT"), text}};
    if (!m_messageIRT.isEmpty()) fields.insert(QStringLiteral("IRT"), m_messageIRT);
    // Anything but a real success keeps the text and the reply context, so nothing typed is lost.
    if (!m_context.client.request(fields, QStringLiteral("Key error in sendMessage"))) return;
    m_context.statusLine->setText(QStringLiteral("Message sent"));
    // Text typed during the wait stays; the sent text goes, so a second press does not send it again.
    // Should the sent part itself have been edited meanwhile, everything stays.
    if (const QString now = composer->toPlainText(); !text.isEmpty() && now.startsWith(text))
        composer->setPlainText(now.mid(text.size()));
    emit sent(addressee);
}
