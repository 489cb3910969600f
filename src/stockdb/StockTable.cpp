/*
 * Keeps the stock table in memory and answers lookups: by code through bisection, by name through
 * a linear scan of folded texts. Bisection needs the records in code order, so code that adds
 * records or changes codes must call SortStockTable before the next lookup, which also makes the
 * cached lookups of all threads stale. InitStockTable has to run first; while g_stockTable is null
 * the lookups report nothing found. The functions that take a StockInfoFile work on the caller's
 * block and leave the table alone.
 */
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

StockTable* g_stockTable = nullptr;
StockFileNotes g_stockFileNotes;
bool g_stockTableRebuilt = false;
uint32_t* g_stockSortWork = nullptr;

namespace {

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
// Starts at 1 while a new thread's entry starts at 0, so the first lookup of a thread cannot hit
// an entry it never filled.
std::atomic<uint32_t> s_lookupGeneration{1};
thread_local LookupEntry t_lookup = {0, 0, -1};

bool IsRecordInUse(int index) { return g_stockTable && index >= 0 && index < g_stockTable->count; }

// With sources {2, 0, 1}, record 0 goes to the spare, record 2 moves to place 0, record 1 to place
// 2, and the spare to place 1.
void PermuteRecordsByOrder(const std::vector<std::pair<int32_t, int>>& order)
{
    // order[i].second is the record that belongs at i: follow each cycle
    // with one spare record.
    int count = static_cast<int>(order.size());
    std::vector<int> source(count);
    for (int i = 0; i < count; ++i) source[i] = order[i].second;
    StockRecord spare;
    for (int start = 0; start < count; ++start) {
        // Skips a record already in place, or one that an earlier cycle has moved and marked -1.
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

// The position in the table is the offset from '!', so the entries must keep their order. 0 can
// mean "not in the table" because no entry yields it.
char AsciiOfFullWidth(uint16_t pair)
{
    for (int i = 0; i < 94; ++i)
        if (kFullWidthAscii[i] == pair) return static_cast<char>('!' + i);
    return 0;
}

char* NewFoldedCopy(const char* text)
{
    // Folding keeps a pair or shrinks it to one byte, so the source length is always enough. The
    // caller frees the copy.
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

// A second call keeps a table that is already there, with its records, and allocates only what is
// missing.
bool InitStockTable()
{
    if (!g_stockTable) g_stockTable = static_cast<StockTable*>(calloc(1, sizeof(StockTable)));
    if (!g_stockSortWork) g_stockSortWork = static_cast<uint32_t*>(calloc(kMaxStocks, sizeof(uint32_t)));
    ResetStockLookupCache();
    // LoadStockTable notes its read errors after this call. Clearing them later would let
    // SaveStockTable write over a file that was to be kept.
    g_stockFileNotes.readError = 0;
    g_stockFileNotes.timeBackReadError = 0;
    g_stockFileNotes.leftAlone = false;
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

void NoOpStartupHook() {}
void NoOpExitHook() {}

// A thread cannot reach the entries of other threads, so raising the shared generation makes each
// of them mismatch at its next lookup.
void ResetStockLookupCache() { s_lookupGeneration.fetch_add(1, std::memory_order_acq_rel); }

// Sorts small pairs of code and index, then moves the large records into place. Records of equal
// code keep their relative order, as the index breaks the tie.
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
    // Read before the search: if a reset comes in between, the entry is stored under the old
    // generation and is not used again.
    const uint32_t generation = s_lookupGeneration.load(std::memory_order_acquire);
    const LookupEntry cached = t_lookup;
    // The index and code are checked again because a record can change without a reset, as in
    // ClearStockRecord.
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
    // The bound is the table's capacity, not its count. The returned text lies inside the table,
    // so a later sort can put another stock's name behind the same pointer.
    if (!g_stockTable || index < 0 || index >= kMaxStocks) return "";
    const StockInfoRecord& info = g_stockTable->records[index].info;
    return g_settings.showShortNames ? info.shortName : info.name;
}

const char* GetStockNameByCode(PackedStockCode code)
{
    int index = FindStockIndex(code);
    return index < 0 ? "" : GetStockNameByIndex(index);
}

// Resets the record to defaults but leaves count alone, so the place stays in use.
void ClearStockRecord(int index)
{
    if (!g_stockTable || index < 0 || index >= kMaxStocks) return;
    StockRecord& record = g_stockTable->records[index];
    record.info.code = 0;
    record.info.name[0] = 0;
    record.info.reading[0] = 0;
    record.info.market = 1;
    // The same bit that GetMarketFlag gives for market 1, set just above.
    record.info.listedMarkets = 0x100;
    record.info.sector = 1;
    record.info.tradingUnit = 1000;
    // The offsets follow the asserted layout of StockRecord. The first four bytes of lastBar, the
    // scenario codes and dates, reserved388 and reserved4760 keep their values, which is why
    // InitialiseNewRecord zeroes the whole record first.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
    memset(bytes + 156, 0, 204 - 156);
    memset(bytes + 208, 0, 228 - 208);
    memset(bytes + 392, 0, 4760 - 392);
    memset(bytes + 4764, 0, 4776 - 4764);
}

// The first record decides for the whole table. ReadTableImage converts before it checks the
// codes, since that check applies to the converted form.
void ConvertTableCodes(StockTable* table)
{
    if (table->count <= 0 || !IsOldNumericCode(table->records[0].info.code)) return;
    int count = std::min(table->count, kMaxStocks);
    for (int i = 0; i < count; ++i) table->records[i].info.code = NumberToStockCode(table->records[i].info.code);
}

void ConvertStockInfoCodes(StockInfoFile* buffer)
{
    if (buffer->count <= 0 || !IsOldNumericCode(buffer->records[0].code)) return;
    // The count comes unchecked from the file or the caller's bytes at this point; the limit keeps
    // the loop inside the records.
    int count = std::min(buffer->count, kMaxStocks);
    for (int i = 0; i < count; ++i) buffer->records[i].code = NumberToStockCode(buffer->records[i].code);
}

// Several aliases share one index: "0101" and "0000" both give "1001". No result is itself an
// alias, so mapping twice changes nothing.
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
    // The bits do not rise with the market number: market 4 gives 0x800, market 5 gives 0x40. Each
    // is distinct, so they can be combined in listedMarkets.
    static const uint16_t kBits[13] = {0, 0x100, 0x200, 0x400, 0x800, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    return market >= 1 && market <= 12 ? kBits[market] : 0;
}

int32_t SharesPerDailyVolume(PackedStockCode code)
{
    const int index = FindStockIndex(code);
    if (index < 0 || !g_stockTable) return 1;
    return g_stockTable->records[index].info.market == kIndexRecordMarket ? 1000 : 1;
}

// insertAt is set on a hit too. With "1301" and "1305" in the block, "1303" returns -1 and sets
// insertAt to 1.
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

// The place should come from FindStockInfoRecord, as neither order nor duplicates are checked
// here. A place equal to count appends.
bool InsertStockInfoRecord(StockInfoFile* master, int at, const StockInfoRecord& record)
{
    if (master->count >= kMaxStocks || at < 0 || at > master->count) return false;
    memmove(&master->records[at + 1], &master->records[at],
            sizeof(StockInfoRecord) * static_cast<size_t>(master->count - at));
    master->records[at] = record;
    ++master->count;
    return true;
}

void FoldFullWidthText(const char* src, char* dst)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    while (*in) {
        // A pair is taken as a whole, since its second byte can have the value of an ASCII
        // character. A lead byte just before the terminator is copied alone, so the loop still
        // meets the zero.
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
    // An empty needle matches any text that is not empty, while an empty haystack matches nothing.
    // A failed allocation counts as no match.
    if (foldedHaystack && foldedNeedle && foldedHaystack[0]) found = strstr(foldedHaystack, foldedNeedle) != nullptr;
    free(foldedHaystack);
    free(foldedNeedle);
    return found;
}

// A record counts once even when several of its texts match, so the result equals the number of
// hits from FindNextNameMatch.
int CountNameMatches(const char* text)
{
    if (!g_stockTable) return 0;
    int matches = 0;
    for (int i = 0; i < g_stockTable->count; ++i)
        if (RecordMatchesFolded(g_stockTable->records[i].info, text)) ++matches;
    return matches;
}

// The search includes start, so a caller goes on from the last hit plus one: with matches at 3 and
// 7, starts 0, 4 and 8 give 3, 7 and -1.
int FindNextNameMatch(int start, const char* text)
{
    if (!g_stockTable || start < 0) return -1;
    for (int i = start; i < g_stockTable->count; ++i)
        if (RecordMatchesFolded(g_stockTable->records[i].info, text)) return i;
    return -1;
}
