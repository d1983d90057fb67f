/*
 * Runs an HTTPS server in the test process that records each request and answers it from scripts
 * that the test can change while requests are being served. start() binds a port and runs
 * httplib's accept loop on its own thread, and a pool of workers calls Impl::serve for each
 * request. serve() records the request, has choose() pick a reply from the queues, fixed replies,
 * prefixes and hook, and then sends that reply, delayed, dripped or stalled as it asks. One mutex
 * guards the scripts, the records and the release state, and a condition variable wakes held
 * requests when stop(), releaseStalls() or reset() runs.
 */
#include "fakeservice.h"

#include "testca.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

// The only path whose POSTs are routed by their "ACTION" field and whose unscripted requests get a
// JSON error instead of a 404.
const QString apiPath = QStringLiteral("/v4/api.php");

// Enough workers for several stalled requests at once; a stall holds its worker until released.
constexpr size_t workerThreads = 16;

// Bodies from this size on are streamed from the script instead of copied into the response.
constexpr qsizetype kStreamedBodyBytes = qsizetype(1) << 20;

// The original request headers, taken before the pre-routing handler edits them for httplib; the route
// handler runs next on the same worker thread.
thread_local httplib::Headers originalHeaders;

// Copies by size, so any NUL bytes in a header or body are kept.
QByteArray toBytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Gives -1 for anything that is not a hex digit, which formDecode uses to leave a malformed escape
// as literal text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' becomes a space and '%' followed by two hex digits becomes one byte; any other '%' is kept.
// For example "a%2Bb+c" gives "a+b c", while "%zz" and a trailing "%4" stay unchanged.
QByteArray formDecode(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // The high digit times 16 plus the low digit; "%2B" gives 2*16+11 = 43, the '+'
            // character.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

FakeService::Reply FakeService::Reply::json(const QJsonObject& object) {
    // Compact JSON, sent with the default status 200 and the application/json content type.
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

FakeService::Reply FakeService::Reply::json(const QByteArray& raw) {
    Reply r;
    r.body = raw;
    return r;
}

FakeService::Reply FakeService::Reply::text(const QByteArray& text) {
    return bytes(text, "text/plain; charset=utf-8");
}

FakeService::Reply FakeService::Reply::bytes(const QByteArray& body, const QByteArray& contentType) {
    Reply r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeService::Reply FakeService::Reply::empty() {
    // An empty content type makes serve() set the body directly, so no Content-Type header is
    // sent.
    return bytes({}, {});
}

FakeService::Reply FakeService::Reply::stalled() {
    Reply r = empty();
    r.stall = true;
    return r;
}

// Each with... method changes a copy, so a base Reply can be reused in several scripts without
// being altered.
FakeService::Reply FakeService::Reply::withStatus(int code) const {
    Reply r = *this;
    r.status = code;
    return r;
}

FakeService::Reply FakeService::Reply::delayed(int ms) const {
    Reply r = *this;
    r.delayMs = ms;
    return r;
}

FakeService::Reply FakeService::Reply::dripped(int chunkBytes, int intervalMs) const {
    Reply r = *this;
    r.dripChunk = chunkBytes;
    r.dripIntervalMs = intervalMs;
    return r;
}

FakeService::Reply FakeService::Reply::withHeader(const QByteArray& name, const QByteArray& value) const {
    Reply r = *this;
    r.headers.append({name, value});
    return r;
}

// ---------------------------------------------------------------------------------------------------------

struct FakeService::Impl {
    // Guards every field above `server`. The server threads lock it in serve(), choose() and
    // hold(), and the test thread locks it in each script and record method.
    mutable std::mutex mutex;
    std::condition_variable wake;
    quint64 releaseGeneration = 0; // a held request goes when this moves on
    bool stopping = false;

    // A queued reply is used once and goes before the fixed reply for the same key; a fixed reply
    // answers every request until it is replaced.
    QHash<QString, Reply> actionReplies;
    QHash<QString, QList<Reply>> actionQueues;
    QHash<QString, Reply> pathReplies;
    QHash<QString, QList<Reply>> pathQueues;
    // A list rather than a hash, because choose() must scan every prefix to find the longest one
    // that matches.
    QList<QPair<QString, Reply>> prefixReplies;
    Hook hook;
    QList<Request> records;

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    // Set when the accept loop returns, so the wait in start() also ends when listening fails at
    // once.
    std::atomic<bool> listenDone{false};
    int port = 0;

    Request record(const httplib::Request& req) const;
    Reply choose(const Request& request);
    void serve(const httplib::Request& req, httplib::Response& res);
    // Waits up to ms (forever when ms < 0) or until stop(); with a generation, also until released.
    // Returns false when cut short.
    bool hold(int ms, std::optional<quint64> generation);
};

// Builds the test's view of the request. Headers are taken from the copy saved before pre-routing,
// because that handler removes Content-Type from req.headers, and Content-Type is what decides
// whether the body is decoded as a form.
FakeService::Request FakeService::Impl::record(const httplib::Request& req) const {
    Request r;
    r.method = toBytes(req.method);
    r.path = QString::fromStdString(req.path);
    r.target = toBytes(req.target);
    const qsizetype q = r.target.indexOf('?');
    if (q >= 0) r.query = QString::fromUtf8(r.target.mid(q + 1));
    const httplib::Headers& headers = originalHeaders.empty() ? req.headers : originalHeaders;
    for (const auto& [name, value] : headers) {
        // Names are lower-cased before they are merged, so "Accept" and "accept" share one slot,
        // and a second value is joined as "a, b".
        QByteArray& slot = r.headers[toBytes(name).toLower()];
        if (!slot.isEmpty()) slot += ", ";
        slot += toBytes(value);
    }
    r.body = toBytes(req.body);
    const QByteArray contentType = r.headers.value("content-type").toLower();
    if (contentType.startsWith("application/x-www-form-urlencoded")) {
        r.fieldList = FakeService::decodeForm(r.body);
        // QMap::insert overwrites, so a repeated name keeps its last value in `fields`, while
        // `fieldList` keeps every value in order.
        for (const auto& [name, value] : std::as_const(r.fieldList))
            r.fields.insert(name, value);
    }
    if (r.method == "POST" && r.path == apiPath) r.action = r.fields.value(QStringLiteral("ACTION"));
    return r;
}

FakeService::Reply FakeService::Impl::choose(const Request& request) {
    Hook hookCopy;
    {
        std::lock_guard lock(mutex);
        // The test is whether an ACTION field is present, not whether it is empty, so an empty
        // ACTION value is looked up under the key "".
        if (request.method == "POST" && request.path == apiPath &&
            request.fields.contains(QStringLiteral("ACTION"))) {
            auto queued = actionQueues.find(request.action);
            if (queued != actionQueues.end() && !queued->isEmpty()) return queued->takeFirst();
            auto persistent = actionReplies.constFind(request.action);
            if (persistent != actionReplies.constEnd()) return *persistent;
        }
        auto queued = pathQueues.find(request.path);
        if (queued != pathQueues.end() && !queued->isEmpty()) return queued->takeFirst();
        auto persistent = pathReplies.constFind(request.path);
        if (persistent != pathReplies.constEnd()) return *persistent;
        // The longest matching prefix wins: given prefixes "/img" and "/img/full", the path
        // "/img/full/1.jpg" takes "/img/full". Two different prefixes of the same length cannot
        // both match one path.
        const QPair<QString, Reply>* best = nullptr;
        for (const auto& rule : std::as_const(prefixReplies)) {
            if (request.path.startsWith(rule.first) && (!best || rule.first.size() > best->first.size()))
                best = &rule;
        }
        if (best) return best->second;
        // The hook is copied under the lock and called after it is released, because the hook may
        // call the const methods, which lock this same non-recursive mutex.
        hookCopy = hook;
    }
    if (hookCopy) {
        if (std::optional<Reply> reply = hookCopy(request)) return *reply;
    }
    if (request.method == "POST" && request.path == apiPath) {
        return Reply::json(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                        {QStringLiteral("info"), QStringLiteral("unscripted ") + request.action}});
    }
    return Reply::empty().withStatus(404);
}

// With a negative ms it waits only for the predicate and always returns false. Otherwise it
// returns true when the full time passed with no stop and no release; for example, delayed(200)
// sleeps 200 ms unless stop() comes first.
bool FakeService::Impl::hold(int ms, std::optional<quint64> generation) {
    std::unique_lock lock(mutex);
    // Without a generation only stopping ends the wait, so releaseStalls() and reset() do not cut
    // delays or drip intervals short.
    const auto done = [&] { return stopping || (generation && *generation != releaseGeneration); };
    if (ms < 0) {
        wake.wait(lock, done);
        return false;
    }
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), done);
}

