// The portable part of the message loop and the exit: the five-minute idle
// write-behind (across the tick count's wrap), the monthly backup, and the
// saves at exit with their failures reported.
#include "app/MessageLoop.h"

#include "app/ExitSaveMarks.h"
#include "app/MessageLoopTexts.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/FileErrors.h"
#include "platform/FileErrorsTexts.h"
#include "app/StockSheets.h"
#include "chart/Memos.h"
#include "chart/TrendLines.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTableFile.h"
#include "support/FullDisk.h"

#include "StartupFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace {

// Drives the idle pass, the monthly backup and the saves at exit against real files in a test
// folder, with the clock, the tick count and the disk errors supplied by the tests. Changed series
// wait in a cache until an idle pass or the exit writes them, so the tests count the dirty ones
// and then read the files back. The exit tests arm a fault, run the saves, disarm it, and compare
// the return value, the logged message and the bytes on disk. The settings, the stock table and
// the event log are globals, which is why the fixtures and many tests reset them first.
TEST(IdleFlush, IsDueOnlyAfterFiveMinutesWithoutInputAcrossTheWrap)
{
    // The limit itself is not due: 301000 - 1000 is exactly 300000. Across the wrap the unsigned
    // difference still gives the time passed: 0xFFFFFF00 is 256 below the wrap, so a tick of
    // 240000 - 256 is 240000 ms later. In the last case 329216 ms before the wrap and 131072 after
    // it make 460288 ms, which is due.
    struct Case {
        const char* name;
        uint32_t lastInput, now;
        bool due;
    } cases[] = {
        {"at once", 1000, 1000, false},
        {"exactly five minutes", 1000, 301000, false},
        {"just past five minutes", 1000, 301001, true},
        {"an hour", 1000, 3601000, true},
        // Input shortly before the wrap: last + 300000 wraps to a small
        // number, which a plain comparison would take as long past.
        {"16 ms after input just before the wrap", 0xFFFFFF00u, 0xFFFFFF10u, false},
        {"4 minutes later, across the wrap", 0xFFFFFF00u, 240000u - 256u, false},
        {"6 minutes later, across the wrap", 0xFFFFFF00u, 360000u - 256u, true},
        // Input more than five minutes before the wrap: a plain comparison
        // would wait for the count to climb past last + 300000 again.
        {"7 minutes later, input 5.5 minutes before the wrap", 0xFFFAFA00u, 0x00020000u, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsIdleFlushDue(c.now, c.lastInput), c.due) << c.name;
}

class IdlePassTest : public DailyPriceTest {
protected:
    // Loading a series first puts it in the cache, so the save that follows changes only the
    // cached copy and marks it dirty. The files keep their old closes, which lets a test see when
    // a pass has written one.
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillTenStocksWithFiles();
        // Three stocks changed in the cache, not yet written.
        SeriesBuffer scratch = NewSeriesBuffer();
        for (int i = 0; i < 3; ++i) {
            LoadDailySeries(CodeAt(i), scratch.get());
            scratch->bars[0].close += 7;
            ASSERT_EQ(SaveDailySeries(CodeAt(i), scratch.get()), 0);
        }
        ASSERT_EQ(CountDirtyDailySeries(), 3);
    }
};

TEST_F(IdlePassTest, WritesOneChangedSeriesPerPassOnceFiveMinutesPassed)
{
    NoteUserInput(5000);
    // The counter is global and adds up over passes, so it starts from 0 here to show the rest of
    // a single pass.
    g_platformTestHooks.sleptMilliseconds = 0;
    // Exactly the delay has passed since the input at 5000, so nothing is written yet. One
    // millisecond more, in the loop below, makes each pass write one series: 2, 1, then 0 remain.
    RunIdlePass(5000 + kIdleFlushDelayMs);
    EXPECT_EQ(CountDirtyDailySeries(), 3);
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds, 1u) << "every pass rests 1 ms";
    for (int left = 2; left >= 0; --left) {
        RunIdlePass(5001 + kIdleFlushDelayMs);
        EXPECT_EQ(CountDirtyDailySeries(), left);
    }
    // FileSeries gives the series as the fixture first wrote it, so a close 7 higher can come only
    // from the cached change.
    EXPECT_EQ(ReadDayFileBytes(CodeAt(0))->bars[0].close, FileSeries(0)->bars[0].close + 7) << "written in table order";
    // With nothing left to write, a further pass must leave the count at 0.
    RunIdlePass(5002 + kIdleFlushDelayMs);
    EXPECT_EQ(CountDirtyDailySeries(), 0);
}

