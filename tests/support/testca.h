#pragma once

#include <QString>

// A throw-away certificate authority for the fake service. The first call in a process creates a CA and a
// server certificate for 127.0.0.1 and localhost in a temporary folder that lives until the process ends.
namespace TestCa {

// PEM file of the CA certificate: the file the client trusts through ORVELLE_CA_FILE.
QString caFile();
// PEM files of the server certificate and its private key.
QString serverCertFile();
QString serverKeyFile();

// Server certificates a client must refuse, each for 127.0.0.1 and localhost unless its kind says otherwise.
enum class BadCertificate {
    UntrustedCa, // issued by a second throw-away CA that nobody trusts
    OtherHost,   // issued by the trusted CA for another host name only
    Expired,     // issued by the trusted CA, valid until yesterday
};
struct ServerFiles {
    QString cert;
    QString key;
};
ServerFiles badServerFiles(BadCertificate kind);

} // namespace TestCa
