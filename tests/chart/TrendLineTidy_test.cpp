// The trend-line tidy: the deletions are saved (all lines included), and
// Cancel puts every line back, empties the undo so that Ctrl+Z cannot add
// them a second time, saves the table it put back and lets open notices
// find their lines again.
#include "chart/TrendLineTidy.h"

#include "chart/TrendLineCommands.h"
#include "chart/TrendLineNotices.h"
#include "chart/TrendLines.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Runs a tidy session from its start through deletions to a finish or a cancel, and checks the
// live table, the undo kind, the saved file and a notice's index on the way. The fixture fills the
// global table with five lines whose later dates rise with their index, so index 0 is the first to
// go. Begin has to come before the deletions, because Cancel puts back the backup taken there.
constexpr PackedStockCode kTidyStock = PackCode('7', '2', '0', '3');

class TrendLineTidyTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        ResetUiEventLog();
        ResetNoticeList();
        ASSERT_TRUE(AllocTrendLineTables());
        SetUndoKind(UndoKind::Nothing);
        for (int i = 0; i < 5; ++i) {
            TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
            memset(&line, 0, sizeof line);
            line.code = kTidyStock;
            line.date1 = PackDate(2024, 1, 4);
            // The later ends run from 1 to 5 February, one day apart, so no two lines tie for the
            // oldest.
            line.date2 = PackDate(2024, 2, 1 + i);
            line.value1 = line.value2 = 100 + i;
            line.penWidth = 1;
            line.subLineMask = 1;
        }
    }
    void TearDown() override
    {
        ResetNoticeList();
        FreeTrendLineTables();
        SetUndoKind(UndoKind::Nothing);
        DataFolderTest::TearDown();
    }
    // -1 means that there is no file, which a size of 0 could not tell apart from an empty one.
    int64_t SavedBytes() { return std::filesystem::exists(FullPath(kTrendLineFile)) ? std::filesystem::file_size(FullPath(kTrendLineFile)) : -1; }
    int32_t SavedCount()
    {
        // The file starts with the table's line count, so its first four bytes are enough; -1
        // stands for a missing or too short file.
        FILE* file = fopen(FullPath(kTrendLineFile).c_str(), "rb");
        int32_t count = -1;
        if (file) {
            if (fread(&count, sizeof count, 1, file) != 1) count = -1;
            fclose(file);
        }
        return count;
    }
};

TEST_F(TrendLineTidyTest, CancelAfterTwoDeletionsRestoresEveryLineEmptiesTheUndoAndSaves)
{
    SetUndoKind(UndoKind::TrendLines);   // an earlier deletion: Ctrl+Z would restore whatever the undo holds
    TrendLineTidySession session;
    BeginTrendLineTidy(&session);
    ASSERT_NE(nullptr, session.backup);
    EXPECT_EQ(1, TidyDeleteOldest(&session, 1));
    EXPECT_EQ(1, TidyDeleteOldest(&session, 1));
    EXPECT_EQ(3, g_trendLines->count);
    EXPECT_EQ(UndoKind::TrendLines, CurrentUndoKind());
    // The backup dates from Begin, so one Cancel takes back both deletions.
    EXPECT_TRUE(CancelTrendLineTidy(&session));
    EXPECT_EQ(5, g_trendLines->count);
    EXPECT_EQ(UndoKind::Nothing, CurrentUndoKind());
    EXPECT_EQ(UndoOutcome::Nothing, UndoLastDelete()) << "Ctrl+Z adds nothing a second time";
    EXPECT_EQ(5, g_trendLines->count);
    EXPECT_EQ(5, SavedCount()) << "the file holds the lines put back";
}

TEST_F(TrendLineTidyTest, DeletingEveryLineIsSavedToo)
{
    TrendLineTidySession session;
    BeginTrendLineTidy(&session);
    // Asking for 9 of 5 lines deletes 5 and returns the number really deleted.
    EXPECT_EQ(5, TidyDeleteOldest(&session, 9));
    EXPECT_EQ(0, g_trendLines->count);
    EXPECT_EQ(0, SavedCount());
    EXPECT_TRUE(FinishTrendLineTidy(&session));
    EXPECT_EQ(nullptr, session.backup);
}

TEST_F(TrendLineTidyTest, CancelWithoutDeletionsChangesNothingAndSavesNothing)
{
    TrendLineTidySession session;
    BeginTrendLineTidy(&session);
    EXPECT_EQ(0, TidyDeleteOldest(&session, 0));
    EXPECT_FALSE(CancelTrendLineTidy(&session));
    // No file exists: neither Begin nor a deletion of 0 lines saves.
    EXPECT_EQ(-1, SavedBytes());
    EXPECT_EQ(5, g_trendLines->count);
}

TEST_F(TrendLineTidyTest, ANoticeOfARemovedLineFindsItAgainAfterCancel)
{
    NoticeLine line = MakeNoticeLine(*g_trendLines, 0);   // the oldest line
    int dummyWindow = 0;
    ASSERT_TRUE(AddOpenNotice(&dummyWindow, &line));
    TrendLineTidySession session;
    BeginTrendLineTidy(&session);
    TidyDeleteOldest(&session, 1);
    // The notice list works on the address of line, not on a copy, so the deletion shows in this
    // local as -1 and Cancel sets it back to 0.
    EXPECT_EQ(-1, line.lineIndex);
    CancelTrendLineTidy(&session);
    EXPECT_EQ(0, line.lineIndex);
}

}  // namespace
