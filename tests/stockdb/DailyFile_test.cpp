// The per-stock daily files in DAY: their layout, what a damaged or odd file
// loads as, the fixed cuts, and how read and write failures are handled.
#include "DailyPriceFixture.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/FileErrorsTexts.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/DailyFileDamageTexts.h"
#include "stockdb/PriceCache.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using DailyFileTest = DailyPriceTest;

// The fault noted for the stock's file in this session (None when none):
// told in a message of its own, whose line for the file gives the fault.
DailyFileFault NotedFault(PackedStockCode code)
{
    if (!IsDailyFileNotedDamaged(code)) return DailyFileFault::None;
    const UiEventLog saved = g_uiEventLog;
    TellDamagedDailyFiles();
    const std::string text = g_uiEventLog.lastMessage;
    g_uiEventLog = saved;
    const struct {
        DailyFileFault fault;
        const char* text;
    } kinds[] = {
        {DailyFileFault::CountBeyondCapacity, kTextDamageCountBeyondCapacity},
        {DailyFileFault::CountBeyondBars, kTextDamageCountBeyondBars},
        {DailyFileFault::CutShort, kTextDamageCutShort},
        {DailyFileFault::CutShort, kTextDamageCutBeforeBars},
        {DailyFileFault::TooLarge, kTextDamageTooLarge},
        {DailyFileFault::Unreadable, kTextDamageUnreadable},
    };
    // Each text up to its first number tells it from the others.
    for (const auto& kind : kinds) {
        const std::string text2 = kind.text;
        const std::string head = text2.substr(0, text2.find('%'));
        if (text.find(head) != std::string::npos) return kind.fault;
    }
    return DailyFileFault::None;
}

bool MessageHolds(const std::string& part) { return std::string(g_uiEventLog.lastMessage).find(part) != std::string::npos; }

uint32_t LittleEndianAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// A buffer full of junk, so that a loader that forgets a field shows it.
SeriesBuffer JunkSeries()
{
    SeriesBuffer series = NewSeriesBuffer();
    memset(series.get(), 0xAB, sizeof(PriceSeries));
    return series;
}

TEST_F(DailyFileTest, WrittenFileIsTheHeaderAndBarsLittleEndian)
{
    SeriesBuffer series = MakeSeries(0, 30, PackDate(2021, 3, 1), 2500);
    ASSERT_EQ(WriteDailyFile(Code("7203"), series.get()), 0);
    EXPECT_EQ(series->code, Code("7203"));   // the writer stamps the code

    std::vector<uint8_t> bytes = ReadBytes("DAY/7203");
    ASSERT_EQ(bytes.size(), 8u + 24u * 30u);
    EXPECT_EQ(LittleEndianAt(bytes, 0), 0x37323033u);
    EXPECT_EQ(LittleEndianAt(bytes, 4), 30u);
    // Bar 29: date, open, high, low, close, volume.
    size_t last = 8 + 24 * 29;
    EXPECT_EQ(LittleEndianAt(bytes, last), DateAfter(PackDate(2021, 3, 1), 29));
    EXPECT_EQ(LittleEndianAt(bytes, last + 4), 2529u);
    EXPECT_EQ(LittleEndianAt(bytes, last + 8), 2534u);
    EXPECT_EQ(LittleEndianAt(bytes, last + 12), 2524u);
    EXPECT_EQ(LittleEndianAt(bytes, last + 16), 2530u);
    EXPECT_EQ(LittleEndianAt(bytes, last + 20), 1029u);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(DailyFileTest, WriteThenReadGivesTheSameSeries)
{
    SeriesBuffer series = MakeSeries(Code("7203"), 30, PackDate(2021, 3, 1), 2500);
    ASSERT_EQ(WriteDailyFile(Code("7203"), series.get()), 0);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("7203"), loaded.get());
    EXPECT_EQ(loaded->code, Code("7203"));
    EXPECT_TRUE(SameBars(*loaded, *series));
}

