/*
 * Turns the bytes of a result sheet's file into a SimSheet and back, and fills a new sheet with
 * its defaults. A read goes from ReadSimSheetFile to ParseSimSheetImage, where CopyCurrentImage or
 * ConvertOldImage fills the caller's zeroed block. Counts and texts are checked next, then
 * FixUpLoadedSheet brings codes, operands and widths into their current form, and the records are
 * checked last. This order matters: the fix-ups loop over the counts, and the record checks expect
 * converted codes. Saving writes the block's bytes up to the last trade, while the default column
 * widths live in a file of their own.
 */
#include "simulator/SimSheetFile.h"

#include "analysis/GroupFile.h"
#include "platform/Platform.h"
#include "simulator/Scenarios.h"
#include "simulator/SimSheetFileTexts.h"
#include "stockdb/RecordChecks.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kDefaultTradeWidth = 76;
constexpr int32_t kDefaultRealWidth = 76;
constexpr int64_t kCapitalCeiling = 10000000;
constexpr int64_t kGuideAtCeiling = 1000000;
constexpr double kNewMarginRatePercent = 30.0;
constexpr double kNewBuyerInterestPercent = 2.6;

// The older "nsTc" form.
constexpr int64_t kOldBlocksAt = 2008;
// Three groups of 10,440 bytes and two 4-byte counts give 31,328; three such blocks from 2,008 on
// end at 95,992, where the tail begins.
constexpr int64_t kOldBlockBytes = 31328;
// The 436-byte head and 5,000 codes of 2 bytes end at 10,436, within the group's 10,440.
constexpr int64_t kOldGroupBytes = 10440;
constexpr int64_t kGroupHeadBytes = offsetof(StockGroup, members);   // 436, the count at +432
constexpr int64_t kOldTailAt = 95992;                                // items per timeframe .. TradeCount
constexpr int64_t kOldTradeCountAt = 97616;
constexpr int64_t kOldTradesAt = 97620;
constexpr int64_t kOldTradeBytes = 232;
constexpr int64_t kCurrentTailAt = offsetof(SimSheet, itemsPerTimeframe);
// ConvertOldImage copies the tail in one piece, so both forms must keep the same layout here. The
// old tail has 97,620 - 95,992 = 1,628 bytes; a field added to this part of SimSheet would make
// the copy run on into the old trades.
constexpr int64_t kTailBytes = offsetof(SimSheet, trades) - kCurrentTailAt;   // up to and with TradeCount

