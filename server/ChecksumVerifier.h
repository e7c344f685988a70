#pragma once
// Checks the "checksum" of a score post: Base64 of the AES-128-ECB (PKCS#7) encryption of the
// client's Unix time as decimal text. A post is accepted when that time is within the window
// of the server's own clock; replays are caught by the store (ScoreStore::UseChecksum).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SkidlarkServer {

class ChecksumVerifier {
public:
    // keyHex: 32 hexadecimal digits.
    bool SetKey(const std::string& keyHex);

    // The client's Unix time, or nullopt with a reason when the checksum does not decrypt to one.
    std::optional<int64_t> Decode(const std::string& checksum, std::string& reason) const;

    // Used by tests and tools: the checksum a client would send at that time.
    std::string Make(int64_t unixTime) const;

    static std::optional<std::vector<uint8_t>> ParseHex(const std::string& hex);

private:
    std::vector<uint8_t> m_key;
};

} // namespace SkidlarkServer
