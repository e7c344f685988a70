/*
 * Turns a Unix time into an encrypted, printable checksum and back, with OpenSSL doing the AES and
 * Base64 work. SetKey has to succeed first: until then the key is empty, so Decode gives a reason
 * and Make returns an empty string. Decode runs its checks from cheap to costly (length, alphabet,
 * whole blocks, decryption, digits) and stops at the first that fails. It only recovers the time;
 * comparing it with a clock is left to the caller.
 */
#include "server/ChecksumVerifier.h"

#include <openssl/evp.h>

#include <cctype>
#include <memory>

namespace SkidlarkServer {
namespace {

std::optional<std::vector<uint8_t>> Aes(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, bool encrypt) {
    if (key.size() != 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // The cipher may write up to a block more than it is given, so the buffer has room to spare
    // and is cut to the real length below.
    std::vector<uint8_t> out(in.size() + 32);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1) return std::nullopt;
    // When decrypting, this step checks the padding, so a wrong key usually fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(n1) + static_cast<size_t>(n2));
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Accepts either letter case; "7f" gives 7 * 16 + 15 = 127. An empty string gives an empty vector,
// not nullopt.
std::optional<std::vector<uint8_t>> ChecksumVerifier::ParseHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

bool ChecksumVerifier::SetKey(const std::string& keyHex) {
    auto key = ParseHex(keyHex);
    if (!key || key->size() != 16) return false;
    // Reached only with a full 16-byte key, so a rejected one leaves the previous key in place.
    m_key = *key;
    return true;
}

std::optional<int64_t> ChecksumVerifier::Decode(const std::string& checksum, std::string& reason) const {
    // Ten digits fill one block, so a checksum of our era is 24 characters; allow up to two blocks.
    if (checksum.empty() || checksum.size() > 44 || checksum.size() % 4 != 0) {
        reason = "checksum is not Base64 of one or two AES blocks";
        return std::nullopt;
    }
    for (char c : checksum)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) {
            reason = "checksum is not Base64";
            return std::nullopt;
        }
    std::vector<uint8_t> raw(checksum.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(checksum.data()),
                            static_cast<int>(checksum.size()));
    if (n < 0) {
        reason = "checksum is not Base64";
        return std::nullopt;
    }
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts padding as zero bytes: 24 characters ending in "==" give 18, less 2
    // is one block of 16.
    if (checksum.back() == '=') --len;
    if (checksum[checksum.size() - 2] == '=') --len;
    raw.resize(len);
    if (raw.empty() || raw.size() % 16 != 0) {
        reason = "checksum is not a whole number of AES blocks";
        return std::nullopt;
    }
    auto plain = Aes(m_key, raw, false);
    // At most 12 digits keeps the sum below far from overflowing int64_t.
    if (!plain || plain->empty() || plain->size() > 12) {
        reason = "checksum does not decrypt with the server's key";
        return std::nullopt;
    }
    int64_t value = 0;
    for (uint8_t c : *plain) {
        if (c < '0' || c > '9') {
            reason = "checksum does not hold a time";
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ChecksumVerifier::Make(int64_t unixTime) const {
    std::string text = std::to_string(unixTime);
    auto c = Aes(m_key, std::vector<uint8_t>(text.begin(), text.end()), true);
    if (!c) return "";
    // Four characters per started group of 3 bytes, plus the NUL that EVP_EncodeBlock writes: 16
    // bytes need 24 + 1. The resize drops the NUL.
    std::string out(4 * ((c->size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), c->data(), static_cast<int>(c->size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace SkidlarkServer
