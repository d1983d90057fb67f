#pragma once

#include <QString>

// The member's standing with the service: what sign-in gives and sign-out takes back, and the
// re-sign-ins that "reauth" answers cause.
class Session {
public:
    QString key; // sent as "AUTH"
    QString memberId = QStringLiteral("0");
    qint32 timeOffset = 0; // seconds added to service timestamps
    bool signedIn = false;

    // A service that answers "reauth" after every successful sign-in would otherwise sign in for ever,
    // and each sign-in starts further requests of its own. So re-sign-ins are counted, whatever the
    // nesting, until a request outside any sign-in gets another answer.
    static constexpr int kMaxSignInsAgain = 3;
    bool maySignInAgain() const { return m_signInsAgain < kMaxSignInsAgain; }
    // Marks a re-sign-in under way (true) or over (false); returns the state before, for nesting.
    bool setSigningInAgain(bool on);
    bool signingInAgain() const { return m_signingInAgain; }
    void countSignInAgain() { ++m_signInsAgain; }
    // A request got an answer other than "reauth", or the member asked to sign in: a new run of
    // failures starts. The requests a re-sign-in makes of its own do not count: a service may answer
    // those and still refuse the key for the request that is to be repeated.
    void answered();
    // One box for a run of failures, not one for each request that was waiting on it: true the first
    // time in a run.
    bool tellFailure();

private:
    int m_signInsAgain = 0;
    bool m_failureTold = false;
    bool m_signingInAgain = false;
};
