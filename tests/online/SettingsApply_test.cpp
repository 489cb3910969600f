// Applying the settings files of a package: the kinds by size, the
// trend-line and memo merges with their duplicate rules, limit and reports,
// the checks on a downloaded table before anything changes, the saves that
// must succeed before success is reported, the settings image and the
// refusal of a group file while the simulator holds the edit copy.
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/SettingsApply.h"

#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "chart/TrendLines.h"
#include "online/SettingsApplyTestTexts.h"
#include "online/SettingsApplyTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Settings files are built in memory, written below TMPDOWN and handed to the functions that merge
// or apply them; then the last message box, the global tables and the saved files are compared
// with what is expected. The trend lines, memos, groups and settings are globals that outlive a
// test, so the fixtures set them up and release them, and a test undoes what its fixture does not.
// An answer to a question must be queued before the call that asks it. File faults are installed
// round the call under test and removed before the results are checked.
constexpr PackedStockCode kCodeA = PackCode('7', '2', '0', '3');

struct FreeBlock {
    // The tables come from calloc, so they must go back through free; the default deleter of
    // unique_ptr would use delete.
    void operator()(void* block) const { free(block); }
};
using TableBlock = std::unique_ptr<TrendLineTable, FreeBlock>;

// Zeroed memory is a valid empty table, with a count of 0. It lives on the heap because a table
// with room for kMaxTrendLines records is too large to put on the stack lightly.
TableBlock EmptyLines() { return TableBlock(static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable)))); }

// Lines built with different values differ in both end points and so are not duplicates of each
// other, while the same value gives the same line again. fromDefault set to 1 marks a line as
// supplied by a package and not drawn by the user.
TrendLineRecord Line(int32_t value, int32_t fromDefault = 0)
{
    TrendLineRecord line = {};
    line.code = kCodeA;
    line.date1 = PackDate(2024, 1, 4);
    line.value1 = value;
    line.date2 = PackDate(2024, 2, 1);
    line.value2 = value + 10;
    line.penWidth = 1;
    line.fromDefault = fromDefault;
    return line;
}

// Writes at index count and then raises it without checking the room, so the count must be from 0
// to kMaxTrendLines - 1 beforehand.
void Append(TrendLineTable* table, const TrendLineRecord& line) { table->records[table->count++] = line; }

// Copies the whole table, the unused records behind count included. Comparing two images therefore
// also shows a change left beyond the last line.
Bytes LinesImage(const TrendLineTable& table)
{
    const uint8_t* start = reinterpret_cast<const uint8_t*>(&table);
    return Bytes(start, start + sizeof(TrendLineTable));
}

MemoRecord Memo(const char* text, PackedDate date = PackDate(2024, 3, 1), int32_t anchorValue = 1500)
{
    MemoRecord memo = {};
    memo.code = kCodeA;
    memo.anchorDate = date;
    memo.anchorValue = anchorValue;
    snprintf(memo.text, sizeof memo.text, "%s", text);
    // Each preset gets its own size and spacing, 8 and 0 for the first, 16 and 1 for the second,
    // so that the memo has usable values in all of them.
    for (int p = 0; p < kMemoPresets; ++p) {
        memo.size[p] = 8 + 8 * p;
        memo.spacing[p] = p;
    }
    return memo;
}

// Builds a memo file: the count, the record size at offset 4, then the records from
// kMemoHeaderBytes on. A claimedCount of 0 or more replaces the true count, so a test can make the
// header promise more records than follow; the file's length still comes from the memos really
// given.
Bytes MemoImage(const std::vector<MemoRecord>& memos, int32_t claimedCount = -1)
{
    Bytes bytes(static_cast<size_t>(MemoFileBytes(static_cast<int64_t>(memos.size()))));
    const int32_t count = claimedCount >= 0 ? claimedCount : static_cast<int32_t>(memos.size());
    const int32_t recordSize = kMemoRecordBytes;
    memcpy(bytes.data(), &count, 4);
    memcpy(bytes.data() + 4, &recordSize, 4);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!memos.empty()) memcpy(bytes.data() + kMemoHeaderBytes, memos.data(), memos.size() * sizeof(MemoRecord));
    return bytes;
}

