/*
 * Posts fields to the API with the busy indicator shown and returns the reply object. A reply
 * without a status shows the raw body and returns what an empty body parses to. A "reauth" status
 * signs in again and repeats the call with the new key.
 */
#include "service/endpoints.h"
#include "service/http.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

#include <QJsonDocument>
#include <QLabel>

namespace {
// A service that answers "reauth" after every successful sign-in would otherwise loop forever.
constexpr int kMaxReauth = 3;
} // namespace

QJsonObject Orvelle::callSKEVapi(Fields& fields)
{
    statusInfo->clear();
    working->show();
    const Http::Result result = Http::post(Endpoints::apiUrl(QStringLiteral("/v4/api.php")), encodeForm(fields),
                                           "application/x-www-form-urlencoded", Endpoints::kApiUserAgent);
    const ParsedReply reply = parseReply(result.body);
    if (!reply.hasStatus) {
        working->hide();
        MessageBox::show(QStringLiteral("Key error in callSKEVapi; result = ") + QString::fromUtf8(result.body));
        return parseReply(QByteArray()).object;
    }
    if (sameWord(statusOf(reply.object), "reauth")) {
        // The repeated call may get "reauth" again, so m_reauthDepth counts the nested sign-ins;
        // past kMaxReauth the error box shows and the reauth reply is returned as it is.
        if (m_reauthDepth < kMaxReauth) {
            SKEVconnected = false;
            ++m_reauthDepth;
            const bool signedIn = SKEVlogin();
            if (signedIn) {
                // The fields are changed in place, so the caller's map holds the new AUTH
                // afterwards.
                fields.insert(QStringLiteral("AUTH"), authKey);
                const QJsonObject repeated = callSKEVapi(fields);
                // The depth is restored on both paths, so a later call starts from the depth it
                // had before.
                --m_reauthDepth;
                return repeated;
            }
            --m_reauthDepth;
        }
        MessageBox::show(QStringLiteral("Error: unable to connect to SKEV"));
    }
    working->hide();
    return reply.object;
}
