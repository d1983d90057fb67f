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

QJsonObject Orvelle::callSKEVapi(Fields& fields) {
    return envelope(fields, nullptr).object;
}

ParsedReply Orvelle::envelope(Fields& fields, const char* listKey) {
    statusInfo->clear();
    working->show();
    ApiAnswer answer =
        postToApi(fields, Endpoints::kApiUserAgent, Waiting::Yielding, kConnectionFailed, listKey);
    ParsedReply& reply = answer.reply;
    // A reply with no status is shown raw to the member, and an empty body is parsed and returned
    // instead, so callers find no fields.
    if (!reply.hasStatus) {
        working->hide();
        MessageBox::show(QStringLiteral("Key error in callSKEVapi; result = ") +
                         QString::fromUtf8(answer.body));
        return parseReply(QByteArray());
    }
    // The bytes live on in a list kept apart, if any; nothing else needs them now.
    answer.body = QByteArray();
    // Any status other than reauth ends here and is counted as answered by the session.
    if (!sameWord(statusOf(reply.object), "reauth")) {
        session.answered();
        working->hide();
        return std::move(reply);
    }
    if (session.maySignInAgain()) {
        session.countSignInAgain();
        SKEVconnected = false;
        // The earlier flag is saved and restored, so a sign-in nested inside another one keeps the
        // outer state.
        const bool outer = session.setSigningInAgain(true);
        const bool signedIn = signIn();
        session.setSigningInAgain(outer);
        if (signedIn) {
            // Retried with the new key; each retry must first pass maySignInAgain and is counted,
            // and that check is what can end this recursion.
            fields.insert(QStringLiteral("AUTH"), authKey);
            return envelope(fields, listKey);
        }
    }
    // A refused or failed sign-in returns the reauth reply itself.
    if (session.tellFailure()) MessageBox::show(kUnableToConnect);
    working->hide();
    return std::move(reply);
}

Answer Orvelle::request(Fields fields, const QString& keyError, ReplyUse use, const RequestTicket* ticket,
                        const char* listKey) {
    ParsedReply parsed = envelope(fields, listKey);
    const QJsonObject& reply = parsed.object;
    const StatusCheck check = checkStatus(reply);
    Answer answer;
    // An overtaken ticket drops the reply: always when it drops any reply, otherwise only when the
    // status is Ok.
    if (ticket && ticket->overtaken() &&
        (ticket->drops() == RequestTicket::AnyReply || check.kind == StatusCheck::Ok)) {
        answer.outcome = Answer::Overtaken;
        return answer;
    }
    // AnyStatus returns the reply whatever its status, and sets no status text or message box.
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
        statusInfo->setText(check.info);
        answer.outcome = Answer::Error;
        if (use == ReplyUse::EvenAfterError) {
            answer.reply = reply;
            answer.list = std::move(parsed.list);
        }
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

RequestTicket Orvelle::listTicket(const ListBox* list) {
    const quint64 generation = list->generation();
    // The ticket counts as overtaken once the list's generation has moved on from its value now;
    // it keeps the raw pointer, so the list must outlive the request.
    return RequestTicket([list, generation] { return list->generation() != generation; });
}