int32_t FailWrites(FileOperation operation, const char*, void*)
{
    // A nonzero return becomes the error of the operation and 0 lets it go on. Reading the package
    // therefore still works, and the failure comes when the merged table is saved.
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

class SettingsApplyTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because FullPath and the folders made below depend on its
        // data folder.
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        std::filesystem::create_directories(FullPath("TMPDOWN/p"));
        ResetUiEventLog();
        ASSERT_TRUE(AllocTrendLineTables());
        g_memoTable = AllocateMemoTable(0);
        // The hooks are global, so those of an earlier test would still be called; an empty set
        // removes them.
        SetSettingsApplyHooks({});
    }
    void TearDown() override
    {
        FreeTrendLineTables();
        // Frees the table that the global points to now, and clears the pointer so that nothing
        // can reach the freed memory before the next SetUp.
        FreeMemoTable(g_memoTable);
        g_memoTable = nullptr;
        DataFolderTest::TearDown();
    }
    // Writes a file into the package folder, replacing one of the same name, and returns its full
    // path. When the result is used directly as an argument, the temporary string lives until the
    // called function returns, so its c_str() stays valid for the call.
    std::string Put(const std::string& name, const Bytes& bytes)
    {
        WriteBytes("TMPDOWN/p/" + name, bytes);
        return FullPath("TMPDOWN/p/" + name);
    }
    std::string PutLines(const TrendLineTable& table) { return Put("tline.dat", LinesImage(table)); }
    void ExpectReport(const char* text, uint32_t icon = kMsgIconInformation)
    {
        // Sees the last box alone, so a test that cares about earlier ones also has to compare the
        // number of messages.
        EXPECT_STREQ(g_uiEventLog.lastMessage, text);
        EXPECT_STREQ(g_uiEventLog.lastCaption, kProgramTitle);
        // In a message box style the bits 0xF0 hold the icon; the mask drops the buttons and the
        // other flags.
        EXPECT_EQ(g_uiEventLog.lastStyle & 0xF0u, icon);
    }
};

// ------------------------------------------------------------ kinds

TEST_F(SettingsApplyTest, FilesAreClassifiedBySizeAndTheMemoHeader)
{
    // The record size is stored low byte first: 0x80 and 0x02 give 2 * 256 + 128 = 640, and 0x5C
    // and 0x01 below give 256 + 92 = 348. Both are accepted as memo files with no records,
    // although 40 bytes is no fixed size of a kind.
    Bytes memoHeader(40, 0);
    memoHeader[4] = 0x80;   // 640
    memoHeader[5] = 0x02;
    Bytes oldMemoHeader(40, 0);
    oldMemoHeader[4] = 0x5C;   // 348
    oldMemoHeader[5] = 0x01;
    struct Row {
        Bytes bytes;
        int kind;   // 0 unusable, 1 image, 2 groups, 3 lines, 4 memos
    } rows[] = {
        {Bytes(6812, 0x5a), 1},       {Bytes(2534568, 0), 2}, {Bytes(1798728, 0), 2}, {Bytes(1240008, 0), 3},
        {Bytes(760008, 0), 3},        {memoHeader, 4},        {oldMemoHeader, 4},     {Bytes(5, 0), 0},
        {Bytes(6811, 0), 0},          {Bytes(), 0},
    };
    for (const Row& row : rows) {
        const std::string path = Put("x.dat", row.bytes);
        SettingsFileInfo info;
        // The structure is filled with a pattern first, so a flag that the function forgot to set
        // would show. Even for an unusable file it must fill in the size, the path and all four
        // flags.
        memset(&info, 0x77, sizeof info);
        EXPECT_EQ(ClassifySettingsFile(path.c_str(), &info), row.kind != 0) << row.bytes.size();
        EXPECT_EQ(info.size, row.bytes.size());
        EXPECT_EQ(info.isSettingsImage, row.kind == 1);
        EXPECT_EQ(info.isGroupFile, row.kind == 2);
        EXPECT_EQ(info.isTrendLineFile, row.kind == 3);
        EXPECT_EQ(info.isMemoFile, row.kind == 4);
        EXPECT_STREQ(info.path, path.c_str());
    }
    SettingsFileInfo info;
    EXPECT_FALSE(ClassifySettingsFile(FullPath("TMPDOWN/p/none.dat").c_str(), &info));
}

TEST_F(SettingsApplyTest, AnUnusableFileAsksNothingButTheFrameIsRefreshed)
{
    // The hook takes a lambda without captures, so the counter has to be static. It keeps its
    // value when the test is repeated in one process, hence the separate reset.
    static int refreshed;
    refreshed = 0;
    SettingsApplyHooks hooks = {};
    hooks.refreshFrame = [] { ++refreshed; };
    SetSettingsApplyHooks(hooks);
    ApplySettingsFile(Put("five.dat", Bytes(5, 1)).c_str());
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(refreshed, 1);
}

