// The cryptography of AES-encrypted zip entries (the AE-2 format), over the system's crypto
// library: the PBKDF2-HMAC-SHA1 key derivation, and AES-256 in that format's counter mode with
// the HMAC-SHA1 of the encrypted bytes.
//
// The format's counter is a 16-byte little-endian number that starts at 1 for the first block
// of an entry; each block of key stream is the AES encryption of the counter. Every operation
// returns false when the library fails, and then the outputs are not to be used.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// PBKDF2 with HMAC-SHA1 over the password and salt, iterations rounds, size bytes of output.
bool deriveKeyPbkdf2Sha1(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                         unsigned iterations, unsigned char* output, std::size_t size);

// One entry's encryption: AES-256 in the little-endian counter mode, and the HMAC-SHA1 taken
// over what it produced.
class AesCtrHmacSha1 {
public:
    static constexpr std::size_t KeySize = 32;
    static constexpr std::size_t MacSize = 20;

    AesCtrHmacSha1();
    ~AesCtrHmacSha1();
    AesCtrHmacSha1(const AesCtrHmacSha1&) = delete;
    AesCtrHmacSha1& operator=(const AesCtrHmacSha1&) = delete;

    // Starts a new entry with a 32-byte AES key and a 32-byte HMAC key; the counter is 1.
    bool begin(const unsigned char* aesKey, const unsigned char* macKey);
    // Encrypts the bytes in place and takes them into the authentication code.
    bool encrypt(unsigned char* bytes, std::size_t size);
    // The HMAC-SHA1 of every byte encrypted since begin.
    bool finish(unsigned char (&mac)[MacSize]);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
