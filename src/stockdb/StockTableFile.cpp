// The table's files: stock.dat read at start-up or rebuilt from the stock
// master, the time-back table laid over it, the master merged into it, and
// the table written back. Every change that moves records writes the price
// cache back and empties it first: the cache's blocks belong to table
// indices.
#include "stockdb/StockTableFile.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableTexts.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kErrorFileCorrupt = 1392;

// Fixed-size text fields from a file may lack their terminator.
void TerminateInfoTexts(StockInfoRecord* info)
{
    info->name[kStockNameBytes - 1] = 0;
    info->reading[kStockReadingBytes - 1] = 0;
    info->shortName[kStockShortNameBytes - 1] = 0;
}

// Lowest index whose code is not below code, over records 0..count-1.
int LowerBound(PackedStockCode code, int count)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (CompareStockCodes(g_stockTable->records[mid].info.code, code) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Every code in use must be one a lookup can find: within "0000".."ZZZZ"
// and each once, since a lookup bisects and would find only one of two
// records of a code. (The records need not be in order: they are sorted.)
bool AreTableCodesUsable(const StockTable& table)
{
    std::vector<int32_t> codes(static_cast<size_t>(table.count));
    for (int i = 0; i < table.count; ++i) {
        if (!IsStockCodeInRange(table.records[i].info.code)) return false;
        codes[static_cast<size_t>(i)] = static_cast<int32_t>(table.records[i].info.code);
    }
    std::sort(codes.begin(), codes.end());
    return std::adjacent_find(codes.begin(), codes.end()) == codes.end();
}

// A table image read whole: its count, and every code in use once it is
// converted, checked; a table that fails is damaged (kErrorFileCorrupt).
bool ReadTableImage(const char* path, StockTable* table, int32_t* error)
{
    int64_t bytes = 0;
    *error = ReadFileInto(path, table, sizeof(StockTable), &bytes);
    if (*error == 0 && bytes != static_cast<int64_t>(sizeof(StockTable))) *error = kErrorFileCorrupt;
    if (*error == 0 && (table->count < 0 || table->count > kMaxStocks)) *error = kErrorFileCorrupt;
    if (*error) return false;
    ConvertTableCodes(table);
    if (!AreTableCodesUsable(*table)) {
        *error = kErrorFileCorrupt;
        return false;
    }
    for (int i = 0; i < kMaxStocks; ++i) TerminateInfoTexts(&table->records[i].info);
    return true;
}

// A table read whole that replaces the one in memory: of the right size too.
bool ReadCheckedTableImage(const char* path, StockTable* table, int32_t* error)
{
    int64_t size = 0;
    *error = QueryFileSize(path, &size);
    if (*error == 0 && size != static_cast<int64_t>(sizeof(StockTable))) *error = kErrorFileCorrupt;
    return *error == 0 && ReadTableImage(path, table, error);
}

// Tells the layers above that records are about to move, and that they
// have moved, however the function returns.
struct ReorderNotice {
    ReorderNotice() { RunHook(g_stockDbHooks.stockTableReordering); }
    ~ReorderNotice() { RunHook(g_stockDbHooks.stockTableReordered); }
    ReorderNotice(const ReorderNotice&) = delete;
    ReorderNotice& operator=(const ReorderNotice&) = delete;
};

// In time-back mode the table of the chosen day lies in stocktb.dat. It is
// read into a scratch image first, so that a bad file leaves the present
// table in place. The program writes it sorted; it is sorted once more all
// the same, since every lookup bisects and a damaged file could hide stocks.
void OverlayTimeBackTable()
{
    const ReorderNotice notice;
    int32_t error = 0;
    StockTable* scratch = static_cast<StockTable*>(malloc(sizeof(StockTable)));
    if (!scratch) error = kErrorNotEnoughMemory;
    if (scratch && ReadCheckedTableImage(kTimeBackStockTableFile, scratch, &error)) memcpy(g_stockTable, scratch, sizeof(StockTable));
    free(scratch);
    SortStockTable();
    if (!error) return;
    ShowErrorCodeBox(GetMainWindowRef(), error);
    // A file of the right size may only be held by another program: the
    // present table must not be saved over the day it holds.
    if (error != kErrorFileCorrupt && !IsMissingFileError(error)) g_stockFileNotes.timeBackReadError = error;
}

bool IsMasterImageUsable(const StockInfoFile* buffer, int64_t bytes)
{
    int32_t count = buffer->count;
    if (count < kMinimumMasterRecords || count > kMaxStocks) return false;
    if (bytes >= 0 && static_cast<int64_t>(offsetof(StockInfoFile, records)) + static_cast<int64_t>(count) * 156 > bytes)
        return false;
    return IsStockCodeInRange(buffer->records[0].code) && IsStockCodeInRange(buffer->records[count - 1].code);
}

bool MergeCheckedStockInfo(const StockInfoFile* buffer, int64_t bytes)
{
    if (!g_stockTable || !IsMasterImageUsable(buffer, bytes)) return false;
    return MergeStockInfo(buffer);
}

// Reads the master file into a zeroed image; false (with the refusal beep)
// when it cannot be read.
StockInfoFile* ReadMasterFile(int64_t* bytes)
{
    StockInfoFile* buffer = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!buffer) {
        BeepRefusal();
        return nullptr;
    }
    if (ReadFileInto(kStockInfoFile, buffer, sizeof(StockInfoFile), bytes) != 0) {
        free(buffer);
        BeepRefusal();
        return nullptr;
    }
    ConvertStockInfoCodes(buffer);
    return buffer;
}

