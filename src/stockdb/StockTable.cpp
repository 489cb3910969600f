#include "stockdb/StockTable.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTableTexts.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

// The price cache's blocks belong to table indices: a change that moves
// records writes the cache back and empties it first. The cache is built on
// the table (PriceCache.h), so only this one call is declared here.
int FlushAndFreeDailyCache();

StockTable* g_stockTable = nullptr;
bool g_stockTableRebuilt = false;
uint32_t* g_stockSortWork = nullptr;

namespace {

constexpr int32_t kErrorFileCorrupt = 1392;

// Each thread's last code found and its index, with the table's lookup
// generation when it was found: a change of the table's order starts a new
// generation, which makes every thread's entry stale. Kept per thread, so
// that workers asking for their own stocks do not take the entry from each
// other and wait on its cache line.
struct LookupEntry {
    uint32_t generation;
    PackedStockCode code;
    int index;
};
std::atomic<uint32_t> s_lookupGeneration{1};
thread_local LookupEntry t_lookup = {0, 0, -1};

// Set when stock.dat had the right size but could not be read: the table in
// memory was rebuilt from the master file, and the file on disk is kept.
int32_t s_stockFileReadError = 0;
// The same for stocktb.dat in time-back mode: the present table is shown
// instead, and the time-back table on disk is kept.
int32_t s_timeBackFileReadError = 0;
// Set when the table in memory must never reach stock.dat: the master could
// not be read (an empty table written there would hide every stock at the
// next start), or a damaged stock.dat could not be moved aside.
bool s_stockFileLeftAlone = false;

bool IsRecordInUse(int index) { return g_stockTable && index >= 0 && index < g_stockTable->count; }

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
    if (error != kErrorFileCorrupt && !IsMissingFileError(error)) s_timeBackFileReadError = error;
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
    s_stockFileReadError = error;
    ShowErrorCodeBox(GetMainWindowRef(), error);
    RebuildFromMasterFile();
}

// stock.dat is missing, of the wrong size or damaged: the table is rebuilt
// from the master. A damaged file is moved aside first and the user told
// where; the rebuilt table then takes its place.
void ReplaceStockFileByRebuiltTable(bool damagedFileExists)
{
    if (!RebuildFromMasterFile()) {
        s_stockFileLeftAlone = true;
        return;
    }
    char kept[64] = "";
    const int32_t error = damagedFileExists ? MoveDamagedFileAside(kStockTableFile, kept, sizeof kept) : 0;
    if (error == 0) WriteWholeFile(kStockTableFile, g_stockTable, sizeof(StockTable));
    else s_stockFileLeftAlone = true;
    if (!damagedFileExists) return;
    char text[1024];
    if (error == 0) snprintf(text, sizeof text, kTextStockFileRebuilt, kept);
    else snprintf(text, sizeof text, kTextStockFileRebuiltNotKept, static_cast<int>(error));
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

void PermuteRecordsByOrder(const std::vector<std::pair<int32_t, int>>& order)
{
    // order[i].second is the record that belongs at i: follow each cycle
    // with one spare record.
    int count = static_cast<int>(order.size());
    std::vector<int> source(count);
    for (int i = 0; i < count; ++i) source[i] = order[i].second;
    StockRecord spare;
    for (int start = 0; start < count; ++start) {
        if (source[start] == start || source[start] < 0) continue;
        spare = g_stockTable->records[start];
        int at = start;
        while (source[at] != start) {
            int from = source[at];
            g_stockTable->records[at] = g_stockTable->records[from];
            source[at] = -1;
            at = from;
        }
        g_stockTable->records[at] = spare;
        source[at] = -1;
    }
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

// The program's table of the 94 full-width forms of '!' to '~', code page 932.
constexpr uint16_t kFullWidthAscii[94] = {
    0x8149, 0xFA57, 0x8194, 0x8190, 0x8193, 0x8195, 0xFA56, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143,
    0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257,
    0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263,
    0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F,
    0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D, 0x815F,
    0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288,
    0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,
};

char AsciiOfFullWidth(uint16_t pair)
{
    for (int i = 0; i < 94; ++i)
        if (kFullWidthAscii[i] == pair) return static_cast<char>('!' + i);
    return 0;
}

char* NewFoldedCopy(const char* text)
{
    char* folded = static_cast<char*>(malloc(strlen(text) + 1));
    if (folded) FoldFullWidthText(text, folded);
    return folded;
}

bool RecordMatchesFolded(const StockInfoRecord& info, const char* needle)
{
    return TextContainsFolded(info.name, needle) || TextContainsFolded(info.reading, needle) ||
           TextContainsFolded(info.shortName, needle);
}

}  // namespace

bool InitStockTable()
{
    if (!g_stockTable) g_stockTable = static_cast<StockTable*>(calloc(1, sizeof(StockTable)));
    if (!g_stockSortWork) g_stockSortWork = static_cast<uint32_t*>(calloc(kMaxStocks, sizeof(uint32_t)));
    ResetStockLookupCache();
    s_stockFileReadError = 0;
    s_timeBackFileReadError = 0;
    s_stockFileLeftAlone = false;
    return g_stockTable && g_stockSortWork;
}

void FreeStockTable()
{
    free(g_stockTable);
    free(g_stockSortWork);
    g_stockTable = nullptr;
    g_stockSortWork = nullptr;
    ResetStockLookupCache();
}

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
        s_stockFileLeftAlone = true;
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
    if (!timeBackFile && s_stockFileReadError) return s_stockFileReadError;
    if (!timeBackFile && s_stockFileLeftAlone) return kNothingSaved;
    if (timeBackFile && s_timeBackFileReadError) return s_timeBackFileReadError;
    // A forced save starts a new time-back day (entering the mode): the
    // next time-back table is the one in memory.
    if (forceMain) s_timeBackFileReadError = 0;
    return WriteWholeFile(timeBackFile ? kTimeBackStockTableFile : kStockTableFile, g_stockTable, sizeof(StockTable));
}

