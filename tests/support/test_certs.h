#pragma once
// Self-signed certificates for the tests' local HTTPS servers, made with OpenSSL at run time.

#include <string>

namespace support {

struct CertFiles {
    std::string cert;  // PEM certificate (also what a client trusts)
    std::string key;   // PEM private key
};

// A self-signed certificate for the given subjectAltName (e.g. "IP:127.0.0.1,DNS:localhost"),
// valid from notBeforeDays to notAfterDays relative to now, written under dir as <name>.pem and
// <name>.key. Throws std::runtime_error when OpenSSL fails.
CertFiles makeCert(const std::string& dir, const std::string& name, const std::string& altNames,
                   long notBeforeDays = -1, long notAfterDays = 30);

}  // namespace support