// Merges BASEDATA\stockinf.dat into the table; false when it could not be
// read or was refused.
bool MergeMasterFile()
{
    int64_t bytes = 0;
    StockInfoFile* buffer = ReadMasterFile(&bytes);
    if (!buffer) return false;
    bool merged = MergeCheckedStockInfo(buffer, bytes);
    free(buffer);
    return merged;
}

// Rebuilds the table in memory from the master file; false when the master
// could not be read or was refused (the table is then empty).
bool RebuildFromMasterFile()
{
    memset(g_stockTable, 0, sizeof(StockTable));
    ResetStockLookupCache();
    g_settings.timeBackMode = 0;
    return MergeMasterFile();
}

// The file may be fine and only held by another program: work on a table
// rebuilt in memory, but never write it over the file.
void KeepUnreadableStockFile(int32_t error)
{
    g_stockFileNotes.readError = error;
    ShowErrorCodeBox(GetMainWindowRef(), error);
    RebuildFromMasterFile();
}

// stock.dat is missing, of the wrong size or damaged: the table is rebuilt
// from the master. A damaged file is moved aside first and the user told
// where; the rebuilt table then takes its place.
void ReplaceStockFileByRebuiltTable(bool damagedFileExists)
{
    if (!RebuildFromMasterFile()) {
        g_stockFileNotes.leftAlone = true;
        return;
    }
    char kept[64] = "";
    const int32_t error = damagedFileExists ? MoveDamagedFileAside(kStockTableFile, kept, sizeof kept) : 0;
    if (error == 0) WriteWholeFile(kStockTableFile, g_stockTable, sizeof(StockTable));
    else g_stockFileNotes.leftAlone = true;
    if (!damagedFileExists) return;
    char text[1024];
    if (error == 0) snprintf(text, sizeof text, kTextStockFileRebuilt, kept);
    else snprintf(text, sizeof text, kTextStockFileRebuiltNotKept, static_cast<int>(error));
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

void RemoveRecordsMissingFrom(const StockInfoFile* buffer)
{
    std::vector<int32_t> codes(static_cast<size_t>(buffer->count));
    for (int i = 0; i < buffer->count; ++i) codes[i] = static_cast<int32_t>(buffer->records[i].code);
    std::sort(codes.begin(), codes.end());
    int kept = 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        int32_t code = static_cast<int32_t>(g_stockTable->records[i].info.code);
        if (!std::binary_search(codes.begin(), codes.end(), code)) continue;
        if (kept != i) g_stockTable->records[kept] = g_stockTable->records[i];
        ++kept;
    }
    g_stockTable->count = kept;
}

void InitialiseNewRecord(int index, const StockInfoRecord& info)
{
    memset(&g_stockTable->records[index], 0, sizeof(StockRecord));
    ClearStockRecord(index);
    g_stockTable->records[index].info = info;
    TerminateInfoTexts(&g_stockTable->records[index].info);
}

// Updates known codes in place and appends new ones behind the sorted
// records; the caller sorts afterwards. With a full table new codes are
// dropped, in buffer order.
void UpdateAndAppendRecords(const StockInfoFile* buffer)
{
    int sortedCount = g_stockTable->count;
    std::unordered_map<uint32_t, int> appended;
    for (int i = 0; i < buffer->count; ++i) {
        const StockInfoRecord& info = buffer->records[i];
        // A code no lookup could find would make the saved table damaged.
        if (!IsStockCodeInRange(info.code)) continue;
        int at = LowerBound(info.code, sortedCount);
        if (at < sortedCount && g_stockTable->records[at].info.code == info.code) {
            g_stockTable->records[at].info = info;
            TerminateInfoTexts(&g_stockTable->records[at].info);
            continue;
        }
        auto found = appended.find(info.code);
        if (found != appended.end()) {
            g_stockTable->records[found->second].info = info;
            TerminateInfoTexts(&g_stockTable->records[found->second].info);
            continue;
        }
        if (g_stockTable->count >= kMaxStocks) continue;
        int index = g_stockTable->count++;
        InitialiseNewRecord(index, info);
        appended.emplace(info.code, index);
    }
}

}  // namespace

