#pragma once
// Per-player credentials. Creating a player gives it a secret (made by the client and sent
// with the creation, or made here when none is sent); the server keeps only its SHA-256, and
// every change to the player and every score posted for it must carry the secret in the
// X-Player-Secret header. Secrets are 256 random bits, so a plain hash is enough: nothing
// can be guessed from it, and a stolen store gives no usable secret.
#include <string>

namespace SkidlarkServer {

class PlayerSecret {
public:
    static constexpr const char* c_Header = "X-Player-Secret";
    // 32 to 128 of A-Z a-z 0-9 _ - (the game sends 64 hexadecimal digits).
    static bool IsWellFormed(const std::string& secret);
    // 64 hexadecimal digits from the system's secure generator.
    static std::string Make();
    // Lower-case hexadecimal SHA-256 of the secret.
    static std::string Hash(const std::string& secret);
    // Whether the secret hashes to storedHash, compared in constant time.
    static bool Matches(const std::string& secret, const std::string& storedHash);
};

} // namespace SkidlarkServer
