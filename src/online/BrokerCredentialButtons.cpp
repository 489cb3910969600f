// The data-source dialog's two credential buttons and the explanation of a
// credential file that cannot be read.
#include "online/BrokerCredentialButtons.h"

#include "online/BrokerCredentials.h"
#include "online/BrokerCredentialsTexts.h"

#include "platform/Platform.h"
#include "stockdb/WholeFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// The shown forms of the folders, for when the system does not know them.
constexpr char kShownKeyFolder[] = "%LOCALAPPDATA%\\Velmora22\\tskey";
// The status text of a stored key names this form in every case, not just when the folder is
// unknown.
constexpr char kShownStore[] = "%LOCALAPPDATA%\\Velmora22\\tsauth.dat";
constexpr char kShownOwnFolder[] = "%LOCALAPPDATA%\\Velmora22";
constexpr size_t kMessageBytes = 4096;

// "<local app data>\Velmora22" (made) and, with sub, a folder below it (made).
bool OwnFolder(char* out, size_t size, const char* sub)
{
    char base[kCredentialPathBytes];
    if (!PlatformGetSpecialFolder(SpecialFolder::LocalAppData, base, sizeof base)) return false;
    // snprintf returns the length the whole text needs, so a result equal to size already means
    // that the terminator did not fit and the path was cut.
    int written = snprintf(out, size, "%s\\%s", base, kCredentialFolderName);
    if (written < 0 || static_cast<size_t>(written) >= size) return false;
    // The result is not looked at: true from this function means that the path is known and fits,
    // not that the folder exists.
    PlatformCreateFolder(out);
    if (!sub) return true;
    // The path is built again from base, so out ends up holding just the deeper folder.
    written = snprintf(out, size, "%s\\%s\\%s", base, kCredentialFolderName, sub);
    if (written < 0 || static_cast<size_t>(written) >= size) return false;
    PlatformCreateFolder(out);
    return true;
}

void ShowAuthError(WindowRef owner, const char* text) { ShowMessageText(owner, text, kTextAuthCaption, kMsgOk | kMsgIconStop); }

// The format must take exactly one string, the explanation; the path reaches the user inside it,
// as its last line.
void ShowUnreadable(WindowRef owner, const char* format, const char* path)
{
    char explanation[1024], message[kMessageBytes];
    ExplainFileOpenError(path, explanation, sizeof explanation);
    snprintf(message, sizeof message, format, explanation);
    ShowAuthError(owner, message);
}

void ShowFilesMissing(WindowRef owner)
{
    char folder[kCredentialPathBytes], message[kMessageBytes];
    // Asking for the folder also makes it, so there is something to open once the message has been
    // shown; with no known path the message falls back to the shown form and nothing is opened.
    const bool known = OwnFolder(folder, sizeof folder, kCredentialKeyFolder);
    snprintf(message, sizeof message, kTextFilesMissing, known ? folder : kShownKeyFolder);
    ShowMessageText(owner, message, kTextImportCaption, kMsgOk | kMsgIconInformation);
    if (known) OpenFolderInShell(owner, folder);
}

}  // namespace

void ExplainFileOpenError(const char* path, char* out, size_t size)
{
    int64_t fileSize = -1;
    uint32_t attributes = 0;
    // A failed query may have left partial values, so both are set back and the report then shows
    // size=-1 and attr=0x00000000.
    if (!PlatformGetFileAttributeWord(path, &attributes, &fileSize)) {
        attributes = 0;
        fileSize = -1;
    }
    // The probe's error picks the text, and the size matters only when the probe succeeds: error 0
    // with size 0 gives the empty-file text, error 0 with size 120 or -1 the unknown one.
    const int32_t error = PlatformProbeFileRead(path);
    const char* text = kTextFileErrorOther;
    if (error == kErrorSharingViolation || error == 33) text = kTextFileErrorSharing;
    else if (error == kErrorAccessDenied) text = kTextFileErrorDenied;
    else if (error == kErrorFileNotFound || error == kErrorPathNotFound) text = kTextFileErrorNotFound;
    else if (error == 0 && fileSize == 0) text = kTextFileErrorEmpty;
    else if (error == 0) text = kTextFileErrorUnknown;
    // The raw numbers follow the text whichever case was chosen, so an error that falls to the
    // general text can still be told apart.
    snprintf(out, size, "%s\r\n[GetLastError=%lu, size=%" PRId64 ", attr=0x%08lX]\r\n%s", text,
             static_cast<unsigned long>(error), fileSize, static_cast<unsigned long>(attributes), path);
}

