/*
 * Finds the broker's auth ID and RSA private key, checks them and keeps them in a store file.
 * ObtainCredentials decides the source: it compares the newest raw files with the store's write
 * time, then imports those files or opens the store. Raw key bytes pass through ReadPemKey to DER,
 * then to a key blob and a key handle, while saving puts the same raw bytes, protected for the
 * user, behind a fixed header. No variables are shared between calls; what carries over is the
 * store file, which GetCredentialStorePath may first fill from an older copy. A returned key
 * handle belongs to the caller.
 */
#include "online/BrokerCredentials.h"

#include "platform/Platform.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The searches are given the pattern counts as plain numbers, 1 here and 2 for the keys, so a
// pattern added to either array also needs the calls changed.
const char* const kAuthIdPatterns[1] = {"e_api_authid*.txt"};
const char* const kKeyPatterns[2] = {"e_api_private_key*.der", "e_api_private_key*.pem"};

namespace {

constexpr size_t kAuthIdChars = kAuthIdBytes - 1;
// The store is read up to its header and the largest block; what follows
// belongs to a later version.
constexpr int64_t kStoreReadLimit = static_cast<int64_t>(sizeof(BrokerCredentials)) + kMaxProtectedKeyBytes;
// An older store copied from the documents folder is read up to this size.
constexpr int64_t kStoreCopyLimit = 16 * 1024 * 1024;
constexpr int kSearchFolders = 5;

// False when the text did not fit: with size 8, a text of 8 characters returns 8 and fails, as the
// terminator needs the ninth byte. The cut text stays in out, so callers must clear or ignore it.
// A format with one placeholder simply leaves b unused.
bool Format(char* out, size_t size, const char* format, const char* a, const char* b = nullptr)
{
    const int written = snprintf(out, size, format, a, b);
    return written >= 0 && static_cast<size_t>(written) < size;
}

// Makes a folder that may already exist.
void MakeFolder(const char* path) { PlatformCreateFolder(path); }

// "<special>\Velmora22", made when asked.
bool OwnFolderUnder(SpecialFolder folder, char* out, size_t size, bool make)
{
    char base[kCredentialPathBytes];
    if (!PlatformGetSpecialFolder(folder, base, sizeof base)) return false;
    if (!Format(out, size, "%s\\%s", base, kCredentialFolderName)) return false;
    // The documents folder is asked for with make false: it is only looked into, and no folder is
    // left behind there.
    if (make) MakeFolder(out);
    return true;
}

// Copies the documents folder's older store to target, never over a file
// that exists there: the copy is written beside it and then renamed, and
// the rename refuses an existing target.
void CopyOlderStore(const char* target)
{
    char documents[kCredentialPathBytes], older[kCredentialPathBytes], partial[kCredentialPathBytes];
    if (!OwnFolderUnder(SpecialFolder::Documents, documents, sizeof documents, false)) return;
    if (!Format(older, sizeof older, "%s\\%s", documents, kCredentialStoreFile)) return;
    // The partial file lies in the target's own folder, so the rename stays within one folder.
    if (!Format(partial, sizeof partial, "%s.copy", target)) return;
    int64_t size = 0;
    // An empty or oversized older store counts as none, and the bound also limits the allocation
    // below.
    if (QueryFileSize(older, &size) != 0 || size <= 0 || size > kStoreCopyLimit) return;
    uint8_t* image = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!image) return;
    // Each step runs only if the one before it succeeded, so the rename sees a completely written
    // copy; when the rename is refused, the partial file is removed.
    if (ReadFilePrefix(older, image, size) == 0 && WriteWholeFile(partial, image, size) == 0 &&
        PlatformRenameFile(partial, target) != 0)
        PlatformDeleteFile(partial);
    free(image);
}

// The context that CollectMatch receives during a listing: the pattern is borrowed from the
// caller, and the names are collected without their folder.
struct FolderMatches {
    const char* pattern;
    std::vector<std::string> names;
};

