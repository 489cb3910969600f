/*
 * Brings the stock table up to date from two lists fetched from the broker, a market master and an
 * issue master. BuildStockMasterFromBroker drives it: a worker thread requests each list, and the
 * reply is checked, written to a file and read back. The market list becomes a sorted array with
 * one entry per code, which helps decide what is added and deleted. Additions come first,
 * deletions second and the main indices last. All these steps change g_stockTable, so an index
 * into it found before a sort or deletion may be wrong afterwards.
 */
#include "online/BrokerMaster.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/BrokerMasterTexts.h"
#include "online/BrokerRequest.h"
#include "online/BrokerStop.h"
#include "online/CommLog.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// The value's opening quote belongs to the key, so the value starts right behind a match. The same
// key marks where each record of a reply begins.
constexpr char kCodeKey[] = "\"sIssueCode\":\"";
constexpr size_t kMinimumMasterReply = 100;
constexpr int kMasterAttempts = 3;
constexpr uint32_t kRetrySleepMs = 1000;
constexpr uint32_t kWaitStepMs = 100;
constexpr int kInfoStages = 3;
constexpr int kProgressTitleStringId = 234;
constexpr int kSwingStepsTop = 100;
constexpr size_t kNameChars = 63;

// An industry code missing from the map gets sector 1. The mapping cannot be reversed: 3500 and
// 3550 both give 13, 9050 and 9999 both give 36.
struct SectorRow {
    const char* code;
    int16_t sector;
};
constexpr SectorRow kBrokerSectorMap[] = {
    {"0050", 1},  {"1050", 2},  {"2050", 3},  {"3050", 4},  {"3100", 5},  {"3150", 6},  {"3200", 7},
    {"3250", 8},  {"3300", 9},  {"3350", 10}, {"3400", 11}, {"3450", 12}, {"3500", 13}, {"3550", 13},
    {"3600", 14}, {"3650", 15}, {"3700", 18}, {"3750", 19}, {"3800", 20}, {"4050", 34}, {"5050", 29},
    {"5100", 30}, {"5150", 31}, {"5200", 32}, {"5250", 33}, {"6050", 21}, {"6100", 22}, {"7050", 23},
    {"7100", 25}, {"7150", 26}, {"7200", 24}, {"8050", 27}, {"9050", 36}, {"9999", 36},
};

struct MainIndex {
    const char* code;
    const char* name;
};
// EnsureMainIndices adds these three when they are missing. 1004 is not among them, because the
// same method removes it.
const MainIndex kMainIndices[] = {
    {"1001", kTextIndexNikkei}, {"1002", kTextIndexTopix}, {"1003", kTextIndexGrowth}};

// Half-width kana (A1 to DF) lie between the two ranges and count as single bytes.
bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The key searched only inside [start, end): a key missing from every
// piece must not cost a scan of the rest of the file per piece.
const char* FindInRange(const char* start, const char* end, const char* key)
{
    const size_t keyLength = strlen(key);
    if (keyLength == 0 || end - start < static_cast<ptrdiff_t>(keyLength)) return nullptr;
    const char* last = end - keyLength;
    for (const char* p = start; p <= last; ++p) {
        // memchr jumps to the next byte equal to the key's first one. Its length covers only
        // places where the whole key still fits, so memcmp cannot read past end.
        p = static_cast<const char*>(memchr(p, key[0], static_cast<size_t>(last - p + 1)));
        if (!p) return nullptr;
        if (memcmp(p, key, keyLength) == 0) return p;
    }
    return nullptr;
}

// Piece by piece: each runs from one code key to the next or the end.
template <typename Visit>
void ForEachPiece(const char* text, size_t length, int limit, Visit visit)
{
    const char* end = text + length;
    const char* piece = FindInRange(text, end, kCodeKey);
    for (int n = 0; piece && n < limit; ++n) {
        // Starting at piece + 1 keeps the search from finding the piece's own key again. A field
        // therefore counts for an issue only if it follows that issue's code key; text before the
        // first key is never visited.
        const char* next = FindInRange(piece + 1, end, kCodeKey);
        visit(piece, next ? next : end);
        piece = next;
    }
}