void ImportBrokerCredentials(WindowRef owner)
{
    char authPath[kCredentialPathBytes], keyPath[kCredentialPathBytes];
    // The ID and the key are searched separately and may come from different folders. Without an
    // ID file the key search is skipped, and neither path is used after that.
    if (!FindNewestCredentialFile(kAuthIdPatterns, 1, authPath, sizeof authPath, nullptr) ||
        !FindNewestCredentialFile(kKeyPatterns, 2, keyPath, sizeof keyPath, nullptr)) {
        ShowFilesMissing(owner);
        return;
    }
    int64_t authLength = 0;
    uint8_t* authBytes = ReadCredentialFile(authPath, &authLength);
    if (!authBytes) {
        ShowUnreadable(owner, kTextAuthUnreadable, authPath);
        return;
    }
    char authId[kAuthIdBytes];
    // The ID is copied into authId before its file's bytes are freed; an ID of nothing but blanks
    // and line ends gives length 0 and stops the import before the key file is read.
    const size_t idLength = TrimAuthId(authBytes, static_cast<size_t>(authLength), authId, sizeof authId);
    FreeCryptoBytes(authBytes);
    if (idLength == 0) {
        ShowAuthError(owner, kTextAuthEmpty);
        return;
    }
    int64_t keyLength = 0;
    uint8_t* keyBytes = ReadCredentialFile(keyPath, &keyLength);
    if (!keyBytes) {
        ShowUnreadable(owner, kTextKeyUnreadable, keyPath);
        return;
    }
    CryptoKeyHandle key = nullptr;
    // A trial import: a key that cannot be decoded must not replace the one in the store, so
    // saving waits for this to succeed.
    if (!ImportRsaPrivateKey(keyBytes, static_cast<size_t>(keyLength), &key)) {
        FreeCryptoBytes(keyBytes);
        ShowAuthError(owner, kTextKeyUnknown);
        return;
    }
    // The handle serves just to tell the key's size for the report; what gets saved is the file's
    // bytes, not the handle.
    const uint32_t bits = GetRsaKeyBits(key);
    DestroyKeyHandle(key);
    const bool saved = SaveCredentialStore(authId, keyBytes, static_cast<size_t>(keyLength));
    // The wipe has to follow SaveCredentialStore, which still reads these bytes.
    memset(keyBytes, 0, static_cast<size_t>(keyLength));
    FreeCryptoBytes(keyBytes);
    char message[kMessageBytes];
    // A failed save does not end the function early: the same report is shown with the other
    // wording and the stop icon.
    snprintf(message, sizeof message, kTextImportReport, saved ? kTextImportSaved : kTextImportNotSaved, authId,
             static_cast<int>(idLength), static_cast<unsigned long>(bits), authPath, keyPath);
    ShowMessageText(owner, message, kTextImportCaption, kMsgOk | (saved ? kMsgIconInformation : kMsgIconStop));
}

namespace {

// The status question and its Yes: the folder opened with the owner.
void AskStatus(WindowRef owner, const char* message)
{
    char folder[kCredentialPathBytes];
    // The folder is made before the question is asked, so it exists afterwards even when the
    // answer is No.
    const bool known = OwnFolder(folder, sizeof folder, nullptr);
    const int answer = ShowMessageText(owner, message, kTextStatusCaption, kMsgYesNo | kMsgIconInformation);
    if (answer == kAnswerYes && known) OpenFolderInShell(owner, folder);
}

}  // namespace

void ShowBrokerCredentialsNotImported(WindowRef owner)
{
    char authPath[kCredentialPathBytes], keyPath[kCredentialPathBytes], message[kMessageBytes];
    // Both searches run whatever the first one finds, so the text can name the file that is there
    // and show the other as missing.
    const bool auth = FindNewestCredentialFile(kAuthIdPatterns, 1, authPath, sizeof authPath, nullptr);
    const bool raw = FindNewestCredentialFile(kKeyPatterns, 2, keyPath, sizeof keyPath, nullptr);
    snprintf(message, sizeof message, kTextStatusMissing, auth ? authPath : kTextNone, raw ? keyPath : kTextNone,
             kShownOwnFolder);
    AskStatus(owner, message);
}

void ShowBrokerCredentialStatus(WindowRef owner)
{
    char folder[kCredentialPathBytes];
    OwnFolder(folder, sizeof folder, nullptr);
    char authId[kAuthIdBytes], message[kMessageBytes];
    CryptoKeyHandle key = nullptr;
    // Failure covers a store that is absent, damaged or cannot be unprotected; each of them leads
    // to the "not imported" question.
    if (!LoadCredentialStore(authId, sizeof authId, &key)) {
        ShowBrokerCredentialsNotImported(owner);
        return;
    }
    const uint32_t bits = GetRsaKeyBits(key);
    DestroyKeyHandle(key);
    snprintf(message, sizeof message, kTextStatusStored, authId, static_cast<int>(strlen(authId)),
             static_cast<unsigned long>(bits), kShownStore);
    AskStatus(owner, message);
}
