/*
 * Creates, once per process and through OpenSSL, a self-signed CA, a server certificate signed by
 * it and three server certificates that a client must refuse, all written as PEM files into one
 * temporary folder. All of the work happens in the Files constructor the first time files() is
 * called, and the TestCa functions only return paths from that single instance. Every OpenSSL step
 * is checked, and any failure ends the process through qFatal with OpenSSL's error text instead of
 * leaving tests with half-written files.
 */
#include "testca.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// A single deleter serves every OpenSSL type held here, with overloads picking the matching free
// function, so each unique_ptr below releases its object correctly.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;

// Reports the oldest error in OpenSSL's queue; qFatal does not return, which the noreturn
// attribute declares.
[[noreturn]] void fail(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    qFatal("test CA: %s failed: %s", what, text);
}

// OpenSSL calls signal success with a positive number, so both zero and negative results count as
// failure here.
void check(int ok, const char* what) {
    if (ok <= 0) fail(what);
}

Key newKey() {
    // P-256 keys take milliseconds, where RSA keys would slow every test start.
    Key key(EVP_EC_gen("P-256"));
    if (!key) fail("key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer is passed in as the signing certificate so that extensions such as the authority
    // key identifier can be derived from it; for a self-signed CA, the issuer is the certificate
    // itself.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Deleter> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext) fail(value);
    check(X509_add_ext(cert, ext.get(), -1), "X509_add_ext");
}

// What a server certificate is issued for, and when it is valid (seconds from now).
struct Issue {
    const char* commonName = "localhost";
    const char* altNames = "IP:127.0.0.1,DNS:localhost";
    long notBefore = -3600;
    long notAfter = 30L * 24 * 3600;
};

Cert newCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
             const Issue& issue = {}) {
    Cert cert(X509_new());
    if (!cert) fail("X509_new");
    // The value 2 denotes an X.509 version 3 certificate, which the extensions added below
    // require.
    check(X509_set_version(cert.get(), 2), "X509_set_version");

    // Random serials keep a CA of an earlier run from being confused with this one.
    std::unique_ptr<BIGNUM, Deleter> serial(BN_new());
    check(BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "BN_rand");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");

    // Backdated an hour so that a clock skew between the client's and the server's view cannot matter.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), issue.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), issue.notAfter);
    check(X509_set_pubkey(cert.get(), key), "X509_set_pubkey");

    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Orvelle tests"), -1, -1, 0),
          "subject");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0),
          "subject");
    // Without an issuer the certificate signs itself: its issuer name is its own subject name, and
    // X509_sign below uses its own key.
    X509* signer = issuer ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)), "issuer");

    // A CA certificate may only sign certificates and revocation lists; a server certificate is
    // limited to TLS server use and carries the subject alternative names that a client checks the
    // host against.
    if (!issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, issue.altNames);
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
        // keyid:always takes the issuer's subject key identifier, which every CA made here
        // receives through the branch above.
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()), "X509_sign");
    return cert;
}

void writeCert(const QString& path, X509* cert) {
    std::unique_ptr<BIO, Deleter> bio(BIO_new_file(QFile::encodeName(path).constData(), "w"));
    if (!bio) fail("open certificate file");
    check(PEM_write_bio_X509(bio.get(), cert), "PEM_write_bio_X509");
}

void writeKey(const QString& path, EVP_PKEY* key) {
    std::unique_ptr<BIO, Deleter> bio(BIO_new_file(QFile::encodeName(path).constData(), "w"));
    if (!bio) fail("open key file");
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr),
          "PEM_write_bio_PrivateKey");
}

struct Files {
    QTemporaryDir dir;
    QString ca;
    QString serverCert;
    QString serverKey;
    // Indexed by BadCertificate's integer value, so the three slots follow the enum's order.
    TestCa::ServerFiles bad[3];

    Files() {
        if (!dir.isValid()) qFatal("test CA: no temporary folder: %s", qPrintable(dir.errorString()));
        ca = dir.filePath(QStringLiteral("ca.pem"));
        serverCert = dir.filePath(QStringLiteral("server.pem"));
        serverKey = dir.filePath(QStringLiteral("server.key"));

        Key caKey = newKey();
        Cert caCert = newCert(caKey.get(), "Orvelle Test CA", nullptr, nullptr);
        Key key = newKey();
        Cert cert = newCert(key.get(), "localhost", caCert.get(), caKey.get());

        writeCert(ca, caCert.get());
        writeCert(serverCert, cert.get());
        writeKey(serverKey, key.get());

        // A stranger CA under the trusted one's name: only the signature tells them apart.
        Key strangerKey = newKey();
        Cert strangerCa = newCert(strangerKey.get(), "Orvelle Test CA", nullptr, nullptr);
        bad[int(TestCa::BadCertificate::UntrustedCa)] =
            writeServer(QStringLiteral("untrusted"), strangerCa.get(), strangerKey.get(), {});
        bad[int(TestCa::BadCertificate::OtherHost)] =
            writeServer(QStringLiteral("otherhost"), caCert.get(), caKey.get(),
                        {"other.skev.example", "DNS:other.skev.example"});
        // The expired certificate is valid from 30 days ago to one day ago, so its notAfter time
        // has already passed when a client checks it.
        const long day = 24 * 3600;
        bad[int(TestCa::BadCertificate::Expired)] =
            writeServer(QStringLiteral("expired"), caCert.get(), caKey.get(),
                        {"localhost", "IP:127.0.0.1,DNS:localhost", -30 * day, -day});
    }

    TestCa::ServerFiles writeServer(const QString& name, X509* issuer, EVP_PKEY* issuerKey,
                                    const Issue& issue) {
        TestCa::ServerFiles out{dir.filePath(name + QStringLiteral(".pem")),
                                dir.filePath(name + QStringLiteral(".key"))};
        Key key = newKey();
        Cert cert = newCert(key.get(), issue.commonName, issuer, issuerKey, issue);
        writeCert(out.cert, cert.get());
        writeKey(out.key, key.get());
        return out;
    }
};

const Files& files() {
    static const Files instance; // thread-safe first use; removed with the folder at exit
    return instance;
}

} // namespace

QString TestCa::caFile() {
    return files().ca;
}
QString TestCa::serverCertFile() {
    return files().serverCert;
}
QString TestCa::serverKeyFile() {
    return files().serverKey;
}
TestCa::ServerFiles TestCa::badServerFiles(BadCertificate kind) {
    // kind must be one of the three enumerators, because it indexes bad directly.
    return files().bad[int(kind)];
}