// ------------------------------------------------------------ trend lines

TEST_F(SettingsApplyTest, APackageAppliedTwiceGivesTheSameTableAndCountsTheReAddedLines)
{
    Append(g_trendLines, Line(100));   // the user's own
    auto package = EmptyLines();
    Append(package.get(), Line(200));
    Append(package.get(), Line(300));
    const std::string path = PutLines(*package);
    // The merge takes out the lines of earlier packages before it adds the new ones. That is why
    // the second call reports two added lines again, not two duplicates, and the table still ends
    // with three.
    MergeDownloadedTrendLines(path.c_str());
    ExpectReport(kTestTwoLinesAdded);
    const Bytes once = LinesImage(*g_trendLines);
    MergeDownloadedTrendLines(path.c_str());
    ExpectReport(kTestTwoLinesAdded);
    EXPECT_EQ(LinesImage(*g_trendLines), once);
    ASSERT_EQ(g_trendLines->count, 3);
    EXPECT_EQ(g_trendLines->records[0].fromDefault, 0);
    // The package held this line with fromDefault 0, so it is the merge that sets the mark.
    // Without it a later package could not tell the line from the user's own.
    EXPECT_EQ(g_trendLines->records[2].fromDefault, 1);
    EXPECT_EQ(ReadBytes("tline.dat"), once);
}

TEST_F(SettingsApplyTest, LinesTheUserAlreadyHasAreDuplicates)
{
    Append(g_trendLines, Line(100));
    auto package = EmptyLines();
    TrendLineRecord same = Line(100);
    // Everything else equals the user's line, so the test shows that pen width alone does not make
    // another line.
    same.penWidth = 3;   // not part of the key
    Append(package.get(), same);
    MergeDownloadedTrendLines(PutLines(*package).c_str());
    ExpectReport(kTextTrendLinesAllDuplicate);
    EXPECT_EQ(g_trendLines->count, 1);
    // An empty package has a text of its own and is not reported as if all its lines were
    // duplicates.
    MergeDownloadedTrendLines(PutLines(*EmptyLines()).c_str());
    ExpectReport(kTextTrendLinesNone);
}

TEST_F(SettingsApplyTest, TheLimitStopsAddingAfterOneLineOf9999)
{
    // The values run from 5 to 99985 and those of the package start at 200000, so no line is
    // refused as a duplicate. There is room for one of the three.
    for (int k = 0; k < 9999; ++k) Append(g_trendLines, Line(10 * k + 5));
    auto package = EmptyLines();
    for (int k = 0; k < 3; ++k) Append(package.get(), Line(200000 + k));
    MergeDownloadedTrendLines(PutLines(*package).c_str());
    EXPECT_EQ(g_trendLines->count, kMaxTrendLines);
    EXPECT_EQ(g_uiEventLog.messages, 2);   // the limit box, then the report
    ExpectReport(kTestOneLineAdded);
}

TEST_F(SettingsApplyTest, ADownloadedLineNeverArrivesArmed)
{
    auto package = EmptyLines();
    // Order, hit and selection states must be cleared on arrival: with them, a line from a file
    // could act as if the user had armed it here. The lock is kept, and a pen width of 0 becomes
    // 2.
    TrendLineRecord armed = Line(500);
    armed.orderState = 1;
    armed.orderId = 77;
    armed.hit = 1;
    armed.newHit = 1;
    armed.selected = 1;
    armed.locked = 1;
    armed.penWidth = 0;
    package->selectedCount = 1;
    Append(package.get(), armed);
    MergeDownloadedTrendLines(PutLines(*package).c_str());
    ASSERT_EQ(g_trendLines->count, 1);
    const TrendLineRecord& line = g_trendLines->records[0];
    EXPECT_EQ(line.orderState, 0);
    EXPECT_EQ(line.orderId, 0);
    EXPECT_EQ(line.hit, 0);
    EXPECT_EQ(line.newHit, 0);
    EXPECT_EQ(line.selected, 0);
    EXPECT_EQ(line.locked, 1);
    EXPECT_EQ(line.penWidth, 2);
    EXPECT_EQ(g_trendLines->selectedCount, 0);
}