bool CollectMatch(const char* name, bool isFolder, void* context)
{
    auto* matches = static_cast<FolderMatches*>(context);
    // A folder whose name fits the pattern is left out, since it could not be read as a credential
    // file.
    if (!isFolder && MatchesFilePattern(name, matches->pattern)) matches->names.emplace_back(name);
    return true;
}

// The five folders of the search in their order; an unknown one is empty.
void CredentialSearchFolders(char (&folders)[kSearchFolders][kCredentialPathBytes])
{
    for (auto& folder : folders) folder[0] = 0;
    const char* root = GetDataRoot();
    // Format leaves a cut path behind when it fails, hence the explicit clearing in the other
    // branch; an empty entry is what the search skips. The first two folders are made here, the
    // last three are not.
    if (root && root[0] && Format(folders[0], sizeof folders[0], "%s\\%s", root, kCredentialKeyFolder))
        MakeFolder(folders[0]);
    else folders[0][0] = 0;
    char own[kCredentialPathBytes];
    if (OwnFolderUnder(SpecialFolder::LocalAppData, own, sizeof own, true) &&
        Format(folders[1], sizeof folders[1], "%s\\%s", own, kCredentialKeyFolder))
        MakeFolder(folders[1]);
    else folders[1][0] = 0;
    // The buffer is reused: from here on it holds the documents folder, no longer the local one.
    if (!OwnFolderUnder(SpecialFolder::Documents, own, sizeof own, false) ||
        !Format(folders[2], sizeof folders[2], "%s\\%s", own, kCredentialKeyFolder))
        folders[2][0] = 0;
    char profile[kCredentialPathBytes];
    if (!PlatformGetSpecialFolder(SpecialFolder::Profile, profile, sizeof profile) ||
        !Format(folders[3], sizeof folders[3], "%s\\Downloads", profile))
        folders[3][0] = 0;
    if (!PlatformGetSpecialFolder(SpecialFolder::Desktop, folders[4], sizeof folders[4])) folders[4][0] = 0;
}

// The auth-ID file's first 127 bytes, trimmed; 0 when unreadable or empty.
size_t ReadAuthIdFile(const char* path, char* out, size_t size)
{
    int64_t fileSize = 0;
    if (QueryFileSize(path, &fileSize) != 0 || fileSize <= 0) return 0;
    uint8_t head[kAuthIdChars];
    // A 300-byte file is read for its first 127 bytes, a 20-byte file for all 20. Longer files are
    // not refused, unlike key files in ReadCredentialFile.
    const int64_t wanted = std::min<int64_t>(fileSize, static_cast<int64_t>(sizeof head));
    if (ReadFilePrefix(path, head, wanted) != 0) return 0;
    return TrimAuthId(head, static_cast<size_t>(wanted), out, size);
}

void CopyText(char* out, size_t size, const char* text)
{
    if (!size) return;
    snprintf(out, size, "%s", text);
}

// The steps GetBrokerAuthId and RefreshBrokerCredentials share.
bool ObtainCredentials(char* authId, size_t size, CryptoKeyHandle* key)
{
    char authPath[kCredentialPathBytes], keyPath[kCredentialPathBytes];
    uint64_t authTime = 0, keyTime = 0, storeTime = 0;
    // Both files are needed: an ID without a key, or the reverse, counts as no raw files and
    // leaves the store as the sole source.
    const bool rawFiles = FindNewestCredentialFile(kAuthIdPatterns, 1, authPath, sizeof authPath, &authTime) &&
                          FindNewestCredentialFile(kKeyPatterns, 2, keyPath, sizeof keyPath, &keyTime);
    if (rawFiles) {
        // One changed file is enough to import the pair again: with the ID at time 90, the key at
        // 120 and the store at 100, the newest is 120 and the files win. Equal times favour the
        // store.
        const uint64_t newest = std::max(authTime, keyTime);
        // Without a store the files are imported whatever their age. If the import fails, control
        // goes on to the store, so a broken new file does not shut out credentials saved earlier.
        if ((!GetCredentialStoreTime(&storeTime) || newest > storeTime) &&
            ImportCredentialFiles(authPath, keyPath, authId, size, key, true))
            return true;
    }
    if (LoadCredentialStore(authId, size, key)) return true;
    // The last resort for raw files that are no newer than a store which cannot be loaded; the
    // import then also tries to replace that store.
    return rawFiles && ImportCredentialFiles(authPath, keyPath, authId, size, key, true);
}

}  // namespace

