// Whole-file reading and writing: results, the retries that get past a file
// held open by another program (driven through the platform's fault hook,
// with the sleeps recorded instead of slept), and the safe replacement of the
// old file by a write.
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/FileErrors.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests work on real files in a temporary data folder, while a global hook decides which
// platform calls fail. A test fills the fixture's FaultPlan through Inject, runs one of the file
// functions, and then checks the result, the number of calls, the recorded sleep and what is left
// on disk. The retry limits and pauses are pinned exactly, so changing them in the file functions
// means changing the sums here. Write tests also list the folder, since a temporary file left
// behind would be a failure even when the old content survived.
constexpr int kAlways = -1;

// Makes calls of one file operation fail: calls number first .. first +
// count - 1 (1-based) of that operation, or every call from first on. Open
// and Replace can be limited to paths ending with a given name; Read and
// Write carry no path and count every call.
struct FaultPlan {
    FileOperation operation = FileOperation::Open;
    // Left empty, it matches every path, including the missing path of Read and Write.
    std::string pathEnd;
    int first = 1;
    int count = kAlways;
    int32_t error = 0;
    // For the planned operation only calls with a matching path are counted; for the others, every
    // call is.
    int calls[kFileOperationKinds] = {};
    int injected = 0;

    int Calls(FileOperation op) const { return calls[static_cast<int>(op)]; }
};

bool PathEndsWith(const char* path, const std::string& end)
{
    // This test comes before the null check on purpose: Read and Write pass no path and must still
    // match a plan without a name.
    if (end.empty()) return true;
    if (!path) return false;
    size_t length = strlen(path);
    return length >= end.size() && memcmp(path + length - end.size(), end.data(), end.size()) == 0;
}

// Returning 0 lets the real operation go ahead; any other value becomes its error. With first 2
// and count 2, calls 2 and 3 fail and call 4 goes through.
int32_t PlannedFault(FileOperation operation, const char* path, void* context)
{
    FaultPlan* plan = static_cast<FaultPlan*>(context);
    if (operation != plan->operation) {
        ++plan->calls[static_cast<int>(operation)];
        return 0;
    }
    // A call on another path leaves before it is counted, so the numbering in first refers to the
    // named file alone.
    if (!PathEndsWith(path, plan->pathEnd)) return 0;
    int call = ++plan->calls[static_cast<int>(operation)];
    bool failing = call >= plan->first && (plan->count == kAlways || call < plan->first + plan->count);
    if (!failing) return 0;
    ++plan->injected;
    return plan->error;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class WholeFileTest : public DataFolderTest {
protected:
    // Sets the rule but keeps the call counts. A test that injects twice assigns a fresh FaultPlan
    // in between, or the numbering would go on from the earlier calls.
    void Inject(FileOperation operation, int first, int count, int32_t error, const std::string& pathEnd = "")
    {
        plan_.operation = operation;
        plan_.first = first;
        plan_.count = count;
        plan_.error = error;
        plan_.pathEnd = pathEnd;
        g_platformTestHooks.fileFaultContext = &plan_;
        g_platformTestHooks.fileFault = PlannedFault;
    }
    void StopInjecting() { g_platformTestHooks.fileFault = nullptr; }

    // The sum runs on through the whole test, so later checks include the pauses of earlier steps.
    uint64_t Slept() const { return g_platformTestHooks.sleptMilliseconds.load(); }

    // Names in the data folder's top level besides DAY and BASEDATA.
    std::set<std::string> TopLevelFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            std::string name = entry.path().filename().string();
            if (name != "DAY" && name != "BASEDATA") names.insert(name);
        }
        return names;
    }

    FaultPlan plan_;
};

// ---- ReadFileInto ----------------------------------------------------------