void FakeService::Impl::serve(const httplib::Request& req, httplib::Response& res) {
    // The generation is read under the same lock that records the request, so a releaseStalls()
    // that follows the request's arrival still frees it, even if it runs before the stall begins
    // to wait.
    const Request request = record(req);
    quint64 generation;
    {
        std::lock_guard lock(mutex);
        records.append(request);
        generation = releaseGeneration;
    }
    const Reply reply = choose(request);

    // A delay cut short by stop() still goes on to send its reply.
    if (reply.delayMs > 0) hold(reply.delayMs, std::nullopt);

    if (reply.stall && reply.dripChunk <= 0) {
        hold(-1, generation);
        // An answer rather than a dropped connection: Qt resends a request whose connection closed before
        // any reply, and the resent copy would meet the next test's scripts.
        res.status = 503;
        res.set_header("Connection", "close");
        return;
    }

    // Scripted headers are set before the body, and a scripted Content-Type may be joined by the
    // one that set_content adds.
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    if (reply.dripChunk <= 0) {
        if (reply.contentType.isEmpty()) {
            res.body = reply.body.toStdString();
        } else if (reply.body.size() < kStreamedBodyBytes) {
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
        } else {
            // Sent from the scripted bytes themselves: two copies of a 50 MB answer in every request
            // were most of what the large-answer tests spent.
            res.set_content_provider(
                size_t(reply.body.size()), reply.contentType.toStdString(),
                [body = reply.body](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Writes at most 1 MiB per call; httplib asks again at the new offset until
                    // the whole body has been written.
                    const size_t slice = std::min(length, size_t(1) << 20);
                    return sink.write(body.constData() + offset, slice);
                });
        }
        return;
    }

    // A chunked provider needs a content type, so an empty one falls back to octet-stream here,
    // unlike the unchunked path.
    const std::string contentType = reply.contentType.isEmpty() ? std::string("application/octet-stream")
                                                                : reply.contentType.toStdString();
    const size_t chunk = size_t(reply.dripChunk);
    res.set_chunked_content_provider(contentType, [this, body = reply.body.toStdString(), chunk,
                                                   interval = reply.dripIntervalMs, stall = reply.stall,
                                                   generation](size_t offset, httplib::DataSink& sink) {
        // offset counts the bytes already written. With a 10-byte body and 4-byte chunks, a stall
        // sends 4 bytes and then holds at offset 4; an empty body holds at once.
        if (stall && offset >= std::min(chunk, body.size())) {
            hold(-1, generation);
            return false; // httplib closes the connection mid-body
        }
        if (offset >= body.size()) {
            sink.done();
            return true;
        }
        // Waits only between chunks, never before the first one; a false return from hold means
        // stop() came during the wait, and the body ends there.
        if (offset > 0 && interval > 0 && !hold(interval, std::nullopt)) return false;
        return sink.write(body.data() + offset, std::min(chunk, body.size() - offset));
    });
}