TEST_F(IdlePassTest, InputShortlyBeforeTheTickCountWrapsDoesNotStartTheWrites)
{
    NoteUserInput(0xFFFFFF00u);
    RunIdlePass(0xFFFFFF10u);
    // This tick is 4096 after the wrap, 4352 ms after the input, so it is still far from due.
    RunIdlePass(0x00001000u);
    EXPECT_EQ(CountDirtyDailySeries(), 3);
    // The sum wraps to a small tick count, yet it is one millisecond past the delay, so one series
    // is written.
    RunIdlePass(0xFFFFFF00u + kIdleFlushDelayMs + 1);
    EXPECT_EQ(CountDirtyDailySeries(), 2);
}

TEST_F(IdlePassTest, NewInputPostponesTheWrites)
{
    NoteUserInput(0);
    RunIdlePass(kIdleFlushDelayMs + 1);
    EXPECT_EQ(CountDirtyDailySeries(), 2);
    // The first pass was due and wrote one series. This input starts the wait again, so the pass
    // one millisecond later writes nothing although two series are still dirty.
    NoteUserInput(kIdleFlushDelayMs + 2);
    RunIdlePass(kIdleFlushDelayMs + 3);
    EXPECT_EQ(CountDirtyDailySeries(), 2);
    EXPECT_EQ(GetLastInputTick(), kIdleFlushDelayMs + 2);
}

// ---------------------------------------------------------------------------

int s_backupCalls;
// The result the next backup reports: 0 for success, otherwise an error code that the caller must
// hand on.
int32_t s_backupResult;
// Takes the place of the real backup, so a test can count the calls and choose the outcome without
// copying files. A backup at exit must be asked to run silently, and each call checks that.
int32_t CountingBackup(bool silent)
{
    EXPECT_TRUE(silent);
    ++s_backupCalls;
    return s_backupResult;
}

class MonthlyBackupTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        // A zero date means that no backup was made yet, so a backup is due in any month until a
        // test sets another date.
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        s_backupCalls = 0;
        s_backupResult = 0;
        SetToday(PackDate(2026, 12, 15));
    }
    // Moves only the platform's clock; the stored backup date stays, so a test can step into a new
    // month between two exits.
    void SetToday(PackedDate date)
    {
        g_platformTestHooks.clock = LocalTime{DateYear(date), DateMonth(date), DateDay(date), 18, 0, 0, 2};
        g_platformTestHooks.clockOverride = true;
    }
    // The main index "1001" with bars daily bars on file.
    void GiveMainIndexBars(int bars)
    {
        FillStockTable({"1001", "1002", "1003", "1004", "1301"}, bars);
        WriteDayFile(*MakeSeries(Code("1001"), bars, PackDate(2026, 1, 5), 1000));
    }
};

// The month is compared together with its year: 20 December 2025 does not count as done in
// December 2026. Twenty bars are enough and nineteen are not. A backup that returns 5 is called
// once but leaves the old date, so the month stays open.
TEST_F(MonthlyBackupTest, RunsOncePerMonthAndOnlyWithTwentyBarsOfTheMainIndex)
{
    struct Case {
        const char* name;
        PackedDate lastBackup;
        int bars;
        int32_t result;
        int calls;
        PackedDate storedAfter;
    } cases[] = {
        {"no backup yet", 0, 25, 0, 1, PackDate(2026, 12, 15)},
        {"this month already", PackDate(2026, 12, 1), 25, 0, 0, PackDate(2026, 12, 1)},
        {"last month", PackDate(2026, 11, 30), 25, 0, 1, PackDate(2026, 12, 15)},
        {"same month a year ago", PackDate(2025, 12, 20), 25, 0, 1, PackDate(2026, 12, 15)},
        {"exactly twenty bars", PackDate(2026, 11, 30), 20, 0, 1, PackDate(2026, 12, 15)},
        {"nineteen bars", PackDate(2026, 11, 30), 19, 0, 0, PackDate(2026, 11, 30)},
        {"the backup failed: retried at the next exit", PackDate(2026, 11, 30), 25, 5, 1, PackDate(2026, 11, 30)},
    };
    for (const Case& c : cases) {
        GiveMainIndexBars(c.bars);
        // The file is removed before each case, so finding it afterwards proves that this run
        // saved it. It must appear exactly when the date changed.
        Remove("vlmra_p2.dat");
        g_privateSettings.lastAutoBackupDate = c.lastBackup;
        s_backupCalls = 0;
        s_backupResult = c.result;
        RunMonthlyAutoBackupWith(CountingBackup);
        EXPECT_EQ(s_backupCalls, c.calls) << c.name;
        EXPECT_EQ(g_privateSettings.lastAutoBackupDate, c.storedAfter) << c.name;
        EXPECT_EQ(Exists("vlmra_p2.dat"), c.storedAfter != c.lastBackup) << c.name << ": saved with the new date";
    }
}

// A folder where the backup date cannot be saved: no box of its own (the
// exit saves the private settings again and names that save in its one
// message), and the backup's own failure is handed to the exit.
TEST_F(MonthlyBackupTest, TheBackupDatesSaveShowsNoBoxAndAFailureIsHandedOn)
{
    GiveMainIndexBars(25);
    ResetUiEventLog();
    FileFaultPlan plan;
    plan.operation = FileOperation::Open;
    plan.pathPrefix = "vlmra_p2.dat";
    plan.error = kErrorAccessDenied;
    ArmFileFault(&plan);
    // The backup itself succeeded, so the result is 0 even though its date could not be written.
    // The return value speaks for the backup alone.
    EXPECT_EQ(RunMonthlyAutoBackupWith(CountingBackup), 0);
    DisarmFileFault();
    EXPECT_EQ(g_uiEventLog.errorBoxes + g_uiEventLog.messages, 0);
    EXPECT_EQ(s_backupCalls, 1);
    // A new month makes the next backup due whatever date the first run left in memory. Its error
    // 112 must then come back unchanged.
    SetToday(PackDate(2027, 1, 4));
    s_backupResult = 112;
    EXPECT_EQ(RunMonthlyAutoBackupWith(CountingBackup), 112);
}

// The stored date alone stops the second run in each month. After December's single backup,
// January 2027 is due again and brings the count to 2.
TEST_F(MonthlyBackupTest, TwoExitsInAMonthMakeOneBackupAndANewMonthAnother)
{
    GiveMainIndexBars(30);
    RunMonthlyAutoBackupWith(CountingBackup);
    RunMonthlyAutoBackupWith(CountingBackup);
    EXPECT_EQ(s_backupCalls, 1);
    SetToday(PackDate(2027, 1, 4));
    RunMonthlyAutoBackupWith(CountingBackup);
    RunMonthlyAutoBackupWith(CountingBackup);
    EXPECT_EQ(s_backupCalls, 2);
    EXPECT_EQ(g_privateSettings.lastAutoBackupDate, PackDate(2027, 1, 4));
}

// ---------------------------------------------------------------------------

// The exit's one message: the head, a line per file with its reason, the
// foot, and the recalculation the next start offers when a table its
// values come from was not saved.
std::string OneMessage(std::initializer_list<std::pair<const char*, const char*>> failures,
                       bool recalculationKept = false)
{
    std::string text = kTextExitSavesFailedHead;
    for (const auto& [what, why] : failures) {
        char line[512];
        snprintf(line, sizeof line, kTextExitSaveFailedLine, what, why);
        text += line;
    }
    // The recalculation sentence follows the foot, so a message without it ends with the foot
    // itself.
    return text + kTextExitSavesFailedFoot + (recalculationKept ? kTextExitRecalculationKept : "");
}

class ExitSavesTest : public DailyPriceTest {
protected:
    // The stock table is saved first so that a former file exists for a failed save to keep. The
    // event log is cleared last, so that only what the exit reports is counted.
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        FillTenStocksWithFiles();
        ASSERT_EQ(SaveStockTable(true), 0);
        LoadSettings();
        LoadPrivateSettings();
        ResetUiEventLog();
    }
};