TEST_F(WholeFileTest, ReadFileIntoReadsTheWholeFile)
{
    WriteBytes("BASEDATA\\data.bin", TextBytes("0123456789"));
    char buffer[16];
    // The filler shows how far the read wrote: the byte right after the content must still be '#'.
    memset(buffer, '#', sizeof buffer);
    int64_t size = 0;
    EXPECT_EQ(ReadFileInto("BASEDATA\\data.bin", buffer, sizeof buffer, &size), 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(buffer[10], '#');
    // A file exactly as large as the buffer fits.
    EXPECT_EQ(ReadFileInto("BASEDATA\\data.bin", buffer, 10), 0);
    EXPECT_EQ(Slept(), 0u);
}

TEST_F(WholeFileTest, ReadFileIntoOfAnEmptyFileSucceedsAndLeavesTheBuffer)
{
    WriteBytes("empty.bin", "", 0);
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    // An empty file counts as success here, unlike in LoadWholeFile, which returns null for it.
    EXPECT_EQ(ReadFileInto("empty.bin", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
}

TEST_F(WholeFileTest, ReadFileIntoRefusesAFileLargerThanTheBuffer)
{
    WriteBytes("large.bin", TextBytes("0123456789"));
    char buffer[9];
    memset(buffer, '#', sizeof buffer);
    // Ten bytes do not fit into nine, and the untouched filler shows that no part of the file was
    // copied before the refusal.
    EXPECT_EQ(ReadFileInto("large.bin", buffer, sizeof buffer), kFileTooLarge);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "#########");
}

// A missing file and a missing folder give different error codes, and neither is shown to the
// user: reporting is left to the caller.
TEST_F(WholeFileTest, ReadFileIntoOfAMissingFileFailsAtOnce)
{
    char buffer[8];
    EXPECT_EQ(ReadFileInto("missing.bin", buffer, sizeof buffer), kErrorFileNotFound);
    EXPECT_EQ(ReadFileInto("NOFOLDER\\missing.bin", buffer, sizeof buffer), kErrorPathNotFound);
    EXPECT_EQ(Slept(), 0u);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(WholeFileTest, ReadFileIntoRetriesTheOpenWithoutPausing)
{
    WriteBytes("held.bin", TextBytes("abc"));
    // The first two opens fail and the third succeeds, which is the last one allowed.
    Inject(FileOperation::Open, 1, 2, kErrorSharingViolation);
    char buffer[8] = {};
    EXPECT_EQ(ReadFileInto("held.bin", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(plan_.Calls(FileOperation::Open), 3);
    EXPECT_EQ(Slept(), 0u);
}

TEST_F(WholeFileTest, ReadFileIntoGivesUpAfterThreeOpens)
{
    WriteBytes("held.bin", TextBytes("abc"));
    Inject(FileOperation::Open, 1, kAlways, kErrorSharingViolation);
    char buffer[8];
    EXPECT_EQ(ReadFileInto("held.bin", buffer, sizeof buffer), kErrorSharingViolation);
    // Failed opens for reading are repeated back to back, so even giving up costs no sleep.
    EXPECT_EQ(plan_.Calls(FileOperation::Open), 3);
    EXPECT_EQ(Slept(), 0u);
}

TEST_F(WholeFileTest, ReadFileIntoRetriesAFailedReadWithPausesAndARewind)
{
    WriteBytes("slow.bin", TextBytes("payload"));
    // Nine failures leave just the last of the ten tries. Each failure is followed by two pauses
    // of 50 ms, 900 ms in all.
    Inject(FileOperation::Read, 1, 9, kErrorReadFault);
    char buffer[16] = {};
    EXPECT_EQ(ReadFileInto("slow.bin", buffer, sizeof buffer), 0);
    // The tenth try starts again from the beginning of the file.
    EXPECT_EQ(std::string(buffer), "payload");
    EXPECT_EQ(plan_.Calls(FileOperation::Read), 10);
    EXPECT_EQ(Slept(), 9u * (50 + 50));
}

TEST_F(WholeFileTest, ReadFileIntoReturnsTheReadErrorAfterTenTries)
{
    WriteBytes("bad.bin", TextBytes("payload"));
    Inject(FileOperation::Read, 1, kAlways, kErrorReadFault);
    char buffer[16];
    EXPECT_EQ(ReadFileInto("bad.bin", buffer, sizeof buffer), kErrorReadFault);
    EXPECT_EQ(plan_.Calls(FileOperation::Read), 10);
    // The pauses follow the tenth failure too, so giving up takes 1000 ms and not 900.
    EXPECT_EQ(Slept(), 10u * (50 + 50));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

// ---- LoadWholeFile ---------------------------------------------------------

TEST_F(WholeFileTest, LoadWholeFileReturnsTheBytesAndATerminatingZero)
{
    WriteBytes("BASEDATA\\text.txt", TextBytes("line1\r\nline2"));
    int64_t size = 0;
    // The third argument is the quiet flag. The block belongs to the caller and goes back through
    // FreeWholeFile.
    char* block = LoadWholeFile("BASEDATA\\text.txt", &size, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(std::string(block, 12), "line1\r\nline2");
    // The zero lies behind the 12 bytes of the file and is not part of the reported size, so the
    // block can be used as a C string.
    EXPECT_EQ(block[12], 0);
    FreeWholeFile(block);

    // sizeOut is optional.
    block = LoadWholeFile("BASEDATA\\text.txt", nullptr, true);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "line1\r\nline2");
    FreeWholeFile(block);
}

// Null stands for empty and for missing alike, and no error box tells them apart; a caller that
// needs the difference has to ask for the file's size.
TEST_F(WholeFileTest, LoadWholeFileOfAnEmptyOrMissingFileIsSilent)
{
    WriteBytes("empty.txt", "", 0);
    int64_t size = 77;
    EXPECT_EQ(LoadWholeFile("empty.txt", &size, false), nullptr);
    EXPECT_EQ(LoadWholeFile("missing.txt", &size, false), nullptr);
    EXPECT_EQ(LoadWholeFile("NOFOLDER\\missing.txt", &size, false), nullptr);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    EXPECT_EQ(Slept(), 0u);
}

TEST_F(WholeFileTest, LoadWholeFileShowsAReadErrorUnlessQuiet)
{
    WriteBytes("bad.txt", TextBytes("text"));
    Inject(FileOperation::Read, 1, kAlways, kErrorReadFault);
    EXPECT_EQ(LoadWholeFile("bad.txt", nullptr, false), nullptr);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorReadFault);
    EXPECT_EQ(plan_.Calls(FileOperation::Read), 10);
    EXPECT_EQ(Slept(), 10u * (50 + 50));

    // The fault is still in place, so this load fails as well; the box count staying at 1 shows
    // that quiet suppressed the message.
    EXPECT_EQ(LoadWholeFile("bad.txt", nullptr, true), nullptr);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
}

TEST_F(WholeFileTest, LoadWholeFileRetriesOpenAndRead)
{
    WriteBytes("held.txt", TextBytes("held text"));
    // The first open only measures the file; the second and third fail.
    Inject(FileOperation::Open, 2, 2, kErrorSharingViolation);
    char* block = LoadWholeFile("held.txt", nullptr, false);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "held text");
    FreeWholeFile(block);
    // One open to measure, two that fail and one that reads make four.
    EXPECT_EQ(plan_.Calls(FileOperation::Open), 4);
    EXPECT_EQ(Slept(), 0u);

    // The load above already made a read. Without a fresh plan its count would stand at 1, and
    // only two of the three planned failures would happen.
    plan_ = FaultPlan{};
    Inject(FileOperation::Read, 1, 3, kErrorReadFault);
    block = LoadWholeFile("held.txt", nullptr, false);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "held text");
    FreeWholeFile(block);
    EXPECT_EQ(Slept(), 3u * (50 + 50));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

// Appends to the file when it is opened the second time, as another program
// writing to it between the two openings would.
struct GrowingFile {
    std::string fullPath;
    int opens = 0;
};

// Never fails a call; it only uses the hook as a moment to act. The stream writes past the
// platform layer, so it does not call the hook again, and it closes at the end of the block, which
// puts the bytes on disk before the hook returns.
int32_t GrowOnSecondOpen(FileOperation operation, const char*, void* context)
{
    GrowingFile* file = static_cast<GrowingFile*>(context);
    if (operation == FileOperation::Open && ++file->opens == 2) {
        std::ofstream out(file->fullPath, std::ios::binary | std::ios::app);
        out << "more";
    }
    return 0;
}

TEST_F(WholeFileTest, LoadWholeFileRefusesAFileThatGrewBetweenTheOpenings)
{
    WriteBytes("growing.txt", TextBytes("start"));
    GrowingFile growing{FullPath("growing.txt")};
    g_platformTestHooks.fileFaultContext = &growing;
    g_platformTestHooks.fileFault = GrowOnSecondOpen;
    // Five bytes were measured, but the file holds nine by the second opening. The load is refused
    // rather than cut to the measured size.
    EXPECT_EQ(LoadWholeFile("growing.txt", nullptr, false), nullptr);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, kFileTooLarge);
}

// ---- WriteWholeFile --------------------------------------------------------

TEST_F(WholeFileTest, WriteWholeFileCreatesAndReplacesTheWholeFile)
{
    EXPECT_EQ(WriteWholeFile("BASEDATA\\out.bin", "a longer first content", 22), 0);
    EXPECT_EQ(ReadBytes("BASEDATA\\out.bin"), TextBytes("a longer first content"));
    // The second content is shorter than the first, so a write that left the old tail in place
    // would show.
    EXPECT_EQ(WriteWholeFile("BASEDATA\\out.bin", "short", 5), 0);
    EXPECT_EQ(ReadBytes("BASEDATA\\out.bin"), TextBytes("short"));
    EXPECT_EQ(Slept(), 0u);
}

// A size of zero or less makes the file empty instead of leaving it alone, and the data pointer
// may then be null.
TEST_F(WholeFileTest, WriteWholeFileOfNothingLeavesAnEmptyFile)
{
    WriteBytes("out.bin", TextBytes("old content"));
    EXPECT_EQ(WriteWholeFile("out.bin", "ignored", 0), 0);
    EXPECT_TRUE(Exists("out.bin"));
    EXPECT_TRUE(ReadBytes("out.bin").empty());
    EXPECT_EQ(WriteWholeFile("out.bin", "ignored", -5), 0);
    EXPECT_TRUE(ReadBytes("out.bin").empty());
    EXPECT_EQ(WriteWholeFile("new.bin", nullptr, 0), 0);
    EXPECT_TRUE(Exists("new.bin"));
}

TEST_F(WholeFileTest, WriteWholeFileIntoAMissingFolderFailsAtOnce)
{
    // The write does not create the folder it is missing.
    EXPECT_EQ(WriteWholeFile("NOFOLDER\\out.bin", "abc", 3), kErrorPathNotFound);
    EXPECT_EQ(Slept(), 0u);
    EXPECT_FALSE(Exists("NOFOLDER"));
}

TEST_F(WholeFileTest, WriteWholeFileRetriesAFailedWrite)
{
    WriteBytes("out.bin", TextBytes("old"));
    // As with reading, ten tries are made, but a failed write pauses for twice 100 ms: nine
    // failures cost 1800 ms.
    Inject(FileOperation::Write, 1, 9, kErrorWriteFault);
    EXPECT_EQ(WriteWholeFile("out.bin", "new content", 11), 0);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("new content"));
    EXPECT_EQ(plan_.Calls(FileOperation::Write), 10);
    EXPECT_EQ(Slept(), 9u * (100 + 100));
    EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"});
}

TEST_F(WholeFileTest, WriteWholeFileThatAlwaysFailsKeepsTheOldFile)
{
    WriteBytes("out.bin", TextBytes("old content"));
    Inject(FileOperation::Write, 1, kAlways, kErrorWriteFault);
    EXPECT_EQ(WriteWholeFile("out.bin", "new", 3), kErrorWriteFault);
    EXPECT_EQ(plan_.Calls(FileOperation::Write), 10);
    // The last failure is followed by its pauses too, which makes 2000 ms.
    EXPECT_EQ(Slept(), 10u * (100 + 100));
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("old content"));
    EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"});
}

// The disk's room for this test's writes; unlimited again at the end.
struct DiskRoom {
    // The room is a total that successive writes use up together, not a limit for each single
    // write.
    explicit DiskRoom(int64_t bytes) { g_platformTestHooks.writeRoomBytes = bytes; }
    ~DiskRoom() { g_platformTestHooks.writeRoomBytes = -1; }
};

// A full disk takes part of a write and then nothing, without an error:
// the write is told as a full disk (112), never as a bare write fault, and
// neither the old file nor a temporary one is changed or left.
TEST_F(WholeFileTest, AShortWriteOnAFullDiskIsToldAsAFullDiskAndKeepsTheOldFile)
{
    WriteBytes("out.bin", TextBytes("old content"));
    // Of the 11 bytes, the disk takes none, some, or all but the last.
    for (int64_t room : {0, 4, 10}) {
        {
            // The inner block ends the limit before the results are checked, also when the
            // expectation fails.
            DiskRoom full(room);
            EXPECT_EQ(WriteWholeFile("out.bin", "new content", 11), kErrorDiskFull) << room;
        }
        EXPECT_EQ(ReadBytes("out.bin"), TextBytes("old content")) << room;
        EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"}) << room;
    }
}

TEST_F(WholeFileTest, AWriteTheDiskTakesInPartsIsWhole)
{
    FileHandle file;
    ASSERT_EQ(PlatformOpenFile(FullPath("parts.bin").c_str(), FileOpenMode::CreateWriteThrough, &file), 0);
    {
        // The first text fills the room to the last byte and succeeds; the single byte after it
        // finds nothing left.
        DiskRoom room(11);
        EXPECT_EQ(WriteAllOf(file, "new content", 11), 0);
        EXPECT_EQ(WriteAllOf(file, "!", 1), kErrorDiskFull);
    }
    // Closed before the file is read back. The refused "!" must not appear in it.
    PlatformCloseFile(file);
    EXPECT_EQ(ReadBytes("parts.bin"), TextBytes("new content"));
}

// A series of saves where the n-th one meets a failing disk: every earlier
// save stands, and the failed one leaves the last good content.
TEST_F(WholeFileTest, AFailureOfTheNthWriteLosesNothingOnDisk)
{
    // An undisturbed save takes one write, so calls 1 and 2 are the first two saves, and from call
    // 3 on every try of the third save fails.
    Inject(FileOperation::Write, 3, kAlways, kErrorWriteFault);
    EXPECT_EQ(WriteWholeFile("BASEDATA\\table.dat", "first", 5), 0);
    EXPECT_EQ(WriteWholeFile("BASEDATA\\table.dat", "second", 6), 0);
    EXPECT_EQ(ReadBytes("BASEDATA\\table.dat"), TextBytes("second"));
    EXPECT_EQ(WriteWholeFile("BASEDATA\\table.dat", "third, never stored", 19), kErrorWriteFault);
    EXPECT_EQ(ReadBytes("BASEDATA\\table.dat"), TextBytes("second"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FullPath("BASEDATA"))) names.push_back(entry.path().filename().string());
    // One name and no more: the failed save left no temporary file beside the table.
    EXPECT_EQ(names, std::vector<std::string>{"table.dat"});
}

TEST_F(WholeFileTest, AFailedFlushKeepsTheOldFile)
{
    WriteBytes("out.bin", TextBytes("old content"));
    // The content must be flushed before it takes the old file's place; a failure at this step
    // therefore still finds the old file whole. The test asks only for some error, not for a
    // particular code.
    Inject(FileOperation::Flush, 1, kAlways, kErrorWriteFault);
    EXPECT_NE(WriteWholeFile("out.bin", "new", 3), 0);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("old content"));
    EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"});
}