TEST_F(DailyFileTest, ShorterSeriesTruncatesTheFile)
{
    ASSERT_EQ(WriteDailyFile(Code("7203"), MakeSeries(0, 30, PackDate(2021, 3, 1), 2500).get()), 0);
    SeriesBuffer shorter = MakeSeries(0, 5, PackDate(2022, 1, 4), 900);
    ASSERT_EQ(WriteDailyFile(Code("7203"), shorter.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/7203").size(), 8u + 24u * 5u);

    SeriesBuffer empty = NewSeriesBuffer();
    ASSERT_EQ(WriteDailyFile(Code("7203"), empty.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/7203").size(), 8u);
}

struct HeaderCountCase {
    const char* id;
    int32_t headerCount;
    int barsInFile;
    int trailingBytes;   // a partial bar after the whole ones
    int expectedCount;
    DailyFileFault fault;   // what is noted for the user
};

// The header is only believed within 0..5120 and as far as the file holds
// whole bars; a file that holds fewer bars than its header counts is noted
// damaged, nothing is shown on the reading thread.
TEST_F(DailyFileTest, HeaderCountIsBelievedOnlyWithinLimitsAndFileSize)
{
    const HeaderCountCase cases[] = {
        {"8-byte file with count 0", 0, 0, 0, 0, DailyFileFault::None},
        {"count 6000", 6000, 3, 0, 0, DailyFileFault::CountBeyondCapacity},
        {"count 5121", 5121, 5120, 0, 0, DailyFileFault::CountBeyondCapacity},
        {"negative count", -1, 3, 0, 0, DailyFileFault::CountBeyondCapacity},
        {"count beyond the bars held", 10, 3, 0, 3, DailyFileFault::CountBeyondBars},
        {"count beyond the bars, partial bar after them", 4, 3, 12, 3, DailyFileFault::CutShort},
        {"count below the bars held", 2, 5, 0, 2, DailyFileFault::None},
        {"count below the bars held, partial bar after them", 2, 5, 12, 2, DailyFileFault::None},
        {"full buffer", 5120, 5120, 0, 5120, DailyFileFault::None},
    };
    for (const HeaderCountCase& row : cases) {
        SCOPED_TRACE(row.id);
        ForgetDamagedDailyFiles();
        SeriesBuffer bars = MakeSeries(0, row.barsInFile, PackDate(2000, 1, 3), 100);
        std::vector<uint8_t> bytes(8 + 24 * static_cast<size_t>(row.barsInFile) + static_cast<size_t>(row.trailingBytes), 0x11);
        uint32_t code = Code("1301");
        memcpy(bytes.data(), &code, 4);
        memcpy(bytes.data() + 4, &row.headerCount, 4);
        memcpy(bytes.data() + 8, bars->bars, 24 * static_cast<size_t>(row.barsInFile));
        WriteBytes("DAY/1301", bytes);

        SeriesBuffer loaded = JunkSeries();
        ReadDailyFile(Code("1301"), loaded.get());
        EXPECT_EQ(loaded->code, Code("1301"));
        ASSERT_EQ(loaded->count, row.expectedCount);
        bars->count = row.expectedCount;
        EXPECT_TRUE(SameBars(*loaded, *bars));
        EXPECT_EQ(IsDailyFileNotedDamaged(Code("1301")), row.fault != DailyFileFault::None);
        EXPECT_EQ(NotedFault(Code("1301")), row.fault);
    }
    EXPECT_EQ(g_uiEventLog.errorBoxes + g_uiEventLog.messages, 0);
}

TEST_F(DailyFileTest, FilesWithoutAWholeHeaderOrTooLargeLoadEmpty)
{
    const struct {
        size_t size;
        DailyFileFault fault;
    } cases[] = {
        {0, DailyFileFault::None},   // a stock without prices yet
        {4, DailyFileFault::CutShort},
        {7, DailyFileFault::CutShort},
        {sizeof(PriceSeries) + 1, DailyFileFault::TooLarge},
    };
    // The record shows bars: a file too large must not be waited for either.
    FillStockTable({"1001", "1002", "1003", "1004", "1301"}, 250);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ForgetDamagedDailyFiles();
        WriteBytes("DAY/1301", std::vector<uint8_t>(c.size, 0x05));
        SeriesBuffer loaded = JunkSeries();
        ReadDailyFile(Code("1301"), loaded.get());
        EXPECT_EQ(loaded->count, 0);
        EXPECT_EQ(loaded->code, Code("1301"));
        EXPECT_EQ(NotedFault(Code("1301")), c.fault);
    }
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 0u);
    EXPECT_EQ(g_uiEventLog.errorBoxes + g_uiEventLog.messages, 0);
}

TEST_F(DailyFileTest, PricesBelowOneBecomeOneAndVolumeIsLeftAlone)
{
    std::vector<DailyBar> bars = {
        {PackDate(2020, 1, 6), 0, 510, 490, 500, 100},
        {PackDate(2020, 1, 7), 500, -3, 0, 0, -7},
        {PackDate(2020, 1, 8), -2147483647 - 1, 520, 480, 510, 0},
    };
    WriteRawDayFile("1301", Code("1301"), 3, bars);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("1301"), loaded.get());
    ASSERT_EQ(loaded->count, 3);
    EXPECT_EQ(loaded->bars[0].open, 1);
    EXPECT_EQ(loaded->bars[0].close, 500);
    EXPECT_EQ(loaded->bars[1].high, 1);
    EXPECT_EQ(loaded->bars[1].low, 1);
    EXPECT_EQ(loaded->bars[1].close, 1);
    EXPECT_EQ(loaded->bars[1].volume, -7);   // only the cache's copies zero volumes
    EXPECT_EQ(loaded->bars[2].open, 1);
    EXPECT_EQ(loaded->bars[2].low, 480);
}

TEST_F(DailyFileTest, OldNumericCodeInTheHeaderIsConverted)
{
    SeriesBuffer series = MakeSeries(0, 4, PackDate(1999, 12, 27), 300);
    std::vector<DailyBar> bars(series->bars, series->bars + 4);
    WriteRawDayFile("7203", 7203, 4, bars);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("7203"), loaded.get());
    EXPECT_EQ(loaded->code, Code("7203"));
    EXPECT_TRUE(SameBars(*loaded, *series));

    // Series files outside DAY (the time-back reference) get the same care.
    std::filesystem::create_directory(FullPath("REF"));
    WriteBytes("REF/7203", ReadBytes("DAY/7203"));
    loaded = JunkSeries();
    EXPECT_EQ(ReadSeriesFile("REF\\7203", loaded.get(), sizeof(PriceSeries)), 0);
    EXPECT_EQ(loaded->code, Code("7203"));
    EXPECT_EQ(loaded->count, 4);

    WriteRawDayFile("9984", Code("9984"), 4, bars);
    WriteBytes("REF/9984", ReadBytes("DAY/9984"));
    EXPECT_EQ(ReadSeriesFile("REF\\9984", loaded.get(), sizeof(PriceSeries)), 0);
    EXPECT_EQ(loaded->code, Code("9984"));
}