// --- The file image ---------------------------------------------------------------

bool ReadCredentialStoreImage(const uint8_t* image, int64_t size, BrokerCredentials* header, const uint8_t** block)
{
    *header = BrokerCredentials{};
    *block = nullptr;
    // This check comes before the copy of the header, and it keeps the subtraction further down
    // from going negative.
    if (!image || size < static_cast<int64_t>(sizeof(BrokerCredentials))) return false;
    memcpy(header, image, sizeof *header);
    if (memcmp(header->magic, kCredentialStoreMagic, sizeof header->magic) != 0) return false;
    // The field comes from a file and may lack its terminator; setting the last byte lets the ID
    // be used as a string.
    header->authId[kAuthIdBytes - 1] = 0;
    const uint32_t length = header->keyLength;
    if (length < 1 || length > kMaxProtectedKeyBytes) return false;
    // The block must lie wholly inside the image, but bytes after it are accepted. On success
    // block points into image, so the image must outlive its use.
    if (size - static_cast<int64_t>(sizeof(BrokerCredentials)) < static_cast<int64_t>(length)) return false;
    *block = image + sizeof(BrokerCredentials);
    return true;
}

// Returns a malloc'd image that the caller frees, or null with size 0. An ID longer than its field
// is cut, while a block outside 1 to kMaxProtectedKeyBytes is refused.
uint8_t* BuildCredentialStoreImage(const char* authId, const uint8_t* block, uint32_t length, int64_t* size)
{
    *size = 0;
    if (!authId || !block || length < 1 || length > kMaxProtectedKeyBytes) return nullptr;
    const size_t total = sizeof(BrokerCredentials) + length;
    uint8_t* image = static_cast<uint8_t*>(malloc(total));
    if (!image) return nullptr;
    // Zeroing the whole header first matters for the ID: strncpy writes at most kAuthIdChars bytes
    // and adds no terminator to a longer text, so the last byte must already be 0.
    BrokerCredentials header = {};
    memcpy(header.magic, kCredentialStoreMagic, sizeof header.magic);
    header.version = kCredentialStoreVersion;
    strncpy(header.authId, authId, kAuthIdChars);
    header.keyLength = length;
    memcpy(image, &header, sizeof header);
    memcpy(image + sizeof header, block, length);
    *size = static_cast<int64_t>(total);
    return image;
}

// --- The store ----------------------------------------------------------------------

bool GetCredentialStorePath(char* buffer, size_t size)
{
    if (size) buffer[0] = 0;
    char own[kCredentialPathBytes];
    // Asking for the path has side effects: the folder is made and an older store may be copied
    // in. True means that the path is known, not that a store exists.
    if (!OwnFolderUnder(SpecialFolder::LocalAppData, own, sizeof own, true)) return false;
    if (!Format(buffer, size, "%s\\%s", own, kCredentialStoreFile)) {
        if (size) buffer[0] = 0;
        return false;
    }
    // The existence check keeps the older file from being read on each call once a store is in
    // place.
    if (!PlatformFileExists(buffer)) CopyOlderStore(buffer);
    return true;
}

// The time is optional, and a null pointer just asks whether there is a store. It is set to 0 when
// there is none.
bool GetCredentialStoreTime(uint64_t* fileTime)
{
    uint64_t time = 0;
    char path[kCredentialPathBytes];
    const bool found = GetCredentialStorePath(path, sizeof path) && PlatformGetFileWriteTime(path, &time) == 0;
    if (fileTime) *fileTime = found ? time : 0;
    return found;
}