TEST_F(WholeFileTest, AFailedReplacementKeepsTheOldFile)
{
    WriteBytes("out.bin", TextBytes("old content"));
    // Here the new content is already written in full and only the last step fails. The caller
    // gets that step's error, and the finished temporary file is removed.
    Inject(FileOperation::Replace, 1, kAlways, kErrorAccessDenied);
    EXPECT_EQ(WriteWholeFile("out.bin", "new", 3), kErrorAccessDenied);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("old content"));
    EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"});
}

TEST_F(WholeFileTest, WriteWholeFileRetriesTheOpenWithHalfSecondPauses)
{
    WriteBytes("out.bin", TextBytes("old content"));
    // The second attempt follows the first at once.
    Inject(FileOperation::Open, 1, 1, kErrorSharingViolation);
    EXPECT_EQ(WriteWholeFile("out.bin", "new", 3), 0);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("new"));
    EXPECT_EQ(Slept(), 0u);

    // A new plan sets the open count back to zero, so the first three opens of this write fail.
    plan_ = FaultPlan{};
    Inject(FileOperation::Open, 1, 3, kErrorSharingViolation);
    EXPECT_EQ(WriteWholeFile("out.bin", "newer", 5), 0);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("newer"));
    EXPECT_EQ(plan_.Calls(FileOperation::Open), 4);
    // The first failure is followed at once by another try; the second and third each pause for
    // 500 ms, and the fourth open succeeds.
    EXPECT_EQ(Slept(), 2u * 500);
}

