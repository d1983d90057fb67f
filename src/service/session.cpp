/*
 * Keeps the state of a run of re-sign-ins; a run resets only when answered outside any re-sign-in.
 */
#include "service/session.h"

#include <utility>

bool Session::setSigningInAgain(bool on) {
    return std::exchange(m_signingInAgain, on);
}

void Session::answered() {
    if (m_signingInAgain) return;
    m_signInsAgain = 0;
    m_failureTold = false;
}

bool Session::tellFailure() {
    return !std::exchange(m_failureTold, true);
}