TEST_F(SettingsApplyTest, ATableWithAnImpossibleCountChangesNothing)
{
    // A merge would remove this line, since it is marked as a package's. That it is still there
    // after both calls proves that the count is checked before the old lines are taken out.
    Append(g_trendLines, Line(100, 1));   // supplied by an earlier package
    auto package = EmptyLines();
    Append(package.get(), Line(200));
    for (int32_t count : {-1, kMaxTrendLines + 1}) {
        package->count = count;
        MergeDownloadedTrendLines(PutLines(*package).c_str());
        ExpectReport(kTextTrendLineReadFailed, kMsgIconStop);
        EXPECT_EQ(g_trendLines->count, 1);
        EXPECT_EQ(g_trendLines->records[0].fromDefault, 1);
    }
    EXPECT_FALSE(Exists("tline.dat"));
}

TEST_F(SettingsApplyTest, AFailedSaveOfTheLinesIsReportedAndTakenBack)
{
    Append(g_trendLines, Line(100, 1));
    // The line in the table is one that the merge removes, so a rollback has to bring it back as
    // well as drop the new one. Comparing the whole image covers both.
    const Bytes before = LinesImage(*g_trendLines);
    auto package = EmptyLines();
    Append(package.get(), Line(200));
    const std::string path = PutLines(*package);
    // Installed after the package has been written, so the fault meets the merge alone.
    InstallFileFault(FailWrites, nullptr);
    MergeDownloadedTrendLines(path.c_str());
    RemoveFileFault();
    ExpectReport(kTextTrendLineSaveFailed, kMsgIconStop);
    EXPECT_EQ(LinesImage(*g_trendLines), before);
}

// ------------------------------------------------------------ memos

TEST_F(SettingsApplyTest, MemoDuplicatesAreJudgedByCodePaneKindPeriodDateAndText)
{
    AppendMemo(nullptr, -1);   // nothing: the source does not exist
    MemoRecord own = Memo("own");
    ASSERT_GE(AppendMemo(&own, -1), 0);
    // The first memo has anchor value 999 against 1500, and another box, yet it counts as the same
    // memo. The other two each differ in one part of the key, the text or the date.
    std::vector<MemoRecord> package = {
        Memo("own", PackDate(2024, 3, 1), 999),   // only the anchor value differs: duplicate
        Memo("other text"),                       // another text: added
        Memo("own", PackDate(2024, 3, 4)),        // another date: added
    };
    package[0].box = {1, 2, 3, 4};
    MergeDownloadedMemos(Put("memo.dat", MemoImage(package)).c_str());
    ExpectReport(kTestTwoMemosOneDuplicate);
    ASSERT_EQ(g_memoTable->count, 3);
    EXPECT_EQ(MemoRecords(g_memoTable)[1].fromDefault, 1);
    EXPECT_FALSE(IsAnyMemoSelected());
    EXPECT_TRUE(Exists("memo.dat"));

    // The two memos of the first run are replaced, not added again, so the report is the same and
    // the count stays at three.
    MergeDownloadedMemos(Put("memo.dat", MemoImage(package)).c_str());
    ExpectReport(kTestTwoMemosOneDuplicate);
    EXPECT_EQ(g_memoTable->count, 3);

    MergeDownloadedMemos(Put("memo.dat", MemoImage({Memo("own")})).c_str());
    ExpectReport(kTextMemosAllDuplicate);
    MergeDownloadedMemos(Put("memo.dat", MemoImage({})).c_str());
    ExpectReport(kTextMemosNone);
}

TEST_F(SettingsApplyTest, AMemoCountTheFileDoesNotHoldChangesNothing)
{
    MemoRecord own = Memo("own");
    own.fromDefault = 1;
    ASSERT_GE(AppendMemo(&own, -1), 0);
    // The mark is set on the stored record too, so that the table surely holds a memo that a merge
    // would remove. Its survival shows that the file is checked first.
    MemoRecords(g_memoTable)[0].fromDefault = 1;
    // The file holds one record. A claim of 3 is simply too many; 0x7fffffff multiplied by the
    // record size no longer fits in 32 bits, so a length check done in 32 bits could be misled.
    for (int32_t claimed : {3, 0x7fffffff}) {
        MergeDownloadedMemos(Put("memo.dat", MemoImage({Memo("a")}, claimed)).c_str());
        ExpectReport(kTextMemoReadFailed, kMsgIconStop);
        ASSERT_EQ(g_memoTable->count, 1);
    }
    Bytes otherSize = MemoImage({Memo("a")});
    // Changes the low byte of the record size in the header. The file then fails as an invalid
    // memo file, with a text of its own, and not as one that could not be read.
    otherSize[4] = 0x7f;
    MergeDownloadedMemos(Put("memo.dat", otherSize).c_str());
    ExpectReport(kTextMemoInvalid, kMsgIconStop);
    EXPECT_EQ(g_memoTable->count, 1);
}

