/*
 * Carries out PBKDF2 with HMAC-SHA1, and AES-CTR with an HMAC-SHA1 over the output, through
 * Windows CNG (bcrypt). CounterKeyStream calls State::encryptBlocks to turn counter blocks into
 * key stream, using an AES key set to ECB mode. begin must succeed before encrypt does anything,
 * and finish yields the MAC and drops the state, so each stream needs a new begin. The MAC is
 * taken over the bytes after the key stream is applied.
 */
#include "platform/Crypto.h"

#include "platform/CounterKeyStream.h"

#include <climits>
#include <windows.h>
#include <bcrypt.h>

namespace platform {
namespace {

// Owns one CNG provider handle; the handle is null when opening fails, so every user checks
// handle() before going on.
class Algorithm {
public:
    Algorithm(const wchar_t* name, ULONG flags)
    {
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, flags)))
            m_handle = nullptr;
    }
    ~Algorithm()
    {
        if (m_handle)
            ::BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    Algorithm(const Algorithm&) = delete;
    Algorithm& operator=(const Algorithm&) = delete;
    BCRYPT_ALG_HANDLE handle() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

} // namespace

bool deriveKeyPbkdf2Sha1(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                         unsigned iterations, unsigned char* output, std::size_t size)
{
    Algorithm hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    // CNG takes ULONG lengths, so longer inputs are refused rather than cut short.
    if (!hmac.handle() || password.size() > ULONG_MAX || saltSize > ULONG_MAX || size > ULONG_MAX)
        return false;
    // CNG's parameters are non-const PUCHAR, hence the casts.
    auto* secret = reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
    return BCRYPT_SUCCESS(::BCryptDeriveKeyPBKDF2(hmac.handle(), secret, static_cast<ULONG>(password.size()),
                                                  const_cast<PUCHAR>(salt), static_cast<ULONG>(saltSize), iterations,
                                                  output, static_cast<ULONG>(size), 0));
}

// ~State's body frees the key and the hash before the member Algorithm objects close their
// providers.
struct AesCtrHmacSha1::State : CounterKeyStream {
    Algorithm aes{BCRYPT_AES_ALGORITHM, 0};
    Algorithm hmac{BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG};
    BCRYPT_KEY_HANDLE key = nullptr;
    BCRYPT_HASH_HANDLE mac = nullptr;

    ~State() override
    {
        if (key)
            ::BCryptDestroyKey(key);
        if (mac)
            ::BCryptDestroyHash(mac);
    }

    bool encryptBlocks(const Blocks& counters, Blocks& stream) override
    {
        ULONG produced = 0;
        // Encrypting the counter blocks in ECB gives the same number of stream bytes; anything
        // short of all of them counts as a failure.
        return BCRYPT_SUCCESS(::BCryptEncrypt(key, const_cast<PUCHAR>(counters.data()), static_cast<ULONG>(counters.size()),
                                              nullptr, nullptr, 0, stream.data(), static_cast<ULONG>(stream.size()),
                                              &produced, 0))
            && produced == stream.size();
    }
};

AesCtrHmacSha1::AesCtrHmacSha1() = default;
AesCtrHmacSha1::~AesCtrHmacSha1() = default;

bool AesCtrHmacSha1::begin(const unsigned char* aesKey, const unsigned char* macKey)
{
    // The state is built locally and moved into m_state only after every step succeeds, so a
    // failed begin leaves m_state as it was.
    auto state = std::make_unique<State>();
    if (!state->aes.handle() || !state->hmac.handle())
        return false;
    // ECB over the counter blocks gives the key stream; no padding, as whole blocks go in.
    auto* ecb = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB));
    // sizeof of the wide string literal counts its terminating NUL, as the property value includes
    // it.
    if (!BCRYPT_SUCCESS(::BCryptSetProperty(state->aes.handle(), BCRYPT_CHAINING_MODE, ecb,
                                            sizeof BCRYPT_CHAIN_MODE_ECB, 0))
        || !BCRYPT_SUCCESS(::BCryptGenerateSymmetricKey(state->aes.handle(), &state->key, nullptr, 0,
                                                        const_cast<PUCHAR>(aesKey), KeySize, 0))
        || !BCRYPT_SUCCESS(::BCryptCreateHash(state->hmac.handle(), &state->mac, nullptr, 0,
                                              const_cast<PUCHAR>(macKey), KeySize, 0)))
        return false;
    m_state = std::move(state);
    return true;
}

bool AesCtrHmacSha1::encrypt(unsigned char* bytes, std::size_t size)
{
    // Sizes over ULONG_MAX are refused before any byte is changed, and the MAC then takes in the
    // bytes as encrypted.
    if (!m_state || size > ULONG_MAX || !m_state->apply(bytes, size))
        return false;
    return BCRYPT_SUCCESS(::BCryptHashData(m_state->mac, bytes, static_cast<ULONG>(size), 0));
}

bool AesCtrHmacSha1::finish(unsigned char (&mac)[MacSize])
{
    // m_state is reset whether or not finishing succeeds, so further encrypt calls fail until
    // begin runs again.
    const bool done = m_state && BCRYPT_SUCCESS(::BCryptFinishHash(m_state->mac, mac, MacSize, 0));
    m_state.reset();
    return done;
}

} // namespace platform