struct FixedCutCase {
    const char* code;
    PackedDate firstKept;
};

// Five stocks whose early bars are unusable are cut on every read.
TEST_F(DailyFileTest, FixedCutsDropBarsBeforeTheCutDate)
{
    const FixedCutCase cases[] = {
        {"8303", PackDate(2004, 2, 19)}, {"8198", PackDate(2004, 7, 29)}, {"6648", PackDate(2004, 11, 24)},
        {"8187", PackDate(2005, 9, 20)}, {"8304", PackDate(2006, 10, 31)},
    };
    for (const FixedCutCase& row : cases) {
        SCOPED_TRACE(row.code);
        // 400 days before the cut and 200 from it on.
        SeriesBuffer series = MakeSeries(Code(row.code), 600, DateAfter(row.firstKept, -400), 1000);
        WriteDayFile(*series);

        SeriesBuffer loaded = JunkSeries();
        ReadDailyFile(Code(row.code), loaded.get());
        ASSERT_EQ(loaded->count, 200);
        EXPECT_EQ(loaded->bars[0].date, row.firstKept);
        EXPECT_EQ(loaded->bars[0].open, 1400);
        EXPECT_EQ(loaded->bars[199].date, series->bars[599].date);
        EXPECT_EQ(loaded->code, Code(row.code));
    }
}

