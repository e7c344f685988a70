/*
 * Pins the encryption of a short text under a hexadecimal key into Base64, and the AES, Base64 and
 * random-text helpers of the engine. One known answer fixes the exact output, so a change of
 * cipher mode, padding or encoding shows up at once. The remaining checks cover refused arguments,
 * a round trip and the shape of random text.
 */
#include <gtest/gtest.h>

#include "engine/platform/Crypto.h"
#include "game/services/Encryption.h"

using Game::Backend::ArgumentError;
using Game::Backend::Encryption;

TEST(Encryption, KnownAnswerAndLengthOfTheChecksum) {
    const std::string key = "000102030405060708090a0b0c0d0e0f";
    EXPECT_EQ(Encryption::Encrypt("1700000000", key), "Qtq/JzMX+s8ktBACklBnkw==");
    // Ten digits fill one block: always 24 characters ending in "==", the same for the same second.
    for (const char* t : {"1000000000", "1999999999", "2147483647"}) {
        std::string c = Encryption::Encrypt(t, key);
        // Ten bytes are padded to one block of 16. Base64 turns 15 of them into 20 characters and
        // the last one into two characters plus "==", 24 in all.
        EXPECT_EQ(c.size(), 24u);
        EXPECT_EQ(c.substr(22), "==");
        EXPECT_EQ(c, Encryption::Encrypt(t, key));
    }
    EXPECT_NE(Encryption::Encrypt("1700000000", key), Encryption::Encrypt("1700000001", key));
    // Upper-case hexadecimal reads the same.
    EXPECT_EQ(Encryption::Encrypt("1700000000", "00CF3BA3E3CC6CC2887CA4115725F521"), "Qtq/JzMX+s8ktBACklBnkw==");
}

TEST(Encryption, RefusesEmptyTextsAndBadKeys) {
    // Folds the outcome into one string, so each check covers both the blamed parameter and the
    // message. Another exception type is not caught and fails the test.
    auto param = [](const std::string& text, const std::string& key) -> std::string {
        try {
            Encryption::Encrypt(text, key);
        } catch (const ArgumentError& e) {
            return e.parameter() + ": " + e.what();
        }
        return "accepted";
    };
    EXPECT_EQ(param("", "000102030405060708090a0b0c0d0e0f"), "content: Invalid content.");
    EXPECT_EQ(param("1700000000", ""), "key: Invalid key.");
    // Seven digits leave half a byte over.
    EXPECT_EQ(param("1700000000", "0001020"), "key: Invalid key.");
    EXPECT_EQ(param("1700000000", "zz7047dc9b9ecc4012437b1e6f4067d8"), "key: Invalid key.");
    EXPECT_EQ(param("1700000000", "0001"), "key: Invalid key.") << "two bytes are no AES key";
    EXPECT_EQ(Encryption::HexStringToBytes("00ff10"), (std::vector<uint8_t>{0x00, 0xff, 0x10}));
}

TEST(Crypto, RoundTripsAndSecureRandomText) {
    Engine::Crypto::Bytes key(16, 7);
    // Five bytes do not fill a block, so the round trip also proves that the padding is removed.
    Engine::Crypto::Bytes plain = {'h', 'e', 'l', 'l', 'o'};
    auto c = Engine::Crypto::AesEcbEncrypt(key, plain);
    ASSERT_TRUE(c);
    EXPECT_EQ(Engine::Crypto::AesEcbDecrypt(key, *c), plain);
    auto b64 = Engine::Crypto::Base64Encode(*c);
    EXPECT_EQ(Engine::Crypto::Base64Decode(b64), *c);
    // Base64 text comes in groups of four characters, so three are refused.
    EXPECT_FALSE(Engine::Crypto::Base64Decode("abc"));
    std::string t = Engine::Crypto::RandomAlphanumeric(32);
    EXPECT_EQ(t.size(), 32u);
    for (char ch : t) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)));
    EXPECT_NE(t, Engine::Crypto::RandomAlphanumeric(32));
}