int32_t ReadI32(const uint8_t* bytes)
{
    // Copied rather than read through a cast pointer, since an offset into the image need not be
    // aligned for the type.
    int32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

int16_t ReadI16(const uint8_t* bytes)
{
    int16_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// The first trade's code, or the first member, below the packed "0000":
// the numbers of an old file, converted all together.
void ConvertNumericCodes(PackedStockCode* codes, int32_t count)
{
    // The count is tested first, so the unused first slot of an empty list decides nothing. A
    // packed code in front leaves the whole array as it is, whatever follows it.
    if (count <= 0 || !IsOldNumericCode(codes[0])) return;
    for (int32_t i = 0; i < count; ++i) codes[i] = NumberToStockCode(codes[i]);
}

void ConvertGroupCodes(StockGroup* group)
{
    ConvertNumericCodes(group->members, group->memberCount);
}

SheetSignalBlock* BlockOf(SimSheet* sheet, int b)
{
    // Every b other than 0 and 1 gives the loss-cut block, so callers stay within 0 to 2.
    // ConvertOldImage relies on this order for the blocks of the old file.
    return b == 0 ? &sheet->entryBlock : (b == 1 ? &sheet->takeProfitBlock : &sheet->lossCutBlock);
}

bool GroupCountsFit(const StockGroup& group)
{
    // A full group of 5,000 members passes, 5,001 does not. Later loops over the members trust
    // memberCount, so this check has to come before the fix-ups.
    return group.memberCount >= 0 && group.memberCount <= kMaxGroupMembers && group.conditionCount >= 0 &&
           group.conditionCount <= kMaxConditions;
}

bool SignalBlocksFit(SimSheet* sheet)
{
    for (int b = 0; b < 3; ++b) {
        const SheetSignalBlock& block = *BlockOf(sheet, b);
        // The lists have the shape of a group: their counts are held to the same rooms.
        if (!GroupCountsFit(block.group) || !GroupCountsFit(block.memberList) || !GroupCountsFit(block.excludedList))
            return false;
    }
    return true;
}

void TerminateText(char* text, size_t size) { text[size - 1] = 0; }

constexpr int16_t kExitReasons[] = {kExitOpenAfterDays, kExitCloseAfterDays, kExitStopIntraday, kExitStopNextOpen,
                                    kExitTakeIntraday,  kExitTakeNextOpen,   kExitTakeSignal,   kExitLossSignal,
                                    kExitEndOfData};

bool IsKnownExitReason(int16_t reason)
{
    return std::find(std::begin(kExitReasons), std::end(kExitReasons), reason) != std::end(kExitReasons);
}

// A recorded trade as the back-test writes it: the exit is always recorded.
bool IsValidTrade(const TradeRecord& trade)
{
    return trade.selected <= 1 && trade.side <= 1 && IsStoredStockCode(trade.code) && IsStoredDate(trade.entryDate) &&
           IsStoredDate(trade.exitDate) && trade.entryPrice > 0 && trade.exitPrice >= 0 && trade.shares > 0 &&
           trade.daysHeld >= 0 && IsKnownExitReason(trade.exitReason);
}

bool AreMembersValid(const StockGroup& group)
{
    for (int32_t m = 0; m < group.memberCount; ++m)
        if (!IsStoredStockCode(group.members[m])) return false;
    return true;
}

// Every text the file holds ends within its field.
bool AreTextsTerminated(SimSheet* sheet)
{
    // The stored path is checked although FixUpLoadedSheet clears it later: a file with an
    // unterminated path is refused as well.
    if (!IsTerminatedText(sheet->path, sizeof sheet->path)) return false;
    if (!IsTerminatedText(sheet->scenario.name, sizeof sheet->scenario.name)) return false;
    for (const auto& name : sheet->conditionColumnNames)
        if (!IsTerminatedText(name, sizeof name)) return false;
    for (int b = 0; b < 3; ++b) {
        const SheetSignalBlock& block = *BlockOf(sheet, b);
        for (const StockGroup* group : {&block.group, &block.memberList, &block.excludedList})
            if (!IsTerminatedText(group->name, sizeof group->name)) return false;
    }
    return true;
}

// After the fix-ups (codes converted): the tested scenario, the members of
// the copied groups and every trade as the program writes them.
bool AreRecordsValid(SimSheet* sheet)
{
    if (!IsValidScenario(sheet->scenario)) return false;
    for (int b = 0; b < 3; ++b) {
        const SheetSignalBlock& block = *BlockOf(sheet, b);
        if (!AreMembersValid(block.group) || !AreMembersValid(block.memberList) || !AreMembersValid(block.excludedList))
            return false;
    }
    for (int32_t i = 0; i < sheet->tradeCount; ++i)
        if (!IsValidTrade(sheet->trades[i])) return false;
    return true;
}

// A text of the file ends within its field, zero or not.
void TerminateTexts(SimSheet* sheet)
{
    // AreTextsTerminated has passed by now, so each text already ends inside its field and none is
    // shortened; only bytes behind a text's end can change.
    TerminateText(sheet->path, sizeof sheet->path);
    for (auto& name : sheet->conditionColumnNames) TerminateText(name, sizeof name);
    TerminateText(sheet->scenario.name, sizeof sheet->scenario.name);
    for (int b = 0; b < 3; ++b) {
        SheetSignalBlock* block = BlockOf(sheet, b);
        TerminateText(block->group.name, sizeof block->group.name);
        TerminateText(block->memberList.name, sizeof block->memberList.name);
        TerminateText(block->excludedList.name, sizeof block->excludedList.name);
    }
}

// Nothing of a running window comes from a file.
void ResetRunTimeFields(SimSheet* sheet)
{
    sheet->gridWidth = sheet->gridHeight = 0;
    sheet->rowHeight = sheet->charWidth = sheet->capsWidth = 0;
    sheet->realSimBufferWord = 0;
    sheet->viewBlockWord = 0;
    memset(sheet->paintRect, 0, sizeof sheet->paintRect);
    sheet->findBoxWord = sheet->findBoxProcWord = 0;
    sheet->findBoxShown = 0;
    sheet->statusBarWord = sheet->tabControlWord = 0;
    sheet->shownView = 0;
    sheet->tradeGridWord = sheet->realGridWord = 0;
    // Row 0 is a real row, so no anchor has to be -1 and not the zero used for the other fields.
    sheet->anchorRow = -1;
}

void ClampWidths(SimSheet* sheet)
{
    for (int32_t& width : sheet->tradeColumnWidths) width = ClampColumnWidth(width);
    for (int32_t& width : sheet->realColumnWidths) width = ClampColumnWidth(width);
    // Summed after the clamping, so the sums match the widths in use and replace whatever the file
    // held.
    sheet->tradeScrollWidth = SumTradeScrollWidth(*sheet);
    sheet->realScrollWidth = SumRealScrollWidth(*sheet);
}

// The fix-ups every loaded sheet goes through; false when the operand
// stride cannot be converted from.
bool FixUpLoadedSheet(SimSheet* sheet)
{
    // The first trade decides for all of them, as the first member does for a group. A sheet from
    // ConvertOldImage still holds plain numbers such as 7203 at this point.
    if (sheet->tradeCount > 0 && IsOldNumericCode(sheet->trades[0].code))
        for (int i = 0; i < sheet->tradeCount; ++i) sheet->trades[i].code = NumberToStockCode(sheet->trades[i].code);
    for (int b = 0; b < 3; ++b) {
        SheetSignalBlock* block = BlockOf(sheet, b);
        ConvertGroupCodes(&block->group);
        ConvertGroupCodes(&block->memberList);
        ConvertGroupCodes(&block->excludedList);
    }
    if (sheet->itemsPerTimeframe != kItemsPerTimeframe) {
        // The conversion divides by the stride.
        if (sheet->itemsPerTimeframe <= 0) return false;
        for (int b = 0; b < 3; ++b)
            ConvertGroupOperands(&BlockOf(sheet, b)->group, static_cast<uint32_t>(sheet->itemsPerTimeframe));
        // The new stride is stored with the renumbered operands; otherwise the sheet, once saved
        // and read again, would be renumbered a second time.
        sheet->itemsPerTimeframe = kItemsPerTimeframe;
    }
    TerminateTexts(sheet);
    RepairRealSimParams(sheet);
    ResetRunTimeFields(sheet);
    ClampWidths(sheet);
    // A zeroed placement has length 0, so IsUsablePlacement refuses it from then on and it stands
    // for "no placement".
    if (!IsUsablePlacement(sheet->placement)) memset(&sheet->placement, 0, sizeof sheet->placement);
    // Cleared after the conversions and repairs, so a freshly loaded sheet counts as unmodified
    // even when they changed it.
    sheet->modified = 0;
    // The path inside the file is dropped; the sheet gets one again through SetSimSheetPath or
    // MarkSimSheetSaved.
    sheet->hasPath = 0;
    memset(sheet->path, 0, sizeof sheet->path);
    return true;
}

// One old group or list: the head as it is, each i16 code widened.
bool ConvertOldGroup(const uint8_t* old, StockGroup* group)
{
    memcpy(group, old, static_cast<size_t>(kGroupHeadBytes));
    // The count arrives with the head just copied and must be tested before the loop, which would
    // otherwise run past the member array.
    if (group->memberCount < 0 || group->memberCount > kMaxGroupMembers) return false;
    for (int32_t m = 0; m < group->memberCount; ++m)
        group->members[m] = static_cast<uint32_t>(static_cast<int32_t>(ReadI16(old + kGroupHeadBytes + 2 * m)));
    return true;
}

SimSheetRead ConvertOldImage(const uint8_t* image, int64_t size, SimSheet* out)
{
    if (size < kOldTradesAt) return SimSheetRead::Damaged;
    const int32_t count = ReadI32(image + kOldTradeCountAt);
    // Tested before anything is written to out. Three trades, for example, need 97,620 + 3 x 232 =
    // 98,316 bytes.
    if (count < 0 || count > kMaxSheetTrades || size < kOldTradesAt + kOldTradeBytes * count)
        return SimSheetRead::Damaged;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    // The part before the signal blocks has the same layout in both forms. It brings the old magic
    // along, which ParseSimSheetImage replaces.
    memcpy(bytes, image, static_cast<size_t>(kOldBlocksAt));
    memcpy(bytes + kCurrentTailAt, image + kOldTailAt, static_cast<size_t>(kTailBytes));
    for (int b = 0; b < 3; ++b) {
        const uint8_t* old = image + kOldBlocksAt + kOldBlockBytes * b;
        SheetSignalBlock* block = BlockOf(out, b);
        if (!ConvertOldGroup(old, &block->group)) return SimSheetRead::Damaged;
        // The two list counts lie between the block's group and its lists: at 10,440 and 10,444,
        // with the lists following at 10,448 and 20,888.
        block->memberListCount = ReadI32(old + kOldGroupBytes);
        block->excludedListCount = ReadI32(old + kOldGroupBytes + 4);
        if (!ConvertOldGroup(old + kOldGroupBytes + 8, &block->memberList) ||
            !ConvertOldGroup(old + kOldGroupBytes * 2 + 8, &block->excludedList))
            return SimSheetRead::Damaged;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* old = image + kOldTradesAt + kOldTradeBytes * i;
        TradeRecord& trade = out->trades[i];
        // Bytes 4 to 231 keep their offsets, and the 8 bytes by which the current record is longer
        // stay zero from the caller. The code is set after the copy, so the copy cannot overwrite
        // it.
        memcpy(reinterpret_cast<uint8_t*>(&trade) + 4, old + 4, static_cast<size_t>(kOldTradeBytes - 4));
        trade.code = static_cast<uint32_t>(static_cast<int32_t>(ReadI16(old + 6)));
    }
    return SimSheetRead::Converted;
}

SimSheetRead CopyCurrentImage(const uint8_t* image, int64_t size, SimSheet* out)
{
    if (size < kSimSheetFixedBytes) return SimSheetRead::Damaged;
    const int32_t count = ReadI32(image + offsetof(SimSheet, tradeCount));
    // The count's range is tested first, which keeps 240 * count small enough for 32 bits. The
    // size is measured to the end of the last trade: three trades need 187,620 + 720 = 188,340
    // bytes, 4 fewer than SimSheetFileBytes gives.
    if (count < 0 || count > kMaxSheetTrades || size < static_cast<int64_t>(offsetof(SimSheet, trades)) + 240 * count)
        return SimSheetRead::Damaged;
    // ParseSimSheetImage has already refused sizes above sizeof(SimSheet), which this copy relies
    // on. Trade slots beyond the file's end keep the caller's zeros.
    memcpy(out, image, static_cast<size_t>(size));
    return SimSheetRead::Loaded;
}

}  // namespace

BacktestSettings g_backtestSettings = {};

void ResetBacktestSettings()
{
    g_backtestSettings = {};
    g_backtestSettings.purchaseAmount = 1000000;
    g_backtestSettings.considerSlippage = 1;
    g_backtestSettings.periodMode = kPeriodRecentMonths;
    g_backtestSettings.recentMonths = 12;
}

const char* SimSheetReadMessage(SimSheetRead result)
{
    switch (result) {
    case SimSheetRead::NotSheet: return kTextSheetNotResultFile;
    case SimSheetRead::Damaged: return kTextSheetDamaged;
    case SimSheetRead::TooOld: return kTextSimSheetTooOld;
    case SimSheetRead::ReadError: return kTextSimSheetReadError;
    case SimSheetRead::NoMemory: return kTextSheetNoMemory;
    default: return "";
    }
}

int32_t ClampColumnWidth(int32_t width) { return std::clamp(width, kTradeMinWidth, kTradeMaxWidth); }

int32_t SumTradeScrollWidth(const SimSheet& sheet)
{
    int32_t sum = 0;
    // Columns 0 and 1 are left out. With the default widths the other 27 give 24 x 76 + 2 x 50 +
    // 96 = 2,020.
    for (int c = 2; c < kTradeGridColumns; ++c) sum += sheet.tradeColumnWidths[c];
    return sum;
}

int32_t SumRealScrollWidth(const SimSheet& sheet)
{
    int32_t sum = 0;
    // Here every column counts: the default widths give 8 x 76 + 3 x 50 + 96 = 854.
    for (int c = 0; c < kRealGridColumns; ++c) sum += sheet.realColumnWidths[c];
    return sum;
}

RealSimParams NewRealSimParams(int32_t purchaseAmount, int index)
{
    RealSimParams params = {};
    // Multiplied in 64 bits, since an amount of 300,000,000 would give 3,000,000,000 and overflow
    // 32 bits.
    const int64_t capital = 10 * static_cast<int64_t>(purchaseAmount);
    // An amount of 1,000,000 gives exactly 10,000,000 and is not above the ceiling; 1,500,000
    // would give 15,000,000 and gets capital 10,000,000 with guide 1,000,000. An amount of 200,000
    // gives 2,000,000 and keeps 200,000 as its guide.
    const bool ceiling = capital > kCapitalCeiling;
    params.startCapital = static_cast<int32_t>(ceiling ? kCapitalCeiling : capital);
    params.purchaseGuide = static_cast<int32_t>(ceiling ? kGuideAtCeiling : purchaseAmount);
    params.priorityCondition = index;
    params.heldStocksLast = 1;
    params.marginRatePercent = kNewMarginRatePercent;
    params.reserved32 = 20.0;
    params.buyerInterestPercent = kNewBuyerInterestPercent;
    params.wholePeriod = 1;
    return params;
}

int RepairRealSimParams(SimSheet* sheet)
{
    int repaired = 0;
    for (int n = 0; n < kRealSimulators; ++n) {
        RealSimParams& params = sheet->realSim[n];
        // The replacement values come from the sheet's own purchase amount, not from
        // g_backtestSettings, which belongs to the next run.
        const RealSimParams fresh = NewRealSimParams(sheet->settings.purchaseAmount, n);
        const RealSimParams before = params;
        // The priority column indexes the values and the names.
        if (params.priorityCondition < 0 || params.priorityCondition >= kValueColumns)
            params.priorityCondition = fresh.priorityCondition;
        // Written as "not above 0" so that a NaN is caught too.
        if (!(params.marginRatePercent > 0) || !std::isfinite(params.marginRatePercent))
            params.marginRatePercent = kNewMarginRatePercent;
        if (!(params.buyerInterestPercent > 0) || !std::isfinite(params.buyerInterestPercent))
            params.buyerInterestPercent = kNewBuyerInterestPercent;
        if (params.feePerTrade < 0) params.feePerTrade = 0;
        if (params.startCapital < kRealSimMinCapital || params.startCapital > kRealSimMaxCapital)
            params.startCapital = std::clamp(fresh.startCapital, kRealSimMinCapital, kRealSimMaxCapital);
        if (params.cashAccount != 0 && params.cashAccount != 1) params.cashAccount = 0;
        // Compared as bytes, so a NaN that was left alone does not count as a change, as it would
        // with a comparison of the values.
        if (memcmp(&before, &params, sizeof params) != 0) ++repaired;
    }
    return repaired;
}

void InitSimSheet(SimSheet* sheet, int32_t purchaseAmount)
{
    // Everything not set below starts as zero, including the trade count, the path and the
    // modified flag.
    memset(sheet, 0, sizeof *sheet);
    sheet->magic = kSimSheetMagic;
    sheet->anchorRow = -1;
    for (int32_t& width : sheet->tradeColumnWidths) width = kDefaultTradeWidth;
    for (int c : {0, 4, 11}) sheet->tradeColumnWidths[c] = 50;
    for (int c : {1, 12}) sheet->tradeColumnWidths[c] = 96;
    for (int32_t& width : sheet->realColumnWidths) width = kDefaultRealWidth;
    for (int c : {1, 3, 10}) sheet->realColumnWidths[c] = 50;
    sheet->realColumnWidths[2] = 96;
    sheet->tradeScrollWidth = SumTradeScrollWidth(*sheet);
    sheet->realScrollWidth = SumRealScrollWidth(*sheet);
    LoadSimCellWidths(sheet);
    for (int n = 0; n < kRealSimulators; ++n) sheet->realSim[n] = NewRealSimParams(purchaseAmount, n);
    sheet->summaryRect[2] = 300;
    sheet->summaryRect[3] = 400;
    sheet->graphRect[2] = 300;
    sheet->graphRect[3] = 300;
}

SimSheetRead ParseSimSheetImage(const void* bytes, int64_t size, SimSheet* out)
{
    const uint8_t* image = static_cast<const uint8_t*>(bytes);
    if (!image || size < 4) return SimSheetRead::NotSheet;
    const uint32_t magic = static_cast<uint32_t>(ReadI32(image));
    if (!IsSimSheetMagic(magic)) return SimSheetRead::NotSheet;
    // Keeps the copy in CopyCurrentImage within out. It comes before the test for the oldest form,
    // so an oversized "msTc" file is Damaged and not TooOld.
    if (size > kSimSheetMaxFileBytes) return SimSheetRead::Damaged;
    if (magic == kOldestSimSheetMagic) return SimSheetRead::TooOld;
    const SimSheetRead read = magic == kSimSheetMagic ? CopyCurrentImage(image, size, out)
                                                      : ConvertOldImage(image, size, out);
    if (read != SimSheetRead::Loaded && read != SimSheetRead::Converted) return read;
    // A converted sheet still carries the old magic here. Its contents now have the current
    // layout, and a later save must say so.
    out->magic = kSimSheetMagic;
    // The order is needed: the fix-ups loop over counts that SignalBlocksFit has bounded, and
    // AreRecordsValid would refuse codes that are still plain numbers.
    if (!SignalBlocksFit(out) || !AreTextsTerminated(out) || !FixUpLoadedSheet(out) || !AreRecordsValid(out))
        return SimSheetRead::Damaged;
    return read;
}

SimSheetRead ReadSimSheetFile(const char* path, SimSheet* out)
{
    int64_t size = 0;
    const int32_t sizeError = QueryFileSize(path, &size);
    if (sizeError) return SimSheetRead::ReadError;
    if (size < 4) return SimSheetRead::NotSheet;
    // Tested before the allocation, so a huge file costs no memory and at most 2,587,624 bytes are
    // requested.
    if (size > kSimSheetMaxFileBytes) {
        // The magic decides first which message a large file gets.
        return IsSimSheetMagic(ReadFileFirstDword(path)) ? SimSheetRead::Damaged : SimSheetRead::NotSheet;
    }
    uint8_t* image = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!image) return SimSheetRead::NoMemory;
    int64_t got = 0;
    const int32_t error = ReadFileInto(path, image, size, &got);
    SimSheetRead read = SimSheetRead::ReadError;
    // The size was within bounds when queried, so a file too large at this point gets the same
    // answer as in the size test above.
    if (error == kFileTooLarge) read = SimSheetRead::Damaged;
    else if (error == 0) read = ParseSimSheetImage(image, got, out);
    free(image);
    return read;
}

