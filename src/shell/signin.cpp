// Signing in and out.
#include "service/apipost.h"
#include "service/endpoints.h"
#include "service/names.h"
#include "shell/draftkeeper.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/widgets.h"

#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

bool Orvelle::SKEVlogin() {
    return m_SKEVconnected ? signOut() : signIn();
}

void Orvelle::clearForSignIn() {
    clearMailbox();
    m_previewInfo->clear();
    m_messageText->clear();
    m_userInfo->clear();
    m_thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    m_newMsgInfo->clear();
    m_statusInfo->clear();
    m_working->show();
}

bool Orvelle::signOut() {
    clearForSignIn();
    // Sign-out does not yield: no click or timer may run while the key is being given back.
    const ApiAnswer answer =
        postToApi({{QStringLiteral("ACTION"), QStringLiteral("logout")}, {QStringLiteral("AUTH"), m_authKey}},
                  Endpoints::kSignInUserAgent, Waiting::Blocking);
    m_working->hide();
    if (sameWord(statusOf(answer.reply.object), "ok")) {
        m_SKEVconnected = false;
        m_statusInfo->setText(QStringLiteral("Signed out from Orvelle"));
        m_authKey.clear();
    } else {
        m_statusInfo->setText(QStringLiteral("Error: signout not complete"));
    }
    m_msgCheck->stop();
    return m_SKEVconnected;
}

bool Orvelle::signIn() {
    clearForSignIn();
    // Whatever waits for the member to be signed in hears how this sign-in ended.
    const auto ended = qScopeGuard([this] { signInEnded(); });
    // A sign-in the member asked for starts a new run: the envelope may sign in again.
    m_session.answered();
    const ApiAnswer answer = postToApi({{QStringLiteral("ACTION"), QStringLiteral("login")},
                                        {QStringLiteral("APPKEY"), Endpoints::appKey()},
                                        {QStringLiteral("USERKEY"), authCode()}},
                                       Endpoints::kSignInUserAgent, Waiting::Yielding,
                                       R"({"status":"error","info":"Connection failed in login"})");
    const QJsonObject& reply = answer.reply.object;
    m_working->hide();
    const QString status = statusOf(reply);
    if (!sameWord(status, "ok")) {
        m_SKEVconnected = false;
        m_msgCheck->stop();
        if (sameWord(status, "error"))
            m_statusInfo->setText(readText(reply, QStringLiteral("info")).value_or(QString()));
        return m_SKEVconnected;
    }

    const auto keyError = [this] {
        MessageBox::show(QStringLiteral("Key error in SKEVlogin"));
        // What was set before the missing member keeps its effect; a re-sign-in leaves the signed-in
        // state to the request that asked for it, any other sign-in ends signed out.
        if (!m_session.signingInAgain()) m_SKEVconnected = false;
        return false;
    };
    const std::optional<QJsonObject> auth = readObject(reply, QStringLiteral("auth"));
    if (!auth) return keyError();
    // Without a key no later request can be made: a null one is no key, not an empty one.
    const std::optional<QString> key = readText(*auth, QStringLiteral("key"));
    if (!key || auth->value(QStringLiteral("key")).isNull()) return keyError();
    m_authKey = *key;
    m_SKEVconnected = true;
    m_statusInfo->setText(QStringLiteral("Logged in to SKEV"));
    const std::optional<QJsonObject> server = readObject(reply, QStringLiteral("server"));
    if (!server || !readInt64(*server, QStringLiteral("timestamp"))) return keyError();
    m_timeOffset = getTimeOffset(*server);
    const auto nic = readText(*auth, QStringLiteral("nic"));
    const auto fname = readText(*auth, QStringLiteral("fname"));
    const auto lname = readText(*auth, QStringLiteral("lname"));
    const auto memberId = readText(*auth, QStringLiteral("memberid"));
    if (!nic || !fname || !lname || !memberId) return keyError();
    const QString name = displayName(*nic, *fname, *lname);
    m_userInfo->setText(QStringLiteral("Welcome to Orvelle, ") + name + QStringLiteral(" (") + *memberId +
                        QLatin1Char(')'));
    setUserName(name);
    m_SKEVmemberid = *memberId;
    if (usersMenu()->actions().size() == 1) appendUserNameItem(userName());

    SKEVmsgCheck();
    mailboxFetch();
    m_msgCheck->start(); // repeating
    getSKEVpreview(m_SKEVmemberid);
    m_draftKeeper->signedIn(m_SKEVmemberid);
    return m_SKEVconnected;
}
