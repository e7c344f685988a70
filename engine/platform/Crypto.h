#pragma once
// Small cryptographic helpers over OpenSSL for the game: AES-128 in ECB mode with PKCS#7
// padding (what the backend's score checksum uses), standard Base64, and random bytes from
// the system's secure generator for secrets (never Rng, whose stream is seeded and replayable).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Crypto {
public:
    using Bytes = std::vector<uint8_t>;

    // AES-ECB with PKCS#7 padding; the key must be 16, 24 or 32 bytes (nullopt otherwise).
    static std::optional<Bytes> AesEcbEncrypt(const Bytes& key, const Bytes& plain);
    static std::optional<Bytes> AesEcbDecrypt(const Bytes& key, const Bytes& cipher);

    // Standard alphabet with '=' padding.
    static std::string Base64Encode(const Bytes& data);
    static std::optional<Bytes> Base64Decode(const std::string& text);

    // Bytes from the operating system's secure generator.
    static Bytes RandomBytes(size_t count);
    // count characters of [A-Za-z0-9] from the secure generator.
    static std::string RandomAlphanumeric(size_t count);
    // Lower-case hexadecimal text of the bytes.
    static std::string ToHex(const Bytes& data);
};

} // namespace Engine
