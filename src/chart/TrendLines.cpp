/*
 * Owns the live trend-line table and its undo copy, loads and saves them as whole-file images, and
 * selects and deletes lines. A load checks the complete image, widens the old form and cleans the
 * records; when tline.dat fails, it is moved aside and a backup, the default file or an empty
 * table takes its place. Deletion works through the selected flags: the table is copied to the
 * undo, compacted with its rungs renumbered, and saved, and the hooks then refresh the windows.
 * The load report outlives the load, because each save consults it.
 */
#include "chart/TrendLines.h"

#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupStockUpdates.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLineHooks.h"
#include "chart/TrendLineNotices.h"
#include "chart/TrendLinesTexts.h"
#include "platform/FileErrors.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/RecordChecks.h"
#include "stockdb/RotatingBackups.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

TrendLineTable* g_trendLines = nullptr;
TrendLineTable* g_trendLineUndo = nullptr;
// An index into the live records or -1, kept apart from the records' selected flags; a removal has
// to move it along.
int32_t g_selectedTrendLine = -1;
TrendLineDragState g_trendLineDrag = {0, -1, 1};
TrendLineHooks g_trendLineHooks = {};

namespace {

bool s_fullRange = false;
// saveRefused in here blocks writing until the next load resets the report.
TrendLineLoadReport s_loadReport = {};

// Also stands in for a stored width of 0, which passes the record check and is replaced when the
// record is cleaned.
constexpr int kDefaultPenWidth = 2;
constexpr int kMaxPenWidth = 3;
constexpr int kMaxLabelSide = 3;
constexpr int kMaxAlertKind = 3;
constexpr int kMaxPeriod = 2;
constexpr int kMaxOrderState = 5;
constexpr int kMaxTradeKind = 1, kMaxPriceKind = 2, kMaxRouting = 1, kMaxAccount = 1, kMaxMarginKind = 3;

// The fields an old 76-byte record shares with the current one, as
// (offset, bytes): everything up to the label side except notify.
struct CopiedField {
    int offset, bytes;
};
// The offsets are the same in both forms, so moving a field in this part of TrendLineRecord would
// break the reading of old files.
constexpr CopiedField kOldRecordFields[] = {
    {0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 2}, {24, 4}, {28, 4}, {32, 4}, {36, 4},
    {44, 4}, {48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4},
};

// Copied bytewise, because the image need not be aligned for an int32_t.
int32_t ReadI32(const uint8_t* bytes)
{
    int32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// The two file forms are told apart by their exact size alone.
bool IsKnownSize(int64_t size) { return size == kTrendLineFileBytes || size == kOldTrendLineFileBytes; }

bool IsValidCount(int32_t count) { return count >= 0 && count <= kMaxTrendLines; }

void ConvertOldNumericCodes(TrendLineTable* table)
{
    // The first record decides for the whole table; IsValidTrendLineImage makes its choice from
    // the same record.
    if (table->count <= 0 || table->records[0].code >= kLowestStockCode) return;
    for (int32_t i = 0; i < table->count; ++i) table->records[i].code = NumberToStockCode(table->records[i].code);
}

// A rung out of range loses its role instead of moving to the nearest one.
int32_t CleanRung(int32_t rung) { return rung >= kStopRung && rung <= kMaxLadderRungs ? rung : 0; }

// Reads the file into a fresh block when its size is of a known form.
uint8_t* ReadKnownFile(const char* path, int64_t* size)
{
    *size = GetFileSizeByName(path);
    // The caller frees the returned block. A short read counts as a failure, so a block that is
    // returned holds all *size bytes.
    if (!IsKnownSize(*size)) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(static_cast<size_t>(*size)));
    int64_t read = 0;
    if (bytes && ReadFileInto(path, bytes, *size, &read) == 0 && read == *size) return bytes;
    free(bytes);
    return nullptr;
}

bool LoadFileInto(const char* path, TrendLineTable* table)
{
    int64_t size = 0;
    uint8_t* bytes = ReadKnownFile(path, &size);
    // A failed image leaves the table untouched, since the check comes before the first write.
    const bool loaded = bytes && LoadTrendLineImage(bytes, size, table) == 0;
    free(bytes);
    return loaded;
}

void MarkFromDefault(TrendLineTable* table)
{
    for (int32_t i = 0; i < table->count; ++i) table->records[i].fromDefault = 1;
}

bool LoadBackupInto(const char* path, void* table) { return LoadFileInto(path, static_cast<TrendLineTable*>(table)); }

// Declared ahead because the backup check below needs it, while its definition relies on the
// record checks further down.
bool IsValidTrendLineImage(const uint8_t* bytes, int64_t size);

// A backup the loader would take; the rotation never moves one that is not.
bool BackupPassesChecks(const char* path, void*)
{
    int64_t size = 0;
    uint8_t* bytes = ReadKnownFile(path, &size);
    const bool passes = bytes && IsValidTrendLineImage(bytes, size);
    free(bytes);
    return passes;
}

// The newest backup that loads, else the default file, else nothing.
void LoadFallBack(TrendLineTable* table, int32_t keepError)
{
    // A result above 0 is the number of the backup that loaded. A keepError other than 0 means the
    // bad tline.dat still lies in its place, and then neither branch writes over it.
    const int backup = LoadNewestTableBackup(kTrendLineBackupStem, LoadBackupInto, table);
    if (backup > 0) {
        s_loadReport.source = TrendLineSource::Backup;
        s_loadReport.backupNumber = backup;
        // The backups stay as they are; tline.dat becomes the loaded copy.
        if (keepError == 0) WriteWholeFile(kTrendLineFile, table, kTrendLineFileBytes);
        return;
    }
    if (LoadFileInto(kDefaultTrendLineFile, table)) {
        s_loadReport.source = TrendLineSource::DefaultFile;
        MarkFromDefault(table);
        if (keepError == 0) SaveTrendLines();
        return;
    }
    memset(table, 0, sizeof *table);
    s_loadReport.source = TrendLineSource::Empty;
}

void TellAboutFallBack(int32_t keepError)
{
    char head[512];
    switch (s_loadReport.source) {
    case TrendLineSource::Backup: snprintf(head, sizeof head, kTextTrendLinesFromBackup, s_loadReport.backupNumber); break;
    case TrendLineSource::DefaultFile: snprintf(head, sizeof head, "%s", kTextTrendLinesFromDefault); break;
    default: snprintf(head, sizeof head, "%s", kTextTrendLinesEmpty); break;
    }
    TellDamagedFileFallBack(head, kTrendLineFile, keepError, s_loadReport.keptName);
}

// tline.dat, then, only when that was written, the backups.
TableSaveOutcome WriteTrendLineFiles()
{
    if (!g_trendLines) return {kNothingSaved, 0};
    MakeDataRootCurrent();
    // A bad tline.dat that could not be moved aside is not written over.
    if (s_loadReport.saveRefused) return {kErrorAlreadyExists, 0};
    const int32_t error = WriteWholeFile(kTrendLineFile, g_trendLines, kTrendLineFileBytes);
    if (error != 0) return {error, 0};
    // Only a table the loader would take again goes into the backups.
    if (!IsValidTrendLineTable(*g_trendLines)) return {0, 0};
    return {0, RotateTableBackups(kTrendLineBackupStem, g_trendLines, kTrendLineFileBytes, BackupPassesChecks, nullptr)};
}

void ReportSaveFailure(const char* format, int32_t error)
{
    char why[256], text[768];
    DescribeFileError(error, why, sizeof why);
    snprintf(text, sizeof text, format, why);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

// --- Removal ----------------------------------------------------------------

// Removing a rung moves every higher rung of the same stock and side down
// by one; the records past the count do not take part.
void RenumberAbove(TrendLineTable* table, const std::vector<int32_t>& rungLines, PackedStockCode code,
                   int32_t rung, int32_t TrendLineRecord::*side)
{
    // Exit, stop and roleless lines have no place in the numbering. Taking rung 2 out of 1, 2, 3,
    // 4 turns 3 and 4 into 2 and 3; the strict comparison leaves the removed line itself alone.
    if (rung <= 0) return;
    for (int32_t index : rungLines) {
        TrendLineRecord& other = table->records[index];
        if (other.code == code && other.*side > rung) --(other.*side);
    }
}

struct LadderRungs {
    int32_t buy, sell;
};

// The two ends may be stored in either order of date.
PackedDate LaterDate(const TrendLineRecord& line) { return std::max(line.date1, line.date2); }

void CallHook(void (*hook)())
{
    // A hook is null until the program has installed it.
    if (hook) hook();
}

}  // namespace

// --- Tables -------------------------------------------------------------------

bool AllocTrendLineTables()
{
    // Blocks that already exist are kept and only zeroed below, so a second load does not change
    // the tables' addresses.
    if (!g_trendLines) g_trendLines = static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable)));
    if (!g_trendLineUndo) g_trendLineUndo = static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable)));
    // Either both tables exist or neither does.
    if (!g_trendLines || !g_trendLineUndo) {
        FreeTrendLineTables();
        return false;
    }
    memset(g_trendLines, 0, sizeof(TrendLineTable));
    memset(g_trendLineUndo, 0, sizeof(TrendLineTable));
    SetMonitorLineTable(g_trendLines);
    return true;
}

