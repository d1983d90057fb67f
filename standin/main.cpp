/*
 * Starts the server from its command line: main() parses the options, then run() prepares the data
 * directory, the SQLite database and the picture store, compiles each --fault rule, seeds demo
 * data when asked and finds or makes a certificate before binding. The CA file, demo auth codes
 * and listening URL are printed to stdout, and serving lasts until SIGINT or SIGTERM. Exit status
 * is 0 after a stop, 2 for bad arguments or fault rules, and 1 for other setup failures or an
 * escaping exception.
 */
#include "api.h"
#include "demo.h"
#include "faults.h"
#include "options.h"
#include "server.h"
#include "tls.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <pthread.h>
#include <thread>

using namespace skev;

namespace {

// Wildcard addresses and an empty host become loopback, and IPv6 literals are bracketed: "::"
// gives "[::1]" and "fe80::1" gives "[fe80::1]".
std::string urlHost(const std::string& host) {
    if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
    if (host == "::") return "[::1]";
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

int run(Options options) {
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "skev-standin: cannot create %s: %s\n", options.dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const std::filesystem::path dataDir = std::filesystem::absolute(options.dataDir);

    Db db((dataDir / "skev.sqlite").string());
    createSchema(db);
    PictureStore pictures(dataDir);
    Service service{options, {}, db, pictures};

    Faults faults;
    for (const auto& text : options.faults) {
        std::string error;
        auto rule = parseFaultRule(text, error);
        if (!rule) {
            std::fprintf(stderr, "skev-standin: --fault %s: %s\n", text.c_str(), error.c_str());
            return 2;
        }
        faults.add(std::move(*rule));
    }

    if (options.demo)
        seedDemo(service, options.seed, options.demoInbox, static_cast<int64_t>(std::time(nullptr)));

    std::string certFile = options.certFile, keyFile = options.keyFile;
    if (certFile.empty()) {
        const TlsFiles tls = ensureCertificates(dataDir, options.host);
        certFile = tls.certFile.string();
        keyFile = tls.keyFile.string();
        std::printf("ca-file %s\n", tls.caFile.c_str());
    }

    Server server(service, faults, certFile, keyFile);
    if (!server.valid()) {
        std::fprintf(stderr, "skev-standin: cannot use the certificate %s and key %s\n", certFile.c_str(),
                     keyFile.c_str());
        return 1;
    }
    // The port bind() returns, not the one asked for, goes into baseUrl, so photo addresses in
    // replies point where the server really listens.
    const int port = server.bind(options.host, options.port);
    if (port <= 0) {
        std::fprintf(stderr, "skev-standin: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    service.baseUrl = !options.publicUrl.empty()
                          ? options.publicUrl
                          : "https://" + urlHost(options.host) + ":" + std::to_string(port);

    // Checks the database rather than --demo, so demo data seeded by an earlier run in this
    // directory also gets its codes printed.
    if (hasDemoData(db)) {
        for (int64_t member : {demoMemberA, demoMemberB})
            std::printf("demo-authcode %lld %s\n", static_cast<long long>(member),
                        demoAuthCode(member).c_str());
    }
    std::printf("listening https://%s:%d\n", urlHost(options.host).c_str(), port);
    std::fflush(stdout);

    // Blocked before any thread starts, so only this one takes them; it stops the server.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread signals([&] {
        int signal = 0;
        sigwait(&set, &signal);
        faults.shutdown();
        server.stop();
    });
    server.run();
    // Reached however run() ends; the signal thread's stop calls are repeated, then SIGTERM wakes
    // its sigwait so join can return.
    faults.shutdown();
    server.stop();
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A peer closing mid-reply would otherwise end the process; with SIGPIPE ignored the write
    // reports an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // A large listing's buffers (its entries, its text, its compressed text: megabytes each) are taken
    // from memory kept for the next request, not mapped afresh and cleared page by page for each one.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // 64 << 20 is 64 MiB and 256 << 20 is 256 MiB.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    Options options;
    std::string error;
    bool help = false;
    if (!parseOptions(argc, argv, options, error, help)) {
        if (help) {
            std::fputs(usageText(), stdout);
            return 0;
        }
        std::fprintf(stderr, "skev-standin: %s\n\n%s", error.c_str(), usageText());
        return 2;
    }
    try {
        return run(std::move(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skev-standin: %s\n", e.what());
        return 1;
    }
}
