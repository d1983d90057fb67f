#pragma once

// What the main window numbers: the entries of its view popups, its tabs and the markers of mailbox rows.
// Widget-free, so the row builders of the subsystems use the same names.

#include <QString>

// The entries of msgView, by list index. The member's own folders follow FirstFolderView, and the last
// entry is "Get folders...".
enum MailboxView : int {
    InboxView = 0,
    SentView = 1,
    StarredView = 2,
    FavouritesView = 3,
    HistoryView = 4,
    SearchView = 5,
    FirstFolderView = 6,
};

// The entries of memberView, by list index.
enum MemberView : int {
    MemberSearchView = 0,
    OnlineView = 1,
    VisitorsView = 2,
    NewMembersView = 3,
    CorrespondentsView = 4,
};

// The tabs of modePanel.
enum Tab : int {
    MessagesTab = 0,
    MembersTab = 1,
    EventsTab = 2,
};

// The marker cell of a mailbox row, and the mark of a member online.
inline const QString kUnreadMarker = QStringLiteral("\u2022");   // •
inline const QString kAnsweredMarker = QStringLiteral("\u2714"); // ✔
inline const QString kDeletedMarker = QStringLiteral("\u25CA");  // ◊
inline const QString kOnlineMarker = kUnreadMarker;
