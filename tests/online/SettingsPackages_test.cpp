// The settings packages without a network: the list reply and its names,
// their order and the password filter, the paths of a chosen package, and
// the unpacking of package archives (made here with the zip writer) with
// every refusal of a name that would leave the destination.
#include "online/SettingsPackages.h"
#include "online/ZipExtract.h"

#include "fixtures/ZipWriter.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the reply parser into a buffer of its own and hands back plain strings. On a refused reply
// *result is -1, the copy loop does not run, and the returned vector is empty, so a caller tells a
// failure from an empty list by *result alone.
std::vector<std::string> Parse(const std::string& body, int32_t* result, uint32_t* error, int32_t maximum = 8)
{
    // The slots come uninitialised, so only those below *result may be read.
    std::unique_ptr<PackageNameSlot[]> names(new PackageNameSlot[maximum]);
    *result = ParsePackageListReply(body.data(), body.size(), names.get(), maximum, error);
    std::vector<std::string> out;
    for (int32_t k = 0; k < *result; ++k) out.push_back(names[k]);
    return out;
}

TEST(SettingsPackageList, TheFourLineReplyGivesTheTwoPackagesLowerCaseFirst)
{
    int32_t result = 0;
    // Starts at a value no check expects, so the 0 below proves that the parser writes the error
    // on success too.
    uint32_t error = 9;
    // One body covers several rules: an upper-case extension counts, a line with another extension
    // and a blank line are passed over, and the last line is taken although no line end follows
    // it.
    std::vector<std::string> names = Parse("Zeta.pw.1.ZIP\r\nnotes.txt\r\n\r\nalpha.pw.2.zip", &result, &error);
    // The reply's order first; the window sorts afterwards.
    ASSERT_EQ(result, 2);
    EXPECT_EQ(error, 0u);
    std::unique_ptr<PackageNameSlot[]> slots(new PackageNameSlot[2]);
    snprintf(slots[0], kSettingsPackageNameBytes, "%s", names[0].c_str());
    snprintf(slots[1], kSettingsPackageNameBytes, "%s", names[1].c_str());
    // The order is descending by byte: 'a' (0x61) is above 'Z' (0x5A), so the lower-case name
    // moves to the front.
    SortSettingsPackageNames(slots.get(), 2);
    EXPECT_STREQ(slots[0], "alpha.pw.2.zip");
    EXPECT_STREQ(slots[1], "Zeta.pw.1.ZIP");
}

TEST(SettingsPackageList, RepliesThatAreNoListFailWithError1)
{
    // The page holds a.pw.zip in its text, yet the reply is refused as a whole and no name is
    // picked out of it; a lone '<' is enough for that.
    for (const std::string& body : {std::string(), std::string("<html>a.pw.zip</html>"), std::string("<")}) {
        int32_t result = 0;
        uint32_t error = 0;
        Parse(body, &result, &error);
        EXPECT_EQ(result, -1) << body;
        EXPECT_EQ(error, 1u) << body;
    }
}

TEST(SettingsPackageList, LinesAreTakenByLengthExtensionAndPlainName)
{
    // 123 letters and the four of ".zip" make 127 characters, the longest name taken here; one
    // letter more is refused rather than cut.
    const std::string name127 = std::string(123, 'a') + ".zip";
    const std::string name128 = std::string(124, 'a') + ".zip";
    struct Row {
        std::string line;
        bool taken;
    } rows[] = {
        {".zip", false},
        {"a.zip", true},
        {name127, true},
        {name128, false},
        {"a.pw.zip.txt", false},
        {"..\\evil.pw.zip", false},
        {"../evil.pw.zip", false},
        {"c:evil.pw.zip", false},
        {"ev\til.pw.zip", false},
        {"..zip", false},
        {"title..zip", true},
        {"A.PW.Zip", true},
    };
    // A good name stands before each tested line, so a refused line shows as a count of 1: it is
    // skipped and does not turn the whole reply into an error.
    for (const Row& row : rows) {
        int32_t result = 0;
        uint32_t error = 0;
        // The line ends in two carriage returns; a taken name must come back without either of
        // them.
        std::vector<std::string> names = Parse("x.pw.zip\n" + row.line + "\r\r\n", &result, &error);
        ASSERT_EQ(result, row.taken ? 2 : 1) << row.line;
        if (row.taken) {
            EXPECT_EQ(names[1], row.line);
        }
    }
}

