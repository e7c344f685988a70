/*
 * Stateless helpers for player secrets: random bytes and SHA-256 digests go through the same hex
 * step, so 32 bytes become 64 lower-case digits, a form that also passes the well-formed check.
 */
#include "server/PlayerSecret.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <stdexcept>

namespace SkidlarkServer {

namespace {
std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High four bits first: byte 0xA7 gives "a7".
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}
} // namespace

bool PlayerSecret::IsWellFormed(const std::string& secret) {
    if (secret.size() < 32 || secret.size() > 128) return false;
    // Without the cast, a negative char passed to isalnum would be undefined behaviour.
    for (char c : secret)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

std::string PlayerSecret::Make() {
    unsigned char bytes[32];
    // Throwing here keeps an unfilled buffer from becoming a secret.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a player secret");
    return Hex(bytes, sizeof bytes);
}

std::string PlayerSecret::Hash(const std::string& secret) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest);
    return Hex(digest, sizeof digest);
}

bool PlayerSecret::Matches(const std::string& secret, const std::string& storedHash) {
    const std::string hash = Hash(secret);
    // An empty stored hash matches no secret; sizes are compared first because CRYPTO_memcmp reads
    // hash.size() bytes from both buffers.
    return !storedHash.empty() && hash.size() == storedHash.size() &&
           CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

} // namespace SkidlarkServer
