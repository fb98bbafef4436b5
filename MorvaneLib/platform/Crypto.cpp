#include "platform/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <algorithm>

namespace platform {

bool deriveKeyPbkdf2Sha1(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                         unsigned iterations, unsigned char* output, std::size_t size)
{
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                             static_cast<int>(iterations), EVP_sha1(), static_cast<int>(size), output)
        == 1;
}

namespace {

constexpr std::size_t BlockSize = 16;
// Key stream made at a time: 256 counter blocks.
constexpr std::size_t StreamBlocks = 256;

} // namespace

struct AesCtrHmacSha1::State {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC* macAlgorithm = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    std::uint64_t counter = 0; // the next block's counter; the high 8 bytes stay 0
    std::array<unsigned char, BlockSize * StreamBlocks> stream{};
    std::size_t streamUsed = 0; // bytes of stream already used
    std::size_t streamSize = 0;

    ~State()
    {
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(macAlgorithm);
    }

    bool refill()
    {
        std::array<unsigned char, BlockSize * StreamBlocks> counters{};
        for (std::size_t block = 0; block < StreamBlocks; ++block) {
            std::uint64_t value = counter++;
            for (std::size_t byte = 0; byte < 8; ++byte, value >>= 8)
                counters[block * BlockSize + byte] = static_cast<unsigned char>(value & 0xFF);
        }
        int produced = 0;
        if (EVP_EncryptUpdate(cipher, stream.data(), &produced, counters.data(), static_cast<int>(counters.size()))
                != 1
            || produced != static_cast<int>(stream.size()))
            return false;
        streamUsed = 0;
        streamSize = stream.size();
        return true;
    }
};

AesCtrHmacSha1::AesCtrHmacSha1() = default;
AesCtrHmacSha1::~AesCtrHmacSha1() = default;

bool AesCtrHmacSha1::begin(const unsigned char* aesKey, const unsigned char* macKey)
{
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
    state->counter = 1;
    m_state = std::move(state);
    return true;
}

bool AesCtrHmacSha1::encrypt(unsigned char* bytes, std::size_t size)
{
    if (!m_state)
        return false;
    for (std::size_t done = 0; done < size;) {
        if (m_state->streamUsed == m_state->streamSize && !m_state->refill())
            return false;
        const std::size_t take = std::min(size - done, m_state->streamSize - m_state->streamUsed);
        const unsigned char* key = m_state->stream.data() + m_state->streamUsed;
        for (std::size_t i = 0; i < take; ++i)
            bytes[done + i] ^= key[i];
        m_state->streamUsed += take;
        done += take;
    }
    return EVP_MAC_update(m_state->mac, bytes, size) == 1;
}

bool AesCtrHmacSha1::finish(unsigned char (&mac)[MacSize])
{
    std::size_t length = 0;
    const bool done = m_state && EVP_MAC_final(m_state->mac, mac, &length, MacSize) == 1 && length == MacSize;
    m_state.reset();
    return done;
}

} // namespace platform