void FreeTrendLineTables()
{
    // Detached before the block is freed, and only when the monitor is using this table and not
    // another one.
    if (GetMonitorLineTable() == g_trendLines) SetMonitorLineTable(nullptr);
    free(g_trendLines);
    free(g_trendLineUndo);
    g_trendLines = nullptr;
    g_trendLineUndo = nullptr;
    g_selectedTrendLine = -1;
}

const TrendLineLoadReport& LastTrendLineLoad() { return s_loadReport; }

// --- Images -----------------------------------------------------------------

void ConvertOldTrendLineTable(const void* oldImage, TrendLineTable* table)
{
    const uint8_t* image = static_cast<const uint8_t*>(oldImage);
    // Fields the old form does not have stay 0.
    memset(table, 0, sizeof *table);
    table->count = ReadI32(image);
    table->selectedCount = ReadI32(image + 4);
    for (int i = 0; i < kMaxTrendLines; ++i) {
        // Two 32-bit counts come before the 76-byte records, so record 2 starts at 8 + 2 * 76 =
        // 160. Slots past the count are converted too, which means the image must have the full
        // old size.
        const uint8_t* from = image + 8 + static_cast<int64_t>(kOldTrendLineRecordBytes) * i;
        uint8_t* to = reinterpret_cast<uint8_t*>(&table->records[i]);
        for (const CopiedField& field : kOldRecordFields) memcpy(to + field.offset, from + field.offset, field.bytes);
    }
}

