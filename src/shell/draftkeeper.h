#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class ComposerPart;
class QLabel;

// Keeps the composer's text and reply context on disk for the signed-in member, so that a quit, a kill or
// the end of the session loses at most the last moment of typing. Saving runs from a timer shortly after
// the typing, never in the key handling itself. It tells the member on the status line when a draft
// could not be written.
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    DraftKeeper(ComposerPart* composer, QLabel* statusLine);

    // Quiet time after the last change before a save, and the longest a change waits while typing goes on.
    static constexpr int kQuietMs = 300;
    static constexpr int kLongestWaitMs = 1000;

    // After a successful sign-in: the composer now belongs to this member. Another member's text goes to
    // that member's draft and leaves the composer; the member's own draft comes back into an empty one.
    void signedIn(const QString& memberId);
    // Writes what is pending now (quit, end of session, end signals). False when it could not be written
    // (a full disk): the text then stays in the composer, and the member is told once.
    bool saveNow();
    static QString notSavedText();
    // Purge all and quit: the draft goes, and nothing is written again in this run.
    void discard();
    // What the text answers (the member the Send button names, the message) changed: part of the draft.
    void contextChanged();

    bool pending() const { return m_timer.isActive(); }

private:
    void composerChanged();
    void restore(const QString& memberId);

    ComposerPart* m_part;
    QLabel* m_statusLine;
    QTimer m_timer;
    QElapsedTimer m_firstUnsaved;
    // The member the composer's text belongs to; empty before the first sign-in.
    QString m_owner;
    bool m_restoring = false;
    bool m_discarded = false;
    // Told since the last save that worked.
    bool m_toldNotSaved = false;
};