TEST_F(WholeFileTest, WriteWholeFileGivesUpAfterFourOpens)
{
    WriteBytes("out.bin", TextBytes("old content"));
    Inject(FileOperation::Open, 1, kAlways, kErrorSharingViolation);
    EXPECT_EQ(WriteWholeFile("out.bin", "new", 3), kErrorSharingViolation);
    EXPECT_EQ(plan_.Calls(FileOperation::Open), 4);
    // Failures two, three and four each pause, so there is a pause even after the final try: 1500
    // ms.
    EXPECT_EQ(Slept(), 3u * 500);
    EXPECT_EQ(ReadBytes("out.bin"), TextBytes("old content"));
    EXPECT_EQ(TopLevelFiles(), std::set<std::string>{"out.bin"});
}

// ---- Small helpers -----------------------------------------------------------

TEST_F(WholeFileTest, FirstDwordIsReadLittleEndian)
{
    const uint8_t magic[] = {0x01, 0x00, 0x16, 0x03, 0xff};
    WriteBytes("magic.dat", magic, sizeof magic);
    // The first byte is the lowest: 01 00 16 03 reads as 0x03160001, and the fifth byte plays no
    // part.
    EXPECT_EQ(ReadFileFirstDword("magic.dat"), 0x03160001u);
    WriteBytes("short.dat", magic, 3);
    // A file of fewer than four bytes gives 0, the same as a missing one, so 0 means that no value
    // could be read.
    EXPECT_EQ(ReadFileFirstDword("short.dat"), 0u);
    EXPECT_EQ(ReadFileFirstDword("missing.dat"), 0u);
}

