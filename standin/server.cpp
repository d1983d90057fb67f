/*
 * Serves every path over one cpp-httplib HTTPS listener: the form-based API, photo upload, picture
 * downloads, website pages and a loopback-only control surface for injected faults. Each handler
 * first takes a matching fault rule, if any, from Faults. faultBefore then either waits or answers
 * at once. Otherwise the handler does the work and passes an Outcome to deliver, which sends it
 * through setBody or drips it out in pauses. Database access is serialised by the Db mutex. API
 * actions run in a transaction that is committed only when the action returns normally. The
 * library's error handler also uses setBody, so its error answers carry a typed body too.
 */
#include "server.h"

#include "auth.h"
#include "encoding.h"
#include "upload.h"
#include "web.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace skev {

namespace {

// API form bodies above 256 KiB get a JSON error; every route is also bounded by maxBody through
// the library's payload limit.
constexpr size_t maxApiBody = 256 * 1024;
constexpr size_t maxBody = 16 * 1024 * 1024;

int64_t currentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// An absent or unparsable header yields 0, because from_chars leaves value untouched when it
// fails.
uint64_t contentLength(const httplib::Request& req) {
    const std::string text = req.get_header_value("Content-Length");
    uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Library-made errors on these paths are answered as JSON instead of HTML.
bool isServicePath(std::string_view path) {
    return path == "/v4/api.php" || path == "/v4/upload.php" || startsWith(path, "/_control/");
}

// Smaller bodies fit in one packet either way.
constexpr size_t minCompressedBody = 1024;

// Only JSON and text types are gzipped; pictures are sent as they are.
bool compressible(std::string_view contentType) {
    return startsWith(contentType, "application/json") || startsWith(contentType, "text/");
}

// The answer's body, gzipped at the fastest level when the client takes gzip. cpp-httplib would otherwise
// compress it itself and pick brotli at its slowest quality whenever the client lists "br", as Qt does:
// seconds for a large listing. It leaves a body of a known length given through a provider as it is.
void setBody(const httplib::Request& req, httplib::Response& res, std::string body,
             const std::string& contentType) {
    // An empty body is set as plain content, with no compression and no provider.
    if (body.empty()) {
        res.set_content(std::string(), contentType);
        return;
    }
    // Example: a 5000-byte JSON reply to a client sending "Accept-Encoding: gzip, br" is gzipped,
    // while a 900-byte reply goes out as it is. If gzipFast yields nothing, the body is sent
    // uncompressed and without the Content-Encoding header.
    if (body.size() >= minCompressedBody && compressible(contentType) &&
        acceptsGzip(req.get_header_value("Accept-Encoding"))) {
        if (auto packed = gzipFast(body)) {
            body = std::move(*packed);
            res.set_header("Content-Encoding", "gzip");
        }
    }
    // The body is shared with the provider lambda so it outlives this call; the provider writes
    // whichever slice the library asks for.
    auto shared = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(shared->size(), contentType,
                             [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                             });
}

} // namespace

Server::Server(Service& service, Faults& faults, const std::string& certFile, const std::string& keyFile)
    : service_(service)
    , faults_(faults)
    , http_(certFile.c_str(), keyFile.c_str()) {
    // Disables Nagle's algorithm so small replies are not held back.
    http_.set_tcp_nodelay(true);
    // Bodies above 16 MiB are refused by the library before any handler runs; the error handler
    // then sees status 413.
    http_.set_payload_max_length(maxBody);
    // Stalled requests hold a worker each; keep enough for the rest.
    http_.new_task_queue = [] { return new httplib::ThreadPool(24); };
    http_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Every answer made here has a Content-Type; only the library's own error answers lack one.
        if (res.has_header("Content-Type")) return;
        // API, upload and control paths get a JSON error the client can parse; all other paths get
        // a small HTML page showing the status number.
        if (isServicePath(req.path)) {
            const char* info =
                res.status == 413 ? "The request is too large" : "The request could not be read";
            setBody(req, res, errorReply(info).dump(), "application/json");
        } else {
            setBody(req, res,
                    "<!DOCTYPE html><html><body><h1>" + std::to_string(res.status) + "</h1></body></html>\n",
                    "text/html; charset=utf-8");
        }
    });
    // The logger is installed only with --verbose; otherwise nothing is written per request.
    if (service_.options.verbose)
        http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });
    routes();
}

