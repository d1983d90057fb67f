// The request envelope every operation goes through, and the request step that reads its reply.
#include "service/requestclient.h"

#include "service/apipost.h"
#include "service/endpoints.h"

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
