#include "online/HistoryMerge.h"

#include "stockdb/DailyFile.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kJsonValueBytes = 16;
constexpr ptrdiff_t kObjectReachBytes = 4096;
constexpr int kValueIntegerDigits = 9;
constexpr int kValueFractionDigits = 6;
constexpr int64_t kValueScale = 1000000;   // 10 ^ kValueFractionDigits

bool ContainsDate(const PriceSeries* series, PackedDate date, int* cursor)
{
    while (*cursor < series->count && series->bars[*cursor].date < date) ++*cursor;
    return *cursor < series->count && series->bars[*cursor].date == date;
}

int FirstBarFrom(const PriceSeries* series, PackedDate date)
{
    int i = 0;
    while (i < series->count && series->bars[i].date < date) ++i;
    return i;
}

void DropOldestBar(PriceSeries* series)
{
    memmove(series->bars, series->bars + 1, sizeof(DailyBar) * static_cast<size_t>(series->count - 1));
    --series->count;
}

// --- The reply text -----------------------------------------------------------

struct TextRange {
    const char* begin;
    const char* end;
};

// The position just past `"key"` at p followed by a colon and an opening
// quote, within end; null when p holds no such member.
const char* StringMemberAt(const char* p, const char* end, const char* key)
{
    const size_t keyLength = strlen(key);
    if (end - p < static_cast<ptrdiff_t>(keyLength + 2)) return nullptr;
    if (*p != '"' || memcmp(p + 1, key, keyLength) != 0 || p[keyLength + 1] != '"') return nullptr;
    const char* q = p + keyLength + 2;
    while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
    if (q >= end || *q != ':') return nullptr;
    ++q;
    while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
    return q < end && *q == '"' ? q + 1 : nullptr;
}

// The first such member in [from, end): the position past its opening
// quote, and where its key starts.
const char* FindStringMember(const char* from, const char* end, const char* key, const char** keyStart)
{
    for (const char* p = from; p < end; ++p) {
        const char* value = StringMemberAt(p, end, key);
        if (!value) continue;
        if (keyStart) *keyStart = p;
        return value;
    }
    return nullptr;
}

// The string value starting at value (past its opening quote) into out;
// false when it has no closing quote within the range or does not fit.
bool CopyStringValue(const char* value, const char* end, char* out, size_t size)
{
    size_t length = 0;
    while (value + length < end && value[length] != '"') {
        if (length + 1 >= size) return false;
        out[length] = value[length];
        ++length;
    }
    if (value + length >= end) return false;
    out[length] = 0;
    return true;
}

bool ReadStringMember(TextRange range, const char* key, char* out, size_t size)
{
    const char* value = FindStringMember(range.begin, range.end, key, nullptr);
    return value && CopyStringValue(value, range.end, out, size);
}

// The object around the key: back to the nearest '{' after which a quoted
// sDate key occurs before the key, forward to the next '}'. An object of the
// reply is a few hundred bytes; the search back goes no further than
// kObjectReachBytes, so a long text without braces costs no more than a
// pass.
bool EnclosingObject(const char* text, const char* keyStart, const char* end, TextRange* object)
{
    const char* limit = keyStart - text > kObjectReachBytes ? keyStart - kObjectReachBytes : text;
    bool dateSeen = false;
    for (const char* p = keyStart; p >= limit; --p) {
        if (!dateSeen && StringMemberAt(p, keyStart, "sDate")) dateSeen = true;
        if (*p != '{' || !dateSeen) continue;
        const ptrdiff_t reach = end - keyStart < kObjectReachBytes ? end - keyStart : kObjectReachBytes;
        const char* close = static_cast<const char*>(memchr(keyStart, '}', static_cast<size_t>(reach)));
        if (!close) return false;
        *object = {p, close};
        return true;
    }
    return false;
}

// A positive decimal number in millionths: digits, an optional fraction.
bool ParseSplitValue(const char* text, int64_t* value)
{
    int64_t whole = 0, fraction = 0;
    int wholeDigits = 0, fractionDigits = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++wholeDigits > kValueIntegerDigits) return false;
        whole = whole * 10 + (*p - '0');
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p)
            if (++fractionDigits <= kValueFractionDigits) fraction = fraction * 10 + (*p - '0');
    }
    if (*p != 0 || wholeDigits == 0) return false;
    for (int d = fractionDigits; d < kValueFractionDigits; ++d) fraction *= 10;
    *value = whole * kValueScale + fraction;
    return *value > 0;
}

int64_t FloorDivide(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
    return quotient;
}