void NoOpStartupHook() {}
void NoOpExitHook() {}

void ResetStockLookupCache() { s_lookupGeneration.fetch_add(1, std::memory_order_acq_rel); }

void SortStockTable()
{
    if (!g_stockTable) return;
    int count = g_stockTable->count;
    std::vector<std::pair<int32_t, int>> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[i] = {static_cast<int32_t>(g_stockTable->records[i].info.code), i};
    std::sort(order.begin(), order.end());
    PermuteRecordsByOrder(order);
    ResetStockLookupCache();
}

int FindStockIndex(PackedStockCode code)
{
    if (!g_stockTable) return -1;
    const uint32_t generation = s_lookupGeneration.load(std::memory_order_acquire);
    const LookupEntry cached = t_lookup;
    if (cached.generation == generation && cached.code == code && IsRecordInUse(cached.index) &&
        g_stockTable->records[cached.index].info.code == code)
        return cached.index;
    int lo = 0, hi = g_stockTable->count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int order = CompareStockCodes(g_stockTable->records[mid].info.code, code);
        if (order == 0) {
            t_lookup = {generation, code, mid};
            return mid;
        }
        if (order < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

const char* GetStockNameByIndex(int index)
{
    if (!g_stockTable || index < 0 || index >= kMaxStocks) return "";
    const StockInfoRecord& info = g_stockTable->records[index].info;
    return g_settings.showShortNames ? info.shortName : info.name;
}

const char* GetStockNameByCode(PackedStockCode code)
{
    int index = FindStockIndex(code);
    return index < 0 ? "" : GetStockNameByIndex(index);
}

void ClearStockRecord(int index)
{
    if (!g_stockTable || index < 0 || index >= kMaxStocks) return;
    StockRecord& record = g_stockTable->records[index];
    record.info.code = 0;
    record.info.name[0] = 0;
    record.info.reading[0] = 0;
    record.info.market = 1;
    record.info.listedMarkets = 0x100;
    record.info.sector = 1;
    record.info.tradingUnit = 1000;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
    memset(bytes + 156, 0, 204 - 156);
    memset(bytes + 208, 0, 228 - 208);
    memset(bytes + 392, 0, 4760 - 392);
    memset(bytes + 4764, 0, 4776 - 4764);
}

void ConvertTableCodes(StockTable* table)
{
    if (table->count <= 0 || !IsOldNumericCode(table->records[0].info.code)) return;
    int count = std::min(table->count, kMaxStocks);
    for (int i = 0; i < count; ++i) table->records[i].info.code = NumberToStockCode(table->records[i].info.code);
}

void ConvertStockInfoCodes(StockInfoFile* buffer)
{
    if (buffer->count <= 0 || !IsOldNumericCode(buffer->records[0].code)) return;
    int count = std::min(buffer->count, kMaxStocks);
    for (int i = 0; i < count; ++i) buffer->records[i].code = NumberToStockCode(buffer->records[i].code);
}

PackedStockCode MapIndexCode(PackedStockCode code)
{
    static const struct {
        PackedStockCode alias;
        PackedStockCode index;
    } kAliases[] = {
        {PackCode('0', '1', '0', '1'), PackCode('1', '0', '0', '1')},
        {PackCode('0', '0', '0', '0'), PackCode('1', '0', '0', '1')},
        {PackCode('0', '2', '0', '1'), PackCode('1', '0', '0', '2')},
        {PackCode('0', '0', '1', '0'), PackCode('1', '0', '0', '2')},
        {PackCode('I', '0', '1', '0'), PackCode('1', '0', '0', '3')},
        {PackCode('0', '1', '0', '6'), PackCode('1', '0', '0', '3')},
        {PackCode('I', '0', '1', '1'), PackCode('1', '0', '0', '4')},
        {PackCode('0', '1', '0', '7'), PackCode('1', '0', '0', '4')},
    };
    for (const auto& alias : kAliases)
        if (alias.alias == code) return alias.index;
    return code;
}

uint16_t GetMarketFlag(int market)
{
    static const uint16_t kBits[13] = {0, 0x100, 0x200, 0x400, 0x800, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    return market >= 1 && market <= 12 ? kBits[market] : 0;
}

int32_t SharesPerDailyVolume(PackedStockCode code)
{
    const int index = FindStockIndex(code);
    if (index < 0 || !g_stockTable) return 1;
    return g_stockTable->records[index].info.market == kIndexRecordMarket ? 1000 : 1;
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

int FindStockInfoRecord(const StockInfoFile* master, PackedStockCode code, int* insertAt)
{
    const StockInfoRecord* begin = master->records;
    const StockInfoRecord* end = begin + std::clamp(master->count, 0, kMaxStocks);
    const StockInfoRecord* at = std::lower_bound(begin, end, code, [](const StockInfoRecord& record, PackedStockCode c) {
        return CompareStockCodes(record.code, c) < 0;
    });
    *insertAt = static_cast<int>(at - begin);
    return at != end && at->code == code ? *insertAt : -1;
}

bool InsertStockInfoRecord(StockInfoFile* master, int at, const StockInfoRecord& record)
{
    if (master->count >= kMaxStocks || at < 0 || at > master->count) return false;
    memmove(&master->records[at + 1], &master->records[at],
            sizeof(StockInfoRecord) * static_cast<size_t>(master->count - at));
    master->records[at] = record;
    ++master->count;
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

void FoldFullWidthText(const char* src, char* dst)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    while (*in) {
        if (IsLeadByte932(in[0]) && in[1]) {
            char ascii = AsciiOfFullWidth(static_cast<uint16_t>(in[0] << 8 | in[1]));
            if (ascii) {
                *dst++ = ascii;
            } else {
                *dst++ = static_cast<char>(in[0]);
                *dst++ = static_cast<char>(in[1]);
            }
            in += 2;
        } else {
            *dst++ = static_cast<char>(*in++);
        }
    }
    *dst = 0;
}

int TextContainsFolded(const char* haystack, const char* needle)
{
    if (!haystack || !needle) return 0;
    char* foldedHaystack = NewFoldedCopy(haystack);
    char* foldedNeedle = NewFoldedCopy(needle);
    int found = 0;
    if (foldedHaystack && foldedNeedle && foldedHaystack[0]) found = strstr(foldedHaystack, foldedNeedle) != nullptr;
    free(foldedHaystack);
    free(foldedNeedle);
    return found;
}

int CountNameMatches(const char* text)
{
    if (!g_stockTable) return 0;
    int matches = 0;
    for (int i = 0; i < g_stockTable->count; ++i)
        if (RecordMatchesFolded(g_stockTable->records[i].info, text)) ++matches;
    return matches;
}

int FindNextNameMatch(int start, const char* text)
{
    if (!g_stockTable || start < 0) return -1;
    for (int i = start; i < g_stockTable->count; ++i)
        if (RecordMatchesFolded(g_stockTable->records[i].info, text)) return i;
    return -1;
}
