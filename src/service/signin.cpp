/*
 * Signs the member in to the service, or out when already connected, clearing the window's mail,
 * preview, member and status controls first. Sign-out posts without yielding and drops the key on
 * "ok". Sign-in reads the key, the server time and the member's names from the reply, then starts
 * the message checks, the mailbox fetch and the preview; a scope guard reports the end of every
 * sign-in attempt, but not of sign-outs.
 */
#include "messages/draftkeeper.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/names.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/widgets.h"

#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

namespace {

// yielding picks Http::post; otherwise a blocking post bounded by the sign-out deadline. Only the
// parsed reply's object is kept.
QJsonObject postSignIn(const Fields& fields, bool yielding, const char* fallback)
{
    const QUrl url = Endpoints::apiUrl(QStringLiteral("/v4/api.php"));
    const QByteArray body = encodeForm(fields);
    const QByteArray type = "application/x-www-form-urlencoded";
    const Http::Result r = yielding ? Http::post(url, body, type, Endpoints::kSignInUserAgent)
                                    : Http::postBlocking(url, body, type, Endpoints::kSignInUserAgent, -1,
                                                         Http::kSignOutDeadlineMs);
    return parseReply(r.body, fallback).object;
}

} // namespace

bool Orvelle::SKEVlogin()
{
    clearMailbox();
    previewInfo->clear();
    messageText->clear();
    userInfo->clear();
    thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    newMsgInfo->clear();
    statusInfo->clear();
    working->show();

    // When already connected the call signs out and returns the state afterwards: false only when
    // the service answered "ok".
    if (SKEVconnected) {
        // Sign-out does not yield: no click or timer may run while the key is being given back.
        const QJsonObject reply = postSignIn({{QStringLiteral("ACTION"), QStringLiteral("logout")},
                                              {QStringLiteral("AUTH"), authKey}},
                                             false, kConnectionFailed);
        working->hide();
        if (sameWord(statusOf(reply), "ok")) {
            SKEVconnected = false;
            statusInfo->setText(QStringLiteral("Signed out from Orvelle"));
            authKey.clear();
        } else {
            statusInfo->setText(QStringLiteral("Error: signout not complete"));
        }
        // Message checks stop whether or not the service took the key back.
        msgCheck->stop();
        return SKEVconnected;
    }

    // Whatever waits for the member to be signed in hears how this sign-in ended.
    const auto ended = qScopeGuard([this] { signInEnded(); });

    // A sign-in the member asked for starts a new run: the envelope may sign in again.
    if (!m_signingInAgain) {
        // Inside a re-sign-in the counters stay, so the request that asked for it keeps counting
        // the run.
        m_reauthCount = 0;
        m_reauthFailureShown = false;
    }
    const QJsonObject reply = postSignIn({{QStringLiteral("ACTION"), QStringLiteral("login")},
                                          {QStringLiteral("APPKEY"), Endpoints::appKey()},
                                          {QStringLiteral("USERKEY"), authCode}},
                                         true, R"({"status":"error","info":"Connection failed in login"})");
    working->hide();
    const QString status = statusOf(reply);
    // A missing or unknown status also ends signed out; only "error" puts its "info" on the status
    // line, so other failures leave it empty.
    if (!sameWord(status, "ok")) {
        SKEVconnected = false;
        msgCheck->stop();
        if (sameWord(status, "error"))
            statusInfo->setText(readText(reply, QStringLiteral("info")).value_or(QString()));
        return SKEVconnected;
    }

    // A key error after the key is stored leaves the key and the connected flag set, while the
    // call still returns false.
    const auto keyError = [] {
        MessageBox::show(QStringLiteral("Key error in SKEVlogin"));
        return false;
    };
    const std::optional<QJsonObject> auth = readObject(reply, QStringLiteral("auth"));
    if (!auth)
        return keyError();
    const std::optional<QString> key = readText(*auth, QStringLiteral("key"));
    if (!key)
        return keyError();
    authKey = *key;
    SKEVconnected = true;
    statusInfo->setText(QStringLiteral("Logged in to SKEV"));
    const std::optional<QJsonObject> server = readObject(reply, QStringLiteral("server"));
    // The timestamp must read as an integer before the time offset is worked out from the server
    // part.
    if (!server || !readInt64(*server, QStringLiteral("timestamp")))
        return keyError();
    timeOffset = getTimeOffset(*server);
    const auto nic = readText(*auth, QStringLiteral("nic"));
    const auto fname = readText(*auth, QStringLiteral("fname"));
    const auto lname = readText(*auth, QStringLiteral("lname"));
    const auto memberId = readText(*auth, QStringLiteral("memberid"));
    if (!nic || !fname || !lname || !memberId)
        return keyError();
    const QString name = displayName(*nic, *fname, *lname);
    userInfo->setText(QStringLiteral("Welcome to Orvelle, ") + name + QStringLiteral(" (") + *memberId
                      + QLatin1Char(')'));
    userName = name;
    SKEVmemberid = *memberId;
    if (usersMenu()->actions().size() == 1)
        appendUserNameItem(userName);

    // Called only once the member id and name are stored; the preview and the draft keeper are
    // handed that id.
    SKEVmsgCheck();
    mailboxFetch();
    msgCheck->start(); // repeating
    getSKEVpreview(SKEVmemberid);
    m_draftKeeper->signedIn(SKEVmemberid);
    return SKEVconnected;
}
