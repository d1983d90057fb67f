// Times the "inbox" listing of 10,000 messages, answered by skev-standin over HTTPS on loopback, asked for
// with the very headers the program sends (Accept-Encoding included): they are taken from a request of the
// program's own HTTP code to the fake service first. Target: at most 100 ms per listing.
#include "fakeservice.h"
#include "standin_process.h"

#include "service/endpoints.h"
#include "service/http.h"

#include <httplib.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int extraMessages = 10000;
constexpr int rounds = 25;

// The headers of an API request of the program, less those that httplib writes from the request itself
// and the peer addresses that it records among them.
httplib::Headers programHeaders() {
    FakeService fake;
    if (!fake.start()) return {};
    qputenv("ORVELLE_CA_FILE", FakeService::caFile().toLocal8Bit());
    Endpoints::installTrustedCAs();
    Http::post(QUrl(fake.baseUrl() + QStringLiteral("/v4/api.php")), "ACTION=inbox&AUTH=x",
               "application/x-www-form-urlencoded", Endpoints::kApiUserAgent);
    httplib::Headers headers;
    const auto recorded = fake.last().headers;
    for (auto it = recorded.begin(); it != recorded.end(); ++it) {
        static const QList<QByteArray> skipped{"host",        "content-length", "content-type", "remote_addr",
                                               "remote_port", "local_addr",     "local_port"};
        if (!skipped.contains(it.key())) headers.emplace(it.key().toStdString(), it.value().toStdString());
    }
    return headers;
}

std::unique_ptr<httplib::SSLClient> connect(const StandinProcess& service, int port) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(service.caFile().toStdString().c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(30, 0);
    client->set_tcp_nodelay(true);
    return client;
}

struct Figures {
    double median, best, worst;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const httplib::Headers program = programHeaders();
    if (program.find("user-agent") == program.end()) {
        std::fprintf(stderr, "the program's request headers could not be taken\n");
        return 1;
    }
    // A kept-alive connection needs the same headers without the program's "Connection: close".
    httplib::Headers keptAlive = program;
    keptAlive.erase("connection");

    StandinProcess service({QStringLiteral("--demo-inbox"), QString::number(extraMessages)});
    if (!service.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
        return 1;
    }
    const int port = service.baseUrl().section(QLatin1Char(':'), -1).toInt();

    auto client = connect(service, port);
    auto login = client->Post("/v4/api.php", keptAlive,
                              "ACTION=login&APPKEY=fa32f66e6f856750d752c61bc1f85538a848bc9b&USERKEY=" +
                                  service.authCodeA().toStdString(),
                              "application/x-www-form-urlencoded");
    const std::string marker = "\"key\":\"";
    const size_t at = login ? login->body.find(marker) : std::string::npos;
    if (at == std::string::npos) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    const std::string body = "ACTION=inbox&AUTH=" + login->body.substr(at + marker.size(), 32);

    size_t entries = 0, bytes = 0;
    std::string encoding;
    // httplib undoes the content encoding, as Qt does for the program.
    auto timeInbox = [&](httplib::SSLClient& c, const httplib::Headers& headers) {
        const auto start = std::chrono::steady_clock::now();
        auto reply = c.Post("/v4/api.php", headers, body, "application/x-www-form-urlencoded");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "inbox request failed\n");
            std::exit(1);
        }
        bytes = reply->body.size();
        encoding = reply->get_header_value("Content-Encoding");
        entries = 0;
        for (size_t pos = 0; (pos = reply->body.find("\"msgid\"", pos)) != std::string::npos; ++pos)
            ++entries;
        return ms;
    };

    timeInbox(*client, keptAlive); // warm-up
    std::vector<double> kept, fresh;
    for (int i = 0; i < rounds; ++i)
        kept.push_back(timeInbox(*client, keptAlive));
    // As the program does it: a new connection for every request.
    for (int i = 0; i < rounds; ++i) {
        auto once = connect(service, port);
        fresh.push_back(timeInbox(*once, program));
    }

    const Figures k = figures(kept), f = figures(fresh);
    std::printf(
        "skev-standin inbox listing: %zu messages, %zu bytes of JSON, content encoding %s, %d rounds each\n",
        entries, bytes, encoding.empty() ? "none" : encoding.c_str(), rounds);
    std::printf("  the program's request headers:");
    for (const auto& [name, value] : program)
        std::printf(" %s: %s;", name.c_str(), value.c_str());
    std::printf("\n");
    std::printf("  new connection each time (as the program): median %.1f ms (best %.1f, worst %.1f)\n",
                f.median, f.best, f.worst);
    std::printf("  kept-alive connection:                     median %.1f ms (best %.1f, worst %.1f)\n",
                k.median, k.best, k.worst);
    std::printf("  target: at most 100 ms -> %s\n", f.median <= 100.0 ? "met" : "NOT met");
    return 0;
}