TEST_F(SettingsApplyTest, ADownloadedMemoWhoseTextDoesNotEndWithinItsBytesIsRefused)
{
    MemoRecord memo = Memo("");
    // Fills the text to its last byte and leaves no terminator, so reading it as a string would
    // run on into the fields behind it.
    memset(memo.text, 'x', sizeof memo.text);
    MergeDownloadedMemos(Put("memo.dat", MemoImage({Memo("kept"), memo})).c_str());
    ExpectReport(kTextMemoReadFailed, kMsgIconStop);
    EXPECT_EQ(g_memoTable->count, 0) << "nothing of the file is merged";
}

TEST_F(SettingsApplyTest, DownloadedLinesThatFailTheChecksAreRefusedWhole)
{
    auto package = EmptyLines();
    Append(package.get(), Line(500));
    TrendLineRecord bad = Line(600);
    // A kind of 9 is not accepted. The good line before it is dropped too, because the whole table
    // is checked before any of it is merged.
    bad.alertKind = 9;
    Append(package.get(), bad);
    MergeDownloadedTrendLines(PutLines(*package).c_str());
    ExpectReport(kTextTrendLineReadFailed, kMsgIconStop);
    EXPECT_EQ(g_trendLines->count, 0);
}

TEST_F(SettingsApplyTest, AFailedSaveOfTheMemosIsReportedAndTakenBack)
{
    const std::string path = Put("memo.dat", MemoImage({Memo("a")}));
    InstallFileFault(FailWrites, nullptr);
    MergeDownloadedMemos(path.c_str());
    RemoveFileFault();
    ExpectReport(kTextDownloadedMemosNotSaved, kMsgIconStop);
    // The memo had been added in memory before the save failed, so an empty table means that it
    // was taken out again.
    EXPECT_EQ(g_memoTable->count, 0);
}

// ------------------------------------------------------------ settings image

TEST_F(SettingsApplyTest, ASettingsImageBringsItsDisplayFieldsAndIsSaved)
{
    static int shown;
    shown = 0;
    SettingsApplyHooks hooks = {};
    hooks.showSettingsImage = [] { ++shown; };
    SetSettingsApplyHooks(hooks);
    // This fixture does not restore g_settings, so the test keeps a copy and puts it back at its
    // end.
    const SettingsImage saved = g_settings;
    SettingsImage image = g_settings;
    image.currentPattern = 5;
    image.guideLineShown = 1;
    // Set to the opposite of the live value, so the check below can tell that this field is not
    // taken from the image while guideLineShown is.
    image.groupListShown = 1 - g_settings.groupListShown;
    image.paneHeights[0] = 32000;   // out of range: repaired
    // The file holds the image XORed with the key. The same operation undoes itself, so the reader
    // gets these fields back.
    XorBuffer(&image, sizeof image, kSettingsXorKey);
    const std::string path = Put("vlmra.dat", Bytes(reinterpret_cast<uint8_t*>(&image),
                                                    reinterpret_cast<uint8_t*>(&image) + sizeof image));
    g_uiEventLog.nextAnswer = kAnswerYes;
    ApplySettingsFile(path.c_str());
    ExpectReport(kTextImageApplied);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_settings.guideLineShown, 1);
    EXPECT_EQ(g_settings.groupListShown, saved.groupListShown);
    EXPECT_NE(g_settings.paneHeights[0], 32000);
    EXPECT_TRUE(Exists("vlmra.dat"));
    g_settings = saved;
}

TEST_F(SettingsApplyTest, ASettingsImageThatCannotBeReadChangesNothing)
{
    const SettingsImage saved = g_settings;
    const std::string path = Put("vlmra.dat", Bytes(6812, 0x11));
    // The fault strikes reads alone and leaves the size of the file known. It is therefore still
    // taken for a settings image, and the failure is reported as one of reading it.
    InstallFileFault([](FileOperation operation, const char*, void*) -> int32_t {
        return operation == FileOperation::Read ? kErrorReadFault : 0;
    }, nullptr);
    g_uiEventLog.nextAnswer = kAnswerYes;
    ApplySettingsFile(path.c_str());
    RemoveFileFault();
    ExpectReport(kTextImageReadFailed, kMsgIconStop);
    EXPECT_EQ(memcmp(&g_settings, &saved, sizeof saved), 0);
    EXPECT_FALSE(Exists("vlmra.dat"));
}

