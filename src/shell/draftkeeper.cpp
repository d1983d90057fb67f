#include "shell/draftkeeper.h"

#include "shell/composerpart.h"
#include "shell/draft.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

DraftKeeper::DraftKeeper(ComposerPart* composer, QLabel* statusLine)
    : QObject(composer)
    , m_part(composer)
    , m_statusLine(statusLine) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DraftKeeper::saveNow);
    connect(composer->composer(), &QTextEdit::textChanged, this, &DraftKeeper::composerChanged);
    // Quit has saved before signing out, which forgets the addressee; only typing since then is left.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (pending()) saveNow();
    });
    // The session manager asks before it ends the session; the program may not get another chance.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &DraftKeeper::saveNow);
}

void DraftKeeper::composerChanged() {
    if (m_restoring || m_discarded) return;
    // An emptied composer (a message sent, the text deleted) leaves no draft behind, at once: a sent
    // message must not come back after a kill.
    if (m_part->composer()->document()->isEmpty()) {
        saveNow();
        return;
    }
    if (!m_timer.isActive()) m_firstUnsaved.start();
    const qint64 left = kLongestWaitMs - m_firstUnsaved.elapsed();
    m_timer.start(int(std::clamp<qint64>(left, 0, kQuietMs)));
}

void DraftKeeper::contextChanged() {
    // Saved as typing is, once the text answers someone new. A context that is only forgotten (signing
    // out, no row chosen) leaves the draft's addressee as it was.
    if (m_part->composer()->document()->isEmpty() ||
        !m_part->sendMessage()->text().startsWith(QStringLiteral("Send to ")))
        return;
    composerChanged();
}

QString DraftKeeper::notSavedText() {
    return QStringLiteral("The draft could not be saved (disk full?). It stays here.");
}

bool DraftKeeper::saveNow() {
    m_timer.stop();
    if (m_discarded || m_owner.isEmpty()) return true;
    const QString addressee = m_part->previewID();
    // Only the member the Send button names is an addressee; "Send" alone sends to nobody.
    const bool named = m_part->sendMessage()->text() == QStringLiteral("Send to ") + addressee;
    const bool saved = Drafts::save(Drafts::folder(), m_owner,
                                    Draft{m_part->composer()->toPlainText(), named ? addressee : QString(),
                                          named ? m_part->messageIRT() : QString()});
    if (saved) {
        m_toldNotSaved = false;
    } else if (!m_toldNotSaved) {
        // Once: a save follows every pause in the typing, and the line is the member's to read.
        m_toldNotSaved = true;
        m_statusLine->setText(notSavedText());
    }
    return saved;
}

void DraftKeeper::discard() {
    m_timer.stop();
    m_discarded = true;
    Drafts::remove(Drafts::folder(), m_owner);
}

void DraftKeeper::signedIn(const QString& memberId) {
    if (m_discarded || !Drafts::isNumber(memberId)) return;
    if (m_timer.isActive()) saveNow(); // still the earlier owner's text
    const bool empty = m_part->composer()->document()->isEmpty();
    if (m_owner.isEmpty() || m_owner == memberId) {
        // Text typed since, before any sign-in or in this member's run, is newer than the file.
        m_owner = memberId;
        if (empty)
            restore(memberId);
        else
            saveNow();
        return;
    }
    // Another member's text is that member's draft, kept on disk, never this member's to see.
    // So is the message it answered: the Send button names nobody until this member chooses.
    // Text that could not be kept on disk stays, though: clearing it would lose it for good. Saved
    // again here, as the last save may have failed with nothing typed since.
    const bool saved = empty || saveNow();
    m_owner = memberId;
    if (saved) {
        m_restoring = true;
        m_part->composer()->clear();
        m_restoring = false;
    }
    m_part->setMessageIRT(QString());
    m_part->setAddressee(std::nullopt);
    m_part->sendMessage()->setEnabled(false);
    if (saved) restore(memberId);
}

void DraftKeeper::restore(const QString& memberId) {
    const std::optional<Draft> draft = Drafts::load(Drafts::folder(), memberId);
    if (!draft) return;
    QTextEdit* composer = m_part->composer();
    m_restoring = true;
    composer->setPlainText(draft->text);
    m_restoring = false;
    composer->moveCursor(QTextCursor::End);
    if (!Drafts::isNumber(draft->addressee)) return;
    m_part->setPreviewID(draft->addressee);
    m_part->setMessageIRT(Drafts::isNumber(draft->inReplyTo) ? draft->inReplyTo : QString());
    m_part->setAddressee(draft->addressee);
    // On the Events tab the composer and its button are put away; the tab change arms them on return.
    if (m_part->composer()->isEnabled()) m_part->sendMessage()->setEnabled(true);
}
