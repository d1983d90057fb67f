/*
 * Creates a private CA and a server certificate signed by it, for HTTPS to this service, and keeps
 * them in the data directory. ensureCertificates returns at once when all three files already
 * exist. Otherwise it generates fresh P-256 keys for both certificates, fills the X.509 v3 fields
 * through newCert and addExtension, and signs both with the CA key. It then writes the server key,
 * the server certificate and the CA certificate through writePem. Any OpenSSL failure becomes a
 * runtime_error through require.
 */
#include "tls.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace skev {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

KeyPtr newKey() {
    // Each call makes a new P-256 key; the unique_ptr frees it with EVP_PKEY_free.
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    require(key != nullptr, "key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // Issuer and subject are set so that values such as "hash" and "keyid:always" are computed
    // from the right certificates.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr newCert(EVP_PKEY* key, const char* commonName, long days) {
    CertPtr cert(X509_new(), X509_free);
    require(cert != nullptr, "certificate");
    // Version value 2 denotes an X.509 v3 certificate, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 128-bit random serial positive when read as a signed DER
    // integer.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from one hour in the past, which tolerates small clock differences, until the given
    // number of days ahead: 3650 for the CA, 825 for the server.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("SKEV stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return cert;
}

void writePem(const std::filesystem::path& path, bool secret, const std::function<int(FILE*)>& write) {
    const auto temporary = path.string() + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    require(f != nullptr, "cannot write certificate files");
    // The key file is made owner-only before anything is written to it.
    if (secret) ::fchmod(fileno(f), 0600);
    // PEM writers return 1 on success. The temporary is renamed only then, so an existing file is
    // never replaced by a partial one.
    const bool ok = write(f) == 1;
    std::fclose(f);
    require(ok, "PEM");
    std::filesystem::rename(temporary, path);
}

// Digits and dots only, or any colon, counts as an IP address; anything else is treated as a DNS
// name.
bool isIpAddress(const std::string& host) {
    return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

} // namespace

TlsFiles ensureCertificates(const std::filesystem::path& dir, const std::string& listenHost) {
    TlsFiles files{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
    // Existing files are reused as they are. Removing any one of them makes all three new,
    // including the CA.
    if (std::filesystem::exists(files.caFile) && std::filesystem::exists(files.certFile) &&
        std::filesystem::exists(files.keyFile))
        return files;

    KeyPtr caKey = newKey();
    CertPtr ca = newCert(caKey.get(), "SKEV stand-in CA", 3650);
    // Self-signed: the CA's issuer is its own subject.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    require(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signature");

    KeyPtr serverKey = newKey();
    CertPtr server = newCert(serverKey.get(), "localhost", 825);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    if (!listenHost.empty() && listenHost != "localhost" && listenHost != "127.0.0.1" &&
        listenHost != "::1" && listenHost != "0.0.0.0" && listenHost != "::")
        names += (isIpAddress(listenHost) ? ",IP:" : ",DNS:") + listenHost;
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, names.c_str());
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    require(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signature");

    // The CA key is not kept: a new server certificate comes with a new CA.
    writePem(files.keyFile, true, [&](FILE* f) {
        return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    // The CA file is written last.
    writePem(files.certFile, false, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
    writePem(files.caFile, false, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    return files;
}

} // namespace skev
