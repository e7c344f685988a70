/*
 * Encrypts and decrypts byte vectors with AES through OpenSSL's EVP interface, turns bytes into
 * text and back, and draws random bytes and strings. Both AES calls share one routine that differs
 * by a direction flag, and the random strings are built from the random bytes. Nothing is kept
 * between calls. A key of the wrong length, a failed decryption or malformed Base64 gives nullopt,
 * while a failing random generator throws.
 */
#include "engine/platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>

#include <memory>
#include <stdexcept>

namespace Engine {
namespace {

// The length in bytes alone picks the variant; null makes Run give up before a context is made.
const EVP_CIPHER* EcbFor(size_t keySize) {
    switch (keySize) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

std::optional<Crypto::Bytes> Run(const Crypto::Bytes& key, const Crypto::Bytes& in, bool encrypt) {
    const EVP_CIPHER* cipher = EcbFor(key.size());
    if (!cipher) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1) return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding adds 1 to 16 bytes, so 32 spare ones suffice: 16 bytes in give 32 out, in a buffer
    // of 48.
    Crypto::Bytes out(in.size() + 32);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1) return std::nullopt;
    // Encrypting, this writes the padded last block. Decrypting, it checks and strips the padding,
    // so a wrong key or a cut-off input usually fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(n1) + static_cast<size_t>(n2));
    return out;
}

} // namespace

std::optional<Crypto::Bytes> Crypto::AesEcbEncrypt(const Bytes& key, const Bytes& plain) {
    return Run(key, plain, true);
}
std::optional<Crypto::Bytes> Crypto::AesEcbDecrypt(const Bytes& key, const Bytes& cipher) {
    return Run(key, cipher, false);
}

std::string Crypto::Base64Encode(const Bytes& data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<Crypto::Bytes> Crypto::Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // EVP_DecodeBlock tolerates blanks at the ends, which would upset the length sums below, so
    // they are refused first.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return std::nullopt;
    Bytes out(text.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (!text.empty() && text.back() == '=') --len;
    // "TQ==" decodes to 3 bytes; the two steps leave 1.
    if (text.size() > 1 && text[text.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

Crypto::Bytes Crypto::RandomBytes(size_t count) {
    Bytes out(count);
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system's secure random generator failed");
    return out;
}

std::string Crypto::RandomAlphanumeric(size_t count) {
    static const char c_Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < count) {
        // Dropped bytes leave the string short, so the outer loop draws again until count is
        // reached.
        for (uint8_t b : RandomBytes(count)) {
            // 62 * 4 = 248: drop the top values so every character is equally likely.
            if (b >= 248) continue;
            out.push_back(c_Alphabet[b % 62]);
            if (out.size() == count) break;
        }
    }
    return out;
}

std::string Crypto::ToHex(const Bytes& data) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

} // namespace Engine
