// Signing in and out.
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

// Either way the result is m_SKEVconnected as it stands once the client has signed in or out.
bool Orvelle::SKEVlogin() {
    return m_SKEVconnected ? signOut() : signIn();
}

// Sign-in and sign-out both start here, with the mailbox, preview and both labels emptied and the
// busy indicator shown.
void Orvelle::clearForSignIn() {
    m_mailbox->clearForSignIn();
    previewInfo()->clear();
    m_userInfo->clear();
    m_statusInfo->clear();
    m_working->show();
}

bool Orvelle::signOut() {
    clearForSignIn();
    m_client.signOut();
    m_mailbox->stopPolling();
    return m_SKEVconnected;
}

bool Orvelle::signIn() {
    clearForSignIn();
    // Whatever waits for the member to be signed in hears how this sign-in ended.
    const auto ended = qScopeGuard([this] { signInEnded(); });
    const SignInResult result = m_client.signIn(authCode());
    // Only a refused sign-in stops polling; any outcome other than SignedIn returns false, and the
    // guard still calls signInEnded.
    if (result.outcome == SignInResult::Refused) m_mailbox->stopPolling();
    if (result.outcome != SignInResult::SignedIn) return false;
    m_userInfo->setText(QStringLiteral("Welcome to Orvelle, ") + result.name + QStringLiteral(" (") +
                        result.memberId + QLatin1Char(')'));
    setUserName(result.name);
    // The member's name is added only while the users menu holds exactly one action.
    if (usersMenu()->actions().size() == 1) appendUserNameItem(userName());

    SKEVmsgCheck();
    mailboxFetch();
    m_mailbox->startPolling();
    getSKEVpreview(m_SKEVmemberid);
    draftKeeper()->signedIn(m_SKEVmemberid);
    return m_SKEVconnected;
}