TEST_F(WholeFileTest, FileSizeByName)
{
    WriteBytes("BASEDATA\\ten.bin", TextBytes("0123456789"));
    WriteBytes("empty.bin", "", 0);
    EXPECT_EQ(GetFileSizeByName("BASEDATA\\ten.bin"), 10);
    EXPECT_EQ(GetFileSizeByName("empty.bin"), 0);
    // Missing is -1, which keeps it apart from an empty file's 0.
    EXPECT_EQ(GetFileSizeByName("missing.bin"), -1);
}

// The flag decides whether the folder itself goes along with its content. The result is 1 when the
// folder was handled and 0 when it does not exist, and the neighbouring folders stay.
TEST_F(WholeFileTest, DeleteFolderTreeEmptiesOrRemovesTheFolder)
{
    fs::create_directories(FullPath("TREE/SUB/DEEPER"));
    WriteBytes("TREE\\a.dat", TextBytes("a"));
    WriteBytes("TREE\\SUB\\b.dat", TextBytes("b"));
    WriteBytes("TREE\\SUB\\DEEPER\\c.dat", TextBytes("c"));

    EXPECT_EQ(DeleteFolderTree("TREE\\", false), 1);
    EXPECT_TRUE(Exists("TREE"));
    EXPECT_TRUE(fs::is_empty(FullPath("TREE")));

    fs::create_directories(FullPath("TREE/SUB"));
    WriteBytes("TREE\\SUB\\b.dat", TextBytes("b"));
    EXPECT_EQ(DeleteFolderTree("TREE\\", true), 1);
    EXPECT_FALSE(Exists("TREE"));

    EXPECT_EQ(DeleteFolderTree("MISSING\\", true), 0);
    EXPECT_TRUE(Exists("DAY"));
    EXPECT_TRUE(Exists("BASEDATA"));
}

