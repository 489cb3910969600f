// The broker's credential store without keys: the tsauth.dat image, the
// search for raw files in the five folders, the auth ID's trimming, the
// one-time copy from the documents folder and the file-error texts.
#include "CredentialTestSupport.h"
#include "online/BrokerCredentialButtons.h"
#include "observers/PlatformTestHooks.h"
#include "online/BrokerCredentials.h"
#include "online/BrokerCredentialsTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Image(const char* authId, const Bytes& block)
{
    int64_t size = 0;
    uint8_t* image = BuildCredentialStoreImage(authId, block.data(), static_cast<uint32_t>(block.size()), &size);
    Bytes bytes(image, image + size);
    FreeCryptoBytes(image);
    return bytes;
}

void PutU32(Bytes& image, size_t offset, uint32_t value) { memcpy(image.data() + offset, &value, 4); }

}  // namespace

TEST(CredentialStoreImage, BuildWritesTheLayoutByteForByte)
{
    const Bytes image = Image("AUTH-0001", {1, 2, 3});
    ASSERT_EQ(image.size(), 143u);
    EXPECT_EQ(memcmp(image.data(), "TSTH", 4), 0);
    uint32_t version = 0, length = 0;
    memcpy(&version, image.data() + 4, 4);
    memcpy(&length, image.data() + 136, 4);
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 8), "AUTH-0001");
    for (size_t i = 8 + 9; i < 136; ++i) EXPECT_EQ(image[i], 0) << "padding at " << i;
    EXPECT_EQ(image[140], 1);
    EXPECT_EQ(image[142], 3);
}

TEST(CredentialStoreImage, AnAuthIdOf200CharactersIsStoredAsItsFirst127)
{
    const std::string longId(200, 'A');
    const Bytes image = Image(longId.c_str(), {9});
    EXPECT_EQ(strlen(reinterpret_cast<const char*>(image.data() + 8)), 127u);
    EXPECT_EQ(image[8 + 127], 0);
}

TEST(CredentialStoreImage, ReaderTakesOnlyWholeBlocksAndIgnoresWhatFollows)
{
    struct ImageCase {
        const char* name;
        void (*change)(Bytes&);
        bool read;
    };
    const ImageCase cases[] = {
        {"as written", [](Bytes&) {}, true},
        {"version 2", [](Bytes& b) { PutU32(b, 4, 2); }, true},
        {"bytes after the block", [](Bytes& b) { b.insert(b.end(), 50, 0xEE); }, true},
        {"wrong magic", [](Bytes& b) { b[3] = 'X'; }, false},
        {"block length 0", [](Bytes& b) { PutU32(b, 136, 0); }, false},
        {"block length 1,000,000", [](Bytes& b) { PutU32(b, 136, 1000000); }, false},
        {"block length past the end", [](Bytes& b) { PutU32(b, 136, 5); }, false},
        {"block length 0xFFFFFFFF", [](Bytes& b) { PutU32(b, 136, 0xFFFFFFFFu); }, false},
        {"cut inside the block", [](Bytes& b) { b.pop_back(); }, false},
        {"header only", [](Bytes& b) { b.resize(140); }, false},
        {"cut inside the header", [](Bytes& b) { b.resize(139); }, false},
        {"empty", [](Bytes& b) { b.clear(); }, false},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = Image("ID", {7, 8, 9, 10});
        c.change(image);
        BrokerCredentials header;
        const uint8_t* block = nullptr;
        const bool read = ReadCredentialStoreImage(image.data(), static_cast<int64_t>(image.size()), &header, &block);
        EXPECT_EQ(read, c.read);
        if (read) {
            EXPECT_STREQ(header.authId, "ID");
            EXPECT_EQ(header.keyLength, 4u);
            EXPECT_EQ(block, image.data() + 140);
        } else {
            EXPECT_EQ(block, nullptr);
        }
    }
}

TEST(CredentialStoreImage, AnAuthIdWithoutItsTerminatorIsCutAt127)
{
    Bytes image = Image("X", {1});
    memset(image.data() + 8, 'Z', 128);
    BrokerCredentials header;
    const uint8_t* block = nullptr;
    ASSERT_TRUE(ReadCredentialStoreImage(image.data(), static_cast<int64_t>(image.size()), &header, &block));
    EXPECT_EQ(strlen(header.authId), 127u);
}