// ---------------------------------------------------------------------------------------------------------

FakeService::FakeService()
    : d(std::make_unique<Impl>()) {}

FakeService::~FakeService() {
    stop();
}

bool FakeService::start() {
    return start(TestCa::serverCertFile(), TestCa::serverKeyFile());
}

// Returns true at once while already running, even when other certificate files are passed.
bool FakeService::start(const QString& certFile, const QString& keyFile) {
    if (d->server) return true;

    // A client that gives up leaves a socket whose next write would otherwise kill the test process.
    std::signal(SIGPIPE, SIG_IGN);

    const QByteArray cert = QFile::encodeName(certFile);
    const QByteArray key = QFile::encodeName(keyFile);
    auto server = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
    // Fails when the certificate or key cannot be loaded.
    if (!server->is_valid()) return false;
    server->set_tcp_nodelay(true);
    // An idle kept-alive connection holds its worker, and so stop(), for up to this long.
    server->set_keep_alive_timeout(1);
    // A client that stops sending mid-request holds its worker for at most this many seconds.
    server->set_read_timeout(5);
    // The pool is created by httplib, which calls this factory.
    server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };

    // httplib would parse multipart bodies instead of keeping their bytes, compress replies for a client
    // that accepts gzip, and cut replies to a Range; the fake must hand over and record bytes unchanged.
    // The request object is not const where httplib owns it, so the edit is sound.
    server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // Saved per worker thread; record() runs next on the same thread and reads it.
        originalHeaders = req.headers;
        auto& headers = const_cast<httplib::Request&>(req).headers;
        headers.erase("Content-Type");
        headers.erase("Accept-Encoding");
        headers.erase("Range");
        // Unhandled lets httplib go on to route the request to the handlers below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        d->serve(req, res);
        // Cleared so that the saved headers do not outlive the request on this worker.
        originalHeaders.clear();
    };
    // The same catch-all handler for each method that is registered; a request with any other
    // method gets no route here.
    const std::string any = ".*";
    server->Get(any, handler);
    server->Post(any, handler);
    server->Put(any, handler);
    server->Patch(any, handler);
    server->Delete(any, handler);
    server->Options(any, handler);

    // Port 0 or less means no port could be bound on the loopback address.
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;

    {
        std::lock_guard lock(d->mutex);
        // A stop() earlier in the run left this set, and any hold would otherwise end at once
        // after a restart.
        d->stopping = false;
    }
    d->port = port;
    d->listenDone = false;
    d->server = std::move(server);
    d->thread = std::thread([this] {
        d->server->listen_after_bind();
        d->listenDone = true;
    });
    // httplib's stop() does nothing until the accept loop runs, so a stop() right after start() would hang.
    while (!d->server->is_running() && !d->listenDone)
        std::this_thread::yield();
    return true;
}

