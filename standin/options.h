#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skev {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8443;
    std::string dataDir;
    bool demo = false;
    int demoInbox = 0;    // extra inbox messages for demo member 1001 (benchmarks)
    uint32_t seed = 1001; // demo data generator
    std::string certFile;
    std::string keyFile;
    std::string publicUrl; // default: https://HOST:PORT
    std::string appKey = "fa32f66e6f856750d752c61bc1f85538a848bc9b";
    std::string appId = "3d3aadfd35f59295e75f6e41fd9bd99c28f52ded";
    int64_t idleTimeout = 1800; // seconds a sign-in key lives without use
    int latestVersion = 147;    // newest client version, answered to "version"
    std::vector<std::string> faults;
    bool verbose = false;
};

// Returns false and fills error (or sets help) when the command line is not usable.
bool parseOptions(int argc, char** argv, Options& options, std::string& error, bool& help);

const char* usageText();

} // namespace skev
