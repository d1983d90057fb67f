#pragma once

#include "ui/part.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class DraftKeeper;
class QPushButton;
class QTextEdit;

// The composer's controls, made and placed by the window.
struct ComposerControls {
    QTextEdit* composer;
    QPushButton* sendMessage;
};

// Writing and sending a message: the composer, the Send button that names the addressee, the message the
// text answers, and the draft kept on disk for the signed-in member.
class ComposerPart : public QObject {
    Q_OBJECT
public:
    // previewId: the member the window previews, to whom a message goes.
    ComposerPart(const PartContext& context, const ComposerControls& controls,
                 std::function<QString()> previewId, QObject* parent);

    QTextEdit* composer() const { return m_controls.composer; }
    QPushButton* sendMessage() const { return m_controls.sendMessage; }
    // The message the composer's text answers; empty when it answers none.
    const QString& messageIRT() const { return m_messageIRT; }
    void setMessageIRT(const QString& value) { m_messageIRT = value; }
    // The member a message goes to (the window's previewID).
    QString previewID() const { return m_previewId(); }
    // Makes memberId the previewed member again (a restored draft's addressee).
    void setPreviewID(const QString& memberId) { emit previewChosen(memberId); }

    // The Send button names the member the composer addresses: "Send to " and the number, or "Send"
    // when nobody is addressed.
    void setAddressee(const std::optional<QString>& memberId);
    void sendMessage_Action();

    // Starts keeping the composer's draft on disk; the window calls it once it is complete.
    void keepDrafts();
    // Ends it for good: the window is going, and its focus changes must not reach the keeper.
    void stopKeepingDrafts();
    DraftKeeper* draftKeeper() const { return m_draftKeeper; }

signals:
    // The window previews memberId from now on.
    void previewChosen(const QString& memberId);
    // A message went to addressee.
    void sent(const QString& addressee);

private:
    PartContext m_context;
    ComposerControls m_controls;
    std::function<QString()> m_previewId;
    QString m_messageIRT;
    DraftKeeper* m_draftKeeper = nullptr;
};