TEST_F(DailyFileTest, FixedCutKeepsTheFirstBarAfterAMissingCutDate)
{
    // "8303" from 2003, one bar every third day; 2004-02-19 itself has no bar.
    PackedDate cut = PackDate(2004, 2, 19);
    std::vector<DailyBar> bars;
    for (PackedDate date = PackDate(2003, 4, 1); bars.size() < 200; date = DateAfter(date, 3))
        if (date != cut) bars.push_back(DailyBar{date, 700, 710, 690, 705, 10});
    WriteRawDayFile("8303", Code("8303"), static_cast<int32_t>(bars.size()), bars);

    size_t firstKept = 0;
    while (bars[firstKept].date < cut) ++firstKept;
    ASSERT_GT(bars[firstKept].date, cut);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("8303"), loaded.get());
    ASSERT_EQ(loaded->count, static_cast<int32_t>(bars.size() - firstKept));
    EXPECT_EQ(loaded->bars[0].date, bars[firstKept].date);
    EXPECT_EQ(loaded->bars[loaded->count - 1].date, bars.back().date);
}

TEST_F(DailyFileTest, FixedCutLeavesOtherSeriesAlone)
{
    struct Case {
        const char* id;
        const char* code;
        PackedDate first;
        int count;
        int expectedCount;
    } cases[] = {
        {"cut stock starting on its cut date", "8303", PackDate(2004, 2, 19), 50, 50},
        {"cut stock starting after its cut date", "8304", PackDate(2010, 1, 4), 50, 50},
        {"other stock starting in 2003", "8305", PackDate(2003, 1, 6), 600, 600},
        {"cut stock with every bar before the cut", "8187", PackDate(2004, 1, 5), 100, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.id);
        SeriesBuffer series = MakeSeries(Code(row.code), row.count, row.first, 500);
        WriteDayFile(*series);
        SeriesBuffer loaded = JunkSeries();
        ReadDailyFile(Code(row.code), loaded.get());
        ASSERT_EQ(loaded->count, row.expectedCount);
        series->count = row.expectedCount;
        EXPECT_TRUE(SameBars(*loaded, *series));
    }
}

// A missing file stays missing: neither a wait nor a message, even when the
// stock's record claims bars.
TEST_F(DailyFileTest, MissingFileOrFolderIsSilentAndNotRetried)
{
    FillStockTable({"1001", "1002", "1003", "1004", "1005"}, 250);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("1003"), loaded.get());
    EXPECT_EQ(loaded->count, 0);
    EXPECT_EQ(loaded->code, Code("1003"));

    std::filesystem::remove_all(FullPath("DAY"));
    loaded = JunkSeries();
    ReadDailyFile(Code("1004"), loaded.get());
    EXPECT_EQ(loaded->count, 0);
    EXPECT_EQ(loaded->code, Code("1004"));

    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 0u);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

struct HeldFileCase {
    const char* id;
    const char* code;        // "1003" is in the table, "9999" is not
    int recordBars;
    uint64_t expectedSleep;  // three attempts, each followed by 3 s
    bool reported;
    int expectedOpens;       // each attempt opens up to three times
};

// A file another program holds is worth waiting for only when the record
// says the stock has bars; then the failure is reported: noted where it was
// read (a refresh worker may have read it) and told on the thread that asks.
TEST_F(DailyFileTest, HeldFileIsRetriedOnlyWhenTheRecordShowsBars)
{
    const HeldFileCase cases[] = {
        {"record shows bars", "1003", 1, 9000, true, 9},
        {"record shows no bars", "1003", 0, 0, false, 3},
        {"stock not in the table", "9999", 1, 0, false, 3},
    };
    FillStockTable({"1001", "1002", "1003", "1004", "1005"});
    for (const HeldFileCase& row : cases) {
        SCOPED_TRACE(row.id);
        ForgetDamagedDailyFiles();
        RecordOf("1003").dailyBarCount = row.recordBars;
        WriteDayFile(*MakeSeries(Code(row.code), 10, PackDate(2020, 1, 6), 100));
        ResetUiEventLog();
        g_platformTestHooks.sleptMilliseconds = 0;
        FileFaultPlan plan;
        plan.operation = FileOperation::Open;
        plan.pathPrefix = std::string("DAY\\") + row.code;
        plan.error = kErrorSharingViolation;
        ArmFileFault(&plan);

        SeriesBuffer loaded = JunkSeries();
        ReadDailyFile(Code(row.code), loaded.get());
        DisarmFileFault();

        EXPECT_EQ(loaded->count, 0);
        EXPECT_EQ(loaded->code, Code(row.code));
        EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), row.expectedSleep);
        EXPECT_EQ(plan.matchingCalls.load(), row.expectedOpens);
        EXPECT_EQ(g_uiEventLog.errorBoxes + g_uiEventLog.messages, 0) << "nothing shown by the reader";
        EXPECT_EQ(CountUntoldDamagedDailyFiles(), row.reported ? 1 : 0);
        TellDamagedDailyFiles();
        EXPECT_EQ(g_uiEventLog.messages, row.reported ? 1 : 0);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        if (row.reported) {
            char line[256];
            snprintf(line, sizeof line, kTextDamageUnreadable, kTextFileInUse);
            EXPECT_TRUE(MessageHolds(std::string("DAY\\") + row.code)) << g_uiEventLog.lastMessage;
            EXPECT_TRUE(MessageHolds(line));
        }
    }
}

