// Fuzz target: the trend-line and memo files of a settings package merged
// into the user's tables. The first input byte chooses the kind (bit 0:
// memos; else bit 1: the old 76-byte trend-line form); the rest becomes
// the file: for trend lines repeated to the form's size, for memos as it
// is. The live tables hold a user's line and memo and a supplied one.
// Checked: the trend-line count stays within 0..10000 and no added line is
// armed, selected or hit; every memo text ends within its bytes.
#include "FuzzSupport.h"

#include "chart/Memos.h"
#include "chart/TrendLines.h"
#include "online/SettingsApply.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void FillLiveTables()
{
    if (!g_trendLines && !AllocTrendLineTables()) abort();
    memset(g_trendLines, 0, sizeof(TrendLineTable));
    g_trendLines->count = 2;
    for (int k = 0; k < 2; ++k) {
        TrendLineRecord& line = g_trendLines->records[k];
        line.code = PackCode('7', '2', '0', '3');
        line.value1 = 100 * (k + 1);
        line.penWidth = 2;
        line.fromDefault = k;
    }
    FreeMemoTable(g_memoTable);
    g_memoTable = AllocateMemoTable(2);
    if (!g_memoTable) abort();
    for (int k = 0; k < 2; ++k) {
        MemoRecord& memo = MemoRecords(g_memoTable)[k];
        memo.code = PackCode('7', '2', '0', '3');
        snprintf(memo.text, sizeof memo.text, "memo %d", k);
        memo.fromDefault = k;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    FillLiveTables();
    const uint8_t choice = data[0];
    if (choice & 1) {
        WriteFuzzFile("memo.pkg", data + 1, size - 1);
        MergeDownloadedMemos("memo.pkg");
        FUZZ_CHECK(g_memoTable != nullptr);
        for (int32_t k = 0; k < g_memoTable->count; ++k)
            FUZZ_CHECK(memchr(MemoRecords(g_memoTable)[k].text, 0, kMemoTextBytes) != nullptr);
    } else {
        const int64_t form = (choice & 2) ? kOldTrendLineFileBytes : kTrendLineFileBytes;
        const std::vector<uint8_t> image = FuzzImageOfForm(form, true, data + 1, size - 1);
        WriteFuzzFile("tline.pkg", image.data(), image.size());
        MergeDownloadedTrendLines("tline.pkg");
        FUZZ_CHECK(g_trendLines->count >= 0 && g_trendLines->count <= kMaxTrendLines);
        for (int32_t k = 0; k < g_trendLines->count; ++k) {
            const TrendLineRecord& line = g_trendLines->records[k];
            if (line.fromDefault != 1) continue;
            FUZZ_CHECK(line.orderState == 0 && line.orderId == 0 && line.hit == 0 && line.selected == 0);
        }
    }
    ReturnToFuzzStartFolder();
    return 0;
}