TEST_F(ExitSavesTest, WritesChangedSeriesTheStockTableAndBothSettingsImages)
{
    SeriesBuffer changed = FileSeries(4);
    changed->bars[3].volume = 424242;
    LoadDailySeries(CodeAt(4), NewSeriesBuffer().get());   // cached, so the save stays in memory
    ASSERT_EQ(SaveDailySeries(CodeAt(4), changed.get()), 0);
    // Changed only in memory, so the comparison with the file below fails unless the exit really
    // writes the table.
    g_stockTable->records[2].lastBar.close = 777;

    EXPECT_EQ(SaveTablesForExit(), 0);
    EXPECT_EQ(ReadDayFileBytes(CodeAt(4))->bars[3].volume, 424242);
    std::vector<uint8_t> table = ReadBytes("stock.dat");
    ASSERT_EQ(table.size(), sizeof(StockTable));
    EXPECT_EQ(memcmp(table.data(), g_stockTable, sizeof(StockTable)), 0);
    EXPECT_EQ(ReadBytes("vlmra.dat").size(), sizeof(SettingsImage));
    EXPECT_EQ(ReadBytes("vlmra_p2.dat").size(), sizeof(PrivateSettingsImage));
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0) << "tables this build does not keep are no failure";
}

TEST_F(ExitSavesTest, AFailedSaveIsReportedByNameAndTheOthersAreStillSaved)
{
    const char* files[] = {"stock.dat", "vlmra.dat", "vlmra_p2.dat"};
    // Both settings files must exist before the loop, since each round compares the bytes on disk
    // before and after. The stock table was already saved in SetUp.
    ASSERT_EQ(SaveSettings(), 0);
    ASSERT_EQ(SavePrivateSettings(), 0);
    for (const char* failing : files) {
        std::map<std::string, std::vector<uint8_t>> before;
        for (const char* file : files) before[file] = ReadBytes(file);
        // Each table gets a new value in every round. Without that, a file that was saved again
        // with equal contents would look as if it had been skipped.
        g_stockTable->records[2].lastBar.close += 1;
        g_settings.lastPriceDate += 1;
        g_privateSettings.lastAutoBackupDate += 1;
        ResetUiEventLog();
        FileFaultPlan plan;
        plan.operation = FileOperation::Open;
        // The prefix picks out one of the three: "vlmra.dat" does not match "vlmra_p2.dat",
        // because they differ after the fifth letter.
        plan.pathPrefix = failing;
        plan.error = kErrorAccessDenied;
        ArmFileFault(&plan);
        EXPECT_EQ(SaveTablesForExit(), 1) << failing;
        DisarmFileFault();
        EXPECT_EQ(g_uiEventLog.messages, 1) << failing;
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << failing << ": no box of the saver's own";
        // Of these three files only the stock table holds values that a recalculation produces, so
        // only its failure adds that sentence.
        const bool recalculationKept = strcmp(failing, "stock.dat") == 0;
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), OneMessage({{failing, kTextFileAccessDenied}}, recalculationKept))
            << failing;
        for (const char* file : files) {
            if (strcmp(file, failing) == 0) EXPECT_EQ(ReadBytes(file), before[file]) << failing << " stays whole";
            else EXPECT_NE(ReadBytes(file), before[file]) << file << " is saved although " << failing << " failed";
        }
    }
}

TEST_F(ExitSavesTest, FailedSeriesWritesAreCountedInOneMessage)
{
    SeriesBuffer scratch = NewSeriesBuffer();
    for (int i = 0; i < 2; ++i) {
        LoadDailySeries(CodeAt(i), scratch.get());
        // The series is saved back unchanged, which is enough to mark it for writing at exit.
        ASSERT_EQ(SaveDailySeries(CodeAt(i), scratch.get()), 0);
    }
    FileFaultPlan plan;
    plan.operation = FileOperation::Open;
    plan.pathPrefix = "DAY";
    // No error is set in the plan, so its default applies, which the message must describe as a
    // file in use.
    ArmFileFault(&plan);
    // Two series fail but count as one failure, with one line that gives their number. Their loss
    // also keeps the recalculation asked for.
    EXPECT_EQ(SaveTablesForExit(), 1);
    DisarmFileFault();
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << "no box for each series";
    char what[64];
    snprintf(what, sizeof what, kTextPriceSeriesSaveFailed, 2);
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), OneMessage({{what, kTextFileInUse}}, true));
}