TEST(CredentialFiles, PatternsMatchAsTheWindowsSearchDoes)
{
    struct PatternCase {
        const char* name;
        const char* pattern;
        bool match;
    };
    const PatternCase cases[] = {
        {"e_api_authid.txt", "e_api_authid*.txt", true},
        {"e_api_authid (1).txt", "e_api_authid*.txt", true},
        {"E_API_AUTHID.TXT", "e_api_authid*.txt", true},
        {"e_api_authid.txt.bak", "e_api_authid*.txt", false},
        {"x_e_api_authid.txt", "e_api_authid*.txt", false},
        {"e_api_private_key.der", "e_api_private_key*.der", true},
        {"e_api_private_key_2.pem", "e_api_private_key*.pem", true},
        {"e_api_private_key.pem", "e_api_private_key*.der", false},
        {"", "*", true},
        {"ab", "a?", true},
        {"a", "a?", false},
    };
    for (const PatternCase& c : cases) EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

TEST(CredentialFiles, AuthIdLosesTrailingBreaksAndBlanksAndKeeps127)
{
    struct TrimCase {
        const char* name;
        std::string bytes;
        std::string kept;
    };
    const TrimCase cases[] = {
        {"plain", "ABC123", "ABC123"},
        {"CR LF", "ABC123\r\n", "ABC123"},
        {"blanks and tabs", "ABC 123 \t \r\n\n", "ABC 123"},
        {"only blanks and a line break", "   \t\r\n", ""},
        {"empty", "", ""},
        {"200 characters", std::string(200, 'k'), std::string(127, 'k')},
        {"a NUL inside", std::string("AB\0CD", 5), "AB"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        char out[kAuthIdBytes];
        const size_t kept = TrimAuthId(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out, sizeof out);
        EXPECT_EQ(kept, c.kept.size());
        EXPECT_EQ(std::string(out), c.kept);
    }
}

class CredentialSearchTest : public CredentialFoldersTest {
protected:
    std::string Found(const char* const* patterns, int count, uint64_t* time = nullptr)
    {
        char path[kCredentialPathBytes];
        if (!FindNewestCredentialFile(patterns, count, path, sizeof path, time)) return "";
        return path;
    }
    // Paths compared as the platform layer gives them.
    static std::string Same(std::string path)
    {
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
};

TEST_F(CredentialSearchTest, NoFilesFindsNothingAndMakesTheTwoOwnFolders)
{
    EXPECT_EQ(Found(kAuthIdPatterns, 1), "");
    EXPECT_TRUE(Exists("tskey"));
    EXPECT_TRUE(PlatformFolderExists((local_ + "/Velmora22/tskey").c_str()));
    EXPECT_FALSE(PlatformFolderExists((documents_ + "/Velmora22/tskey").c_str())) << "only looked into";
}

TEST_F(CredentialSearchTest, EachOfTheFiveFoldersIsSearched)
{
    const struct {
        const char* where;
        const char* relative;
    } places[] = {
        {"Data", "tskey/e_api_authid.txt"},
        {"Local", "Velmora22/tskey/e_api_authid.txt"},
        {"Documents", "Velmora22/tskey/e_api_authid.txt"},
        {"Profile", "Downloads/e_api_authid.txt"},
        {"Desktop", "e_api_authid.txt"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        const std::string path = Place(place.where, place.relative, "ID");
        EXPECT_EQ(Same(Found(kAuthIdPatterns, 1)), Same(path));
        ASSERT_EQ(PlatformDeleteFile(path.c_str()), 0);
    }
}

TEST_F(CredentialSearchTest, StrictlyLaterWinsTiesKeepTheFolderSearchedFirst)
{
    const std::string desktop = Place("Desktop", "e_api_authid.txt", "OLD");
    const std::string downloads = Place("Profile", "Downloads/e_api_authid_2.txt", "NEW");
    SetFileWriteTime(desktop, kFileTime2026);
    SetFileWriteTime(downloads, kFileTime2026);
    uint64_t time = 0;
    EXPECT_EQ(Same(Found(kAuthIdPatterns, 1, &time)), Same(downloads)) << "a tie keeps Downloads, searched before the desktop";
    EXPECT_EQ(time, kFileTime2026);
    SetFileWriteTime(desktop, kFileTime2026 + kFileTimeSecond);
    EXPECT_EQ(Same(Found(kAuthIdPatterns, 1, &time)), Same(desktop)) << "one second later wins";
    EXPECT_EQ(time, kFileTime2026 + kFileTimeSecond);
}

TEST_F(CredentialSearchTest, BothKeyPatternsCountAndFoldersNamedLikeFilesDoNot)
{
    const std::string der = Place("Data", "tskey/e_api_private_key.der", "D");
    const std::string pem = Place("Desktop", "e_api_private_key.pem", "P");
    for (const char* folder : {"\\Velmora22", "\\Velmora22\\tskey", "\\Velmora22\\tskey\\e_api_private_key_x.der"})
        PlatformCreateFolder((local_ + folder).c_str());
    ASSERT_TRUE(PlatformFolderExists((local_ + "\\Velmora22\\tskey\\e_api_private_key_x.der").c_str()));
    SetFileWriteTime(der, kFileTime2026);
    SetFileWriteTime(pem, kFileTime2026 + kFileTimeSecond);
    EXPECT_EQ(Same(Found(kKeyPatterns, 2)), Same(pem));
    SetFileWriteTime(pem, kFileTime2026 - kFileTimeSecond);
    EXPECT_EQ(Same(Found(kKeyPatterns, 2)), Same(der));
}

TEST_F(CredentialSearchTest, AFileThatCannotBeOpenedIsSkipped)
{
    const std::string older = Place("Data", "tskey/e_api_authid.txt", "A");
    const std::string newer = Place("Desktop", "e_api_authid.txt", "B");
    SetFileWriteTime(older, kFileTime2026);
    SetFileWriteTime(newer, kFileTime2026 + kFileTimeSecond);
    static std::string s_locked;
    s_locked = Same(newer);
    InstallFileFault(
        [](FileOperation operation, const char* path, void*) -> int32_t {
            return operation == FileOperation::Open && Same(path) == s_locked ? kErrorSharingViolation : 0;
        },
        nullptr);
    EXPECT_EQ(Same(Found(kAuthIdPatterns, 1)), Same(older));
    RemoveFileFault();
}

TEST_F(CredentialSearchTest, WithoutADataFolderTheOtherFourAreSearched)
{
    const std::string desktop = Place("Desktop", "e_api_authid.txt", "A");
    SetDataRoot("");
    EXPECT_EQ(Same(Found(kAuthIdPatterns, 1)), Same(desktop));
    SetDataRoot(root_.c_str());
}

TEST_F(CredentialSearchTest, StorePathCopiesTheDocumentsStoreOnceAndNeverOverwrites)
{
    const Bytes older = Image("OLD-ID", {1, 2, 3});
    Place("Documents", "Velmora22/tsauth.dat", older);
    char path[kCredentialPathBytes];
    ASSERT_TRUE(GetCredentialStorePath(path, sizeof path));
    EXPECT_EQ(Same(path), Same(StorePath()));
    EXPECT_EQ(FileBytes(StorePath()), older);
    const Bytes newer = Image("NEW-ID", {4, 5});
    Place("Local", "Velmora22/tsauth.dat", newer);
    ASSERT_TRUE(GetCredentialStorePath(path, sizeof path));
    EXPECT_EQ(FileBytes(StorePath()), newer) << "an existing store is never replaced";
    EXPECT_FALSE(PlatformFileExists((std::string(path) + ".copy").c_str()));
}

TEST_F(CredentialSearchTest, WithoutLocalAppDataThereIsNoStore)
{
    g_platformTestHooks.specialFoldersMissing = true;
    char path[kCredentialPathBytes] = "x";
    EXPECT_FALSE(GetCredentialStorePath(path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(GetCredentialStoreTime(nullptr));
    EXPECT_FALSE(RefreshBrokerCredentials());
}

TEST_F(CredentialSearchTest, CredentialFilesAreReadWholeWithinTheirLimit)
{
    struct ReadCase {
        const char* name;
        size_t size;
        bool read;
    };
    const ReadCase cases[] = {{"one byte", 1, true}, {"1,000,000 bytes", 1000000, true},
                              {"1,000,001 bytes", 1000001, false}, {"empty", 0, false}};
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Place("Desktop", "file.bin", Bytes(c.size, 0x41));
        int64_t length = -5;
        uint8_t* bytes = ReadCredentialFile(path.c_str(), &length);
        EXPECT_EQ(bytes != nullptr, c.read);
        EXPECT_EQ(length, c.read ? static_cast<int64_t>(c.size) : 0);
        FreeCryptoBytes(bytes);
    }
    int64_t length = 0;
    EXPECT_EQ(ReadCredentialFile((desktop_ + "/missing.txt").c_str(), &length), nullptr);
}

TEST_F(CredentialSearchTest, FileErrorsAreExplainedWithTheirCodeSizeAndName)
{
    const std::string empty = Place("Desktop", "e_api_authid.txt", "");
    const std::string full = Place("Desktop", "e_api_private_key.der", "0123");
    const std::string missing = desktop_ + "/none.txt";
    struct ExplainCase {
        const char* name;
        std::string path;
        int32_t injected;
        const char* text;
        const char* detail;
    };
    const ExplainCase cases[] = {
        {"missing", missing, 0, kTextFileErrorNotFound, "[GetLastError=2, size=-1, attr=0x00000000]"},
        {"empty", empty, 0, kTextFileErrorEmpty, "[GetLastError=0, size=0, attr="},
        {"opens", full, 0, kTextFileErrorUnknown, "[GetLastError=0, size=4, attr="},
        {"held by another program", full, kErrorSharingViolation, kTextFileErrorSharing, "[GetLastError=32, size=4"},
        {"locked", full, 33, kTextFileErrorSharing, "[GetLastError=33, size=4"},
        {"denied", full, kErrorAccessDenied, kTextFileErrorDenied, "[GetLastError=5, size=4"},
        {"other", full, 1234, kTextFileErrorOther, "[GetLastError=1234, size=4"},
    };
    static int32_t s_injected = 0;
    for (const ExplainCase& c : cases) {
        SCOPED_TRACE(c.name);
        s_injected = c.injected;
        InstallFileFault(
            [](FileOperation operation, const char* path, void*) -> int32_t {
                return operation == FileOperation::Open && std::string(path).find("e_api_private") != std::string::npos
                           ? s_injected
                           : 0;
            },
            nullptr);
        char text[1024];
        ExplainFileOpenError(c.path.c_str(), text, sizeof text);
        RemoveFileFault();
        const std::string shown = text;
        EXPECT_EQ(shown.find(c.text), 0u) << shown;
        EXPECT_NE(shown.find(c.detail), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.path), std::string::npos) << shown;
    }
}