TEST_F(WholeFileTest, TheDataRootIsMadeCurrent)
{
    WriteBytes("BASEDATA\\marker.dat", TextBytes("m"));
    // The process is moved out of the data folder first, so the call has something to do.
    fs::current_path(fs::temp_directory_path());
    ASSERT_TRUE(MakeDataRootCurrent());
    EXPECT_EQ(GetFileSizeByName("BASEDATA\\marker.dat"), 1);
}

// The root is made current from another folder and when the process stands
// there already, also when it is named with a closing separator; a root
// that does not exist is refused.
TEST_F(WholeFileTest, TheDataRootIsMadeCurrentWhereverTheProcessStands)
{
    WriteBytes("BASEDATA\\marker.dat", TextBytes("m"));
    const std::string roots[] = {root_, root_ + "/"};
    for (const std::string& root : roots) {
        SCOPED_TRACE(root);
        SetDataRoot(root.c_str());
        // Each round starts in a subfolder; the first call has to move up, and the second finds
        // the process already at the root.
        fs::current_path(FullPath("DAY"));
        ASSERT_TRUE(MakeDataRootCurrent());
        EXPECT_EQ(GetFileSizeByName("BASEDATA\\marker.dat"), 1);
        ASSERT_TRUE(MakeDataRootCurrent());
        EXPECT_EQ(GetFileSizeByName("BASEDATA\\marker.dat"), 1);
    }
    SetDataRoot((root_ + "-missing").c_str());
    EXPECT_FALSE(MakeDataRootCurrent());
    // The data root is global, so the valid one is put back after the refused one.
    SetDataRoot(root_.c_str());
}

