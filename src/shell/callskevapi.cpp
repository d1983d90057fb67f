#include "service/endpoints.h"
#include "service/http.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

#include <QJsonDocument>
#include <QLabel>
#include <utility>

namespace {
// A service that answers "reauth" after every successful sign-in would otherwise sign in for ever, and
// each sign-in starts further requests of its own. So the sign-ins are counted, whatever the nesting,
// until a request outside any sign-in gets another answer.
constexpr int kMaxReauth = 3;

const QString kUnableToConnect = QStringLiteral("Error: unable to connect to SKEV");
} // namespace

QJsonObject Orvelle::callSKEVapi(Fields& fields) {
    statusInfo->clear();
    working->show();
    const Http::Result result =
        Http::post(Endpoints::apiUrl(QStringLiteral("/v4/api.php")), encodeForm(fields),
                   "application/x-www-form-urlencoded", Endpoints::kApiUserAgent);
    const ParsedReply reply = parseReply(result.body);
    if (!reply.hasStatus) {
        working->hide();
        MessageBox::show(QStringLiteral("Key error in callSKEVapi; result = ") +
                         QString::fromUtf8(result.body));
        return parseReply(QByteArray()).object;
    }
    if (!sameWord(statusOf(reply.object), "reauth")) {
        // The requests a sign-in makes of its own do not count: a service may answer those and still
        // refuse the key for the request that is to be repeated.
        if (!m_signingInAgain) {
            m_reauthCount = 0;
            m_reauthFailureShown = false;
        }
        working->hide();
        return reply.object;
    }
    if (m_reauthCount < kMaxReauth) {
        ++m_reauthCount;
        SKEVconnected = false;
        const bool outer = std::exchange(m_signingInAgain, true);
        const bool signedIn = SKEVlogin();
        m_signingInAgain = outer;
        if (signedIn) {
            fields.insert(QStringLiteral("AUTH"), authKey);
            return callSKEVapi(fields);
        }
    }
    // One box for a run of failures, not one for each request that was waiting on it.
    if (!m_reauthFailureShown) {
        m_reauthFailureShown = true;
        MessageBox::show(kUnableToConnect);
    }
    working->hide();
    return reply.object;
}

StatusCheck::Kind Orvelle::takeReply(const QJsonObject& reply, const QString& keyError) {
    const StatusCheck check = checkStatus(reply);
    switch (check.kind) {
    case StatusCheck::Ok:
        break;
    case StatusCheck::Error:
        statusInfo->setText(check.info);
        break;
    case StatusCheck::NotDone:
        statusInfo->setText(kUnableToConnect);
        break;
    case StatusCheck::KeyError:
        MessageBox::show(keyError);
        break;
    }
    return check.kind;
}
