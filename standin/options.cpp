/*
 * Turns the command line into an Options value and supplies the usage text. parseOptions walks
 * argv once, left to right, and matches each flag. A flag that takes a value consumes the next
 * argument through the value and number helpers. Numbers go through toInt, which accepts only a
 * full parse, and --listen goes through parseListen. A repeated flag overwrites the earlier one,
 * except --fault, which appends. After the loop it checks the rules that span flags: a data
 * directory is required, and --cert and --key must be given together or not at all.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace skev {

namespace {

// Succeeds only when from_chars parses the whole text: "12" gives 12, while "12x", "" or a number
// outside int64_t fail. A leading '+' or space is rejected; a leading '-' is accepted.
bool toInt(std::string_view text, int64_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseListen(std::string_view text, Options& options) {
    // Splits at the last colon so an IPv6 host keeps its own colons: "[::1]:8443" gives host
    // "[::1]" and port "8443". A missing colon or an empty host such as ":8443" is refused.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    // Brackets are stripped only when something sits between them, so "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int64_t port = 0;
    // Port 0 passes here; the usage text says it picks a free port. Options change only after both
    // parts are valid, so a failed --listen leaves host and port as they were.
    if (!toInt(text.substr(colon + 1), port) || port < 0 || port > 65535) return false;
    options.host = std::string(host);
    options.port = static_cast<int>(port);
    return true;
}

} // namespace

// Lists the same flags parseOptions accepts, with the same defaults that Options sets.
const char* usageText() {
    return R"(Usage: skev-standin --data DIR [options]

A local SKEV service for the Orvelle client: the API, picture downloads, photo upload and the
website pages, over HTTPS on one listener.

  --listen HOST:PORT     address to listen on (default 127.0.0.1:8443; port 0 picks a free port)
  --data DIR             folder for the database, the pictures and the generated certificates
  --demo                 seed the demo data when the database is empty
  --demo-inbox N         with --demo: give demo member 1001 N more inbox messages
  --seed N               demo data generator seed (default 1001)
  --cert FILE --key FILE serve this certificate instead of generating a CA and certificate in DIR
  --public-url URL       base address written into photo addresses (default https://HOST:PORT)
  --app-key HEX          application key expected at sign-in
  --app-id HEX           application identifier (auth page address, upload boundary)
  --idle-timeout SECONDS sign-in keys expire after this long without use (default 1800)
  --latest-version N     client version number answered to "version" (default 147)
  --fault RULE           inject a fault, e.g. action=inbox,kind=delay,ms=2000 (repeatable)
  --verbose              log one line per request on stderr
  --help                 show this text

Standard output (one line each, flushed): "ca-file PATH" when a CA was generated,
"demo-authcode MEMBER CODE" for the two documented demo members, then "listening URL".
)";
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument as this flag's value and advances i past it, so the loop does
        // not read it as a flag. A flag in last position fails with "needs a value".
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Reads a value and accepts it only as a whole integer within [min, max], both ends
        // included. For example, "--idle-timeout 0" fails because its minimum is 1.
        auto number = [&](int64_t& out, int64_t min, int64_t max) {
            std::string_view text;
            if (!value(text)) return false;
            if (!toInt(text, out) || out < min || out > max) {
                error = std::string(arg) + ": not a number in range";
                return false;
            }
            return true;
        };
        std::string_view text;
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            help = true;
            // Help stops parsing at once and returns false with error left empty; the caller tells
            // it apart from a failure by the help flag.
            return false;
        } else if (arg == "--listen") {
            if (!value(text)) return false;
            if (!parseListen(text, options)) {
                error = "--listen expects HOST:PORT";
                return false;
            }
        } else if (arg == "--data") {
            if (!value(text)) return false;
            options.dataDir = text;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--demo-inbox") {
            if (!number(n, 0, 1000000)) return false;
            options.demoInbox = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!number(n, 0, UINT32_MAX)) return false;
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--cert") {
            if (!value(text)) return false;
            options.certFile = text;
        } else if (arg == "--key") {
            if (!value(text)) return false;
            options.keyFile = text;
        } else if (arg == "--public-url") {
            if (!value(text)) return false;
            options.publicUrl = text;
            while (!options.publicUrl.empty() && options.publicUrl.back() == '/')
                options.publicUrl.pop_back();
        } else if (arg == "--app-key") {
            if (!value(text)) return false;
            options.appKey = text;
        } else if (arg == "--app-id") {
            if (!value(text)) return false;
            options.appId = text;
        } else if (arg == "--idle-timeout") {
            if (!number(n, 1, 365LL * 24 * 3600)) return false;
            options.idleTimeout = n;
        } else if (arg == "--latest-version") {
            if (!number(n, 0, 1000000)) return false;
            options.latestVersion = static_cast<int>(n);
        } else if (arg == "--fault") {
            if (!value(text)) return false;
            // Fault rules are kept as raw text here; each occurrence of --fault adds one more.
            options.faults.emplace_back(text);
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    // Checked after the loop, so --data may appear anywhere on the line.
    if (options.dataDir.empty()) {
        error = "--data DIR is required";
        return false;
    }
    // True when exactly one of the two files was given.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    return true;
}

} // namespace skev