TEST_F(DailyFileTest, HeldFileThatIsReleasedIsReadOnTheNextAttempt)
{
    FillStockTable({"1001", "1002", "1003", "1004", "1005"}, 10);
    SeriesBuffer series = MakeSeries(Code("1003"), 10, PackDate(2020, 1, 6), 100);
    WriteDayFile(*series);
    FileFaultPlan plan;
    plan.operation = FileOperation::Open;
    plan.pathPrefix = "DAY\\1003";
    plan.failuresLeft = 3;   // the three opens of the first attempt
    ArmFileFault(&plan);

    SeriesBuffer loaded = JunkSeries();
    ReadDailyFile(Code("1003"), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *series));
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 3000u);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(DailyFileTest, WriteMakesAMissingDayFolder)
{
    std::filesystem::remove_all(FullPath("DAY"));
    SeriesBuffer series = MakeSeries(0, 12, PackDate(2020, 1, 6), 100);
    EXPECT_EQ(WriteDailyFile(Code("1001"), series.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/1001").size(), 8u + 24u * 12u);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);

    SeriesBuffer loaded = NewSeriesBuffer();
    ReadDailyFile(Code("1001"), loaded.get());
    EXPECT_TRUE(SameBars(*loaded, *series));
}

TEST_F(DailyFileTest, FailedWriteIsReportedAndTheOldFileStays)
{
    SeriesBuffer old = MakeSeries(0, 12, PackDate(2020, 1, 6), 100);
    ASSERT_EQ(WriteDailyFile(Code("1001"), old.get()), 0);
    std::vector<uint8_t> before = ReadBytes("DAY/1001");

    FileFaultPlan plan;
    plan.operation = FileOperation::Open;
    plan.pathPrefix = "DAY\\1001";
    plan.error = kErrorAccessDenied;
    ArmFileFault(&plan);
    SeriesBuffer changed = MakeSeries(0, 40, PackDate(2021, 1, 6), 900);
    EXPECT_EQ(WriteDailyFile(Code("1001"), changed.get()), kErrorAccessDenied);
    DisarmFileFault();

    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
    EXPECT_EQ(ReadBytes("DAY/1001"), before);
}

// --- Damaged files: told once, never written ----------------------------------

// A stock with a file of 854 whole bars ending in June 2022, whose record
// claims the series up to December 2025.
class DamagedDailyFileTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1001", "1002", "1003", "1004", "1301"}, 3000);
        whole_ = MakeSeries(Code("1301"), 854, DateAfter(kLastWholeBar, -853), 500);
    }

    // The file as one of the faults leaves it; its bytes.
    std::vector<uint8_t> WriteDamaged(DailyFileFault fault, const char* code = "1301")
    {
        whole_->code = Code(code);
        const size_t wholeBytes = static_cast<size_t>(SeriesFileBytes(854));
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(whole_.get()),
                                   reinterpret_cast<const uint8_t*>(whole_.get()) + wholeBytes);
        int32_t count = 3000;
        if (fault == DailyFileFault::CountBeyondCapacity) count = 6000;
        memcpy(bytes.data() + 4, &count, 4);
        if (fault == DailyFileFault::CutShort) bytes.insert(bytes.end(), 10, 0x33);   // the start of bar 855
        WriteBytes(std::string("DAY/") + code, bytes);
        return bytes;
    }

    static constexpr PackedDate kLastWholeBar = PackDate(2022, 6, 30);
    SeriesBuffer whole_;
};