bool LoadCredentialStore(char* authId, size_t size, CryptoKeyHandle* key)
{
    *key = nullptr;
    if (size) authId[0] = 0;
    char path[kCredentialPathBytes];
    int64_t fileSize = 0;
    if (!GetCredentialStorePath(path, sizeof path) || QueryFileSize(path, &fileSize) != 0) return false;
    if (fileSize < static_cast<int64_t>(sizeof(BrokerCredentials))) return false;
    // Capping the read loses nothing needed: a valid block is at most kMaxProtectedKeyBytes long,
    // so header and block fit within the limit even if the file goes on.
    const int64_t wanted = std::min(fileSize, kStoreReadLimit);
    uint8_t* image = static_cast<uint8_t*>(malloc(static_cast<size_t>(wanted)));
    if (!image) return false;
    BrokerCredentials header;
    const uint8_t* block = nullptr;
    uint8_t* plain = nullptr;
    size_t plainLength = 0;
    // The order matters: header and block are filled by the second step and used by the third, so
    // a failed read or a bad header stops before anything is unprotected.
    bool loaded = ReadFilePrefix(path, image, wanted) == 0 && ReadCredentialStoreImage(image, wanted, &header, &block) &&
                  UnprotectForUser(block, header.keyLength, &plain, &plainLength);
    // The image can go only now, because block pointed into it until UnprotectForUser was done.
    free(image);
    loaded = loaded && ImportRsaPrivateKey(plain, plainLength, key);
    if (plain) {
        // The unprotected key is wiped whether or not the import succeeded.
        memset(plain, 0, plainLength);
        FreeCryptoBytes(plain);
    }
    // The ID is handed out last, so after a failure the caller finds an empty ID and no ID without
    // its key.
    if (loaded) CopyText(authId, size, header.authId);
    return loaded;
}

bool SaveCredentialStore(const char* authId, const uint8_t* key, size_t length)
{
    char path[kCredentialPathBytes];
    if (!authId || !key || length == 0 || !GetCredentialStorePath(path, sizeof path)) return false;
    uint8_t* sealed = nullptr;
    size_t sealedLength = 0;
    // What goes into the image is the protected block, not the key bytes passed in; those remain
    // the caller's to wipe and free.
    if (!ProtectForUser(key, length, &sealed, &sealedLength)) return false;
    int64_t imageSize = 0;
    // The size is compared before it is narrowed to 32 bits; the other way round, a huge length
    // could wrap to a small one and pass.
    uint8_t* image = sealedLength <= kMaxProtectedKeyBytes
                         ? BuildCredentialStoreImage(authId, sealed, static_cast<uint32_t>(sealedLength), &imageSize)
                         : nullptr;
    FreeCryptoBytes(sealed);
    const bool written = image && WriteWholeFile(path, image, imageSize) == 0;
    FreeCryptoBytes(image);
    return written;
}

// --- The raw files ---------------------------------------------------------------------

bool MatchesFilePattern(const char* name, const char* pattern)
{
    // The end of the pattern must also be the end of the name, so "e_api_authid.txt.bak" does not
    // match a pattern ending in ".txt".
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') {
        // The star is tried against nothing first, then against one character more each time. For
        // "e_api_authid*.txt" and "e_api_authid_2.txt" the rest is "_2.txt", then "2.txt", then
        // ".txt", which matches. The end is tested after the attempt, so that a star at the
        // pattern's end can match an empty rest.
        for (const char* rest = name;; ++rest) {
            if (MatchesFilePattern(rest, pattern + 1)) return true;
            if (*rest == 0) return false;
        }
    }
    if (*name == 0) return false;
    // The casts are needed because tolower is undefined for negative values, which bytes from 0x80
    // up become where char is signed.
    const bool same = *pattern == '?' || tolower(static_cast<unsigned char>(*name)) ==
                                             tolower(static_cast<unsigned char>(*pattern));
    return same && MatchesFilePattern(name + 1, pattern + 1);
}