TrendLineTable* FillDefaultTrendLineWidths(TrendLineTable* table)
{
    // Covers the slots past the count as well.
    for (TrendLineRecord& line : table->records)
        if (line.penWidth == 0) line.penWidth = kDefaultPenWidth;
    return table;
}

void CleanTrendLineRecord(TrendLineRecord* line)
{
    // Repairs a record where IsValidTrendLineRecord would refuse it. Most fields out of range fall
    // back to a neutral value, but share numbers are clamped to the nearest limit.
    if (line->penWidth < 1 || line->penWidth > kMaxPenWidth) line->penWidth = kDefaultPenWidth;
    if (line->paneKind < 0 || line->paneKind >= kPaneKindCount) line->paneKind = 0;
    if (line->period < 0 || line->period > kMaxPeriod) line->period = 0;
    if (line->alertKind < 0 || line->alertKind > kMaxAlertKind) line->alertKind = 0;
    if (line->labelSide < 0 || line->labelSide > kMaxLabelSide) line->labelSide = 0;
    if (line->orderState > kMaxOrderState) line->orderState = 0;
    line->selected = line->selected != 0;
    line->buyRung = CleanRung(line->buyRung);
    line->shortRung = CleanRung(line->shortRung);
    line->buyShares = std::clamp(line->buyShares, 0, kMaxRungShares);
    line->shortShares = std::clamp(line->shortShares, 0, kMaxRungShares);
}

