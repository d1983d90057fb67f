/*
 * Handles sign-in keys and auth codes, keeping only SHA-256 digests of them in the database. login
 * checks the app key and auth code, mints a random 32-hex-digit key, stores its digest in sessions
 * and returns the key once. authenticate later hashes a presented key the same way and compares
 * last_used against idleTimeout, touching the row when it is valid. logout and expireAllSessions
 * work on the same rows, so the "skev-session" purpose string must match in every one of them.
 */
#include "auth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace skev {

namespace {

std::string hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble then low nibble, so the byte 0xA7 becomes "a7".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// 16 random bytes give the 32 lowercase hex digits that looksLikeKey demands.
std::string newKey() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw DbError("no random numbers");
    return hex(bytes, sizeof bytes);
}

// Rejects anything newKey could not have produced, uppercase hex included, before any database
// query.
bool looksLikeKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

const std::string* fieldOf(const Fields& fields, std::string_view name) {
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

} // namespace

std::string digestOf(std::string_view purpose, std::string_view secret) {
    std::string input;
    input.reserve(purpose.size() + 1 + secret.size());
    // The purpose prefix and colon make the same secret hash differently as a session key and as
    // an auth code.
    input.append(purpose).append(":").append(secret);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out, &length, EVP_sha256(), nullptr);
    return hex(out, length);
}

std::string authCodeDigest(std::string_view authCode) {
    return digestOf("skev-authcode", authCode);
}

Session authenticate(Service& service, std::string_view key, int64_t now) {
    Session session;
    // A malformed or unknown key leaves state Invalid and member 0.
    if (!looksLikeKey(key)) return session;
    const std::string digest = digestOf("skev-session", key);
    auto stmt = service.db.query("SELECT member, last_used FROM sessions WHERE digest = ?", digest);
    if (!stmt.step()) return session;
    session.member = stmt.i64(0);
    // An idle time exactly equal to idleTimeout still counts as valid. The member is filled in
    // even for Expired, so callers know whose key it was.
    if (now - stmt.i64(1) > service.options.idleTimeout) {
        session.state = Session::State::Expired;
        return session;
    }
    session.state = Session::State::Valid;
    service.db.run("UPDATE sessions SET last_used = ? WHERE digest = ?", now, digest);
    return session;
}

Json login(Service& service, const Fields& fields, int64_t now) {
    const std::string* appKey = fieldOf(fields, "APPKEY");
    const std::string* authCode = fieldOf(fields, "USERKEY");
    if (!appKey) throw ApiError("Missing field APPKEY");
    if (!authCode) throw ApiError("Missing field USERKEY");
    if (*appKey != service.options.appKey) throw ApiError("This application is not registered with SKEV");
    // Checked before hashing; a wrong length gets the same message as an unknown code.
    if (authCode->size() != 8)
        throw ApiError("Your auth code is not valid. Get a new one from the SKEV website");
    auto member =
        service.db.scalar("SELECT id FROM members WHERE authcode_digest = ?", authCodeDigest(*authCode));
    if (!member) throw ApiError("Your auth code is not valid. Get a new one from the SKEV website");

    // Long-dead keys are dropped here; recently expired ones stay so that they still answer "reauth".
    service.db.run("DELETE FROM sessions WHERE last_used < ?", now - service.options.idleTimeout - 86400);
    const std::string key = newKey();
    service.db.run("INSERT INTO sessions(digest, member, created, last_used) VALUES(?, ?, ?, ?)",
                   digestOf("skev-session", key), *member, now, now);
    service.db.run("UPDATE members SET last_logon = ? WHERE id = ?", now, *member);

    auto names = service.db.query("SELECT nic, fname, lname FROM members WHERE id = ?", *member);
    names.step();
    Json auth = Json::object();
    auth.set("key", key)
        .set("nic", names.text(0))
        .set("fname", names.text(1))
        .set("lname", names.text(2))
        .set("memberid", std::to_string(*member));
    Json reply = okReply();
    reply.set("auth", std::move(auth));
    reply.set("server", Json::object().set("timestamp", now));
    return reply;
}

Json logout(Service& service, const Fields& fields, int64_t now) {
    const std::string* key = fieldOf(fields, "AUTH");
    if (!key) throw ApiError("Missing field AUTH");
    Session session = authenticate(service, *key, now);
    // Expired keys can still sign out; only a key that authenticate cannot find at all is refused.
    if (session.state == Session::State::Invalid) throw ApiError("You are not signed in");
    service.db.run("DELETE FROM sessions WHERE digest = ?", digestOf("skev-session", *key));
    return okReply().set("info", "Signed out");
}

// Example: with idleTimeout 3600 at now 100000, last_used becomes 96399, one second past the
// limit. The cleanup in login removes the row only once about a further day has passed.
void expireAllSessions(Service& service, int64_t now) {
    // Just past the limit, so the keys answer "reauth" rather than count as unknown.
    service.db.run("UPDATE sessions SET last_used = ?", now - service.options.idleTimeout - 1);
}

Json reauthReply() {
    return Json::object()
        .set("status", "reauth")
        .set("info", "Your session has expired; please sign in again");
}

} // namespace skev
