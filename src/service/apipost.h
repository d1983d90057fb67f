#pragma once

#include "service/formencode.h"
#include "service/reply.h"

#include <QByteArray>

// Posts form fields to the service's API script and reads the answer as a reply: the one way out and
// back for the request envelope, sign-in and sign-out.
enum class Waiting {
    Yielding, // timers, clicks and menu commands run meanwhile
    Blocking, // no event of the calling thread is handled until the answer is in, or the sign-out deadline
};

struct ApiAnswer {
    QByteArray body; // as received; empty when nothing came
    ParsedReply reply;
};

// listKey: the list a large reply keeps apart (see parseReply).
ApiAnswer postToApi(const Fields& fields, const QByteArray& userAgent, Waiting waiting,
                    const char* fallback = kConnectionFailed, const char* listKey = nullptr);
