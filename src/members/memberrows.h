#pragma once

// Member lists built from service replies, without widgets: the rows of memberResults, the titles of the
// lists and the order of two rows.

#include "service/views.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// One row of memberResults. cells: online mark (the glyph of the state), member number, display name,
// country, last online.
struct MemberRow {
    QStringList cells;
    double lastLogon = 0; // tag of the last-online cell, its sort key; 0 for "never"
    RowStates state;      // online now: the mark cell carries the help tag "Online now"
    bool online() const { return state.testFlag(RowState::OnlineNow); }
};

// Rows read from member entries. On a key error, rows holds the entries before the faulty one.
struct MemberListing {
    QList<MemberRow> rows;
    bool keyError = false;
};

// Formats "last_logon" seconds as the last-online text.
using LastOnlineText = std::function<QString(qint64 lastLogon)>;

MemberListing memberRows(const QJsonArray& entries, const LastOnlineText& lastOnlineText);

// Where a reply keeps its members. A list reply names its list in "info": "visitors" is read from
// "visitors", anything else from "members"; a search reply always uses "members".
enum class MemberReply { List, Search };

// The member entries of a successful reply. No value when a key that is read is missing, when the list
// is not an array or when one of its elements is not an object: nothing is listed then.
std::optional<QJsonArray> memberEntries(const QJsonObject& reply, MemberReply kind);

// The listInfo text of a service list ("online", "visitors", "recent", "correspondents"); empty for any
// other kind.
QString memberListTitle(const QString& kind);

// "12 members found", also for 0 and 1.
QString membersFoundLine(qsizetype count);

// What a memberResults cell sorts by on a heading click, in place of its text: "#" by the number's
// value, "Last online" by the seconds of its tag. No value for the columns that sort by their text.
std::optional<double> memberSortKey(int column, QStringView text, double lastLogon);