// A folder where nothing can be written: every save is still tried, one
// message names each file with its reason and says that nothing on disk
// was lost, and every file stays as it was.
TEST_F(ExitSavesTest, WhenEverySaveFailsOneMessageNamesEachFileAndNothingOnDiskChanges)
{
    // The trend lines and the memos are loaded and saved once, so that their files exist and the
    // exit has these tables to save.
    ASSERT_TRUE(LoadTrendLines());
    ASSERT_TRUE(LoadMemoFile());
    ASSERT_EQ(SaveTrendLines(), 0);
    ASSERT_EQ(SaveMemoFile(), 0);
    ASSERT_EQ(SaveSettings(), 0);
    ASSERT_EQ(SavePrivateSettings(), 0);
    SeriesBuffer scratch = NewSeriesBuffer();
    LoadDailySeries(CodeAt(1), scratch.get());
    scratch->bars[0].close += 1;
    ASSERT_EQ(SaveDailySeries(CodeAt(1), scratch.get()), 0);
    g_stockTable->records[2].lastBar.close += 1;
    // Taken after all the preparing saves, so that a difference at the end can come only from the
    // exit.
    const auto before = FilesUnder(root_);
    ResetUiEventLog();

    FileFaultPlan plan;
    // The fault strikes when a finished file is to replace the old one, and with no path given it
    // applies to every file. This tests that temporary files are cleared away too, since the
    // folder must match the one before.
    plan.operation = FileOperation::Replace;
    plan.error = kErrorAccessDenied;
    ArmFileFault(&plan);
    const int failed = SaveTablesForExit();
    DisarmFileFault();

    // Which tables a build keeps differs (the Windows build keeps more):
    // every file this test wrote is named, and one line per failure.
    char series[64];
    snprintf(series, sizeof series, kTextPriceSeriesSaveFailed, 1);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    const std::string text = g_uiEventLog.lastMessage;
    EXPECT_EQ(text.rfind(kTextExitSavesFailedHead, 0), 0u);
    // The message ends with the foot although stock.dat failed. Here vlmra.dat, the image that
    // would carry the request for a recalculation, was not saved either, so that sentence must not
    // appear.
    EXPECT_EQ(text.substr(text.size() - strlen(kTextExitSavesFailedFoot)), kTextExitSavesFailedFoot);
    for (const char* what : {"memo.dat", "tline.dat", static_cast<const char*>(series), "stock.dat", "vlmra.dat",
                             "vlmra_p2.dat"}) {
        char line[256];
        snprintf(line, sizeof line, kTextExitSaveFailedLine, what, kTextFileAccessDenied);
        EXPECT_NE(text.find(line), std::string::npos) << what;
    }
    const std::string lineStart = std::string(kTextExitSaveFailedLine).substr(0, 3);   // "\n" and the bullet
    int lines = 0;
    // Every failure line begins with the same three characters of the format, so counting them
    // counts the lines. The search goes on one character after each hit so that it moves forward.
    for (size_t at = text.find(lineStart); at != std::string::npos; at = text.find(lineStart, at + 1)) ++lines;
    EXPECT_EQ(lines, failed);
    // The loop above names six failures, the changed series among them. A build with more tables
    // may report more, so the number is only a lower bound.
    EXPECT_GE(failed, 6);
    EXPECT_EQ(FilesUnder(root_), before) << "no file was written, added or removed";
    FreeTrendLineTables();
    FreeMemoTable(g_memoTable);
    // The memo table is freed through its pointer, so the global is cleared here to keep a later
    // test from using freed memory.
    g_memoTable = nullptr;
}

