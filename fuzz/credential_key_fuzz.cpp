// Fuzz target: a private-key file through ReadPemKey's format choice and the
// DER import (the native body). Whatever the bytes, the import gives a key
// with a length or no key at all.
#include "FuzzSupport.h"

#include "online/BrokerCredentials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* der = nullptr;
    size_t derLength = 0;
    if (ReadPemKey(data, size, &der, &derLength)) {
        FUZZ_CHECK(der != nullptr && derLength > 0);
        uint8_t* blob = nullptr;
        size_t blobLength = 0;
        if (DecodeRsaKeyDer(der, derLength, &blob, &blobLength)) FUZZ_CHECK(blob != nullptr && blobLength > 0);
        FreeCryptoBytes(blob);
        FreeCryptoBytes(der);
    } else {
        FUZZ_CHECK(der == nullptr);
    }
    CryptoKeyHandle key = nullptr;
    if (ImportRsaPrivateKey(data, size, &key)) FUZZ_CHECK(GetRsaKeyBits(key) > 0);
    else FUZZ_CHECK(key == nullptr);
    DestroyKeyHandle(key);
    return 0;
}