bool FindNewestCredentialFile(const char* const* patterns, int count, char* path, size_t size, uint64_t* fileTime)
{
    if (size) path[0] = 0;
    if (fileTime) *fileTime = 0;
    char folders[kSearchFolders][kCredentialPathBytes];
    CredentialSearchFolders(folders);
    bool found = false;
    uint64_t best = 0;
    for (const auto& folder : folders) {
        if (!folder[0]) continue;
        for (int p = 0; p < count; ++p) {
            // A fresh list for each pattern and folder, so names from one listing are not joined
            // to another folder's path.
            FolderMatches matches = {patterns[p], {}};
            if (!PlatformListFolder(folder, CollectMatch, &matches)) continue;
            // The order the Windows file system lists them in.
            std::sort(matches.names.begin(), matches.names.end());
            for (const std::string& name : matches.names) {
                char candidate[kCredentialPathBytes];
                uint64_t time = 0;
                if (!Format(candidate, sizeof candidate, "%s\\%s", folder, name.c_str())) continue;
                if (PlatformGetFileWriteTime(candidate, &time) != 0) continue;
                // Only a strictly newer file replaces the choice, so on equal times the earlier
                // folder, pattern or name wins: 50 in the first folder stays ahead of 50 in the
                // second, but loses to 60 in the last.
                if (found && time <= best) continue;
                // A file that cannot be opened is passed over, so an older readable one may be
                // chosen. The probe follows the time test, which spares opening files that would
                // lose anyway.
                if (PlatformProbeFileRead(candidate) != 0) continue;
                if (!Format(path, size, "%s", candidate)) continue;
                // The best time moves only after the path was stored whole; a candidate that does
                // not fit therefore does not block later ones.
                best = time;
                found = true;
            }
        }
    }
    if (fileTime) *fileTime = found ? best : 0;
    return found;
}

size_t TrimAuthId(const uint8_t* bytes, size_t length, char* out, size_t size)
{
    if (!size) return 0;
    // The cap comes before the trimming, so only blanks within the first kAuthIdChars bytes are
    // seen. "abc" followed by a space, CR and LF is 6 bytes and ends as 3; blanks at the front are
    // kept.
    size_t kept = std::min(length, kAuthIdChars);
    while (kept > 0 && (bytes[kept - 1] == '\r' || bytes[kept - 1] == '\n' || bytes[kept - 1] == ' ' ||
                        bytes[kept - 1] == '\t'))
        --kept;
    // A NUL inside ends the text as the store's field would.
    const void* zero = kept ? memchr(bytes, 0, kept) : nullptr;
    if (zero) kept = static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes);
    // One byte of out is held back for the terminator; size is at least 1 here, so the subtraction
    // cannot wrap.
    kept = std::min(kept, size - 1);
    if (kept) memcpy(out, bytes, kept);
    out[kept] = 0;
    return kept;
}

uint8_t* ReadCredentialFile(const char* path, int64_t* length)
{
    *length = 0;
    int64_t size = 0;
    // An empty file is refused along with an oversized one, so on success there is at least one
    // byte. The caller owns the buffer and frees it.
    if (QueryFileSize(path, &size) != 0 || size <= 0 || size > kMaxCredentialFileBytes) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!bytes) return nullptr;
    int64_t read = 0;
    // A file that shrank after its size was taken gives fewer bytes than asked for; it is refused,
    // not passed on with an unfilled tail.
    if (ReadFileInto(path, bytes, size, &read) != 0 || read != size) {
        free(bytes);
        return nullptr;
    }
    *length = size;
    return bytes;
}

bool ImportCredentialFiles(const char* authPath, const char* keyPath, char* authId, size_t size, CryptoKeyHandle* key,
                           bool save)
{
    *key = nullptr;
    char id[kAuthIdBytes];
    // The ID is checked first, so without a usable one the key file is not even read.
    if (ReadAuthIdFile(authPath, id, sizeof id) == 0) return false;
    int64_t keyLength = 0;
    uint8_t* keyBytes = ReadCredentialFile(keyPath, &keyLength);
    if (!keyBytes) return false;
    CryptoKeyHandle imported = nullptr;
    const bool ok = ImportRsaPrivateKey(keyBytes, static_cast<size_t>(keyLength), &imported);
    // The save's result is not used: a key that imported is still returned for this call when the
    // store could not be written.
    if (ok && save) SaveCredentialStore(id, keyBytes, static_cast<size_t>(keyLength));
    memset(keyBytes, 0, static_cast<size_t>(keyLength));
    FreeCryptoBytes(keyBytes);
    if (!ok) return false;
    // The ID and the handle are handed over together and only after success; on failure authId
    // keeps what it held before. The caller now owns the handle.
    CopyText(authId, size, id);
    *key = imported;
    return true;
}

