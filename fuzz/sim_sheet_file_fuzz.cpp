// Fuzz target: the result-sheet file (*.tsx) in its current "osTc" and its
// older "nsTc" form, and what the grid then does with the trades. The first
// input byte chooses:
//   bits 0-1: 0 the input as it is, 1 a current image, 2 an older image
//             (each 16 trades long, its magic set);
//   bit 2:    the rest of the input is repeated over the whole image (else
//             it is the image's start and the remainder is zero);
//   bit 3:    the counts are made plausible (trades, members, conditions,
//             operand stride), so that the conversions run;
//   bit 4:    the image goes through a file and ReadSimSheetFile.
// A sheet that loaded must hold its counts within their room, terminated
// texts, widths within 10..256, no run-time state, the current stride; its
// cells, sort, deletion and clipboard text must then run, and a save must
// read back the same.
#include "FuzzSupport.h"

#include "simulator/SimSheetFile.h"
#include "simulator/TradeGrid.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kFormTrades = 16;
constexpr int64_t kCurrentForm = 187620 + 240 * kFormTrades + 4;
constexpr int64_t kOldForm = 97620 + 232 * kFormTrades;
constexpr size_t kOldBlockBytes = 31328, kOldGroupBytes = 10440;
const char* const kStocks[] = {"1001", "1301", "2001", "3001", "7203"};

template <typename T> void Put(std::vector<uint8_t>& image, size_t at, T value)
{
    if (at + sizeof value <= image.size()) memcpy(image.data() + at, &value, sizeof value);
}

template <typename T> T Get(const std::vector<uint8_t>& image, size_t at)
{
    T value{};
    if (at + sizeof value <= image.size()) memcpy(&value, image.data() + at, sizeof value);
    return value;
}

void MakeGroupPlausible(std::vector<uint8_t>& image, size_t group, bool withConditions)
{
    Put(image, group + offsetof(StockGroup, memberCount), Get<uint32_t>(image, group + 432) % 9);
    if (withConditions)
        Put(image, group + offsetof(StockGroup, conditionCount),
            static_cast<int16_t>(Get<uint16_t>(image, group + 68) % (kMaxConditions + 1)));
}

void MakeCountsPlausible(std::vector<uint8_t>& image, bool old)
{
    const size_t blockBytes = old ? kOldBlockBytes : sizeof(SheetSignalBlock);
    const size_t groupBytes = old ? kOldGroupBytes : sizeof(StockGroup);
    for (size_t b = 0; b < 3; ++b) {
        const size_t block = 2008 + blockBytes * b;
        MakeGroupPlausible(image, block, true);
        MakeGroupPlausible(image, block + groupBytes + 8, false);
        MakeGroupPlausible(image, block + 2 * groupBytes + 8, false);
    }
    const size_t stride = old ? 95992 : offsetof(SimSheet, itemsPerTimeframe);
    Put(image, stride, static_cast<int32_t>(Get<uint32_t>(image, stride) % 120));
    const size_t count = old ? 97616 : offsetof(SimSheet, tradeCount);
    Put(image, count, static_cast<int32_t>(Get<uint32_t>(image, count) % (kFormTrades + 1)));
}

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    const int form = selector & 3;
    if (form == 0 || form == 3) return std::vector<uint8_t>(body, body + size);
    const bool old = form == 2;
    std::vector<uint8_t> image = FuzzImageOfForm(old ? kOldForm : kCurrentForm, (selector & 4) != 0, body, size);
    Put(image, 0, old ? kOldSimSheetMagic : kSimSheetMagic);
    if (selector & 8) MakeCountsPlausible(image, old);
    return image;
}

void CheckGroupShape(const StockGroup& group)
{
    FUZZ_CHECK(group.memberCount >= 0 && group.memberCount <= kMaxGroupMembers);
    FUZZ_CHECK(group.conditionCount >= 0 && group.conditionCount <= kMaxConditions);
    FUZZ_CHECK(memchr(group.name, 0, sizeof group.name) != nullptr);
}