bool SetSimSheetPath(SimSheet* sheet, const char* path)
{
    if (!path || strlen(path) >= sizeof sheet->path) return false;
    // The field is cleared before the copy, so path must not point into sheet->path: its text
    // would be gone before it is copied. MarkSimSheetSaved avoids that case.
    memset(sheet->path, 0, sizeof sheet->path);
    memcpy(sheet->path, path, strlen(path));
    sheet->hasPath = 1;
    return true;
}

int32_t WriteSimSheetFile(const char* path, const SimSheet& sheet)
{
    // The run-time words are never set in the block, so it goes out as it is.
    const int32_t count = std::clamp(sheet.tradeCount, 0, kMaxSheetTrades);
    return WriteWholeFile(path, &sheet, SimSheetFileBytes(count));
}

void MarkSimSheetSaved(SimSheet* sheet, const char* path)
{
    // Compares the pointers, not the texts: a sheet saved under its own path passes its own
    // buffer, which SetSimSheetPath would clear before copying.
    if (path != sheet->path) SetSimSheetPath(sheet, path);
    sheet->hasPath = 1;
    sheet->modified = 0;
}

bool IsSimSheetMagic(uint32_t magic)
{
    return magic == kSimSheetMagic || magic == kOldSimSheetMagic || magic == kOldestSimSheetMagic;
}