std::string LineOf(DailyFileFault fault)
{
    char line[512];
    switch (fault) {
    case DailyFileFault::CountBeyondCapacity: snprintf(line, sizeof line, kTextDamageCountBeyondCapacity, 6000, 5120); break;
    case DailyFileFault::CountBeyondBars:
        snprintf(line, sizeof line, kTextDamageCountBeyondBars, 3000, 854, 2022, 6, 30);
        break;
    case DailyFileFault::CutShort: snprintf(line, sizeof line, kTextDamageCutShort, 854, 2022, 6, 30); break;
    default: line[0] = 0; break;
    }
    return line;
}

TEST_F(DamagedDailyFileTest, TheUserIsToldOnceWhichFileOfWhichStockAndWhatWasUsed)
{
    const DailyFileFault faults[] = {DailyFileFault::CountBeyondCapacity, DailyFileFault::CountBeyondBars,
                                     DailyFileFault::CutShort};
    for (DailyFileFault fault : faults) {
        SCOPED_TRACE(LineOf(fault));
        ForgetDamagedDailyFiles();
        ResetUiEventLog();
        const std::vector<uint8_t> bytes = WriteDamaged(fault);
        SeriesBuffer loaded = JunkSeries();
        for (int read = 0; read < 3; ++read) LoadDailySeries(Code("1301"), loaded.get());
        FreeDailyCache();
        ASSERT_TRUE(InitDailyCache());
        ReadDailyFile(Code("1301"), loaded.get());   // read again from the file: still one note
        EXPECT_EQ(loaded->count, fault == DailyFileFault::CountBeyondCapacity ? 0 : 854);
        EXPECT_EQ(NewestBarDate(loaded.get()), fault == DailyFileFault::CountBeyondCapacity ? 0u : kLastWholeBar);
        EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);

        TellDamagedDailyFiles();
        TellDamagedDailyFiles();
        ASSERT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        char fileLine[256];
        snprintf(fileLine, sizeof fileLine, kTextDamagedFileLine, "1301", "1301", "Stock 1301");
        const std::string expected = std::string(kTextDamagedFilesHead) + "\n\n" + fileLine + LineOf(fault) + "\n\n" +
                                     kTextDamagedFileFoot + kTextDamagedFilesMend;
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), expected);
        EXPECT_EQ(ReadBytes("DAY/1301"), bytes);
    }
}

