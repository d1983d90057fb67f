#pragma once

#include "service/reply.h"

#include <QJsonObject>
#include <functional>
#include <utility>

// How an operation takes the reply to its request (Orvelle::request).
enum class ReplyUse {
    Usable,         // the usual: an "error", a leftover "reauth" or a key error is told and nothing returned
    EvenAfterError, // an "error" is told and the reply still returned (the calendar may hold one anyway)
    AnyStatus,      // the reply as it came, its status not looked at (About's version, purge-and-quit)
};

// Tells the request step, once the reply is in, whether the request was overtaken while it waited: a
// later request for the same list, a list cleared meanwhile, a window that shows something else now.
class RequestTicket {
public:
    // What an overtaken request drops: only the reply it could have used (its failures are still the
    // member's to see), or the reply whatever it was.
    enum Drops { UsableReply, AnyReply };

    explicit RequestTicket(std::function<bool()> overtaken, Drops drops = UsableReply)
        : m_overtaken(std::move(overtaken))
        , m_drops(drops) {}
    bool overtaken() const { return m_overtaken(); }
    Drops drops() const { return m_drops; }

private:
    std::function<bool()> m_overtaken;
    Drops m_drops;
};

// What the request step hands back: how the reply was taken, and the reply when the operation may use it.
struct Answer {
    enum Outcome {
        Ok,        // usable
        Error,     // an "error", its "info" shown in the status line
        NotDone,   // a "reauth" left over after signing in again failed, told in the status line
        KeyError,  // told in the operation's key error box
        Overtaken, // dropped as the request's ticket says
    };
    Outcome outcome = KeyError;
    QJsonObject reply; // with Ok, and with Error under ReplyUse::EvenAfterError; else empty
    // The list the request asked to keep apart, when the reply was large enough (see parseReply).
    std::optional<ReplyEntries> list;

    explicit operator bool() const { return outcome == Ok; }
    const QJsonObject& operator*() const { return reply; }
    const QJsonObject* operator->() const { return &reply; }
};