// A full disk while stock.dat is written at exit: stock.dat keeps its
// former contents, the message says so with the full disk's words, and the
// settings image written after it still asks for the recalculation, so
// that the next start does not take the values on disk as current.
TEST_F(ExitSavesTest, AFullDiskAtTheStockTableKeepsTheRecalculationAskedFor)
{
    ASSERT_EQ(SaveSettings(), 0);
    g_settings.recalculationNeeded = 0;   // as this run's recalculation left it
    g_settings.pricesRead = 0;
    g_stockTable->records[2].lastBar.close += 1;
    // SetUp wrote this file before the close was changed, so equal bytes afterwards show that the
    // former table survived.
    const std::vector<uint8_t> formerTable = ReadBytes("stock.dat");
    ResetUiEventLog();
    FullDiskPlan plan;
    plan.name = "stock.dat";
    StartFullDiskAt(&plan);
    EXPECT_EQ(SaveTablesForExit(), 1);
    StopFullDisk();
    EXPECT_EQ(ReadBytes("stock.dat"), formerTable);
    // The part written before the disk was full must not stay behind under the temporary name.
    EXPECT_FALSE(Exists("stock.dat.~tmp"));
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), OneMessage({{"stock.dat", kTextFileDiskFull}}, true));
    // Clearing the settings in memory makes sure that the two marks checked below were read from
    // the saved file. Both were 0 before the exit, so the failed table must have set them.
    memset(&g_settings, 0, sizeof g_settings);
    LoadSettings();
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.pricesRead, 1) << "so that the next start offers it";
}

// Saved files whose backups could not be made are no failed files: they are
// named apart, and nothing says that they kept their former contents.
TEST_F(ExitSavesTest, AFileSavedWhoseBackupsFailedIsNamedApart)
{
    ASSERT_TRUE(LoadTrendLines());
    ASSERT_TRUE(LoadMemoFile());
    g_trendLines->count = 0;
    ResetUiEventLog();
    FullDiskPlan plan;
    plan.name = "BACKUP\\tline01.dat";
    StartFullDiskAt(&plan);
    // A failed backup copy still counts in the return value, although the table itself was
    // written.
    EXPECT_EQ(SaveTablesForExit(), 1);
    StopFullDisk();
    char line[256];
    snprintf(line, sizeof line, kTextExitSaveFailedLine, "tline.dat", kTextFileDiskFull);
    // The message has its own head and no foot, so nothing in it says that tline.dat failed. The
    // line with name and reason has the same form as for a failed save.
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), std::string(kTextExitBackupsFailedHead) + line);
    EXPECT_EQ(ReadBytes("tline.dat").size(), static_cast<size_t>(kTrendLineFileBytes)) << "tline.dat itself was saved";
    FreeTrendLineTables();
    FreeMemoTable(g_memoTable);
    g_memoTable = nullptr;
}

TEST_F(ExitSavesTest, AMonthlyBackupThatFailedIsNamedWithItsReason)
{
    // The argument is the result of the monthly backup. All tables are saved here, so the count of
    // failures is 0, and the message alone tells of error 112, a full disk.
    EXPECT_EQ(SaveTablesForExitAfterBackup(112), 0);
    char expected[512];
    snprintf(expected, sizeof expected, kTextExitMonthlyBackupFailed, kTextFileDiskFull);
    EXPECT_STREQ(g_uiEventLog.lastMessage, expected);
    EXPECT_EQ(g_uiEventLog.messages, 1);
}

