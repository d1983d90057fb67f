// The request envelope every operation goes through, and the request step that reads its reply.
#include "service/apipost.h"
#include "service/endpoints.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

#include <QLabel>

namespace {

const QString kUnableToConnect = QStringLiteral("Error: unable to connect to SKEV");

} // namespace

QJsonObject Orvelle::callSKEVapi(Fields& fields)
{
    statusInfo->clear();
    working->show();
    const ApiAnswer answer = postToApi(fields, Endpoints::kApiUserAgent, Waiting::Yielding);
    const ParsedReply& reply = answer.reply;
    if (!reply.hasStatus) {
        working->hide();
        MessageBox::show(QStringLiteral("Key error in callSKEVapi; result = ") + QString::fromUtf8(answer.body));
        return parseReply(QByteArray()).object;
    }
    if (!sameWord(statusOf(reply.object), "reauth")) {
        session.answered();
        working->hide();
        return reply.object;
    }
    if (session.maySignInAgain()) {
        session.countSignInAgain();
        SKEVconnected = false;
        const bool outer = session.setSigningInAgain(true);
        const bool signedIn = signIn();
        session.setSigningInAgain(outer);
        if (signedIn) {
            fields.insert(QStringLiteral("AUTH"), authKey);
            return callSKEVapi(fields);
        }
    }
    if (session.tellFailure())
        MessageBox::show(kUnableToConnect);
    working->hide();
    return reply.object;
}

Answer Orvelle::request(Fields fields, const QString& keyError, ReplyUse use, const RequestTicket* ticket)
{
    const QJsonObject reply = callSKEVapi(fields);
    const StatusCheck check = checkStatus(reply);
    Answer answer;
    if (ticket && ticket->overtaken()
        && (ticket->drops() == RequestTicket::AnyReply || check.kind == StatusCheck::Ok)) {
        answer.outcome = Answer::Overtaken;
        return answer;
    }
    if (use == ReplyUse::AnyStatus) {
        answer.outcome = Answer::Ok;
        answer.reply = reply;
        return answer;
    }
    switch (check.kind) {
    case StatusCheck::Ok:
        answer.outcome = Answer::Ok;
        answer.reply = reply;
        break;
    case StatusCheck::Error:
        statusInfo->setText(check.info);
        answer.outcome = Answer::Error;
        if (use == ReplyUse::EvenAfterError)
            answer.reply = reply;
        break;
    case StatusCheck::NotDone:
        statusInfo->setText(kUnableToConnect);
        answer.outcome = Answer::NotDone;
        break;
    case StatusCheck::KeyError:
        MessageBox::show(keyError);
        answer.outcome = Answer::KeyError;
        break;
    }
    return answer;
}

RequestTicket Orvelle::listTicket(const ListBox* list)
{
    const quint64 generation = list->generation();
    return RequestTicket([list, generation] { return list->generation() != generation; });
}