TEST(SettingsPackageList, AtMostTheMaximumNamesAreTaken)
{
    std::string body;
    // The names run from p0 to p1499. With room for 1024 the last one kept is p1023; the other 476
    // lines are dropped without an error.
    for (int k = 0; k < 1500; ++k) body += "p" + std::to_string(k) + ".pw.zip\n";
    int32_t result = 0;
    uint32_t error = 0;
    std::vector<std::string> names = Parse(body, &result, &error, kMaxSettingsPackages);
    EXPECT_EQ(result, kMaxSettingsPackages);
    EXPECT_EQ(names.back(), "p1023.pw.zip");
}

TEST(SettingsPackageList, FtpEntriesMustBePlainNamesThatFitASlot)
{
    EXPECT_TRUE(IsUsableFtpPackageEntry("a.pw.zip", false));
    // The name is the one accepted above, so the flag alone causes this refusal.
    EXPECT_FALSE(IsUsableFtpPackageEntry("a.pw.zip", true));
    // 130 letters and ".zip" make 134 characters, over the 127 that the list reply allows as well.
    EXPECT_FALSE(IsUsableFtpPackageEntry((std::string(130, 'b') + ".zip").c_str(), false));
    EXPECT_FALSE(IsUsableFtpPackageEntry("a:b.zip", false));
}

// A result of -1 puts the first argument earlier in the list. Where one name begins the other, the
// longer one goes first: "ab" before "a".
TEST(SettingsPackageList, TheOrderIsDescendingByUnsignedBytesWithAPrefixLast)
{
    EXPECT_EQ(CompareSettingsPackageNames("b", "a"), -1);
    EXPECT_EQ(CompareSettingsPackageNames("a", "b"), 1);
    EXPECT_EQ(CompareSettingsPackageNames("ab", "a"), -1);
    EXPECT_EQ(CompareSettingsPackageNames("a", "ab"), 1);
    // 0x93 is 147 as an unsigned byte and so above 'z' (122). Compared as signed char it would be
    // negative and the result would turn to 1.
    EXPECT_EQ(CompareSettingsPackageNames("\x93\xfa", "z"), -1);   // a Japanese title after ASCII ones
    EXPECT_EQ(CompareSettingsPackageNames("same", "same"), 0);
}

TEST(SettingsPackageList, ThePasswordPicksTheNamesOfItsSeries)
{
    static SettingsPackageList list;
    memset(&list, 0, sizeof list);
    const char* names[] = {"t1.pw.zip", "t2.pw.1.zip", "t3.pwx.zip", "t4.PW.zip", "t5..zip", "t6.zip", "t7"};
    // Counts up in list.count itself, which therefore has to be zero from the memset above.
    for (const char* name : names) snprintf(list.names[list.count++], kSettingsPackageNameBytes, "%s", name);
    struct Row {
        const char* password;
        std::vector<std::string> titles;
    } rows[] = {
        {"pw", {"t1", "t2"}},
        {"PW", {"t4"}},
        {"", {"t5", "t7"}},
        {"zip", {"t6"}},
        {"p", {}},
    };
    for (const Row& row : rows) {
        // The same list serves every row, so each filter call has to start again from names: "PW"
        // finds t4 although the row before it had left only t1 and t2 shown.
        snprintf(list.passwordText, sizeof list.passwordText, "%s", row.password);
        ASSERT_EQ(FilterSettingsPackages(&list), static_cast<int32_t>(row.titles.size())) << row.password;
        for (size_t k = 0; k < row.titles.size(); ++k) {
            char title[256];
            PackageTitle(list.shownNames[k], title, sizeof title);
            EXPECT_EQ(title, row.titles[k]) << row.password;
        }
    }
}

