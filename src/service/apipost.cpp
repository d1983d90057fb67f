/*
 * Sends the fields as a urlencoded form to the API script and parses the answer. Yielding runs the
 * event loop meanwhile; Blocking waits on a worker thread up to the sign-out deadline.
 */
#include "service/apipost.h"

#include "service/endpoints.h"
#include "service/http.h"

ApiAnswer postToApi(const Fields& fields, const QByteArray& userAgent, Waiting waiting, const char* fallback,
                    const char* listKey) {
    const QUrl url = Endpoints::apiUrl(QStringLiteral("/v4/api.php"));
    const QByteArray body = encodeForm(fields);
    const QByteArray type = "application/x-www-form-urlencoded";
    const Http::Result result =
        waiting == Waiting::Yielding
            ? Http::post(url, body, type, userAgent)
            : Http::postBlocking(url, body, type, userAgent, -1, Http::kSignOutDeadlineMs);
    ApiAnswer answer;
    answer.body = result.body;
    // The raw body is kept next to the parsed reply.
    answer.reply = parseReply(result.body, fallback, listKey);
    return answer;
}
