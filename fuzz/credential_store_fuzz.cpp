// Fuzz target: tsauth.dat through the store's reader, then the steps of the
// load (unprotect, key import). A read image's block lies inside the input
// and its auth ID ends within its field; an image the reader takes and
// rebuilds reads back the same.
#include "FuzzSupport.h"

#include "online/BrokerCredentials.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BrokerCredentials header;
    const uint8_t* block = nullptr;
    if (!ReadCredentialStoreImage(data, static_cast<int64_t>(size), &header, &block)) {
        FUZZ_CHECK(block == nullptr);
        return 0;
    }
    FUZZ_CHECK(block == data + sizeof(BrokerCredentials));
    FUZZ_CHECK(header.keyLength >= 1 && header.keyLength <= kMaxProtectedKeyBytes);
    FUZZ_CHECK(sizeof(BrokerCredentials) + header.keyLength <= size);
    FUZZ_CHECK(strnlen(header.authId, sizeof header.authId) < sizeof header.authId);
    int64_t rebuiltSize = 0;
    uint8_t* rebuilt = BuildCredentialStoreImage(header.authId, block, header.keyLength, &rebuiltSize);
    FUZZ_CHECK(rebuilt != nullptr);
    BrokerCredentials again;
    const uint8_t* againBlock = nullptr;
    FUZZ_CHECK(ReadCredentialStoreImage(rebuilt, rebuiltSize, &again, &againBlock));
    FUZZ_CHECK(strcmp(again.authId, header.authId) == 0 && again.keyLength == header.keyLength);
    FUZZ_CHECK(memcmp(againBlock, block, header.keyLength) == 0);
    FreeCryptoBytes(rebuilt);
    uint8_t* plain = nullptr;
    size_t plainLength = 0;
    if (!UnprotectForUser(block, header.keyLength, &plain, &plainLength)) return 0;
    CryptoKeyHandle key = nullptr;
    if (ImportRsaPrivateKey(plain, plainLength, &key)) FUZZ_CHECK(GetRsaKeyBits(key) > 0);
    else FUZZ_CHECK(key == nullptr);
    DestroyKeyHandle(key);
    FreeCryptoBytes(plain);
    return 0;
}