int32_t CountSelectedTrendLines(const TrendLineTable& table)
{
    const int32_t count = std::clamp(table.count, 0, kMaxTrendLines);
    int32_t selected = 0;
    // Only live records count; slots past the count may still carry a selected flag.
    for (int32_t i = 0; i < count; ++i) selected += table.records[i].selected != 0;
    return selected;
}

void CleanTrendLineTable(TrendLineTable* table)
{
    table->count = std::clamp(table->count, 0, kMaxTrendLines);
    for (int32_t i = 0; i < table->count; ++i) CleanTrendLineRecord(&table->records[i]);
    // Recomputed last, from the cleaned flags, so that the stored number cannot disagree with
    // them.
    table->selectedCount = CountSelectedTrendLines(*table);
}

void TakeLineOrderOptions(TrendLineRecord* line, const uint8_t options[kLineOrderOptionBytes])
{
    // One copy fills tradeKind and the option bytes right behind it, so the order of these fields
    // in TrendLineRecord must match the order in options.
    memcpy(&line->tradeKind, options, kLineOrderOptionBytes);
    if (line->tradeKind > kMaxTradeKind) line->tradeKind = 0;
    if (line->priceKind > kMaxPriceKind) line->priceKind = 0;
    if (line->routing > kMaxRouting) line->routing = 0;
    if (line->account > kMaxAccount) line->account = 0;
    if (line->marginKind > kMaxMarginKind) line->marginKind = 0;
}

bool IsValidTrendLineRecord(const TrendLineRecord& line)
{
    // On the price panes both ends must be above 0; the other panes may hold 0 or negative values.
    const bool pricePane = line.paneKind == kPaneCandles || line.paneKind == kPaneIchimoku;
    return IsStoredStockCode(line.code) && IsStoredDateOrNone(line.date1) && IsStoredDateOrNone(line.date2) &&
           IsWithin(line.paneKind, 0, kPaneKindCount - 1) && (!pricePane || (line.value1 > 0 && line.value2 > 0)) &&
           IsWithin(line.period, 0, kMaxPeriod) && IsWithin(line.penWidth, 0, kMaxPenWidth) &&
           IsStoredFlag(line.selected) && IsWithin(line.alertKind, 0, kMaxAlertKind) && IsStoredFlag(line.notify) &&
           IsStoredFlag(line.inRange) && IsStoredFlag(line.hit) &&
           IsStoredFlag(line.newHit) && IsStoredFlag(line.locked) && IsWithin(line.labelSide, 0, kMaxLabelSide) &&
           IsWithin(line.buyRung, kStopRung, kMaxLadderRungs) && IsWithin(line.shortRung, kStopRung, kMaxLadderRungs) &&
           IsWithin(line.buyShares, 0, kMaxRungShares) && IsWithin(line.shortShares, 0, kMaxRungShares) &&
           IsStoredFlag(line.fromDefault) && line.orderState <= kMaxOrderState && line.tradeKind <= kMaxTradeKind &&
           line.priceKind <= kMaxPriceKind && line.routing <= kMaxRouting && line.account <= kMaxAccount &&
           line.marginKind <= kMaxMarginKind;
}