TEST_F(SettingsApplyTest, NoToASettingsImageIsReported)
{
    const SettingsImage saved = g_settings;
    g_uiEventLog.nextAnswer = kAnswerNo;
    // A refusal is answered with an information box, so the user sees that nothing was applied.
    ApplySettingsFile(Put("vlmra.dat", Bytes(6812, 0x11)).c_str());
    ExpectReport(kTextImageCancelled);
    EXPECT_EQ(memcmp(&g_settings, &saved, sizeof saved), 0);
}

// ------------------------------------------------------------ groups

TEST_F(SettingsApplyTest, AGroupFileIsRefusedWhileTheSimulatorHoldsTheEditCopy)
{
    ASSERT_TRUE(AllocateGroupTables());
    // The two tables get different fill bytes, so a copy from one to the other would show, as
    // would the zeros of the file.
    memset(g_groupTable, 0x21, sizeof(GroupTable));
    memset(g_groupEditCopy, 0x43, sizeof(GroupTable));
    g_groupEditCopyInUse = true;
    ApplySettingsFile(Put("grp.dat", Bytes(kGroupFileBytes, 0)).c_str());
    ExpectReport(kTextGroupEditCopyInUse, kMsgIconStop);
    // One box, the refusal: the user is not asked about a file that cannot be applied now.
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(g_groupTable)[1000], 0x21);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(g_groupEditCopy)[1000], 0x43);
    // The flag is global and would make a later test's group file be refused.
    g_groupEditCopyInUse = false;
    FreeGroupTables();
}

}  // namespace

namespace {

// A group table in the current form, every group at its default and named
// with the given word and its index.
std::unique_ptr<GroupTable> NamedGroups(const char* word)
{
    auto table = std::make_unique<GroupTable>();
    table->version = 0x01000000;
    table->operandStride = kGroupOperandStride;
    for (int g = 0; g < kGroupCount; ++g) {
        // The default has to come first, because building it fills the group, after which the name
        // can be set. The index in the name shows later which table a group came from and whether
        // it kept its place.
        BuildDefaultGroup(&table->groups[g], g);
        snprintf(table->groups[g].name, sizeof table->groups[g].name, "%s %d", word, g);
    }
    return table;
}

TEST_F(SettingsApplyTest, AGroupFileReplacesGroupsUpTo103AndKeepsTheLastTwenty)
{
    ASSERT_TRUE(AllocateGroupTables());
    auto live = NamedGroups("live");
    memcpy(g_groupTable, live.get(), sizeof(GroupTable));
    auto package = NamedGroups("pkg");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(package.get());
    const std::string path = Put("grp.dat", Bytes(bytes, bytes + sizeof(GroupTable)));
    static int shown;
    shown = 0;
    SettingsApplyHooks hooks = {};
    hooks.showGroups = [] { ++shown; };
    SetSettingsApplyHooks(hooks);
    g_uiEventLog.nextAnswer = kAnswerYes;
    ApplySettingsFile(path.c_str());
    ExpectReport(kTextGroupApplied);
    EXPECT_EQ(shown, 1);
    EXPECT_STREQ(g_groupTable->groups[0].name, "pkg 0");
    EXPECT_STREQ(g_groupTable->groups[103].name, "pkg 103");
    // Groups 0 to 103 come from the package and 104 to 123 stay the user's. The checks stand on
    // both sides of that border and at both ends.
    EXPECT_STREQ(g_groupTable->groups[104].name, "live 104");
    EXPECT_STREQ(g_groupTable->groups[123].name, "live 123");
    EXPECT_TRUE(Exists("grp.dat"));
    FreeGroupTables();
}

TEST_F(SettingsApplyTest, NoToAGroupFileChangesNothing)
{
    ASSERT_TRUE(AllocateGroupTables());
    auto live = NamedGroups("live");
    memcpy(g_groupTable, live.get(), sizeof(GroupTable));
    auto package = NamedGroups("pkg");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(package.get());
    g_uiEventLog.nextAnswer = kAnswerNo;
    ApplySettingsFile(Put("grp.dat", Bytes(bytes, bytes + sizeof(GroupTable))).c_str());
    ExpectReport(kTextGroupCancelled);
    EXPECT_STREQ(g_groupTable->groups[0].name, "live 0");
    // After a No there is no file either, so the table was not saved again on the way out.
    EXPECT_FALSE(Exists("grp.dat"));
    FreeGroupTables();
}

}  // namespace

