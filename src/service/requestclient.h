#pragma once

#include "service/formencode.h"
#include "service/reply.h"
#include "service/request.h"
#include "service/session.h"

#include <QJsonObject>
#include <QObject>
#include <functional>

// How a sign-in ended, and what it gave the session.
struct SignInResult {
    enum Outcome {
        Refused,  // the service said no, or did not answer: signed out
        KeyError, // the reply lacked what a sign-in needs (told as "Key error in SKEVlogin")
        SignedIn,
    };
    Outcome outcome = Refused;
    // On SignedIn: what the session now holds, and the name the member goes by.
    QString key;
    QString memberId;
    QString name;
    qint32 timeOffset = 0;
};

// The one way every service operation goes out and comes back: it owns the member's session, signs in
// again when the service answers "reauth" and repeats the request, and reads the reply's status. What the
// member is to see of it (the busy sign, the status line, a message box) it hands out as signals, which
// the window connects to its controls.
class RequestClient : public QObject {
    Q_OBJECT
public:
    explicit RequestClient(QObject* parent = nullptr);

    Session& session() { return m_session; }
    const Session& session() const { return m_session; }

    // What signs in again on "reauth": true when the member is signed in afterwards. Without it a
    // "reauth" is a failure.
    void setSignInAgain(std::function<bool()> signInAgain) { m_signInAgain = std::move(signInAgain); }

    // The request envelope: posts the fields with the session's key as "AUTH", signs in again on "reauth"
    // and repeats the request with the new key, and returns the reply with its status unread.
    QJsonObject callSKEVapi(Fields& fields);
    // callSKEVapi with the whole reading, a list kept apart included (listKey, see parseReply).
    ParsedReply envelope(Fields& fields, const char* listKey);
    // The request step every operation uses: the envelope, then the reading of the reply. "error" shows
    // its "info" in the status line; a "reauth" left over after signing in again failed is told there
    // too; a reply whose status or "info" cannot be read is the operation's key error (keyError is the
    // message box text). Hands the reply over only when the operation can use it, as `use` says; a reply
    // to a request that the ticket says was overtaken meanwhile is dropped as the ticket says.
    Answer request(Fields fields, const QString& keyError, ReplyUse use = ReplyUse::Usable,
                   const RequestTicket* ticket = nullptr, const char* listKey = nullptr);

    // Signs in with the member's auth code and keeps what the reply gives in the session. A sign-in
    // asked for by the member starts a new run of re-sign-ins. The status line hears "Logged in to SKEV"
    // as soon as a key is in, or the service's "info" on "error"; a reply that lacks a part is a key
    // error, which ends signed out unless this is a re-sign-in (the request that asked for it decides).
    SignInResult signIn(const QString& authCode);
    // Gives the key back; true when the service took it (the session is then signed out, its key gone).
    // Blocking: no event of this thread is handled until the answer is in.
    bool signOut();

signals:
    // A request is under way (true) or over (false).
    void busyChanged(bool busy);
    // The status line's new text; empty clears it.
    void statusChanged(const QString& text);
    // A message the member must acknowledge (a message box); connected directly, so it waits.
    void told(const QString& text);

private:
    SignInResult readSignIn(const QJsonObject& reply);

    Session m_session;
    std::function<bool()> m_signInAgain;
};