// The five flags stand for the daily series, ratio files, stock table, groups and scenarios, in
// that order. The first four ask for a recalculation and mark the scenarios stale; unsaved
// scenarios only mark themselves stale. Only unsaved daily series move lastPriceDate back, from 11
// December to the 1 December of the start, because the files then end at the older date.
TEST(ExitSaveMarks, AMarkCallsATableCurrentOnlyWhenThatTableWasSaved)
{
    constexpr PackedDate kAtStart = PackDate(2026, 12, 1), kNow = PackDate(2026, 12, 11);
    struct Case {
        const char* name;
        UnsavedTables unsaved;
        bool recalculation, stale;
        PackedDate lastPriceDate;
    } cases[] = {
        {"every table saved", {}, false, false, kNow},
        {"daily series", {true, false, false, false, false}, true, true, kAtStart},
        {"ratio files", {false, true, false, false, false}, true, true, kNow},
        {"stock table", {false, false, true, false, false}, true, true, kNow},
        {"groups", {false, false, false, true, false}, true, true, kNow},
        {"scenarios", {false, false, false, false, true}, false, true, kNow},
    };
    // One image serves all cases and is cleared before each, so that a mark set by one case cannot
    // pass for the result of the next.
    auto settings = std::make_unique<SettingsImage>();
    for (const Case& c : cases) {
        *settings = SettingsImage{};
        settings->lastPriceDate = kNow;
        EXPECT_EQ(KeepMarksOfUnsavedTables(settings.get(), c.unsaved, kAtStart), c.recalculation) << c.name;
        EXPECT_EQ(settings->recalculationNeeded, c.recalculation ? 1 : 0) << c.name;
        EXPECT_EQ(settings->pricesRead, c.recalculation ? 1 : 0) << c.name;
        EXPECT_EQ(settings->scenarioStale, c.stale ? 1 : 0) << c.name;
        EXPECT_EQ(settings->lastPriceDate, c.lastPriceDate) << c.name;
    }
    // Marks already set stay set; a start without a date never gets 0 written.
    *settings = SettingsImage{};
    settings->recalculationNeeded = 1;
    settings->scenarioStale = 1;
    settings->lastPriceDate = kNow;
    // The result tells whether an unsaved table asked for a recalculation in this call. It is
    // false here although the mark is already set, and the mark must stay.
    EXPECT_FALSE(KeepMarksOfUnsavedTables(settings.get(), {}, kAtStart));
    EXPECT_EQ(settings->recalculationNeeded, 1);
    EXPECT_EQ(settings->scenarioStale, 1);
    EXPECT_TRUE(KeepMarksOfUnsavedTables(settings.get(), {true, false, false, false, false}, 0));
    EXPECT_EQ(settings->lastPriceDate, kNow);
}

TEST(FileErrorText, TheCommonWriteErrorsByNameAnyOtherByItsCode)
{
    // Several codes share a text: 32 and 33 both mean that the file is in use, 39 and 112 that the
    // disk is full.
    const struct {
        int32_t error;
        const char* text;
    } cases[] = {
        {5, kTextFileAccessDenied}, {19, kTextFileWriteProtected}, {32, kTextFileInUse},  {33, kTextFileInUse},
        {39, kTextFileDiskFull},    {112, kTextFileDiskFull},      {3, kTextFileFolderMissing},
        {183, kTextFileKeptUnreadable}, {8, kTextFileNoMemory},    {29, kTextFileWriteFailed},
    };
    char text[256];
    for (const auto& c : cases) {
        DescribeExitSaveError(c.error, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.error;
    }
    DescribeExitSaveError(1392, text, sizeof text);
    char expected[512], system[256];
    // Code 1392 has no text of its own. The expected text takes the system's words where the
    // platform supplies them and otherwise gives the code alone, so the test holds on either kind
    // of platform.
    if (PlatformSystemErrorText(1392, system, sizeof system))
        snprintf(expected, sizeof expected, kTextFileErrorCodeWithText, 1392, system);
    else
        snprintf(expected, sizeof expected, kTextFileErrorCode, 1392);
    EXPECT_STREQ(text, expected);
}

// ---------------------------------------------------------------------------

TEST_F(ExitSavesTest, ClosingForExitWritesTheChangedSeries)
{
    // All ten stocks are changed, so closing must write the whole set at once, unlike an idle
    // pass, which writes one. The last stock has i = 9, hence an open of 5 + 9 = 14 in its file.
    SeriesBuffer scratch = NewSeriesBuffer();
    for (int i = 0; i < 10; ++i) {
        LoadDailySeries(CodeAt(i), scratch.get());
        scratch->bars[1].open = 5 + i;
        ASSERT_EQ(SaveDailySeries(CodeAt(i), scratch.get()), 0);
    }
    EXPECT_EQ(CloseSheetsForExit(), 1);
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    EXPECT_EQ(ReadDayFileBytes(CodeAt(9))->bars[1].open, 14);
}

}  // namespace