TEST(SettingsPackageList, APackageBecomesARequestPathALocalFileAndAFolder)
{
    char request[kSettingsPackagePathBytes];
    char local[kSettingsPackagePathBytes];
    ASSERT_TRUE(BuildPackagePaths("x.pw.1.zip", request, local));
    EXPECT_STREQ(request, "/support/download/dl_service/x.pw.1.zip");
    EXPECT_STREQ(local, "TMPDOWN\\x.pw.1.zip");
    // Refused names return false. The check of the folder below still reads local from the first
    // call, so a refusal must also leave the buffer's earlier path alone.
    EXPECT_FALSE(BuildPackagePaths("..\\x.zip", request, local));
    EXPECT_FALSE(BuildPackagePaths("", request, local));
    char folder[256];
    // Only the last extension goes: x.pw.1.zip gives x.pw.1, with the password and number parts
    // kept.
    PackageFolderOfPath(local, folder, sizeof folder);
    EXPECT_STREQ(folder, "TMPDOWN\\x.pw.1");
    // The dot here belongs to the folder part. It must not be taken for an extension, or the path
    // would be cut to "TMP".
    PackageFolderOfPath("TMP.DOWN\\noext", folder, sizeof folder);
    EXPECT_STREQ(folder, "TMP.DOWN\\noext");
    // A Shift-JIS name (two double-byte characters and a blank) goes on the
    // wire percent-encoded.
    ASSERT_TRUE(BuildPackagePaths("\x90\xdd\x92\xe8 a.pw.2.zip", request, local));
    // Each byte outside plain ASCII becomes a percent sign and two hex digits, and the blank
    // becomes %20; letters, digits and dots stay. The local path keeps the raw bytes, because it
    // names a file and not a URL.
    EXPECT_STREQ(request, "/support/download/dl_service/%90%DD%92%E8%20a.pw.2.zip");
    EXPECT_STREQ(local, "TMPDOWN\\\x90\xdd\x92\xe8 a.pw.2.zip");
}

// ------------------------------------------------------------ unpacking

class ZipExtractTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("TMPDOWN"));
        prefix_ = FullPath("TMPDOWN") + "\\";
    }
    // Every call writes the same file anew, so a test may loop over many archives. A failed build
    // is only recorded and the path still returned, since a fatal assertion cannot be used in a
    // function that returns a value.
    std::string Archive(const std::vector<ZipWriterMember>& members, int method = Z_DEFLATED)
    {
        const std::string path = FullPath("TMPDOWN/package.zip");
        std::filesystem::remove(path);
        EXPECT_TRUE(WriteZipArchive(path, members, method));
        return path;
    }
    // Every file below the data folder, as relative paths.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
            if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), root_).generic_string());
        // Directory iteration promises no order, so the names are sorted to make the result
        // repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string prefix_;
};

TEST_F(ZipExtractTest, EntriesAndTheirFoldersAreWrittenUnderThePrefix)
{
    const std::string big(100000, 'q');
    // The folder x.pw.1/sub has no entry of its own; the extractor must create it for memo.dat.
    const std::string archive = Archive({{"x.pw.1/", ""}, {"x.pw.1/tline.dat", big}, {"readme.txt", "hi"},
                                         {"x.pw.1/sub/memo.dat", "m"}});
    EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 1);
    EXPECT_EQ(ReadBytes("TMPDOWN/x.pw.1/tline.dat").size(), big.size());
    EXPECT_EQ(ReadBytes("TMPDOWN/readme.txt").size(), 2u);
    EXPECT_TRUE(Exists("TMPDOWN/x.pw.1/sub/memo.dat"));
    // "~unz" marks the name an entry has while it is being written; after a success none may be
    // left.
    for (const std::string& file : Files()) EXPECT_EQ(file.find("~unz"), std::string::npos) << file;
}

TEST_F(ZipExtractTest, NamesThatWouldLeaveTheDestinationCreateNothingThere)
{
    const char* names[] = {"../evil.dat",     "..\\evil.dat",   "/evil.dat",     "\\evil.dat",  "C:evil.dat",
                           "C:/evil.dat",     "a/../../evil.dat", "a/./b.dat",    "a/.. /evil.dat", "a/.../evil.dat",
                           "a//evil.dat",     "ev\x01il.dat",    "a/b.dat:stream"};
    // Each name gets an archive to itself, so a refusal cannot be owed to another entry.
    // "C:evil.dat" is relative to a drive, ".. " and "..." count because Windows drops trailing
    // blanks and dots from a name, and "b.dat:stream" would address an alternate stream of a file.
    for (const char* name : names) {
        const std::string archive = Archive({{name, "bad"}});
        EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), true, kUpdateUnpackLimits), 0) << name;
        const std::vector<std::string> files = Files();
        // Besides the archive only the fixture's own DAY and BASEDATA files may exist. The check
        // covers the whole data folder, so a file written one level above TMPDOWN is found too.
        for (const std::string& file : files)
            EXPECT_TRUE(file == "TMPDOWN/package.zip" || file.rfind("DAY", 0) == 0 || file.rfind("BASEDATA", 0) == 0)
                << name << " left " << file;
    }
}