// Sets stopping before stopping the server, so each worker held in hold() returns and the join
// does not wait for a release that will never come.
void FakeService::stop() {
    if (!d->server) return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->server->stop();
    d->thread.join();
    d->server.reset();
    d->port = 0;
}

bool FakeService::isRunning() const {
    return d->server != nullptr;
}

int FakeService::port() const {
    return d->port;
}

QString FakeService::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

QString FakeService::caFile() {
    return TestCa::caFile();
}

void FakeService::exportEnvironment() const {
    const QByteArray url = baseUrl().toUtf8();
    // Both URLs get the same base, so API and web requests reach this one server.
    qputenv("ORVELLE_API_URL", url);
    qputenv("ORVELLE_WEB_URL", url);
    qputenv("ORVELLE_CA_FILE", QFile::encodeName(caFile()));
}

void FakeService::on(QAnyStringView action, const Reply& reply) {
    std::lock_guard lock(d->mutex);
    // Replaces any earlier reply for the same action.
    d->actionReplies.insert(action.toString(), reply);
}

void FakeService::queue(QAnyStringView action, const Reply& reply) {
    std::lock_guard lock(d->mutex);
    // Appends, so queued replies answer in the order they were queued, one request each.
    d->actionQueues[action.toString()].append(reply);
}

