/*
 * Turns a text and a hexadecimal key into the Base64 form of the encrypted text. Each refusal is
 * an ArgumentError naming the argument at fault.
 */
#include "game/services/Encryption.h"

#include "engine/platform/Crypto.h"

namespace Game::Backend {
namespace {
// Gives 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::vector<uint8_t> Encryption::HexStringToBytes(const std::string& hex) {
    if (hex.size() % 2 != 0) throw ArgumentError("key", "Invalid key.");
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw ArgumentError("key", "Invalid key.");
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::string Encryption::Encrypt(const std::string& plainText, const std::string& hexKey) {
    if (plainText.empty()) throw ArgumentError("content", "Invalid content.");
    if (hexKey.empty()) throw ArgumentError("key", "Invalid key.");
    std::vector<uint8_t> key = HexStringToBytes(hexKey);
    auto cipher = Engine::Crypto::AesEcbEncrypt(key, std::vector<uint8_t>(plainText.begin(), plainText.end()));
    // HexStringToBytes accepts any even length, so a key of the wrong size is refused only here.
    if (!cipher) throw ArgumentError("key", "Invalid key.");
    return Engine::Crypto::Base64Encode(*cipher);
}

} // namespace Game::Backend