// The data root is a full path once set, and every relative path names a
// file below it wherever the process stands afterwards (a file dialog moves
// the current folder): reads, writes with their temporary file, existence
// checks and listings all reach the data folder, and nothing lands in the
// folder the process stands in.
TEST_F(WholeFileTest, RelativePathsNameTheDataFolderWhereverTheProcessStands)
{
    WriteBytes("BASEDATA\\marker.dat", TextBytes("m"));
    const std::string elsewhere = MakeTemporaryFolder("velmora-elsewhere");
    // The other folder gets its own BASEDATA, so that a path wrongly taken from the current folder
    // would succeed there and be noticed below.
    fs::create_directory(fs::path(elsewhere) / "BASEDATA");
    fs::current_path(root_);
    // The dot is resolved now, while the process stands in the root. Kept as it is, it would
    // change its meaning with the next change of folder.
    SetDataRoot(".");
    EXPECT_TRUE(fs::path(GetDataRoot()).is_absolute()) << GetDataRoot();
    // Compared as folders and not as text, since one folder can be spelled in several ways.
    EXPECT_TRUE(fs::equivalent(GetDataRoot(), root_));

    fs::current_path(elsewhere);
    EXPECT_EQ(GetFileSizeByName("BASEDATA\\marker.dat"), 1);
    EXPECT_EQ(WriteWholeFile("BASEDATA\\written.dat", "abc", 3), 0);
    EXPECT_TRUE(PlatformFileExists("BASEDATA\\written.dat"));
    EXPECT_EQ(PlatformCreateFolder("NEWFOLDER"), 0);
    EXPECT_TRUE(PlatformFolderExists("NEWFOLDER"));
    std::set<std::string> listed;
    // The callback captures nothing and reaches the set through the context pointer; returning
    // true asks for the next entry.
    ASSERT_TRUE(PlatformListFolder("BASEDATA", [](const char* name, bool, void* context) {
        static_cast<std::set<std::string>*>(context)->insert(name);
        return true;
    }, &listed));
    // The exact set also shows that the write left no temporary file in the listing.
    EXPECT_EQ(listed, (std::set<std::string>{"marker.dat", "written.dat"}));

    EXPECT_EQ(ReadBytes("BASEDATA/written.dat"), TextBytes("abc"));
    EXPECT_TRUE(Exists("NEWFOLDER"));
    EXPECT_TRUE(fs::is_empty(fs::path(elsewhere) / "BASEDATA")) << "nothing was written where the process stands";
    EXPECT_FALSE(fs::exists(fs::path(elsewhere) / "NEWFOLDER"));
    // A full path stays what it names.
    const std::string outside = elsewhere + "/outside.dat";
    EXPECT_EQ(WriteWholeFile(outside.c_str(), "x", 1), 0);
    EXPECT_EQ(GetFileSizeByName(outside.c_str()), 1);
    // The process steps out of the folder before it is removed, as some systems refuse to delete a
    // current folder.
    fs::current_path(fs::temp_directory_path());
    RemoveFolderTree(elsewhere);
}

}  // namespace