bool ParseSplitDate(const char* text, PackedDate* date)
{
    if (strlen(text) != 8) return false;
    int value = 0;
    for (int i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    const int year = value / 10000, month = value / 100 % 100, day = value % 100;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    *date = PackDate(year, month, day);
    return true;
}

// One object's split; false when a value is missing or not sound.
bool ReadSplitOfObject(TextRange object, const char* oldShares, PackedStockCode code, SplitRecord* record)
{
    char dateText[kJsonValueBytes], newSharesText[kJsonValueBytes];
    if (!ReadStringMember(object, "sDate", dateText, sizeof dateText)) return false;
    if (!ReadStringMember(object, "pSPUC", newSharesText, sizeof newSharesText)) return false;
    int64_t oldValue = 0, newValue = 0;
    PackedDate date = 0;
    if (!ParseSplitDate(dateText, &date) || !ParseSplitValue(oldShares, &oldValue) ||
        !ParseSplitValue(newSharesText, &newValue))
        return false;
    const int64_t ratio = FloorDivide((newValue - oldValue) * 100, oldValue);
    // -100 would make the price factor 0 and the adjustment divide by it.
    if (ratio <= -100 || ratio > INT32_MAX) return false;
    *record = {date, code, static_cast<int32_t>(ratio)};
    return true;
}

// Loaded empty although a file may hold bars: a file that is there but
// cannot even be measured counts as unreadable, only a missing one as empty.
bool LocalHistoryUnreadable(PackedStockCode code, const PriceSeries* local)
{
    if (local->count > 0) return false;
    if (DailyHistoryUnreadable(code, local)) return true;
    char path[kMaxPathBytes];
    MakeFullDailyFilePath(code, path, sizeof path);
    int64_t size = -1;
    const int32_t error = QueryFileSize(path, &size);
    return error != 0 && !IsMissingFileError(error);
}

}  // namespace

bool IsHistoryIncomplete(const PriceSeries* local, const PriceSeries* reference, PackedDate referenceDate,
                         PackedDate checkDate)
{
    if (local->count <= 0) return true;
    if (checkDate >= referenceDate) return false;
    const PackedDate lastLocal = local->bars[local->count - 1].date;
    int localCursor = 0;
    for (int i = FirstBarFrom(reference, local->bars[0].date); i < reference->count; ++i) {
        const PackedDate date = reference->bars[i].date;
        if (date > referenceDate) break;
        if (date > lastLocal || !ContainsDate(local, date, &localCursor)) return true;
    }
    return false;
}

void AppendNewerLocalBars(PriceSeries* fetched, const PriceSeries* local)
{
    if (fetched->count <= 0 || local->count <= 0) return;
    const PackedDate fetchedEnd = fetched->bars[fetched->count - 1].date;
    for (int i = 0; i < local->count; ++i) {
        const DailyBar& bar = local->bars[i];
        if (bar.date <= fetchedEnd || bar.open < 1) continue;
        while (fetched->count >= kFetchedHistoryBars) DropOldestBar(fetched);
        fetched->bars[fetched->count++] = bar;
    }
}

HistoryMergeResult MergeFetchedHistory(PackedStockCode code, PriceSeries* fetched)
{
    PriceSeries* local = static_cast<PriceSeries*>(malloc(sizeof(PriceSeries)));
    if (!local) return HistoryMergeResult::LeftForLater;
    LoadDailySeries(code, local);
    // A file that could not be read loads empty: stored alone, the fetched
    // history would lose the newer local bars, today's quotes among them.
    if (LocalHistoryUnreadable(code, local)) {
        free(local);
        return HistoryMergeResult::LeftForLater;
    }
    AppendNewerLocalBars(fetched, local);
    free(local);
    fetched->code = code;
    return SaveDailySeries(code, fetched) == 0 ? HistoryMergeResult::Saved : HistoryMergeResult::WriteFailed;
}

int ScanHistorySplits(const char* text, size_t length, PackedStockCode code, SplitRecord* out, int capacity)
{
    if (!text) return 0;
    const char* end = text + length;
    int found = 0;
    const char* from = text;
    const char* keyStart = nullptr;
    while (found < capacity) {
        const char* value = FindStringMember(from, end, "pSPUO", &keyStart);
        if (!value) break;
        from = value;
        char oldShares[kSplitValueChars + 1];
        if (!CopyStringValue(value, end, oldShares, sizeof oldShares)) continue;
        if (oldShares[0] == 0 || oldShares[0] == '0') continue;
        TextRange object;
        if (!EnclosingObject(text, keyStart, end, &object)) continue;
        if (ReadSplitOfObject(object, oldShares, code, &out[found])) ++found;
    }
    return found;
}

int AddSplitRecords(SplitTable* table, const SplitRecord* records, int count)
{
    if (!table) return 0;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t held = std::clamp(table->count, 0, kMaxSplitRecords);
        bool known = false;
        for (int j = 0; j < held && !known; ++j)
            known = table->records[j].code == records[i].code && table->records[j].exDate == records[i].exDate;
        if (known || held >= kMaxSplitRecords) continue;
        table->records[held] = records[i];
        table->count = held + 1;
        ++added;
    }
    return added;
}