void CheckSheetShape(const SimSheet& sheet)
{
    FUZZ_CHECK(sheet.magic == kSimSheetMagic);
    FUZZ_CHECK(sheet.tradeCount >= 0 && sheet.tradeCount <= kMaxSheetTrades);
    FUZZ_CHECK(sheet.itemsPerTimeframe == kItemsPerTimeframe);
    FUZZ_CHECK(sheet.anchorRow == -1 && sheet.shownView == 0 && sheet.findBoxShown == 0 && sheet.modified == 0);
    FUZZ_CHECK((sheet.realSimBufferWord | sheet.viewBlockWord | sheet.findBoxWord | sheet.tradeGridWord) == 0);
    FUZZ_CHECK(sheet.hasPath == 0 && sheet.path[0] == 0);
    FUZZ_CHECK(sheet.placement.length == 0 || IsUsablePlacement(sheet.placement));
    for (int32_t width : sheet.tradeColumnWidths) FUZZ_CHECK(width >= kTradeMinWidth && width <= kTradeMaxWidth);
    for (int32_t width : sheet.realColumnWidths) FUZZ_CHECK(width >= kTradeMinWidth && width <= kTradeMaxWidth);
    for (const RealSimParams& params : sheet.realSim) {
        FUZZ_CHECK(params.priorityCondition >= 0 && params.priorityCondition < kValueColumns);
        FUZZ_CHECK(params.marginRatePercent > 0 && params.buyerInterestPercent > 0 && params.feePerTrade >= 0);
        FUZZ_CHECK(params.startCapital >= kRealSimMinCapital && params.startCapital <= kRealSimMaxCapital);
        FUZZ_CHECK(params.cashAccount == 0 || params.cashAccount == 1);
    }
    for (const auto& name : sheet.conditionColumnNames) FUZZ_CHECK(memchr(name, 0, sizeof name) != nullptr);
    FUZZ_CHECK(memchr(sheet.scenario.name, 0, sizeof sheet.scenario.name) != nullptr);
    for (const SheetSignalBlock* block : {&sheet.entryBlock, &sheet.takeProfitBlock, &sheet.lossCutBlock}) {
        CheckGroupShape(block->group);
        CheckGroupShape(block->memberList);
        CheckGroupShape(block->excludedList);
    }
}

void ExerciseTrades(SimSheet* sheet, size_t size)
{
    char text[kTradeCellTextBytes];
    const int rows = sheet->tradeCount < 8 ? sheet->tradeCount : 8;
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column < kTradeColumns + 1; ++column) {
            int align = -1;
            const double value = FormatTradeCell(*sheet, column, row, text, sizeof text, &align);
            FUZZ_CHECK(strlen(text) < kTradeCellTextBytes);
            FUZZ_CHECK(TradeCellColorEntry(value, text, align) >= -1);
        }
    FUZZ_CHECK(SortTradesBy(sheet, static_cast<int>(size % kTradeColumns), (size & 1) != 0));
    FUZZ_CHECK(CountSelectedTrades(*sheet) == 0);
    ClickTradeRow(sheet, static_cast<int>(size % 5), false, false);
    ClickTradeRow(sheet, static_cast<int>(size % 11), false, true);
    std::vector<char> clip(FormatSelectedTradesText(*sheet, nullptr, 0));
    FUZZ_CHECK(FormatSelectedTradesText(*sheet, clip.data(), clip.size()) == clip.size());
    FUZZ_CHECK(clip.back() == 0);
    const int before = sheet->tradeCount, selected = CountSelectedTrades(*sheet);
    FUZZ_CHECK(DeleteSelectedTrades(sheet) == selected && sheet->tradeCount == before - selected);
}

// What was saved reads back byte for byte (bar the reset run-time fields).
void CheckRoundTrip(const SimSheet& sheet)
{
    FUZZ_CHECK(WriteSimSheetFile("round.tsx", sheet) == 0);
    static SimSheet back;
    memset(&back, 0, sizeof back);
    FUZZ_CHECK(ReadSimSheetFile("round.tsx", &back) == SimSheetRead::Loaded);
    FUZZ_CHECK(back.tradeCount == sheet.tradeCount);
    FUZZ_CHECK(memcmp(back.trades, sheet.trades, sizeof(TradeRecord) * sheet.tradeCount) == 0);
    FUZZ_CHECK(memcmp(&back.scenario, &sheet.scenario, offsetof(SimSheet, trades) - offsetof(SimSheet, scenario)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        FillFuzzStockTable(kStocks, 5);
    }
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);
    static SimSheet sheet;
    memset(&sheet, 0, sizeof sheet);
    SimSheetRead read;
    if (selector & 16) {
        WriteFuzzFile("fuzz.tsx", image.data(), image.size());
        read = ReadSimSheetFile("fuzz.tsx", &sheet);
    } else {
        read = ParseSimSheetImage(image.data(), static_cast<int64_t>(image.size()), &sheet);
    }
    FUZZ_CHECK(read != SimSheetRead::ReadError && read != SimSheetRead::NoMemory);
    FUZZ_CHECK(read == SimSheetRead::Loaded || read == SimSheetRead::Converted || SimSheetReadMessage(read)[0] != 0);
    if (read == SimSheetRead::Loaded || read == SimSheetRead::Converted) {
        CheckSheetShape(sheet);
        CheckRoundTrip(sheet);
        ExerciseTrades(&sheet, size);
    }
    ReturnToFuzzStartFolder();
    return 0;
}