// Codes outside this range are neither added from the issue list nor deleted by
// DeleteDelistedStocks.
bool IsInCodeRange(PackedStockCode code)
{
    return CompareStockCodes(code, TextToStockCode("0000")) >= 0 && CompareStockCodes(code, TextToStockCode("ZZZZ")) <= 0;
}

// An entry for another place keeps the zeros it came with: no market, no bits, not listed. A kind
// not named here falls into market 4.
void ClassifyMarket(const char* kind, const char* place, const char* issueClass, BrokerMarketEntry* entry)
{
    if (strcmp(place, "00") != 0 && strcmp(place, "01") != 0) return;
    if (!strcmp(kind, "01") || !strcmp(kind, "03")) entry->market = 1;
    else if (!strcmp(kind, "02") || !strcmp(kind, "04")) entry->market = 2;
    else if (!strcmp(kind, "09") || !strcmp(kind, "11")) entry->market = 3;
    else entry->market = 4;
    // One bit per market: market 1 gives 0x100, 2 gives 0x200, 3 gives 0x400 and 4 gives 0x800.
    entry->marketBits = static_cast<uint16_t>(0x100 << (entry->market - 1));
    entry->listed = strcmp(issueClass, "05") != 0 ? 1 : 0;
}

// Binary search over the part of the table that was sorted before this
// build, then the stocks it added (appended, sorted at the end).
int FindCodeDuringBuild(PackedStockCode code, int sortedCount)
{
    int lo = 0, hi = sortedCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int order = CompareStockCodes(g_stockTable->records[mid].info.code, code);
        if (order == 0) return mid;
        if (order < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    // Added stocks stand in the order of the reply, so only a linear walk finds them. It also
    // catches an issue that occurs twice in one reply, which would otherwise be appended twice.
    for (int i = sortedCount; i < g_stockTable->count; ++i)
        if (g_stockTable->records[i].info.code == code) return i;
    return -1;
}

// The count must be below kMaxStocks on entry, which both callers check. The record goes behind
// the last one, so existing indexes stay valid, but the table is out of order until ReorderTable
// runs.
int AppendStock(PackedStockCode code)
{
    const int index = g_stockTable->count;
    memset(&g_stockTable->records[index], 0, sizeof g_stockTable->records[index]);
    ClearStockRecord(index);
    g_stockTable->records[index].info.code = code;
    ++g_stockTable->count;
    return index;
}

// The field must have room for kNameChars + 1 = 64 bytes.
void CopyName(char* field, const char* text)
{
    size_t length = strlen(text);
    if (length > kNameChars) length = kNameChars;
    // A Shift-JIS lead byte cut from its partner would garble the name.
    size_t i = 0;
    while (i < length) i += IsShiftJisLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // The walk steps over whole characters and overshoots when the cut splits a pair: with a lead
    // byte at index 62 it ends at i = 64, so length becomes 62 and the half character is dropped.
    if (i > length) length = i - 2;
    memcpy(field, text, length);
    field[length] = 0;
}

// These tests apply to unknown codes only; a stock already in the table is updated without them.
// With a market list the issue must be listed there; without one the remaining conditions decide
// alone.
bool MayAddIssue(PackedStockCode code, const char* name, const char* industry, const BrokerMarketEntry* entry,
                 bool haveMarket)
{
    return IsInCodeRange(code) && g_stockTable->count < kMaxStocks && name[0] && industry[0] &&
           strcmp(industry, "9999") != 0 && (!haveMarket || (entry && entry->listed));
}

// An empty or unusable value leaves the old one in place, so a sparse reply cannot wipe a record.
// A unit text of 100 is stored, while 0, 40000 or an empty text changes nothing. An entry that is
// not listed leaves the market as it was.
void UpdateIssue(StockRecord& record, const char* name, const char* reading, const char* unit, const char* industry,
                 const BrokerMarketEntry* entry)
{
    if (name[0]) CopyName(record.info.name, name);
    if (reading[0]) CopyName(record.info.reading, reading);
    const long units = strtol(unit, nullptr, 10);
    if (units > 0 && units <= INT16_MAX) record.info.tradingUnit = static_cast<int16_t>(units);
    if (industry[0]) record.info.sector = BrokerSectorNumber(industry);
    if (entry && entry->listed) {
        record.info.market = static_cast<int16_t>(entry->market);
        record.info.listedMarkets = entry->marketBits;
    }
}

bool IsMainIndexCode(PackedStockCode code)
{
    return code == TextToStockCode("1001") || code == TextToStockCode("1002") || code == TextToStockCode("1003") ||
           code == TextToStockCode("1004");
}

// Each later record moves down one place to close the gap. Callers therefore walk from the end of
// the table, so that what moves has already been examined, and flush the daily cache before their
// first deletion.
void DeleteRecord(int index)
{
    StockTable& table = *g_stockTable;
    memmove(&table.records[index], &table.records[index + 1],
            sizeof table.records[0] * static_cast<size_t>(table.count - index - 1));
    --table.count;
    ResetStockLookupCache();
}

// A delisting day deletes from that day on, whatever wholeMarket says. Being absent or not listed
// deletes only when wholeMarket is true.
bool ShouldDelete(const StockRecord& record, const BrokerMarketEntry* entries, int count, uint32_t today,
                  bool wholeMarket)
{
    const BrokerMarketEntry* entry = FindMasterEntryByCode(entries, count, record.info.code);
    if (entry && entry->delistingDay != 0 && entry->delistingDay <= today) return true;
    return wholeMarket && (!entry || !entry->listed);
}

// After any change of order or of the set of stocks: the groups drop what
// the table no longer holds.
void ReorderTable()
{
    FlushAndFreeDailyCache();
    SortStockTable();
    RunHook(g_stockDbHooks.stockMasterMerged);
}

// The master thread hands its reply back through this pointer; the
// waiting thread reads it after the worker has ended.
std::atomic<char*> s_masterReply{nullptr};
std::atomic<bool> s_masterDone{false};

// The url is the caller's buffer and must outlive this call, which the join in RunMasterRequest
// ensures. The done flag is set last because the waiting loop ends on it.
void BrokerMasterThreadProc(const char* url)
{
    s_masterReply.store(SendBrokerRequest(url, nullptr));
    s_masterDone.store(true);
}

// The bar shows activity, not progress. Each call moves it 100 / 40 + 1 = 3 steps: from 0 it
// reaches 99 after 33 calls, and the 34th gives 102, which is cut to 100 and turns the direction.
// At the bottom, 1 - 3 = -2 is cut to 0 in the same way.
void SwingProgressBar(int* position, int* direction, uint32_t started)
{
    const int move = kSwingStepsTop / 40 + 1;
    *position += *direction * move;
    if (*position >= kSwingStepsTop) {
        *position = kSwingStepsTop;
        *direction = -1;
    } else if (*position <= 0) {
        *position = 0;
        *direction = 1;
    }
    SetProgressStep(*position);
    char text[64];
    snprintf(text, sizeof text, kTextSecondsElapsed, static_cast<unsigned long>((PlatformTickCount() - started) / 1000));
    SetProgressText(text);
}

// Waits for the worker in short sleeps and handles window messages in between. The two statics
// carry one request at a time, so they are cleared before the start. The caller owns the returned
// reply, which may be null.
char* RunMasterRequest(const char* url)
{
    s_masterReply.store(nullptr);
    s_masterDone.store(false);
    std::thread worker;
    try {
        worker = std::thread(BrokerMasterThreadProc, url);
    } catch (const std::system_error&) {
        // No thread to be had: the request runs here, without the swing.
        BrokerMasterThreadProc(url);
        return s_masterReply.exchange(nullptr);
    }
    const uint32_t started = PlatformTickCount();
    int position = 0, direction = 1;
    if (IsProgressWindowOpen()) SetProgressStepCount(kSwingStepsTop);
    while (!s_masterDone.load()) {
        PlatformSleep(kWaitStepMs);
        PumpPendingMessages();
        if (IsProgressWindowOpen()) SwingProgressBar(&position, &direction, started);
    }
    // The join must come before the return: it ends the worker's use of url, and destroying a
    // std::thread that is still joinable would terminate the program.
    worker.join();
    if (IsProgressWindowOpen()) {
        SetProgressText("");
        SetProgressStep(0);
    }
    return s_masterReply.exchange(nullptr);
}

// Three attempts, a fresh login before each repeat: 0, -15 or the last failure.
int32_t DownloadWithRetries(const char* file, const char* request)
{
    int32_t result = kBrokerUnknownError;
    for (int attempt = 0; attempt < kMasterAttempts; ++attempt) {
        // The first attempt runs without delay, so three failures cost two waits of one second.
        if (attempt > 0) {
            PlatformSleep(kRetrySleepMs);
            // The login's result is not looked at; the next download decides. That download copies
            // the session URL afresh and so picks up one the login has replaced.
            OpenBrokerSession();
        }
        result = DownloadBrokerMasterFile(file, request);
        if (result == kBrokerOk || result == kBrokerStopped) return result;
    }
    return result;
}

// Nothing is freed here, so a caller that holds entries must release them first.
void EndForStop()
{
    CloseProgressWindow();
    g_brokerLinkState.linkFailed = 1;
    HandleBrokerStop();
}

// Returns the number of sorted entries without duplicates, or 0 when the file is missing, empty or
// holds no code. Entries keep no pointers into the text, so it can be freed before the merge.
int ReadMarketFile(BrokerMarketEntry* entries)
{
    int64_t size = 0;
    char* text = LoadWholeFile(kBrokerMarketFile, &size, true);
    if (!text) return 0;
    const int read = size > 0 ? ReadBrokerMarketMaster(text, static_cast<size_t>(size), entries, kBrokerMarketEntries) : 0;
    free(text);
    return read > 0 ? MergeBrokerMarketEntries(entries, read) : 0;
}

}  // namespace