int Server::bind(const std::string& host, int port) {
    // With port 0 the system chooses the port, and the chosen port is returned so the caller can
    // report the real address.
    if (port == 0) return http_.bind_to_any_port(host);
    return http_.bind_to_port(host, port) ? port : -1;
}

void Server::routes() {
    using httplib::Request;
    using httplib::Response;
    // POST uses the content-reader form so that api() reads the body itself and can cap it. The
    // GET route below only tells the client to use POST, after applying any fault.
    http_.Post("/v4/api.php", [this](const Request& req, Response& res,
                                     const httplib::ContentReader& reader) { api(req, res, reader); });
    http_.Get("/v4/api.php", [this](const Request& req, Response& res) {
        auto fault = faults_.take({}, req.path);
        if (!faultBefore(req, fault, res, true))
            deliver(req, res, {200, errorReply("Use POST").dump()}, fault);
    });
    http_.Post("/v4/upload.php", [this](const Request& req, Response& res) { upload(req, res); });

    // The first capture is the sign-in key and the second the member id. A non-numeric id or a key
    // that is not valid leaves picture empty, which ends as 404 in picture().
    http_.Get(R"(/v4/previews/([^/]*)/([^/]*))", [this](const Request& req, Response& res) {
        std::optional<int64_t> picture;
        if (auto member = parseId(req.matches[2].str())) {
            std::lock_guard lock(service_.db.mutex());
            // The authentication runs inside a committed transaction, so any change it makes to
            // the session is kept.
            Transaction transaction(service_.db);
            // The address carries the sign-in key; only a signed-in member gets pictures.
            if (authenticate(service_, req.matches[1].str(), currentTime()).state == Session::State::Valid)
                picture = service_.db.scalar("SELECT preview_picture FROM members WHERE id = ?", *member);
            transaction.commit();
        }
        this->picture(req, res, picture);
    });
    // Member photos need no sign-in: the photo id alone selects the picture.
    http_.Get(R"(/v4/photos/members/([^/]*)\.jpg)", [this](const Request& req, Response& res) {
        std::optional<int64_t> picture;
        if (auto photo = parseId(req.matches[1].str())) {
            std::lock_guard lock(service_.db.mutex());
            picture = service_.db.scalar("SELECT picture FROM photos WHERE id = ?", *photo);
        }
        this->picture(req, res, picture);
    });
    // The second path part must equal the event's non-empty img value, so only that exact image
    // name returns the event's picture.
    http_.Get(R"(/v4/photos/events/([^/]*)/([^/]*))", [this](const Request& req, Response& res) {
        std::optional<int64_t> picture;
        if (auto event = parseId(req.matches[1].str())) {
            std::lock_guard lock(service_.db.mutex());
            picture = service_.db.scalar("SELECT picture FROM events WHERE id = ? AND img <> '' AND img = ?",
                                         *event, req.matches[2].str());
        }
        this->picture(req, res, picture);
    });

    // Pages are built by the web functions and sent through page(), which applies faults with json
    // set to false, as picture() does.
    http_.Get("/", [this](const Request& req, Response& res) { page(req, res, homePage(service_)); });
    http_.Get(R"(/e/([^/]*))", [this](const Request& req, Response& res) {
        page(req, res, eventPage(service_, req.matches[1].str()));
    });
    http_.Get(R"(/profiles/([^/]*))", [this](const Request& req, Response& res) {
        page(req, res, profilePage(service_, req.matches[1].str()));
    });
    http_.Get("/apps/mac",
              [this](const Request& req, Response& res) { page(req, res, downloadPage(service_)); });
    http_.Get("/dresscode", [this](const Request& req, Response& res) { page(req, res, dressCodePage()); });
    http_.Get("/api/styles.css", [this](const Request& req, Response& res) { page(req, res, styleSheet()); });
    http_.Get("/v4/app_auth.php", [this](const Request& req, Response& res) {
        page(req, res, authCodePage(service_, req.get_param_value("auth")));
    });

    // These paths are loopback-only; control() checks the caller's address before doing anything.
    http_.Post(R"(/_control/(fault|clear|expire))",
               [this](const Request& req, Response& res) { control(req, res); });
    http_.Get("/_control/faults", [this](const Request& req, Response& res) { control(req, res); });
}

