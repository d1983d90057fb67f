#pragma once

// What the main window numbers: the entries of its view popups, its tabs and the states of list rows.
// Widget-free, so the row builders of the subsystems use the same names.

#include <QFlags>
#include <QString>
#include <QStringList>

// The entries of msgView, by list index. The member's own folders follow FirstFolder (folder n is
// FirstFolder + n), and the last entry is "Get folders...".
enum class MailboxView : int { Inbox, Sent, Starred, Favourites, History, Search, FirstFolder };
constexpr int viewIndex(MailboxView view) {
    return static_cast<int>(view);
}
// Any index of msgView, folders and "Get folders..." included; -1 (nothing chosen) stays below Inbox.
constexpr MailboxView mailboxViewAt(int index) {
    return static_cast<MailboxView>(index);
}

// The entries of memberView, by list index.
enum class MemberView : int { Search, Online, Visitors, NewMembers, Correspondents };
constexpr int viewIndex(MemberView view) {
    return static_cast<int>(view);
}
constexpr MemberView memberViewAt(int index) {
    return static_cast<MemberView>(index);
}

// The tabs of modePanel, in their order there.
enum class Tab : int { Messages, Members, Events, Count };
constexpr int tabIndex(Tab tab) {
    return static_cast<int>(tab);
}
constexpr Tab tabAt(int index) {
    return static_cast<Tab>(index);
}

// The alert sound played when new mail arrives: the audio preference stores these numbers, and the
// settings window lists them in this order.
enum class AlertSound : int { Silent, Click, Pin, Count };
// The sound an audio preference names; any other number is silence.
constexpr AlertSound alertSoundOf(qint32 audio) {
    return audio > 0 && audio < static_cast<qint32>(AlertSound::Count) ? static_cast<AlertSound>(audio)
                                                                       : AlertSound::Silent;
}
// The file of the sound, empty for silence.
inline QString alertSoundFile(AlertSound sound) {
    switch (sound) {
    case AlertSound::Click:
        return QStringLiteral("click.wav");
    case AlertSound::Pin:
        return QStringLiteral("pin.wav");
    case AlertSound::Silent:
    case AlertSound::Count:
        break;
    }
    return QString();
}

// The marker cell of a mailbox row, and the mark of a member online.
inline const QString kUnreadMarker = QStringLiteral("\u2022");   // •
inline const QString kAnsweredMarker = QStringLiteral("\u2714"); // ✔
inline const QString kDeletedMarker = QStringLiteral("\u25CA");  // ◊
inline const QString kOnlineMarker = kUnreadMarker;

// What a row of a list is. The marker a row shows and the words a screen reader says for it both come
// from here, so the two never disagree.
enum class RowState : quint8 {
    Unread = 1 << 0,
    Answered = 1 << 1, // received and answered
    Deleted = 1 << 2,  // in the history only
    Starred = 1 << 3,
    ServiceAlert = 1 << 4, // a message from SKEV itself
    OnlineNow = 1 << 5,    // a member
};
Q_DECLARE_FLAGS(RowStates, RowState)
Q_DECLARE_OPERATORS_FOR_FLAGS(RowStates)

// The marker: one glyph, "◊" before "•" before "✔" (a deleted message was maybe never read).
inline QString stateGlyph(RowStates state) {
    if (state & RowState::Deleted) return kDeletedMarker;
    if (state & (RowState::Unread | RowState::OnlineNow)) return kUnreadMarker;
    if (state & RowState::Answered) return kAnsweredMarker;
    return QString();
}

// Every state of the row in words, as a screen reader says them: "unread, service alert".
inline QString stateWords(RowStates state) {
    static const struct {
        RowState state;
        const char* words;
    } kWords[] = {{RowState::Unread, "unread"},
                  {RowState::Answered, "answered"},
                  {RowState::Deleted, "deleted"},
                  {RowState::Starred, "starred"},
                  {RowState::ServiceAlert, "service alert"},
                  {RowState::OnlineNow, "online now"}};
    QStringList said;
    for (const auto& w : kWords)
        if (state & w.state) said.append(QLatin1String(w.words));
    return said.join(QStringLiteral(", "));
}