// A missing key gives an empty string, which callers test by its first character. The value ends
// at the closing quote, a zero byte, the end of the piece or a full buffer; a 16-byte buffer takes
// at most 15 bytes.
void CopyQuotedValueAfter(const char* start, const char* end, const char* key, char* out, size_t size)
{
    if (!out || size == 0) return;
    out[0] = 0;
    if (!start || !end || !key || end <= start) return;
    const char* found = FindInRange(start, end, key);
    if (!found) return;
    const char* p = found + strlen(key);
    size_t length = 0;
    while (p < end && *p != '"' && *p != 0 && length + 1 < size) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The second byte of a pair is copied unexamined, so it is never taken for a closing quote
        // or for a lead byte of its own.
        if (IsShiftJisLead(c) && p + 1 < end && p[1] != 0) {
            out[length++] = *p++;
            if (length + 1 >= size) break;   // no room for the pair's second byte
            out[length++] = *p++;
            continue;
        }
        out[length++] = *p++;
    }
    out[length] = 0;
}

// Compares instead of subtracting, since the difference of two 32-bit codes can overflow. The
// market entries are both sorted and searched in this order; the stock table uses
// CompareStockCodes.
int CompareCodesAscending(const void* a, const void* b)
{
    const int32_t x = static_cast<int32_t>(static_cast<const BrokerMarketEntry*>(a)->code);
    const int32_t y = static_cast<int32_t>(static_cast<const BrokerMarketEntry*>(b)->code);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The entries must already be sorted and merged by MergeBrokerMarketEntries. The result points
// into that array and is valid only as long as it is; null means that the code is absent.
const BrokerMarketEntry* FindMasterEntryByCode(const BrokerMarketEntry* entries, int count, PackedStockCode code)
{
    if (!entries || count <= 0) return nullptr;
    BrokerMarketEntry wanted = {};
    wanted.code = code;
    return static_cast<const BrokerMarketEntry*>(
        bsearch(&wanted, entries, static_cast<size_t>(count), sizeof *entries, CompareCodesAscending));
}

int16_t BrokerSectorNumber(const char* industryCode)
{
    for (const SectorRow& row : kBrokerSectorMap)
        if (industryCode && strcmp(industryCode, row.code) == 0) return row.sector;
    return 1;
}

// Four texts are answered directly, such as 101 with 1001. Another three-character text is packed
// with 0 as its fourth character, and everything but those four passes through
// MapApiCodeToIndexCode.
PackedStockCode BrokerMasterCode(const char* text)
{
    if (!strcmp(text, "101")) return TextToStockCode("1001");
    if (!strcmp(text, "151")) return TextToStockCode("1002");
    if (!strcmp(text, "178")) return TextToStockCode("1003");
    if (!strcmp(text, "179")) return TextToStockCode("1004");
    const size_t length = strlen(text);
    const PackedStockCode code = length == 3 ? PackCode(text[0], text[1], text[2], 0) : TextToStockCode(text);
    return MapApiCodeToIndexCode(code);
}

// Entries come out in the order of the reply, and a code may occur several times, so they must be
// merged before any lookup. Pieces beyond capacity are ignored, which keeps count inside the
// array.
int ReadBrokerMarketMaster(const char* text, size_t length, BrokerMarketEntry* entries, int capacity)
{
    if (!text || !entries) return 0;
    int count = 0;
    ForEachPiece(text, length, capacity, [&](const char* piece, const char* end) {
        char code[16], kind[8], place[8], issueClass[8], delisting[16];
        CopyQuotedValueAfter(piece, end, kCodeKey, code, sizeof code);
        CopyQuotedValueAfter(piece, end, "\"sZyouzyouKubun\":\"", kind, sizeof kind);
        CopyQuotedValueAfter(piece, end, "\"sZyouzyouSizyou\":\"", place, sizeof place);
        CopyQuotedValueAfter(piece, end, "\"sIssueKubunC\":\"", issueClass, sizeof issueClass);
        CopyQuotedValueAfter(piece, end, "\"sZyouzyouHaisiDay\":\"", delisting, sizeof delisting);
        BrokerMarketEntry& entry = entries[count++];
        entry = BrokerMarketEntry{};
        entry.code = BrokerMasterCode(code);
        ClassifyMarket(kind, place, issueClass, &entry);
        const unsigned long day = strtoul(delisting, nullptr, 10);
        // 0 stands for no delisting day. Empty or non-numeric text gives 0 from strtoul, and a
        // number too large for a YYYYMMDD day is made 0 as well.
        entry.delistingDay = day <= 99991231ul ? static_cast<uint32_t>(day) : 0;
    });
    return count;
}

// Sorting brings the entries of one code together, and one pass folds them in place, since merged
// never runs ahead of i. Only the returned number of entries is meaningful afterwards.
int MergeBrokerMarketEntries(BrokerMarketEntry* entries, int count)
{
    if (!entries || count <= 0) return 0;
    qsort(entries, static_cast<size_t>(count), sizeof *entries, CompareCodesAscending);
    int merged = 0;
    for (int i = 0; i < count; ++i) {
        if (merged > 0 && entries[merged - 1].code == entries[i].code) {
            BrokerMarketEntry& kept = entries[merged - 1];
            // A listed entry wins over unlisted ones in whatever order they come: an unlisted one
            // with a delisting day and a listed one without give a listed entry with day 0.
            if (entries[i].listed) {
                kept.market = entries[i].market;
                kept.marketBits = entries[i].marketBits;
                kept.listed = 1;
            }
            // A day survives only if each entry of the code has one; a single entry without a day
            // keeps the stock from being deleted by date.
            if (entries[i].delistingDay == 0) kept.delistingDay = 0;
            continue;
        }
        entries[merged++] = entries[i];
    }
    return merged;
}

void ApplyBrokerIssueMaster(const char* text, size_t length, const BrokerMarketEntry* entries, int count,
                            BrokerMasterChanges* changes)
{
    if (!text || !changes || !g_stockTable) return;
    const bool haveMarket = entries && count > 0;
    // Taken before the loop and left fixed: appended stocks lie behind this mark, where the binary
    // search must not go.
    const int sortedCount = g_stockTable->count;
    ForEachPiece(text, length, INT32_MAX, [&](const char* piece, const char* end) {
        char code[16], name[128], reading[128], unit[16], industry[8];
        CopyQuotedValueAfter(piece, end, kCodeKey, code, sizeof code);
        // Three-character codes such as 101 stop here, so the issue list never adds or updates a
        // stock through them.
        if (strlen(code) != 4) return;
        CopyQuotedValueAfter(piece, end, "\"sIssueName\":\"", name, sizeof name);
        CopyQuotedValueAfter(piece, end, "\"sIssueNameKana\":\"", reading, sizeof reading);
        CopyQuotedValueAfter(piece, end, "\"sBaibaiTani\":\"", unit, sizeof unit);
        CopyQuotedValueAfter(piece, end, "\"sGyousyuCode\":\"", industry, sizeof industry);
        const PackedStockCode packed = BrokerMasterCode(code);
        const BrokerMarketEntry* entry = haveMarket ? FindMasterEntryByCode(entries, count, packed) : nullptr;
        int index = FindCodeDuringBuild(packed, sortedCount);
        if (index < 0) {
            if (!MayAddIssue(packed, name, industry, entry, haveMarket)) return;
            index = AppendStock(packed);
            ++changes->added;
        }
        UpdateIssue(g_stockTable->records[index], name, reading, unit, industry, entry);
        ++changes->updated;
    });
    // Sorting waits until the whole reply is read, as an earlier sort would mix additions into the
    // part below sortedCount.
    if (changes->added > 0) ReorderTable();
}

void DeleteDelistedStocks(const BrokerMarketEntry* entries, int count, uint32_t today, BrokerMasterChanges* changes)
{
    if (!entries || count <= 0 || !changes || !g_stockTable) return;
    int listed = 0;
    for (int i = 0; i < count; ++i) listed += entries[i].listed;
    // A market master that lists hardly anything is no picture of the
    // market (an unexpected reply): absence then proves nothing.
    const bool wholeMarket = listed >= kBrokerWholeMarketEntries;
    // A list that is short as a whole also rules out deletion by absence, but without the note or
    // the flag.
    if (!wholeMarket && count >= kBrokerWholeMarketEntries) {
        changes->deletionsSkipped = true;
        char note[128];
        snprintf(note, sizeof note, "market master: %d of %d listed, only delisting days delete", listed, count);
        WriteCommLog("TS", nullptr, 0, kBrokerMarketFile, 0, 0, note);
    }
    bool flushed = false;
    for (int i = g_stockTable->count - 1; i >= 0; --i) {
        const StockRecord& record = g_stockTable->records[i];
        // Indices are not judged by the market list at all. 1004 is spared here too and removed
        // later by EnsureMainIndices.
        if (record.info.market == kIndexMarket || !IsInCodeRange(record.info.code) || IsMainIndexCode(record.info.code))
            continue;
        if (!ShouldDelete(record, entries, count, today, wholeMarket)) continue;
        if (!flushed) FlushAndFreeDailyCache();
        flushed = true;
        DeleteRecord(i);
        ++changes->deleted;
    }
    if (changes->deleted > 0) ReorderTable();
}

// An index already in the table gets its market and bits set again but keeps its name, sector and
// unit. When the table is full, a missing index is left out.
void EnsureMainIndices(BrokerMasterChanges* changes)
{
    if (!changes || !g_stockTable) return;
    int added = 0;
    for (const MainIndex& main : kMainIndices) {
        const PackedStockCode code = TextToStockCode(main.code);
        // A sorted count of 0 makes the search linear over the whole table, so it also finds
        // indices that this loop has just appended out of order.
        int index = FindCodeDuringBuild(code, 0);
        if (index < 0) {
            if (g_stockTable->count >= kMaxStocks) continue;
            if (added == 0) FlushAndFreeDailyCache();
            index = AppendStock(code);
            CopyName(g_stockTable->records[index].info.name, main.name);
            g_stockTable->records[index].info.sector = 1;
            g_stockTable->records[index].info.tradingUnit = 1;
            ++added;
        }
        g_stockTable->records[index].info.market = kIndexMarket;
        g_stockTable->records[index].info.listedMarkets = kIndexMarketBits;
    }
    changes->indicesAdded += added;
    if (added > 0) ReorderTable();
    const PackedStockCode removed = TextToStockCode("1004");
    bool flushed = false;
    // The walk covers the whole table, so duplicates of 1004 go too. Deleting keeps the other
    // records in order, so no sort follows.
    for (int i = g_stockTable->count - 1; i >= 0; --i) {
        if (g_stockTable->records[i].info.code != removed) continue;
        if (!flushed) FlushAndFreeDailyCache();
        flushed = true;
        DeleteRecord(i);
        ++changes->deleted;
    }
}

// The file is written only after every check has passed, so a refused reply leaves the earlier
// master on disk.
int32_t SaveBrokerMasterReply(const char* reply, const char* file)
{
    if (!reply) return MissingReplyResult();
    if (ClassifyBrokerErrorReply(reply)) return kBrokerStopped;
    const char* errorNumber = strstr(reply, "\"p_errno\":\"");
    // The key is 11 characters long, so index 11 holds the first character of its value. An empty
    // value has its closing quote there and counts as an expired session.
    if (errorNumber && errorNumber[11] != '0') return kBrokerSessionExpired;
    const size_t length = strlen(reply);
    if (length < kMinimumMasterReply || !strstr(reply, "\"sIssueCode\"")) return kBrokerNetworkError;
    // Through a temporary file: a failed write keeps the master of before.
    return WriteWholeFile(file, reply, static_cast<int64_t>(length)) == 0 ? kBrokerOk : kBrokerFileError;
}

// A null requestName asks for the issue master. The url buffer lives on this stack, which is
// enough because RunMasterRequest returns only after the worker has finished with it.
int32_t DownloadBrokerMasterFile(const char* file, const char* requestName)
{
    RequestParams* params = BeginBrokerRequest(requestName ? requestName : kBrokerIssueRequest);
    char base[kBrokerUrlBytes], url[kBrokerUrlTextBytes];
    CopyBrokerSessionUrl(BrokerUrl::Master, base, sizeof base);
    if (!FinishBrokerRequest(params, base, url, sizeof url)) return kBrokerUnknownError;
    char* reply = RunMasterRequest(url);
    MakeDataRootCurrent();
    const int32_t result = SaveBrokerMasterReply(reply, file);
    free(reply);
    return result;
}

void BuildStockMasterFromBroker(bool* changed)
{
    *changed = false;
    if (!EnsureBrokerLogin()) {
        // The message is left out when a stop has already been reported or the user ended the
        // login.
        if (!g_brokerLinkState.stopReported && !WasBrokerLoginStopped())
            ShowMessageText(GetMainWindowRef(), kTextLoginAbandoned, kProgramTitle, kMsgOk | kMsgIconStop);
        return;
    }
    OpenProgressWindow(GetMainWindowRef(), false, kProgressTitleStringId, kInfoStages);
    SetProgressDetailText(kTextFetchingMarketMaster);
    int32_t result = DownloadWithRetries(kBrokerMarketFile, kBrokerMarketRequest);
    if (result == kBrokerStopped) return EndForStop();
    BrokerMarketEntry* entries = static_cast<BrokerMarketEntry*>(calloc(kBrokerMarketEntries, sizeof(BrokerMarketEntry)));
    if (!entries) {
        CloseProgressWindow();
        return;
    }
    // The market list is optional: when it fails, count is 0, nothing is deleted as delisted, and
    // new issues are added on the issue data alone. A failed issue list ends the run instead.
    const int count = result == kBrokerOk ? ReadMarketFile(entries) : 0;
    NextProgressStage();
    SetProgressDetailText(kTextFetchingIssueMaster);
    result = DownloadWithRetries(kBrokerIssueFile, kBrokerIssueRequest);
    if (result != kBrokerOk) {
        free(entries);
        if (result == kBrokerStopped) return EndForStop();
        CloseProgressWindow();
        ShowMessageText(GetMainWindowRef(), kTextIssueMasterFailed, kProgramTitle, kMsgOk | kMsgIconStop);
        return;
    }
    int64_t size = 0;
    char* text = LoadWholeFile(kBrokerIssueFile, &size, true);
    if (!text || size <= 0) {
        free(text);
        free(entries);
        CloseProgressWindow();
        return;
    }
    NextProgressStage();
    SetProgressDetailText(kTextParsingIssueMaster);
    BrokerMasterChanges changes = {};
    ApplyBrokerIssueMaster(text, static_cast<size_t>(size), entries, count, &changes);
    free(text);
    const PackedDate today = GetTodayPacked();
    // Written as YYYYMMDD like delistingDay, so a plain number comparison orders the days.
    const uint32_t todayNumber = static_cast<uint32_t>(DateYear(today) * 10000 + DateMonth(today) * 100 + DateDay(today));
    // Runs after the additions, so an issue just added goes out again if its delisting day has
    // come.
    DeleteDelistedStocks(entries, count, todayNumber, &changes);
    free(entries);
    EnsureMainIndices(&changes);
    // An added stock is counted in updated as well, so added needs no test of its own.
    if (changes.updated > 0 || changes.deleted > 0 || changes.indicesAdded > 0) {
        SaveStockTable(true);
        *changed = true;
    }
    SetProgressDetailText("");
    CloseProgressWindow();
    // Set even when nothing changed, whereas the early returns above leave the previous date in
    // place.
    g_privateSettings.lastBrokerMasterDate = today;
}
