#pragma once

#include "service/reply.h"

#include <QJsonObject>
#include <memory>
#include <utility>

// How an operation takes the reply to its request (RequestClient::request).
enum class ReplyUse {
    Usable,         // the usual: an "error", a leftover "reauth" or a key error is told and nothing returned
    EvenAfterError, // an "error" is told and the reply still returned (the calendar may hold one anyway)
    AnyStatus,      // the reply as it came, its status not looked at (About's version, purge-and-quit)
};

// Tells the request step, once the reply is in, whether the request was overtaken while it waited: a
// later request for the same list, a list cleared meanwhile, a window that shows something else now or is
// gone. Handed out by the Generation of what the reply would fill.
class RequestTicket {
public:
    // What an overtaken request drops: only the reply it could have used (its failures are still the
    // member's to see), or the reply whatever it was.
    enum Drops { UsableReply, AnyReply };

    bool overtaken() const { return *m_count != m_value; }
    Drops drops() const { return m_drops; }

private:
    friend class Generation;
    RequestTicket(std::shared_ptr<const quint64> count, Drops drops)
        : m_count(std::move(count))
        , m_value(*m_count)
        , m_drops(drops) {}

    std::shared_ptr<const quint64> m_count;
    quint64 m_value;
    Drops m_drops;
};

// What a waiting request may be overtaken by, counted: a list cleared, another event or page shown. Its
// tickets outlive it, and its end overtakes them all (the window they were for is gone).
class Generation {
public:
    Generation() = default;
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;
    ~Generation() { ++*m_count; }

    // Everything asked for before is overtaken.
    void advance() { ++*m_count; }
    RequestTicket ticket(RequestTicket::Drops drops = RequestTicket::UsableReply) const {
        return RequestTicket(m_count, drops);
    }

private:
    std::shared_ptr<quint64> m_count = std::make_shared<quint64>(0);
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
