// The start-up's clean-up of what saves cut short left: the temporary files
// of whole-file writes in the data folder and its table folders go, without
// being read, and nothing else is touched.
#include "observers/UiEventLog.h"
#include "stockdb/UnfinishedWrites.h"

#include "platform/Ui.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Plants files by name in the data folder and checks which of them the sweep removes. BACKUP is
// one of the swept folders and OTHER is not, so both are created here. The event log is cleared in
// SetUp because the start-up variant is judged by the messages it shows.
class UnfinishedWritesTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        std::filesystem::create_directories(FullPath("OTHER"));
        ResetUiEventLog();
    }
    // The content is arbitrary filler; only name and place decide a file's fate.
    void Write(const std::string& relative) { WriteBytes(relative, std::vector<uint8_t>(64, 0x5a)); }
};

TEST_F(UnfinishedWritesTest, TheTemporariesOfTheTableFoldersGoAndNothingElse)
{
    const std::vector<std::string> unfinished = {"stock.dat.~tmp", "vlmra.dat.~tmp", "BACKUP/grp01.dat.~tmp",
                                                 "DAY/1301.~tmp", "BASEDATA/stockinf.dat.~tmp"};
    // Near misses: the ending followed by another letter, in mid-name, or with nothing before it,
    // and a proper temporary name in a folder that is not swept.
    const std::vector<std::string> kept = {"stock.dat",  "grp.dat.~tmpx", "stock.~tmp.dat", ".~tmp",
                                           "DAY/1301",   "OTHER/x.dat.~tmp", "BACKUP/grp01.dat", "memo.tmp"};
    for (const std::string& name : unfinished) Write(name);
    for (const std::string& name : kept) Write(name);
    std::filesystem::create_directories(FullPath("folder.~tmp"));

    const UnfinishedWriteSweep sweep = RemoveUnfinishedWrites();
    EXPECT_EQ(sweep.removed, static_cast<int>(unfinished.size()));
    // Files that do not match are not counted as kept; eight of them remain here.
    EXPECT_EQ(sweep.kept, 0);
    for (const std::string& name : unfinished) EXPECT_FALSE(Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
    EXPECT_TRUE(Exists("folder.~tmp")) << "a folder is no temporary file";
}

TEST_F(UnfinishedWritesTest, AStartThatRemovedThemSaysNothing)
{
    Write("stock.dat.~tmp");
    Write("DAY/1301.~tmp");
    RemoveUnfinishedWritesForStartup();
    EXPECT_FALSE(Exists("stock.dat.~tmp"));
    // Boxes and messages are summed, so either kind would fail the test.
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);
    RemoveUnfinishedWritesForStartup();
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0) << "nothing left, nothing said";
}

}  // namespace