bool IsSimSheetFile(const char* path) { return IsSimSheetMagic(ReadFileFirstDword(path)); }

bool HasSimSheetExtension(const char* path)
{
    const size_t length = path ? strlen(path) : 0;
    // A null path has length 0 here and gives false.
    return length >= 4 && strcmp(path + length - 4, ".tsx") == 0;
}

const char* SimSheetFileName(const char* path)
{
    const char* name = path;
    // The result points into path and is no copy: "C:\data\run.tsx" gives "run.tsx", and a path
    // ending in a separator gives an empty name.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

int FormatSheetPartialReason(const SimSheet& sheet, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    out[0] = 0;
    const char* format = sheet.partialReason == kSheetPartialCancelled   ? kTextPartialCancelled
                         : sheet.partialReason == kSheetPartialTradeLimit ? kTextPartialTradeLimit
                                                                          : nullptr;
    if (!format) return 0;
    char code[8] = {};
    if (sheet.partialLastCode != 0) StockCodeToBuffer(sheet.partialLastCode, code);
    // Without a last stock there is no code to put into the format, so one fixed text serves both
    // reasons.
    const int length = sheet.partialLastCode != 0 ? snprintf(out, size, format, code)
                                                  : snprintf(out, size, "%s", kTextPartialNoStock);
    // snprintf returns the length the whole text would have had. For a size of 128 and a text of
    // 140 the result is 127, what out really holds; an error below 0 becomes 0.
    return std::clamp(length, 0, static_cast<int>(size) - 1);
}

void FormatSheetPartialNote(const SimSheet& sheet, char* out, size_t size)
{
    if (!out || size == 0) return;
    char reason[128];
    // Length 0 is how FormatSheetPartialReason reports a whole run, so no empty brackets appear.
    if (FormatSheetPartialReason(sheet, reason, sizeof reason) == 0) out[0] = 0;
    else snprintf(out, size, kTextPartialNote, reason);
}

void FormatSimSheetTitle(const SimSheet& sheet, const char* format, const char* path, char* out, size_t size)
{
    if (!out || size == 0) return;
    char base[kSheetPathChars + 64];
    if (path) snprintf(base, sizeof base, format, SimSheetFileName(path));
    else snprintf(base, sizeof base, "%s", format);
    char note[192];
    FormatSheetPartialNote(sheet, note, sizeof note);
    snprintf(out, size, "%s%s%s", base, note[0] ? kTextTitleGap : "", note);
}

bool IsUsablePlacement(const SimPlacement& placement)
{
    return placement.length == sizeof(SimPlacement) && placement.normalRight > placement.normalLeft &&
           placement.normalBottom > placement.normalTop;
}

bool LoadSimCellWidths(SimSheet* sheet)
{
    // The file is named without a directory, so the current directory decides which one is meant.
    MakeDataRootCurrent();
    int64_t size = 0;
    if (QueryFileSize(kSimCellWidthsFile, &size) != 0) return false;
    if (size != kSimCellWidthsFileBytes) {
        PlatformDeleteFile(kSimCellWidthsFile);
        return false;
    }
    // Read into a local array first: a failed read leaves the sheet's widths untouched. The 260
    // bytes are 65 widths, the trade grid's slots first and the real grid's columns after them.
    int32_t widths[kSimCellWidthsFileBytes / 4];
    if (ReadFileInto(kSimCellWidthsFile, widths, sizeof widths) != 0) return false;
    for (int c = 0; c < kTradeWidthSlots; ++c) sheet->tradeColumnWidths[c] = ClampColumnWidth(widths[c]);
    for (int c = 0; c < kRealGridColumns; ++c) sheet->realColumnWidths[c] = ClampColumnWidth(widths[kTradeWidthSlots + c]);
    return true;
}

int32_t SaveSimCellWidths(const SimSheet& sheet)
{
    MakeDataRootCurrent();
    // Slots that neither copy fills go out as zero. The size has to stay 260 bytes, since
    // LoadSimCellWidths deletes a file of another size.
    int32_t widths[kSimCellWidthsFileBytes / 4] = {};
    memcpy(widths, sheet.tradeColumnWidths, sizeof sheet.tradeColumnWidths);
    memcpy(widths + kTradeWidthSlots, sheet.realColumnWidths, sizeof(int32_t) * kRealGridColumns);
    return WriteWholeFile(kSimCellWidthsFile, widths, sizeof widths);
}

const char* LiveGroupName(int32_t index)
{
    if (!g_groupTable || index < 0 || index > kMaxGroupIndex) return "?";
    // Points into the live table, so the text is good only as long as the table is.
    return g_groupTable->groups[index].name;
}
