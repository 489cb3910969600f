// Fuzz target: the trend-line file tline.dat in both its sizes, and what
// the program then does with the lines. The first input byte chooses:
//   bits 0-1: the size: 0 the input as it is (mostly a size of no known
//             form), 1 the current form, 2 the older 76-byte records;
//   bit 2:    the rest of the input is repeated over the whole image, so
//             that every record sees it (else it is the image's start and
//             the remainder is zero);
//   bit 3:    the image goes through a file and LoadTrendLines (else it is
//             handed to LoadTrendLineImage directly).
// A loaded table must hold its count within 0..10000, a selected count
// equal to its flags and every record passing the loader's checks (a file
// that fails them loads nothing); the ladders, the alert
// checks and the texts must then run on it, and deletions must keep the
// count and the selection in step.
#include "FuzzSupport.h"

#include "chart/TessaroLadder.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineLabels.h"
#include "chart/TrendLines.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kFormSizes[] = {0, kTrendLineFileBytes, kOldTrendLineFileBytes, kTrendLineFileBytes};
const char* const kStocks[] = {"1001", "1301", "2001", "3001", "5001", "7203"};
constexpr int kStockCount = 6;

void PrepareTables()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    FillFuzzStockTable(kStocks, kStockCount);
    for (int i = 0; i < g_stockTable->count; ++i) {
        StockRecord& record = g_stockTable->records[i];
        record.monthlyBarCount = i;
        record.lastBar.date = PackDate(2024, 1 + i, 10 + i);
        for (auto& category : record.operandValues)
            for (int item = 0; item < kOperandItems; ++item) category[item] = (i * 37 + item) % 100 - 50;
    }
    if (!AllocTrendLineTables()) abort();
}

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    return FuzzImageOfForm(kFormSizes[selector & 3], (selector & 4) != 0, body, size);
}

void CheckTableShape(const TrendLineTable& table)
{
    FUZZ_CHECK(table.count >= 0 && table.count <= kMaxTrendLines);
    FUZZ_CHECK(table.selectedCount == CountSelectedTrendLines(table));
    for (int32_t i = 0; i < table.count; ++i) {
        const TrendLineRecord& line = table.records[i];
        FUZZ_CHECK(line.penWidth >= 1 && line.penWidth <= 3);
        FUZZ_CHECK(line.paneKind >= 0 && line.paneKind < kPaneKindCount);
        FUZZ_CHECK(line.period >= 0 && line.period <= 2);
        FUZZ_CHECK(line.alertKind >= 0 && line.alertKind <= 3);
        FUZZ_CHECK(line.labelSide >= 0 && line.labelSide <= 3);
        FUZZ_CHECK(line.buyRung >= kStopRung && line.buyRung <= kMaxLadderRungs);
        FUZZ_CHECK(line.shortRung >= kStopRung && line.shortRung <= kMaxLadderRungs);
    }
}

void ExerciseLines(size_t size)
{
    TrendLineTable& table = *g_trendLines;
    const int32_t lines = std::min(table.count, 64);
    char text[kLineLabelBytes];
    char condition[kConditionTextBytes];
    // A volume pane in shares, thousands or millions of shares.
    static constexpr int32_t kVolumeUnits[] = {1, 1000, 1000000};
    const int32_t volumeUnit = kVolumeUnits[size % 3];
    for (int s = 0; s < kStockCount; ++s) {
        TessaroLadder ladder;
        ComputeTessaroLadder(table, g_stockTable->records[s].info.code, &ladder);
        FUZZ_CHECK(ladder.buy.count <= kMaxLadderRungs && ladder.sell.count <= kMaxLadderRungs);
        for (int32_t i = 0; i < lines; ++i) {
            const TrendLineRecord& line = table.records[i];
            FormatLineValueLabel(line, line.paneKind, volumeUnit, ladder, "", text);
            int64_t profit = 0;
            if (LadderProfitAt(line, ladder, &profit)) FormatProfitLabel(profit, text);
            FormatMeasuringLabel(line, line.paneKind, volumeUnit, line.period, static_cast<int32_t>(size % 50), text);
        }
    }
    for (int32_t i = 0; i < lines; ++i) {
        CheckTrendLineAlert(i, (i & 1) != 0, false);
        FormatTrendLineCondition(table.records[i], condition);
        NoticeTexts notice;
        BuildNoticeTexts(table.records[i], LineOrderOutcome{true, false, 0}, &notice);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    PrepareTables();
    memset(&g_settings, 0, sizeof g_settings);
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);
    const bool knownSize = (selector & 3) != 0 || image.size() == static_cast<size_t>(kTrendLineFileBytes) ||
                           image.size() == static_cast<size_t>(kOldTrendLineFileBytes);

    if (selector & 8) {
        WriteFuzzFile(kTrendLineFile, image.data(), image.size());
        FUZZ_CHECK(LoadTrendLines());
        // A file that did not load is kept aside; the runs must not pile them up.
        if (LastTrendLineLoad().badFileKept) PlatformDeleteFile(LastTrendLineLoad().keptName);
    } else {
        const int result = LoadTrendLineImage(image.data(), static_cast<int64_t>(image.size()), g_trendLines);
        FUZZ_CHECK(knownSize || result == -1);
        if (result != 0) memset(g_trendLines, 0, sizeof(TrendLineTable));
    }
    CheckTableShape(*g_trendLines);
    // Whatever loaded passes the checks the loader makes, so that a save
    // may put it into the backups.
    FUZZ_CHECK(IsValidTrendLineTable(*g_trendLines));
    ExerciseLines(size);

    // Deletions keep the count and the selection in step.
    const int32_t count = g_trendLines->count;
    for (int32_t i = 0; i < count; i += 3) SelectTrendLine(i, true);
    const int32_t removed = RemoveSelectedTrendLines(g_trendLines, nullptr, nullptr);
    g_trendLines->selectedCount = 0;
    FUZZ_CHECK(g_trendLines->count == count - removed);
    FUZZ_CHECK(CountSelectedTrendLines(*g_trendLines) == 0);
    ReturnToFuzzStartFolder();
    return 0;
}
