#pragma once

#include <filesystem>
#include <string>

namespace skev {

struct TlsFiles {
    std::filesystem::path caFile;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

// Makes a CA and a server certificate for 127.0.0.1, ::1, localhost and the listen host in dir, unless they
// are already there. Throws std::runtime_error on failure.
TlsFiles ensureCertificates(const std::filesystem::path& dir, const std::string& listenHost);

} // namespace skev