namespace {

// Record i of an image of either form, as the loader would widen it.
TrendLineRecord ImageRecord(const uint8_t* bytes, int64_t size, int32_t i)
{
    TrendLineRecord line = {};
    if (size == kTrendLineFileBytes) {
        // Copied out, because the image need not be aligned for a record.
        memcpy(&line, bytes + offsetof(TrendLineTable, records) + sizeof line * static_cast<size_t>(i), sizeof line);
        return line;
    }
    const uint8_t* from = bytes + 8 + static_cast<int64_t>(kOldTrendLineRecordBytes) * i;
    uint8_t* to = reinterpret_cast<uint8_t*>(&line);
    for (const CopiedField& field : kOldRecordFields) memcpy(to + field.offset, from + field.offset, field.bytes);
    return line;
}

// Every live record of the image passes, its code read as the loader
// converts it: a file that fails is damaged as a whole.
bool IsValidTrendLineImage(const uint8_t* bytes, int64_t size)
{
    // The callers have checked the size, so a count within kMaxTrendLines keeps each record read
    // inside the image.
    const int32_t count = ReadI32(bytes), selectedCount = ReadI32(bytes + 4);
    if (!IsValidCount(count) || !IsValidCount(selectedCount)) return false;
    // Testing count first avoids judging the codes by an unused slot.
    const bool numericCodes = count > 0 && IsOldNumericCode(ImageRecord(bytes, size, 0).code);
    for (int32_t i = 0; i < count; ++i) {
        TrendLineRecord line = ImageRecord(bytes, size, i);
        if (numericCodes) line.code = NumberToStockCode(line.code);
        if (!IsValidTrendLineRecord(line)) return false;
    }
    return true;
}

}  // namespace

bool IsValidTrendLineTable(const TrendLineTable& table)
{
    return IsValidTrendLineImage(reinterpret_cast<const uint8_t*>(&table), kTrendLineFileBytes);
}

int LoadTrendLineImage(const void* bytes, int64_t size, TrendLineTable* table)
{
    if (!bytes || !table || !IsKnownSize(size)) return -1;
    // The whole image is checked before the table is written, so a failure leaves the previous
    // contents standing.
    if (!IsValidTrendLineImage(static_cast<const uint8_t*>(bytes), size)) return -1;
    // The current form is moved, not copied, so bytes may overlap the table; the old form is
    // cleared and rebuilt and must not overlap.
    if (size == kOldTrendLineFileBytes) ConvertOldTrendLineTable(bytes, table);
    else memmove(table, bytes, sizeof *table);
    ConvertOldNumericCodes(table);
    CleanTrendLineTable(table);
    return 0;
}

// --- Loading and saving -------------------------------------------------------

bool LoadTrendLines()
{
    MakeDataRootCurrent();
    // Clears a refusal left by an earlier load, which would otherwise go on blocking saves.
    s_loadReport = TrendLineLoadReport{};
    g_selectedTrendLine = -1;
    if (!AllocTrendLineTables()) return false;
    const int64_t size = GetFileSizeByName(kTrendLineFile);
    // With a size of 0 or less the table stays empty and no message is shown.
    if (size > 0) {
        if (LoadFileInto(kTrendLineFile, g_trendLines)) {
            s_loadReport.source = TrendLineSource::MainFile;
        } else {
            s_loadReport.badFileFound = true;
            const int32_t keepError =
                MoveDamagedFileAside(kTrendLineFile, s_loadReport.keptName, sizeof s_loadReport.keptName);
            s_loadReport.badFileKept = keepError == 0;
            // Set before the fallback runs, since the fallback may save through the same check.
            s_loadReport.saveRefused = keepError != 0;
            LoadFallBack(g_trendLines, keepError);
            TellAboutFallBack(keepError);
        }
    }
    if (g_settings.newTrendLineWidth == 0) g_settings.newTrendLineWidth = kDefaultPenWidth;
    return true;
}

