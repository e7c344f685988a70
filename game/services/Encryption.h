#pragma once
// The score checksum's cipher: AES-128 in ECB mode with PKCS#7 padding over the UTF-8 bytes
// of a text, written as standard Base64. The backend decrypts it with the same key.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Game::Backend {

// A refused argument: names the parameter ("content", "key").
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(std::string parameter, const std::string& message)
        : std::invalid_argument(message), m_parameter(std::move(parameter)) {}
    const std::string& parameter() const { return m_parameter; }

private:
    std::string m_parameter;
};

class Encryption {
public:
    // Throws ArgumentError for an empty text ("content", "Invalid content.") or key ("key",
    // "Invalid key."), and for a key that is not 32, 48 or 64 hexadecimal digits.
    static std::string Encrypt(const std::string& plainText, const std::string& hexKey);
    // Two characters per byte; throws ArgumentError ("key") on a character that is not hexadecimal
    // or an odd length.
    static std::vector<uint8_t> HexStringToBytes(const std::string& hex);
};

} // namespace Game::Backend
