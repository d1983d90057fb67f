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
    return SKEVconnected ? signOut() : signIn();
}

void Orvelle::clearForSignIn() {
    clearMailbox();
    previewInfo->clear();
    messageText->clear();
    userInfo->clear();
    thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    newMsgInfo->clear();
    statusInfo->clear();
    working->show();
}

bool Orvelle::signOut() {
    clearForSignIn();
    // Sign-out does not yield: no click or timer may run while the key is being given back.
    const ApiAnswer answer =
        postToApi({{QStringLiteral("ACTION"), QStringLiteral("logout")}, {QStringLiteral("AUTH"), authKey}},
                  Endpoints::kSignInUserAgent, Waiting::Blocking);
    working->hide();
    if (sameWord(statusOf(answer.reply.object), "ok")) {
        SKEVconnected = false;
        statusInfo->setText(QStringLiteral("Signed out from Orvelle"));
        authKey.clear();
    } else {
        statusInfo->setText(QStringLiteral("Error: signout not complete"));
    }
    msgCheck->stop();
    return SKEVconnected;
}

bool Orvelle::signIn() {
    clearForSignIn();
    // Whatever waits for the member to be signed in hears how this sign-in ended.
    const auto ended = qScopeGuard([this] { signInEnded(); });
    // A sign-in the member asked for starts a new run: the envelope may sign in again.
    session.answered();
    const ApiAnswer answer = postToApi({{QStringLiteral("ACTION"), QStringLiteral("login")},
                                        {QStringLiteral("APPKEY"), Endpoints::appKey()},
                                        {QStringLiteral("USERKEY"), authCode}},
                                       Endpoints::kSignInUserAgent, Waiting::Yielding,
                                       R"({"status":"error","info":"Connection failed in login"})");
    const QJsonObject& reply = answer.reply.object;
    working->hide();
    const QString status = statusOf(reply);
    if (!sameWord(status, "ok")) {
        SKEVconnected = false;
        msgCheck->stop();
        if (sameWord(status, "error"))
            statusInfo->setText(readText(reply, QStringLiteral("info")).value_or(QString()));
        return SKEVconnected;
    }

    const auto keyError = [this] {
        MessageBox::show(QStringLiteral("Key error in SKEVlogin"));
        // What was set before the missing member keeps its effect; a re-sign-in leaves the signed-in
        // state to the request that asked for it, any other sign-in ends signed out.
        if (!session.signingInAgain()) SKEVconnected = false;
        return false;
    };
    const std::optional<QJsonObject> auth = readObject(reply, QStringLiteral("auth"));
    if (!auth) return keyError();
    // Without a key no later request can be made: a null one is no key, not an empty one.
    const std::optional<QString> key = readText(*auth, QStringLiteral("key"));
    if (!key || auth->value(QStringLiteral("key")).isNull()) return keyError();
    authKey = *key;
    SKEVconnected = true;
    statusInfo->setText(QStringLiteral("Logged in to SKEV"));
    const std::optional<QJsonObject> server = readObject(reply, QStringLiteral("server"));
    if (!server || !readInt64(*server, QStringLiteral("timestamp"))) return keyError();
    timeOffset = getTimeOffset(*server);
    const auto nic = readText(*auth, QStringLiteral("nic"));
    const auto fname = readText(*auth, QStringLiteral("fname"));
    const auto lname = readText(*auth, QStringLiteral("lname"));
    const auto memberId = readText(*auth, QStringLiteral("memberid"));
    if (!nic || !fname || !lname || !memberId) return keyError();
    const QString name = displayName(*nic, *fname, *lname);
    userInfo->setText(QStringLiteral("Welcome to Orvelle, ") + name + QStringLiteral(" (") + *memberId +
                      QLatin1Char(')'));
    userName = name;
    SKEVmemberid = *memberId;
    if (usersMenu()->actions().size() == 1) appendUserNameItem(userName);

    SKEVmsgCheck();
    mailboxFetch();
    msgCheck->start(); // repeating
    getSKEVpreview(SKEVmemberid);
    m_draftKeeper->signedIn(SKEVmemberid);
    return SKEVconnected;
}