// --- The key --------------------------------------------------------------------------

bool ReadPemKey(const uint8_t* bytes, size_t length, uint8_t** der, size_t* derLength)
{
    *der = nullptr;
    *derLength = 0;
    // On success der is a buffer of its own in every branch, never a pointer into bytes, so the
    // caller can free it without knowing which form was found.
    if (!bytes || length == 0) return false;
    static constexpr char kBegin[] = "-----BEGIN ";
    // The bytes carry no terminator, so the length is checked before the compare; sizeof minus 1
    // leaves the literal's own NUL out of it.
    if (length >= sizeof kBegin - 1 && memcmp(bytes, kBegin, sizeof kBegin - 1) == 0)
        return DecodeBase64Text(bytes, length, true, der, derLength);
    auto copy = [&](const uint8_t* from, size_t count) {
        *der = static_cast<uint8_t*>(malloc(count));
        if (!*der) return false;
        memcpy(*der, from, count);
        *derLength = count;
        return true;
    };
    // 0x30 opens a DER sequence but is also the character '0', so the second byte decides: a
    // long-form length is 0x80 or more, which Base64 text does not contain. 30 82 is copied as it
    // is, while the text "0A" is 30 41 and goes on to the decoder.
    if (length >= 2 && bytes[0] == 0x30 && bytes[1] >= 0x80) return copy(bytes, length);
    uint8_t* decoded = nullptr;
    size_t decodedLength = 0;
    if (DecodeBase64Text(bytes, length, false, &decoded, &decodedLength)) {
        // Decoded text counts only if it starts a DER sequence: "MIIE" decodes to 30 82 04 and is
        // taken. Other results are freed and the original bytes are used instead.
        if (decodedLength >= 1 && decoded[0] == 0x30) {
            *der = decoded;
            *derLength = decodedLength;
            return true;
        }
        FreeCryptoBytes(decoded);
    }
    // Unrecognised bytes are passed on unchanged, which leaves the verdict on them to
    // DecodeRsaKeyDer.
    return copy(bytes, length);
}

bool ImportRsaPrivateKey(const uint8_t* bytes, size_t length, CryptoKeyHandle* key)
{
    *key = nullptr;
    uint8_t* der = nullptr;
    size_t derLength = 0;
    if (!ReadPemKey(bytes, length, &der, &derLength)) return false;
    uint8_t* blob = nullptr;
    size_t blobLength = 0;
    // Decoding and importing are separate steps: the DER form is released between them, and the
    // import works from the blob alone.
    const bool decoded = DecodeRsaKeyDer(der, derLength, &blob, &blobLength);
    FreeCryptoBytes(der);
    const bool imported = decoded && ImportRsaKeyBlob(blob, blobLength, key);
    // The blob holds the private key, so it is wiped after the import has read it, also when that
    // import failed.
    if (blob) {
        memset(blob, 0, blobLength);
        FreeCryptoBytes(blob);
    }
    return imported;
}

// --- Choosing the credentials --------------------------------------------------------------

bool GetBrokerAuthId(char* authId, size_t size, CryptoKeyHandle* key)
{
    // The outputs are cleared before the arguments are judged, so a refused call leaves no old
    // handle or ID in those that were given.
    if (key) *key = nullptr;
    if (authId && size) authId[0] = 0;
    if (!authId || !key || size == 0) return false;
    return ObtainCredentials(authId, size, key);
}

void ReleaseBrokerKey(CryptoKeyHandle key) { DestroyKeyHandle(key); }

bool RefreshBrokerCredentials()
{
    char authId[kAuthIdBytes];
    CryptoKeyHandle key = nullptr;
    // Run for its effect on the store, which takes in newer raw files on the way; the ID and the
    // handle are not passed on, so the handle is destroyed here.
    const bool obtained = ObtainCredentials(authId, sizeof authId, &key);
    DestroyKeyHandle(key);
    return obtained && key != nullptr;
}