bool LoadStockTable()
{
    if (!InitStockTable()) return false;
    MakeDataRootCurrent();
    int64_t size = 0;
    int32_t sizeError = QueryFileSize(kStockTableFile, &size);
    if (sizeError && !IsMissingFileError(sizeError)) {
        // There is a file, but it is held or unreadable: keep it.
        KeepUnreadableStockFile(sizeError);
        return true;
    }
    if (size == static_cast<int64_t>(sizeof(StockTable))) {
        int32_t error = 0;
        if (ReadTableImage(kStockTableFile, g_stockTable, &error)) {
            g_stockTableRebuilt = false;
            SortStockTable();
            if (IsTimeBackModeOn()) OverlayTimeBackTable();
            return true;
        }
        if (error != kErrorFileCorrupt) {
            KeepUnreadableStockFile(error);
            return true;
        }
        // A count that no table can hold, or codes no lookup finds: the
        // image is damaged.
    }
    // The records of a rebuilt table hold no dates or bar counts: the
    // recalculation fills them.
    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    g_settings.timeBackMode = 0;
    g_stockTableRebuilt = true;
    ReplaceStockFileByRebuiltTable(sizeError == 0);
    return true;
}

StockTableReload ReloadMainStockTable()
{
    const ReorderNotice notice;
    if (!g_stockTable) return StockTableReload::Kept;
    MakeDataRootCurrent();
    // Cache blocks belong to table indices, which are about to change.
    FlushAndFreeDailyCache();
    ResetStockLookupCache();
    StockTable* scratch = static_cast<StockTable*>(malloc(sizeof(StockTable)));
    int32_t error = kErrorNotEnoughMemory;
    if (scratch && ReadCheckedTableImage(kStockTableFile, scratch, &error)) {
        memcpy(g_stockTable, scratch, sizeof(StockTable));
        free(scratch);
        g_stockTableRebuilt = false;
        SortStockTable();
        return StockTableReload::Read;
    }
    // Rebuilt from the master as at start-up; the table in memory is kept
    // aside, so that a master that cannot be read leaves no empty table.
    if (scratch) memcpy(scratch, g_stockTable, sizeof(StockTable));
    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    g_stockTableRebuilt = true;
    if (error == kErrorFileCorrupt || IsMissingFileError(error)) ReplaceStockFileByRebuiltTable(error == kErrorFileCorrupt);
    else KeepUnreadableStockFile(error);
    const bool rebuilt = g_stockTable->count > 0;
    if (!rebuilt && scratch) {
        memcpy(g_stockTable, scratch, sizeof(StockTable));
        g_stockFileNotes.leftAlone = true;
    }
    free(scratch);
    ResetStockLookupCache();
    return rebuilt ? StockTableReload::Rebuilt : StockTableReload::Kept;
}

int32_t SaveStockTable(bool forceMain)
{
    if (!g_stockTable) return kErrorNotEnoughMemory;
    MakeDataRootCurrent();
    bool timeBackFile = IsTimeBackModeOn() && !forceMain;
    if (!timeBackFile && g_stockFileNotes.readError) return g_stockFileNotes.readError;
    if (!timeBackFile && g_stockFileNotes.leftAlone) return kNothingSaved;
    if (timeBackFile && g_stockFileNotes.timeBackReadError) return g_stockFileNotes.timeBackReadError;
    // A forced save starts a new time-back day (entering the mode): the
    // next time-back table is the one in memory.
    if (forceMain) g_stockFileNotes.timeBackReadError = 0;
    return WriteWholeFile(timeBackFile ? kTimeBackStockTableFile : kStockTableFile, g_stockTable, sizeof(StockTable));
}

bool MergeStockInfo(const StockInfoFile* buffer)
{
    const ReorderNotice notice;
    if (!g_stockTable) return false;
    // Cache blocks belong to table indices, which are about to move.
    FlushAndFreeDailyCache();
    if (!IsMasterImageUsable(buffer, -1)) return false;
    RemoveRecordsMissingFrom(buffer);
    UpdateAndAppendRecords(buffer);
    SortStockTable();
    RunHook(g_stockDbHooks.stockMasterMerged);
    return true;
}

bool ReloadStockInfo()
{
    MakeDataRootCurrent();
    return MergeMasterFile();
}

bool MergeStockInfoBytes(const void* bytes, int64_t size)
{
    if (size != static_cast<int64_t>(sizeof(StockInfoFile)) && size != kOldStockInfoFileBytes) return false;
    StockInfoFile* buffer = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!buffer) return false;
    memcpy(buffer, bytes, static_cast<size_t>(size));
    ConvertStockInfoCodes(buffer);
    bool merged = MergeCheckedStockInfo(buffer, size);
    free(buffer);
    return merged;
}
