// The request envelope every operation goes through, and the request step that reads its reply.
#include "service/requestclient.h"

#include "service/apipost.h"
#include "service/endpoints.h"
#include "service/names.h"
#include "service/timefmt.h"

#include <QDateTime>

namespace {

const QString kUnableToConnect = QStringLiteral("Error: unable to connect to SKEV");

} // namespace

RequestClient::RequestClient(QObject* parent)
    : QObject(parent) {}

QJsonObject RequestClient::callSKEVapi(Fields& fields) {
    return envelope(fields, nullptr).object;
}

ParsedReply RequestClient::envelope(Fields& fields, const char* listKey) {
    // The key of the moment: a repeat after signing in again carries the new one.
    fields.insert(QStringLiteral("AUTH"), m_session.key);
    emit statusChanged(QString());
    emit busyChanged(true);
    ApiAnswer answer =
        postToApi(fields, Endpoints::kApiUserAgent, Waiting::Yielding, kConnectionFailed, listKey);
    ParsedReply& reply = answer.reply;
    if (!reply.hasStatus) {
        emit busyChanged(false);
        emit told(QStringLiteral("Key error in callSKEVapi; result = ") + QString::fromUtf8(answer.body));
        return parseReply(QByteArray());
    }
    // The bytes live on in a list kept apart, if any; nothing else needs them now.
    answer.body = QByteArray();
    if (!sameWord(statusOf(reply.object), "reauth")) {
        m_session.answered();
        emit busyChanged(false);
        return std::move(reply);
    }
    if (m_session.maySignInAgain()) {
        m_session.countSignInAgain();
        m_session.signedIn = false;
        const bool outer = m_session.setSigningInAgain(true);
        const bool signedIn = m_signInAgain && m_signInAgain();
        m_session.setSigningInAgain(outer);
        if (signedIn) return envelope(fields, listKey);
    }
    if (m_session.tellFailure()) emit told(kUnableToConnect);
    emit busyChanged(false);
    return std::move(reply);
}

Answer RequestClient::request(Fields fields, const QString& keyError, ReplyUse use,
                              const RequestTicket* ticket, const char* listKey) {
    ParsedReply parsed = envelope(fields, listKey);
    const QJsonObject& reply = parsed.object;
    const StatusCheck check = checkStatus(reply);
    Answer answer;
    if (ticket && ticket->overtaken() &&
        (ticket->drops() == RequestTicket::AnyReply || check.kind == StatusCheck::Ok)) {
        answer.outcome = Answer::Overtaken;
        return answer;
    }
    if (use == ReplyUse::AnyStatus) {
        answer.outcome = Answer::Ok;
        answer.reply = reply;
        answer.list = std::move(parsed.list);
        return answer;
    }
    switch (check.kind) {
    case StatusCheck::Ok:
        answer.outcome = Answer::Ok;
        answer.reply = reply;
        answer.list = std::move(parsed.list);
        break;
    case StatusCheck::Error:
        emit statusChanged(check.info);
        answer.outcome = Answer::Error;
        if (use == ReplyUse::EvenAfterError) {
            answer.reply = reply;
            answer.list = std::move(parsed.list);
        }
        break;
    case StatusCheck::NotDone:
        emit statusChanged(kUnableToConnect);
        answer.outcome = Answer::NotDone;
        break;
    case StatusCheck::KeyError:
        emit told(keyError);
        answer.outcome = Answer::KeyError;
        break;
    }
    return answer;
}

SignInResult RequestClient::signIn(const QString& authCode) {
    // A sign-in the member asked for starts a new run: the envelope may sign in again.
    m_session.answered();
    emit busyChanged(true);
    const ApiAnswer answer = postToApi({{QStringLiteral("ACTION"), QStringLiteral("login")},
                                        {QStringLiteral("APPKEY"), Endpoints::appKey()},
                                        {QStringLiteral("USERKEY"), authCode}},
                                       Endpoints::kSignInUserAgent, Waiting::Yielding,
                                       R"({"status":"error","info":"Connection failed in login"})");
    emit busyChanged(false);
    return readSignIn(answer.reply.object);
}

SignInResult RequestClient::readSignIn(const QJsonObject& reply) {
    SignInResult result;
    const QString status = statusOf(reply);
    if (!sameWord(status, "ok")) {
        m_session.signedIn = false;
        if (sameWord(status, "error"))
            emit statusChanged(readText(reply, QStringLiteral("info")).value_or(QString()));
        return result;
    }

    const auto keyError = [this, &result] {
        emit told(QStringLiteral("Key error in SKEVlogin"));
        // What was read before the missing part keeps its effect; a re-sign-in leaves the signed-in
        // state to the request that asked for it, any other sign-in ends signed out.
        if (!m_session.signingInAgain()) m_session.signedIn = false;
        result.outcome = SignInResult::KeyError;
        return result;
    };
    const std::optional<QJsonObject> auth = readObject(reply, QStringLiteral("auth"));
    if (!auth) return keyError();
    // Without a key no later request can be made: a null one is no key, not an empty one.
    const std::optional<QString> key = readText(*auth, QStringLiteral("key"));
    if (!key || auth->value(QStringLiteral("key")).isNull()) return keyError();
    m_session.key = *key;
    m_session.signedIn = true;
    emit statusChanged(QStringLiteral("Logged in to SKEV"));
    const std::optional<QJsonObject> server = readObject(reply, QStringLiteral("server"));
    const std::optional<qint64> timestamp =
        server ? readInt64(*server, QStringLiteral("timestamp")) : std::optional<qint64>();
    if (!timestamp) return keyError();
    m_session.timeOffset = timeOffsetFrom(*timestamp, QDateTime::currentDateTime());
    const auto nic = readText(*auth, QStringLiteral("nic"));
    const auto fname = readText(*auth, QStringLiteral("fname"));
    const auto lname = readText(*auth, QStringLiteral("lname"));
    const auto memberId = readText(*auth, QStringLiteral("memberid"));
    if (!nic || !fname || !lname || !memberId) return keyError();
    m_session.memberId = *memberId;
    result.outcome = SignInResult::SignedIn;
    result.key = m_session.key;
    result.memberId = m_session.memberId;
    result.name = displayName(*nic, *fname, *lname);
    result.timeOffset = m_session.timeOffset;
    return result;
}

bool RequestClient::signOut() {
    emit busyChanged(true);
    // No click or timer may run while the key is being given back.
    const ApiAnswer answer = postToApi(
        {{QStringLiteral("ACTION"), QStringLiteral("logout")}, {QStringLiteral("AUTH"), m_session.key}},
        Endpoints::kSignInUserAgent, Waiting::Blocking);
    emit busyChanged(false);
    if (!sameWord(statusOf(answer.reply.object), "ok")) {
        emit statusChanged(QStringLiteral("Error: signout not complete"));
        return false;
    }
    m_session.signedIn = false;
    m_session.key.clear();
    emit statusChanged(QStringLiteral("Signed out from Orvelle"));
    return true;
}