int32_t SaveTrendLines()
{
    const TableSaveOutcome save = WriteTrendLineFiles();
    // A refused save shows no message here, as the user was told when the file was loaded, but the
    // error is still returned.
    if (save.file != 0 && save.file != kNothingSaved && !s_loadReport.saveRefused)
        ReportSaveFailure(kTextTrendLinesSaveFailed, save.file);
    if (save.backups != 0) ReportSaveFailure(kTextTrendLinesBackupFailed, save.backups);
    // An error of the main file takes precedence over one of the backups.
    return save.file ? save.file : save.backups;
}

TableSaveOutcome SaveTrendLinesQuietly() { return WriteTrendLineFiles(); }

// --- Selection and deletion -------------------------------------------------

void SelectTrendLine(int32_t index, bool keepOthers)
{
    TrendLineTable* table = g_trendLines;
    // Index -1 is allowed: without keepOthers it clears the selection, and with it nothing
    // changes.
    if (!table || index < -1 || index >= table->count) return;
    if (!keepOthers) {
        for (int32_t i = 0; i < table->count; ++i) table->records[i].selected = 0;
        table->selectedCount = 0;
    }
    // A line that is already selected is skipped, so selectedCount does not count it twice.
    if (index >= 0 && !table->records[index].selected) {
        table->records[index].selected = 1;
        ++table->selectedCount;
    }
}

int32_t RemoveSelectedTrendLines(TrendLineTable* table, int32_t* newIndexOut, PackedStockCode* removedCodesOut)
{
    const int32_t count = std::clamp(table->count, 0, kMaxTrendLines);
    // Gathered once, so that each removal looks only at ladder lines. The list stays right during
    // the loop: a rung is lowered only when it lies above one of at least 1, so none falls to 0.
    std::vector<int32_t> rungLines;
    for (int32_t i = 0; i < count; ++i)
        if (table->records[i].buyRung > 0 || table->records[i].shortRung > 0) rungLines.push_back(i);
    // One removal at a time would leave, in every slot it frees at the end
    // of the live records, the last live record as it stood after that
    // removal's renumbering: remember those states of the last record.
    std::vector<LadderRungs> lastRecordRungs;
    int32_t removed = 0;
    for (int32_t i = 0; i < count; ++i) {
        TrendLineRecord& line = table->records[i];
        if (!line.selected) continue;
        // The rung is read as earlier removals left it. With rungs 1, 2, 3 and the first two
        // selected, the first removal gives 1, 1, 2, and the second line, now rung 1, lowers the
        // third to 1.
        RenumberAbove(table, rungLines, line.code, line.buyRung, &TrendLineRecord::buyRung);
        RenumberAbove(table, rungLines, line.code, line.shortRung, &TrendLineRecord::shortRung);
        const TrendLineRecord& last = table->records[count - 1];
        // Taken after both sides were renumbered, one entry for each removal in order.
        lastRecordRungs.push_back({last.buyRung, last.shortRung});
        if (removedCodesOut) removedCodesOut[removed] = line.code;
        ++removed;
    }
    if (removed == 0) {
        // Nothing moved, so each line maps to itself.
        if (newIndexOut) for (int32_t i = 0; i < count; ++i) newIndexOut[i] = i;
        return 0;
    }
    // Copied out, because the compaction and the filling of the freed slots both write over
    // records.
    const TrendLineRecord last = table->records[count - 1];
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const bool gone = table->records[i].selected != 0;
        if (newIndexOut) newIndexOut[i] = gone ? -1 : kept;
        if (gone) continue;
        if (kept != i) table->records[kept] = table->records[i];
        ++kept;
    }
    // Step 1 fills the very last slot with the state after the first removal. Of five lines with
    // two removed, slot 4 takes entry 0 and slot 3 takes entry 1.
    for (int32_t step = 1; step <= removed; ++step) {
        TrendLineRecord& slot = table->records[count - step];
        slot = last;
        slot.buyRung = lastRecordRungs[step - 1].buy;
        slot.shortRung = lastRecordRungs[step - 1].sell;
    }
    // selectedCount is not touched here; the caller has to reset it.
    table->count = kept;
    return removed;
}

