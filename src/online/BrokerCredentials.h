// The broker's credentials: the auth ID and the RSA private key that the
// broker hands out as two files, found in a fixed list of folders, imported
// into a key handle and kept in tsauth.dat under the local application data
// with the key bytes protected for the current user (CryptoSeam.h). The
// login's look-up is at the end; the data-source dialog's two buttons are
// BrokerCredentialButtons.h.
#pragma once

#include "online/CryptoSeam.h"
#include "platform/Ui.h"

#include <cstddef>
#include <cstdint>

// tsauth.dat: this header, then keyLength protected bytes; bytes after them
// are ignored (a later version's file still loads).
constexpr size_t kAuthIdBytes = 128;
struct BrokerCredentials {
    char magic[4];               // "TSTH"
    uint32_t version;            // 1 when written; not checked when read
    char authId[kAuthIdBytes];   // NUL-terminated and padded, at most 127 characters
    uint32_t keyLength;          // the protected block's length, 1..kMaxProtectedKeyBytes
};
static_assert(sizeof(BrokerCredentials) == 140);
static_assert(offsetof(BrokerCredentials, version) == 4 && offsetof(BrokerCredentials, authId) == 8);
static_assert(offsetof(BrokerCredentials, keyLength) == 136);
constexpr char kCredentialStoreMagic[4] = {'T', 'S', 'T', 'H'};
constexpr uint32_t kCredentialStoreVersion = 1;
constexpr uint32_t kMaxProtectedKeyBytes = 999999;
// A raw credential file is read whole up to this size.
constexpr int64_t kMaxCredentialFileBytes = 1000000;
constexpr size_t kCredentialPathBytes = 520;
constexpr char kCredentialFolderName[] = "Velmora22";
constexpr char kCredentialStoreFile[] = "tsauth.dat";
constexpr char kCredentialKeyFolder[] = "tskey";

// The raw files' names.
extern const char* const kAuthIdPatterns[1];
extern const char* const kKeyPatterns[2];

// --- The file image (portable, fuzzed) -----------------------------------------

// The header and the protected block of an image of size bytes: false for a
// short image, a wrong magic, a block length outside 1..999,999 or a block
// that runs past the end. The header's auth ID is terminated.
bool ReadCredentialStoreImage(const uint8_t* image, int64_t size, BrokerCredentials* header, const uint8_t** block);
// A new image (free with FreeCryptoBytes) of the header and the block.
uint8_t* BuildCredentialStoreImage(const char* authId, const uint8_t* block, uint32_t length, int64_t* size);

// --- The store -----------------------------------------------------------------

// "<local app data>\Velmora22\tsauth.dat" (the folder is made); when it is
// missing, the one of the documents folder is copied there first, never
// over an existing file. False when the local application data is unknown.
bool GetCredentialStorePath(char* buffer, size_t size);
// True with the store's last write (FILETIME count) when it is a file.
bool GetCredentialStoreTime(uint64_t* fileTime);
// True when the store reads, unprotects and imports; the auth ID is cut to
// size. Any failure gives false and no key.
bool LoadCredentialStore(char* authId, size_t size, CryptoKeyHandle* key);
// Protects the key bytes and writes the store through a temporary file, so
// that a failed write keeps the old store.
bool SaveCredentialStore(const char* authId, const uint8_t* key, size_t length);

// --- The raw files ---------------------------------------------------------------

// Case-blind match of a file name against a pattern with '*' and '?'.
bool MatchesFilePattern(const char* name, const char* pattern);
// The newest file matching any of the patterns in the five folders (the data
// folder's tskey, the local application data's and the documents folder's
// Velmora22\tskey, the profile's Downloads, the desktop), in that order: a
// strictly later write wins, ties keep the first, a file that cannot be
// opened for reading is skipped. False when none was found.
bool FindNewestCredentialFile(const char* const* patterns, int count, char* path, size_t size, uint64_t* fileTime);
// The first 127 bytes of an auth-ID file without trailing CR, LF, blanks
// and tabs: the length kept (0 = empty).
size_t TrimAuthId(const uint8_t* bytes, size_t length, char* out, size_t size);
// The whole file in a new buffer (free with FreeCryptoBytes); null when it
// cannot be opened, is empty, exceeds kMaxCredentialFileBytes or cannot be
// read whole.
uint8_t* ReadCredentialFile(const char* path, int64_t* length);
// Both files read, the key imports, and with save the store is written
// (its own success not required).
bool ImportCredentialFiles(const char* authPath, const char* keyPath, char* authId, size_t size, CryptoKeyHandle* key,
                           bool save);

// --- The key ---------------------------------------------------------------------

// PEM ("-----BEGIN "), DER (0x30 then a long length), or bare Base64 of DER;
// anything else is passed on as it is. The DER is a new buffer.
bool ReadPemKey(const uint8_t* bytes, size_t length, uint8_t** der, size_t* derLength);
bool ImportRsaPrivateKey(const uint8_t* bytes, size_t length, CryptoKeyHandle* key);

// --- Choosing the credentials ------------------------------------------------------

// Newer raw files are imported into the store, else the store is loaded,
// else the raw files are tried once more: true with an auth ID and a key.
bool GetBrokerAuthId(char* authId, size_t size, CryptoKeyHandle* key);
void ReleaseBrokerKey(CryptoKeyHandle key);
// Start-up and the data-source dialog's account check: the same steps, the
// key released at the end; true when an auth ID and a key were obtained.
bool RefreshBrokerCredentials();