void FakeService::onPath(QAnyStringView path, const Reply& reply) {
    std::lock_guard lock(d->mutex);
    d->pathReplies.insert(path.toString(), reply);
}

void FakeService::queuePath(QAnyStringView path, const Reply& reply) {
    std::lock_guard lock(d->mutex);
    d->pathQueues[path.toString()].append(reply);
}

void FakeService::onPathPrefix(QAnyStringView prefix, const Reply& reply) {
    const QString key = prefix.toString();
    std::lock_guard lock(d->mutex);
    // A prefix that is already listed has its reply replaced in place rather than added a second
    // time.
    for (auto& rule : d->prefixReplies) {
        if (rule.first == key) {
            rule.second = reply;
            return;
        }
    }
    d->prefixReplies.append({key, reply});
}

void FakeService::onRequestHook(Hook hook) {
    std::lock_guard lock(d->mutex);
    // There is only one hook, so a new one replaces the old.
    d->hook = std::move(hook);
}

QList<FakeService::Request> FakeService::requests() const {
    std::lock_guard lock(d->mutex);
    // Returns a copy, so the test can read it while requests keep arriving.
    return d->records;
}

QList<FakeService::Request> FakeService::requests(QAnyStringView action) const {
    QList<Request> out;
    std::lock_guard lock(d->mutex);
    for (const Request& r : std::as_const(d->records)) {
        if (r.path == apiPath && r.method == "POST" && r.action == action) out.append(r);
    }
    return out;
}

QList<FakeService::Request> FakeService::requestsTo(QAnyStringView path) const {
    QList<Request> out;
    std::lock_guard lock(d->mutex);
    for (const Request& r : std::as_const(d->records)) {
        if (r.path == path) out.append(r);
    }
    return out;
}

int FakeService::count(QAnyStringView action) const {
    return int(requests(action).size());
}

FakeService::Request FakeService::last(QAnyStringView action) const {
    // An empty action returns the last request of any kind, not the last request with an empty
    // ACTION.
    if (action.isEmpty()) {
        std::lock_guard lock(d->mutex);
        return d->records.isEmpty() ? Request() : d->records.constLast();
    }
    const QList<Request> matching = requests(action);
    return matching.isEmpty() ? Request() : matching.constLast();
}

void FakeService::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->records.clear();
}

void FakeService::releaseStalls() {
    {
        std::lock_guard lock(d->mutex);
        // Every hold that captured an older generation ends; a request that arrives afterwards
        // captures the new value and will stall again if its reply says so.
        ++d->releaseGeneration;
    }
    d->wake.notify_all();
}

void FakeService::reset() {
    {
        std::lock_guard lock(d->mutex);
        d->actionReplies.clear();
        d->actionQueues.clear();
        d->pathReplies.clear();
        d->pathQueues.clear();
        d->prefixReplies.clear();
        d->hook = nullptr;
        d->records.clear();
        ++d->releaseGeneration;
    }
    d->wake.notify_all();
}

QList<QPair<QString, QString>> FakeService::decodeForm(QByteArrayView body) {
    QList<QPair<QString, QString>> out;
    qsizetype start = 0;
    // Using <= handles the segment after the last '&'. An empty body runs once with an empty pair
    // and returns no pairs.
    while (start <= body.size()) {
        qsizetype end = body.indexOf('&', start);
        if (end < 0) end = body.size();
        const QByteArrayView pair = body.sliced(start, end - start);
        if (!pair.isEmpty()) {
            const qsizetype eq = pair.indexOf('=');
            const QByteArrayView name = eq < 0 ? pair : pair.first(eq);
            const QByteArrayView value = eq < 0 ? QByteArrayView() : pair.sliced(eq + 1);
            // Splits before decoding, so an escaped '&' or '=' stays in the text.
            // "a=1&&b&c=x%3Dy=z" gives (a,1), (b,""), (c,"x=y=z").
            out.append({QString::fromUtf8(formDecode(name)), QString::fromUtf8(formDecode(value))});
        }
        start = end + 1;
    }
    return out;
}