int DeleteSelectedTrendLines(bool notifyGroups)
{
    TrendLineTable* table = g_trendLines;
    if (!table) return 0;
    // Must come before the removal, which renumbers rungs and moves records in place.
    memcpy(g_trendLineUndo, table, sizeof *table);
    const int32_t oldCount = std::clamp(table->count, 0, kMaxTrendLines);
    std::vector<int32_t> newIndex(kMaxTrendLines, -1);
    std::vector<PackedStockCode> removedCodes(kMaxTrendLines);
    const int32_t removed = RemoveSelectedTrendLines(table, newIndex.data(), removedCodes.data());
    if (removed > 0) {
        // Notices and the selected index pass through the same map, so both follow a line that
        // moved and let go of one that was removed.
        MoveNoticeLines(newIndex.data(), oldCount);
        if (g_selectedTrendLine >= 0) g_selectedTrendLine = g_selectedTrendLine < oldCount ? newIndex[g_selectedTrendLine] : -1;
    }
    // The groups are updated once the lines are gone from the table. A stock that lost several
    // lines is updated once for each of them.
    if (notifyGroups)
        for (int32_t k = 0; k < removed; ++k) UpdateStockInGroups(removedCodes[k]);
    // Exact, since each selected line was removed; it has to precede the save, which writes the
    // counter too.
    table->selectedCount = 0;
    SaveTrendLines();
    if (removed == 0) {
        // With nothing removed the table is still saved and the order list refilled, but the
        // charts and menus stay as they are.
        CallHook(g_trendLineHooks.fillAutoOrderList);
        return 0;
    }
    CallHook(g_trendLineHooks.redrawAllCharts);
    CallHook(g_trendLineHooks.updateMenus);
    CallHook(g_trendLineHooks.fillAutoOrderList);
    return 1;
}

void DeleteOldestTrendLines(int32_t n)
{
    TrendLineTable* table = g_trendLines;
    if (!table) return;
    table->count = std::clamp(table->count, 0, kMaxTrendLines);
    // Emptying the table takes a short way that only resets the counts; the undo copy, the save
    // and the hooks belong to the path through DeleteSelectedTrendLines.
    if (n >= table->count) {
        table->count = 0;
        table->selectedCount = 0;
        return;
    }
    // The user's own selection has to go first, or the deletion below would take those lines as
    // well.
    for (int32_t i = 0; i < table->count; ++i) table->records[i].selected = 0;
    table->selectedCount = 0;
    if (n >= 1) {
        // The oldest later end dates first; among equal dates the higher index.
        std::vector<int32_t> order(static_cast<size_t>(table->count));
        for (int32_t i = 0; i < table->count; ++i) order[i] = i;
        // Breaking ties by index leaves no two entries equal, so the same table gives the same
        // choice each time.
        const auto older = [table](int32_t a, int32_t b) {
            const PackedDate dateA = LaterDate(table->records[a]), dateB = LaterDate(table->records[b]);
            return dateA != dateB ? dateA < dateB : a > b;
        };
        // Only the first n places need sorting, and n is below the count here, so begin() + n is
        // in range. Indices are sorted, not records, so the lines that stay keep their order.
        std::partial_sort(order.begin(), order.begin() + n, order.end(), older);
        for (int32_t k = 0; k < n; ++k) table->records[order[k]].selected = 1;
        table->selectedCount = n;
    }
    // Also reached with n below 1, when no line is selected and the table is merely saved.
    DeleteSelectedTrendLines(false);
}

void SetTrendLineFullRange(bool on) { s_fullRange = on; }
bool IsTrendLineFullRange() { return s_fullRange; }
