/*
 * Encrypts zip entry data with AES-256 in counter mode and authenticates it with HMAC-SHA1, both
 * through OpenSSL. begin builds a fresh State holding the cipher and MAC contexts. encrypt XORs
 * the bytes in place with key stream from CounterKeyStream, then feeds the encrypted bytes to the
 * MAC. finish writes the MAC and discards the state, so each new entry needs begin again.
 */
#include "platform/Crypto.h"

#include "platform/CounterKeyStream.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace platform {

bool deriveKeyPbkdf2Sha1(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                         unsigned iterations, unsigned char* output, std::size_t size)
{
    // True only when OpenSSL reports success; the sizes are cast to int as its interface takes
    // them.
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                             static_cast<int>(iterations), EVP_sha1(), static_cast<int>(size), output)
        == 1;
}

struct AesCtrHmacSha1::State : CounterKeyStream {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC* macAlgorithm = nullptr;
    EVP_MAC_CTX* mac = nullptr;

    ~State() override
    {
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(macAlgorithm);
    }

    // Each 16-byte counter block is encrypted on its own under ECB, so the output should match the
    // input in length; a shorter output counts as a failure.
    bool encryptBlocks(const Blocks& counters, Blocks& stream) override
    {
        const int size = static_cast<int>(counters.size());
        int produced = 0;
        return EVP_EncryptUpdate(cipher, stream.data(), &produced, counters.data(), size) == 1 && produced == size;
    }
};

AesCtrHmacSha1::AesCtrHmacSha1() = default;
AesCtrHmacSha1::~AesCtrHmacSha1() = default;

bool AesCtrHmacSha1::begin(const unsigned char* aesKey, const unsigned char* macKey)
{
    // When any later step fails, this half-built state is freed on return and m_state keeps
    // whatever it held before.
    auto state = std::make_unique<State>();
    state->cipher = EVP_CIPHER_CTX_new();
    state->macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!state->cipher || !state->macAlgorithm)
        return false;
    state->mac = EVP_MAC_CTX_new(state->macAlgorithm);
    char digest[] = "SHA1";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    // ECB over the counter blocks gives the key stream; no padding, as whole blocks go in.
    if (!state->mac || EVP_EncryptInit_ex(state->cipher, EVP_aes_256_ecb(), nullptr, aesKey, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(state->cipher, 0) != 1
        || EVP_MAC_init(state->mac, macKey, KeySize, parameters) != 1)
        return false;
    m_state = std::move(state);
    return true;
}

bool AesCtrHmacSha1::encrypt(unsigned char* bytes, std::size_t size)
{
    if (!m_state || !m_state->apply(bytes, size))
        return false;
    return EVP_MAC_update(m_state->mac, bytes, size) == 1;
}

bool AesCtrHmacSha1::finish(unsigned char (&mac)[MacSize])
{
    std::size_t length = 0;
    // The state is dropped whether or not the MAC came out whole, so a later encrypt fails until
    // begin runs again.
    const bool done = m_state && EVP_MAC_final(m_state->mac, mac, &length, MacSize) == 1 && length == MacSize;
    m_state.reset();
    return done;
}

} // namespace platform