TEST_F(ZipExtractTest, JapaneseNamesWhoseTrailByteIsABackslashStayOneName)
{
    // "表" is 0x95 0x5C in code page 932. The native seam reads every 0x5C
    // as a separator, so only Windows can create the folder itself.
#ifdef _WIN32
    const std::string archive = Archive({{"\x95\x5c.pw/a.dat", "1"}});
    EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 1);
#endif
    // 0x95 is a lead byte and takes the first 0x5C as its trail byte; only the second backslash
    // separates folder and file.
    EXPECT_TRUE(IsSafeMemberName("\x95\x5c\\a.dat"));
    // A lead byte at the end has no trail byte, and such a name is refused.
    EXPECT_FALSE(IsSafeMemberName("\x95"));
}

TEST_F(ZipExtractTest, AnExistingFileIsNeverReplaced)
{
    // Three known bytes stand where the entry would go. The unpacking must report failure, not
    // pass over the entry in silence, and the bytes must stay.
    WriteBytes("TMPDOWN/vlmra.dat", std::vector<uint8_t>{1, 2, 3});
    const std::string archive = Archive({{"vlmra.dat", "new bytes"}});
    EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 0);
    EXPECT_EQ(ReadBytes("TMPDOWN/vlmra.dat"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ZipExtractTest, ADamagedEntryFailsAndLeavesNoPartialFile)
{
    const std::string content(5000, 'd');
    // Method 0 stores the content unpacked, so its bytes can be found and changed inside the
    // archive.
    const std::string archive = Archive({{"p/a.dat", content}}, 0);
    std::vector<uint8_t> bytes = ReadBytes("TMPDOWN/package.zip");
    const auto at = std::search(bytes.begin(), bytes.end(), content.begin(), content.begin() + 16);
    ASSERT_NE(at, bytes.end());
    // Offset 100 lies well within the 5000 content bytes, so the headers stay intact.
    at[100] = 'X';   // the stored data no longer matches its CRC
    WriteBytes("TMPDOWN/package.zip", bytes);
    EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 0);
    EXPECT_FALSE(Exists("TMPDOWN/p/a.dat"));
    EXPECT_FALSE(Exists("TMPDOWN/p/a.dat~unz"));
}

TEST_F(ZipExtractTest, WhatIsNoArchiveFails)
{
    WriteBytes("TMPDOWN/page.zip", std::string("<html>401</html>").data(), 16);
    EXPECT_EQ(ExtractZipToFolder(FullPath("TMPDOWN/page.zip").c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 0);
    EXPECT_EQ(ExtractZipToFolder(FullPath("TMPDOWN/missing.zip").c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 0);
}

TEST_F(ZipExtractTest, AFailedWriteFailsTheUnpacking)
{
    // A non-zero return makes the operation fail with that number; only writes are hit, while
    // opening and reading go on as usual.
    InstallFileFault([](FileOperation operation, const char*, void*) -> int32_t {
        return operation == FileOperation::Write ? 112 : 0;
    }, nullptr);
    // The fault is already in place here and Archive expects its build to succeed, so the zip
    // writer must not write through the faulted functions.
    const std::string archive = Archive({{"a.dat", "content"}});
    EXPECT_EQ(ExtractZipToFolder(archive.c_str(), prefix_.c_str(), false, kPackageUnpackLimits), 0);
    // The fault is global and would reach later tests. The checks before this line are EXPECTs, so
    // it is reached even when one of them fails.
    RemoveFileFault();
    EXPECT_FALSE(Exists("TMPDOWN/a.dat"));
}

}  // namespace