// ------------------------------------------------------------ whole packages

namespace {

// A linear congruential generator: the same seed gives the same bytes, so a failure can be
// repeated. The unsigned product wraps as intended. The top byte is taken because the low bits of
// such a generator repeat after a short period.
Bytes RandomBytes(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes ScrambledImage(SettingsImage image)
{
    // The image was passed by value, so the caller's settings are not scrambled.
    XorBuffer(&image, sizeof image, kSettingsXorKey);
    const uint8_t* start = reinterpret_cast<const uint8_t*>(&image);
    return Bytes(start, start + sizeof image);
}

// A package beside a data folder that holds the user's own files and a
// communication log of its own.
class SettingsPackageTest : public SettingsApplyTest {
protected:
    void SetUp() override
    {
        SettingsApplyTest::SetUp();
        // Saved before LoadSettings overwrites the global, so that TearDown can give later tests
        // the settings they had.
        settingsBefore_ = g_settings;
        userFolder_ = FullPath("user");
        std::filesystem::create_directories(userFolder_);
        // The hook keeps a bare pointer into userFolder_, so that string must not change until
        // TearDown clears the hook.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = userFolder_.c_str();
        LoadSettings();   // the first start's image, every field as the program writes it
        // Settings and groups are saved here so that the user has files which a package can
        // replace or must leave alone.
        ASSERT_EQ(SaveSettings(), 0);
        ASSERT_TRUE(AllocateGroupTables());
        auto live = NamedGroups("live");
        memcpy(g_groupTable, live.get(), sizeof(GroupTable));
        ASSERT_EQ(SaveGroups(true), 0);
        // Clears what the preparation may have shown, so a test counts its own boxes from 0.
        ResetUiEventLog();
    }
    void TearDown() override
    {
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        FreeGroupTables();
        g_settings = settingsBefore_;
        SettingsApplyTest::TearDown();
    }
    bool Apply(const std::vector<std::string>& paths)
    {
        std::vector<const char*> texts;
        // The loop takes each path by reference: the pointers must refer to the caller's strings,
        // since those of a copy would dangle after each turn.
        for (const std::string& path : paths) texts.push_back(path.c_str());
        return ApplySettingsPackage(texts.data(), static_cast<int>(texts.size()));
    }
    // Every file of the data folder but the package's own, by path.
    std::vector<std::pair<std::string, Bytes>> DataFiles() const
    {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FullPath(""))) {
            const std::string path = entry.path().string();
            // rfind with position 0 tests for a prefix. The package folder and the user folder are
            // left out because the test itself writes packages to one and a refusal writes the log
            // to the other.
            if (!entry.is_regular_file() || path.rfind(FullPath("TMPDOWN"), 0) == 0 || path.rfind(userFolder_, 0) == 0)
                continue;
            std::ifstream in(path, std::ios::binary);
            files.emplace_back(path, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        // A directory is walked in no fixed order, so the list is sorted before two of them can be
        // compared.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Joins the files below the user folder whatever their names, so the tests do not depend on
    // how the log is named. The order of the files is not fixed, so the result is good for
    // searching and not for comparing.
    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(userFolder_)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }
    void ExpectRefused(const char* name, const char* reason)
    {
        // The UI log must have been reset before the package was applied, or earlier boxes would
        // be counted here.
        EXPECT_EQ(g_uiEventLog.messages, 1);   // no question was asked
        char text[768];
        snprintf(text, sizeof text, kTextPackageRefused, name, reason);
        ExpectReport(text, kMsgIconStop);
        const std::string log = LogText();
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_NE(log.find(kTextPackageCheckHost), std::string::npos) << log;
    }

    std::string userFolder_;
    SettingsImage settingsBefore_;
};

TEST_F(SettingsPackageTest, APackageWithAFileOfRandomContentIsRefusedWholeAndChangesNothing)
{
    // The sizes are those of real files, both forms of groups and trend lines included. Each file
    // thus passes for its kind, and the refusal has to come from the checks on its content.
    const struct {
        const char* name;
        size_t size;
    } cases[] = {
        {"vlmra.dat", kSettingsImageFileBytes},
        {"grp.dat", kGroupFileBytes},
        {"grp.dat", kOldGroupFileBytes},
        {"tline.dat", kTrendLinePackageBytes},
        {"tline.dat", kOldTrendLinePackageBytes},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        const std::vector<std::pair<std::string, Bytes>> before = DataFiles();
        const SettingsImage settings = g_settings;
        // A good file first: it is not applied either.
        const std::string memo = Put("memo.dat", MemoImage({Memo("package memo")}));
        const std::string bad = Put(c.name, RandomBytes(c.size, seed++));
        ResetUiEventLog();
        // With a Yes waiting, a question asked by mistake would be agreed to, and the changes
        // would show in the comparisons below.
        g_uiEventLog.nextAnswer = kAnswerYes;
        EXPECT_FALSE(Apply({memo, bad}));
        ExpectRefused(c.name, kTextPackageFileFailsChecks);
        EXPECT_EQ(DataFiles(), before);
        EXPECT_EQ(memcmp(&g_settings, &settings, sizeof settings), 0);
        EXPECT_EQ(g_memoTable->count, 0);
        EXPECT_STREQ(g_groupTable->groups[0].name, "live 0");
        std::filesystem::remove(bad);
    }
    // A memo file whose header claims its record size but whose records are noise.
    Bytes noise = RandomBytes(kMemoHeaderBytes + 3 * sizeof(MemoRecord), 99);
    // The header is made to agree with the length of the file, three records of the right size, so
    // that the noise in the records is all that is left to refuse.
    const int32_t count = 3, recordSize = kMemoRecordBytes;
    memcpy(noise.data(), &count, 4);
    memcpy(noise.data() + 4, &recordSize, 4);
    ResetUiEventLog();
    EXPECT_FALSE(Apply({Put("memo.dat", noise)}));
    ExpectRefused("memo.dat", kTextPackageFileFailsChecks);
    EXPECT_EQ(g_memoTable->count, 0);
}

TEST_F(SettingsPackageTest, AFileOfNoKnownSizeRefusesThePackageWithALogLine)
{
    const std::vector<std::pair<std::string, Bytes>> before = DataFiles();
    const std::string memo = Put("memo.dat", MemoImage({Memo("package memo")}));
    g_uiEventLog.nextAnswer = kAnswerYes;
    // One byte short, the image matches no kind, and the reason given differs from that for bad
    // content. The good memo file listed before it is not merged either.
    EXPECT_FALSE(Apply({memo, Put("vlmra.dat", Bytes(kSettingsImageFileBytes - 1, 0))}));
    ExpectRefused("vlmra.dat", kTextPackageFileUnknownKind);
    EXPECT_EQ(g_memoTable->count, 0);
    EXPECT_EQ(DataFiles(), before);
}

TEST_F(SettingsPackageTest, AGoodPackageIsAppliedAndKeepsWhatItReplacedInTheBackups)
{
    // Read before the package is applied: the saves that follow replace these files, and the
    // backups are compared with these bytes.
    const Bytes ownSettings = ReadBytes("vlmra.dat");
    const Bytes ownGroups = ReadBytes("grp.dat");
    SettingsImage image = g_settings;
    // Flipping the live value makes sure that the package changes something, whatever the first
    // start had set.
    image.guideLineShown = 1 - g_settings.guideLineShown;
    auto package = NamedGroups("pkg");
    const uint8_t* groups = reinterpret_cast<const uint8_t*>(package.get());
    g_uiEventLog.nextAnswer = kAnswerYes;
    EXPECT_TRUE(Apply({Put("vlmra.dat", ScrambledImage(image))}));
    ExpectReport(kTextImageApplied);
    g_uiEventLog.nextAnswer = kAnswerYes;
    EXPECT_TRUE(Apply({Put("grp.dat", Bytes(groups, groups + sizeof(GroupTable)))}));
    ExpectReport(kTextGroupApplied);
    EXPECT_EQ(g_settings.guideLineShown, image.guideLineShown);
    EXPECT_STREQ(g_groupTable->groups[0].name, "pkg 0");
    EXPECT_NE(ReadBytes("vlmra.dat"), ownSettings);
    // The files the package replaced, as they were, in the backups.
    EXPECT_EQ(ReadBytes("BACKUP/vlmra01.dat"), ownSettings);
    EXPECT_EQ(ReadBytes("BACKUP/grp02.dat"), ownGroups);
}

}  // namespace