// What was read of a damaged file is less than it holds: no write of the
// session may put that over it, neither at once nor from the cache.
TEST_F(DamagedDailyFileTest, ANotedFileIsNeverWrittenInTheSession)
{
    const std::vector<uint8_t> bytes = WriteDamaged(DailyFileFault::CountBeyondCapacity);
    SeriesBuffer loaded = NewSeriesBuffer();
    LoadDailySeries(Code("1301"), loaded.get());
    ASSERT_TRUE(IsDailyFileNotedDamaged(Code("1301")));
    SeriesBuffer merged = MakeSeries(Code("1301"), 3, PackDate(2025, 12, 15), 700);

    EXPECT_EQ(SaveDailySeries(Code("1301"), merged.get()), 0);   // into the cached block
    EXPECT_EQ(FlushDailyCache(), 0);
    EXPECT_EQ(WriteDailyFile(Code("1301"), merged.get()), 0);
    EXPECT_EQ(FlushAndFreeDailyCache(), 0);
    EXPECT_EQ(SaveDailySeries(Code("1301"), merged.get()), 0);   // uncached: straight to the file
    EXPECT_EQ(ReadBytes("DAY/1301"), bytes);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);

    // Another stock's file is written as ever.
    EXPECT_EQ(WriteDailyFile(Code("1002"), merged.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/1002").size(), static_cast<size_t>(SeriesFileBytes(3)));
}

// A whole history fetched for a stock mends its file when every bar the file
// holds was read (cut, or fewer bars than counted); a file of which nothing
// could be believed stays, and so do other stocks' files.
TEST_F(DamagedDailyFileTest, AFetchedHistoryMendsOnlyACutOrShortFile)
{
    struct Row {
        const char* code;
        DailyFileFault fault;
        bool mended;
    };
    const Row rows[] = {{"1301", DailyFileFault::CutShort, true},
                        {"1002", DailyFileFault::CountBeyondBars, true},
                        {"1003", DailyFileFault::CountBeyondCapacity, false},
                        {"1004", DailyFileFault::CutShort, false}};   // another stock's release
    SeriesBuffer loaded = NewSeriesBuffer();
    std::vector<std::vector<uint8_t>> before;
    for (const Row& row : rows) {
        before.push_back(WriteDamaged(row.fault, row.code));
        ReadDailyFile(Code(row.code), loaded.get());
    }
    EXPECT_EQ(ReleaseShortDailyFilesForMending(Code("1301")), 1);
    EXPECT_EQ(ReleaseShortDailyFilesForMending(Code("1002")), 1);
    EXPECT_EQ(ReleaseShortDailyFilesForMending(Code("1003")), 0);
    SeriesBuffer merged = MakeSeries(Code("1301"), 3, PackDate(2025, 12, 15), 700);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(WriteDailyFile(Code(rows[i].code), merged.get()), 0);
        EXPECT_EQ(ReadBytes(std::string("DAY/") + rows[i].code) != before[i], rows[i].mended);
        EXPECT_TRUE(IsDailyFileNotedDamaged(Code(rows[i].code)));   // told once, whatever follows
    }
    EXPECT_EQ(ReleaseShortDailyFilesForMending(0), 1);   // every stock: the one left
    EXPECT_EQ(WriteDailyFile(Code("1004"), merged.get()), 0);
    EXPECT_EQ(ReadBytes("DAY/1004").size(), static_cast<size_t>(SeriesFileBytes(3)));
}

// Refresh workers read files side by side: each damaged file is noted once,
// whichever thread read it, and nothing is shown until the user-interface
// thread tells them, in one message.
TEST_F(DamagedDailyFileTest, FilesReadOnManyThreadsAreNotedOnceAndToldTogether)
{
    const char* codes[] = {"1001", "1002", "1003", "1004", "1301"};
    for (const char* code : codes) WriteDamaged(DailyFileFault::CutShort, code);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&codes] {
            SeriesBuffer series = NewSeriesBuffer();
            for (int round = 0; round < 5; ++round)
                for (const char* code : codes) ReadDailyFile(Code(code), series.get());
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(CountUntoldDamagedDailyFiles(), 5);
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);
    TellDamagedDailyFiles();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(CountUntoldDamagedDailyFiles(), 0);
    for (const char* code : codes) EXPECT_TRUE(MessageHolds(std::string("DAY\\") + code + "\x81\x69" + code)) << code;
    EXPECT_TRUE(MessageHolds(kTextDamagedFilesFoot));
}

TEST_F(DamagedDailyFileTest, BeyondTenFilesTheRestAreCounted)
{
    for (int i = 0; i < 13; ++i) {
        char code[8];
        snprintf(code, sizeof code, "2%03d", i);
        NoteDamagedDailyFile({Code(code), DailyFileFault::Unreadable, 0, 0, 0, kErrorReadFault});
    }
    TellDamagedDailyFiles();
    ASSERT_EQ(g_uiEventLog.messages, 1);
    char more[128];
    snprintf(more, sizeof more, kTextDamagedFilesMore, 3);
    EXPECT_TRUE(MessageHolds("DAY\\2009"));
    EXPECT_FALSE(MessageHolds("DAY\\2010"));
    EXPECT_TRUE(MessageHolds(more));
}

TEST(DailyFilePath, IsDayFolderAndTheCodeText)
{
    char path[64];
    MakeDailyFilePath(Code("7203"), path, sizeof path);
    EXPECT_STREQ(path, "DAY\\7203");
    MakeDailyFilePath(Code("I01"), path, sizeof path);
    EXPECT_STREQ(path, "DAY\\I01");
}

}  // namespace