void Server::api(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    bool tooLarge = false;
    // A prefix match, so a Content-Type with a charset parameter still counts as a form.
    const bool form = startsWith(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    bool read = true;
    // Multipart bodies are drained without keeping anything and are then refused below for not
    // being url-encoded.
    if (req.is_multipart_form_data()) {
        read = reader([](const httplib::MultipartFormData&) { return true; },
                      [](const char*, size_t) { return true; });
    } else {
        // An oversized body is read to its end all the same, so the kept-alive connection stays in step.
        read = reader([&](const char* data, size_t size) {
            // Once the limit is crossed, tooLarge stays set; later chunks are discarded but still
            // accepted.
            if (body.size() + size > maxApiBody)
                tooLarge = true;
            else
                body.append(data, size);
            return true;
        });
    }

    std::optional<Fields> fields;
    std::string error;
    // A failed read with a declared length above the limit still reports "too large"; for example,
    // Content-Length 300000 takes precedence over the generic read error.
    if (tooLarge || (!read && contentLength(req) > maxApiBody))
        error = "The request is too large";
    else if (!read)
        error = "The request could not be read";
    else if (!form)
        error = "Requests must be sent as form fields";
    else
        fields = parseForm(body, error);
    std::string action;
    if (fields) {
        if (auto it = fields->find("ACTION"); it != fields->end())
            action = it->second;
        else
            error = "Missing field ACTION";
    }

    // When an earlier error left no fields, action is empty, and faults are matched by path alone.
    auto fault = faults_.take(action, req.path);
    // A fault that answers before the work returns here, so the action is never performed.
    if (faultBefore(req, fault, res, true)) return;
    Json reply = error.empty() ? perform(action, *fields) : errorReply(error);
    deliver(req, res, {200, reply.dump(fault && fault->kind == FaultKind::Omit ? fault->key : std::string())},
            fault);
}

// Holds the database lock for the whole action, so actions run one at a time. login and logout
// need no session; every other action must appear in actionTable and carry an AUTH key.
Json Server::perform(const std::string& action, const Fields& fields) {
    std::lock_guard lock(service_.db.mutex());
    const int64_t now = currentTime();
    try {
        Transaction transaction(service_.db);
        Json reply;
        if (action == "login") {
            reply = login(service_, fields, now);
        } else if (action == "logout") {
            reply = logout(service_, fields, now);
        } else {
            const auto& table = actionTable();
            auto it = table.find(action);
            // These early returns skip commit().
            if (it == table.end()) return errorReply("Unknown action");
            auto key = fields.find("AUTH");
            if (key == fields.end()) return errorReply("Missing field AUTH");
            const Session session = authenticate(service_, key->second, now);
            if (session.state == Session::State::Invalid) return errorReply("You are not signed in");
            // An expired key gets the reauthentication reply, while an unknown key gets a plain
            // error.
            if (session.state == Session::State::Expired) return reauthReply();
            Call call{service_, fields, session.member, now};
            reply = it->second(call);
        }
        transaction.commit();
        return reply;
    } catch (const ApiError& e) {
        return errorReply(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skev-standin: %s failed: %s\n", action.c_str(), e.what());
        return errorReply("The service had a problem; please try again later");
    }
}

void Server::upload(const httplib::Request& req, httplib::Response& res) {
    auto fault = faults_.take({}, req.path);
    if (faultBefore(req, fault, res, true)) return;
    // A missing multipart part is passed as nullptr; storeUpload decides what that means.
    auto part = [&](const char* name) -> const std::string* {
        auto it = req.files.find(name);
        return it == req.files.end() ? nullptr : &it->second.content;
    };
    Json reply;
    try {
        reply = storeUpload(service_, req.get_header_value("Content-Type"), part("AUTH"), part("SKEVupload"),
                            currentTime());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skev-standin: upload failed: %s\n", e.what());
        reply = errorReply("The service had a problem; please try again later");
    }
    deliver(req, res, {200, reply.dump(fault && fault->kind == FaultKind::Omit ? fault->key : std::string())},
            fault);
}

// An empty pictureId and a missing file both give the same plain-text 404.
void Server::picture(const httplib::Request& req, httplib::Response& res, std::optional<int64_t> pictureId) {
    auto fault = faults_.take({}, req.path);
    if (faultBefore(req, fault, res, false)) return;
    std::optional<std::string> bytes;
    if (pictureId) bytes = service_.pictures.read(*pictureId);
    if (!bytes) {
        deliver(req, res, {404, "Not found\n", "text/plain"}, fault);
        return;
    }
    deliver(req, res, {200, std::move(*bytes), "image/jpeg"}, fault);
}

void Server::page(const httplib::Request& req, httplib::Response& res, const Page& page) {
    auto fault = faults_.take({}, req.path);
    if (faultBefore(req, fault, res, false)) return;
    deliver(req, res, {page.status, page.body, page.contentType}, fault);
}

void Server::control(const httplib::Request& req, httplib::Response& res) {
    // Requests from any other address get 403 and change nothing.
    if (!isLoopback(req.remote_addr)) {
        res.status = 403;
        setBody(req, res, errorReply("Forbidden").dump(), "application/json");
        return;
    }
    Json reply = okReply();
    // "faults" is the only GET. A POST to "fault" carries the rule as url-encoded fields in the
    // body.
    if (req.path == "/_control/faults") {
        reply = faults_.describe();
    } else if (req.path == "/_control/clear") {
        faults_.clear();
    } else if (req.path == "/_control/expire") {
        std::lock_guard lock(service_.db.mutex());
        expireAllSessions(service_, currentTime());
    } else {
        std::string error;
        auto fields = parseForm(req.body, error);
        // A form parse failure or an unusable rule fills error, and the reply is that error with
        // the rule list unchanged.
        auto rule = fields ? faultFromFields(*fields, error) : std::nullopt;
        if (rule)
            faults_.add(std::move(*rule));
        else
            reply = errorReply(error);
    }
    setBody(req, res, reply.dump(), "application/json");
}

bool Server::faultBefore(const httplib::Request& req, const std::optional<FaultRule>& fault,
                         httplib::Response& res, bool json) {
    // Example: Delay with ms=2000 waits two seconds and returns false, so the normal reply
    // follows; Empty returns true at once with an empty body.
    if (!fault) return false;
    switch (fault->kind) {
    case FaultKind::Delay:
        if (fault->ms > 0) faults_.wait(fault->ms);
        return false;
    case FaultKind::Stall:
        // Nothing is sent until the stall ends; then the answer is empty.
        faults_.wait(fault->ms);
        setBody(req, res, "", json ? "application/json" : "application/octet-stream");
        return true;
    case FaultKind::Empty:
        setBody(req, res, "", json ? "application/json" : "application/octet-stream");
        return true;
    // Sends an HTML body where the client expects JSON.
    case FaultKind::NotJson:
        setBody(req, res, "<html><body>Service temporarily unavailable</body></html>\n", "text/html");
        return true;
    case FaultKind::Http500:
        res.status = 500;
        setBody(req, res,
                "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head><body>"
                "<h1>Internal Server Error</h1></body></html>\n",
                "text/html");
        return true;
    // Reauth applies only to JSON routes and is ignored for pictures and pages.
    case FaultKind::Reauth:
        if (!json) return false;
        setBody(req, res, reauthReply().dump(), "application/json");
        return true;
    // Drip and Omit change how the reply is sent, so they act later, in deliver or when api()
    // dumps the reply.
    case FaultKind::Drip:
    case FaultKind::Omit:
        return false;
    }
    return false;
}

void Server::deliver(const httplib::Request& req, httplib::Response& res, Outcome outcome,
                     const std::optional<FaultRule>& fault) {
    res.status = outcome.status;
    // Without a Drip fault the outcome goes through setBody and may be gzipped; a dripped body is
    // sent uncompressed.
    if (!fault || fault->kind != FaultKind::Drip) {
        setBody(req, res, std::move(outcome.body), outcome.contentType);
        return;
    }
    auto body = std::make_shared<std::string>(std::move(outcome.body));
    const int64_t pause = fault->ms;
    const size_t chunk = static_cast<size_t>(fault->bytes);
    Faults* faults = &faults_;
    res.set_content_provider(
        body->size(), outcome.contentType.c_str(),
        [body, pause, chunk, faults](size_t offset, size_t length, httplib::DataSink& sink) {
            // Each provider call waits pause milliseconds and then writes at most chunk bytes.
            // Example: with bytes=1000 and ms=200, a 10000-byte body goes out in ten writes about
            // 200 ms apart.
            if (pause > 0) faults->wait(pause);
            const size_t n = std::min(chunk, length);
            return sink.write(body->data() + offset, n);
        });
}

} // namespace skev
