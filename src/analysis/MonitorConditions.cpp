// Conditions on the monitor (trend) lines of a stock: whether the stock
// has a line of an alert kind, and whether it was reached.
#include "analysis/MonitorConditions.h"

#include "analysis/TrendLineTable.h"

#include <algorithm>
#include <vector>

namespace {

const TrendLineTable* s_monitorLines = nullptr;

// The alert kind a monitor code asks for; 0 = any.
int32_t AlertKindOf(int code)
{
    switch (code) {
    case kOperandDateMonitorLine: return 3;
    case kOperandUpperLimitLine: return 2;
    case kOperandLowerLimitLine: return 1;
    default: return 0;
    }
}

bool LineSatisfies(const TrendLineRecord& line, int comparison)
{
    switch (comparison) {
    case kCompareLineExists: return true;
    case kCompareLineReached: return line.hit != 0;
    case kCompareLineNotReached: return line.hit == 0;
    default: return false;
    }
}

// The monitor lines by stock, while the thread tests many stocks in a row:
// code and index of the table's lines (code above index in one number),
// ordered by code, then by index. The lines of the stock asked for last
// are kept, since its groups ask one after another.
thread_local bool t_linesIndexed = false;
thread_local std::vector<uint64_t> t_linesByStock;
struct LinesOfStock {
    bool known;
    PackedStockCode code;
    size_t first, end;
};
thread_local LinesOfStock t_lastLines;

uint64_t LineKey(PackedStockCode code, int32_t index) { return static_cast<uint64_t>(code) << 32 | static_cast<uint32_t>(index); }

// Keys made in index order, sorted by their codes a byte at a time from the
// lowest: each pass keeps the order of equal bytes, so equal codes keep
// their index order.
void SortByCodeKeepingIndexOrder(std::vector<uint64_t>* keys)
{
    std::vector<uint64_t> other(keys->size());
    for (int shift = 32; shift < 64; shift += 8) {
        size_t start[257] = {};
        for (uint64_t key : *keys) ++start[(key >> shift & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (uint64_t key : *keys) other[start[key >> shift & 0xFF]++] = key;
        keys->swap(other);
    }
}

// The lines of a stock, searched from where the last search ended when the
// stocks come in code order.
LinesOfStock LinesFrom(const LinesOfStock& last, PackedStockCode code)
{
    const auto all = t_linesByStock.begin();
    auto first = last.known && last.code < code ? all + static_cast<std::ptrdiff_t>(last.end) : all;
    int step = 0;
    for (; step < 8 && first != t_linesByStock.end() && *first < LineKey(code, 0); ++step) ++first;
    if (step == 8) first = std::lower_bound(first, t_linesByStock.end(), LineKey(code, 0));
    auto end = first;
    while (end != t_linesByStock.end() && *end <= LineKey(code, -1)) ++end;
    return {true, code, static_cast<size_t>(first - all), static_cast<size_t>(end - all)};
}

LinesOfStock FindLinesOfStock(PackedStockCode code)
{
    if (!t_lastLines.known || t_lastLines.code != code) t_lastLines = LinesFrom(t_lastLines, code);
    return t_lastLines;
}

// The bit of a monitor question: its alert kind (0 = any) and comparison.
int MonitorAnswerBit(int32_t kind, int comparison) { return kind * 3 + (comparison - kCompareLineExists); }

MonitorAnswers AnswersOfLine(const TrendLineRecord& line)
{
    if (!line.inRange) return 0;
    MonitorAnswers answers = 0;
    for (int comparison = kCompareLineExists; comparison <= kCompareLineNotReached; ++comparison) {
        if (!LineSatisfies(line, comparison)) continue;
        answers |= static_cast<MonitorAnswers>(1u << MonitorAnswerBit(0, comparison));
        if (line.alertKind >= 1 && line.alertKind <= 3)
            answers |= static_cast<MonitorAnswers>(1u << MonitorAnswerBit(line.alertKind, comparison));
    }
    return answers;
}

}  // namespace

bool MonitorAnswered(MonitorAnswers answers, const ExtractCondition& condition)
{
    if (condition.comparison < kCompareLineExists || condition.comparison > kCompareLineNotReached) return false;
    return (answers >> MonitorAnswerBit(AlertKindOf(condition.left), condition.comparison) & 1u) != 0;
}

bool MonitorConditionHolds(const ExtractCondition& condition, PackedStockCode code)
{
    const TrendLineTable* lines = s_monitorLines;
    if (!lines) return false;
    if (t_linesIndexed) {
        const LinesOfStock found = FindLinesOfStock(code);
        for (size_t at = found.first; at < found.end; ++at)
            if (MonitorAnswered(AnswersOfLine(lines->records[static_cast<uint32_t>(t_linesByStock[at])]), condition))
                return true;
        return false;
    }
    const int count = std::clamp(lines->count, 0, kMaxTrendLines);
    for (int i = 0; i < count; ++i)
        if (lines->records[i].code == code && MonitorAnswered(AnswersOfLine(lines->records[i]), condition)) return true;
    return false;
}

void SetMonitorLineTable(const TrendLineTable* table) { s_monitorLines = table; }

void BeginMonitorLinesByStock()
{
    t_linesByStock.clear();
    const TrendLineTable* lines = s_monitorLines;
    const int count = lines ? std::clamp(lines->count, 0, kMaxTrendLines) : 0;
    for (int32_t i = 0; i < count; ++i) t_linesByStock.push_back(LineKey(lines->records[i].code, i));
    SortByCodeKeepingIndexOrder(&t_linesByStock);
    t_lastLines = {};
    t_linesIndexed = true;
}

namespace {

// The lines of one stock by walking the whole table, when they are not indexed.
MonitorAnswers MonitorAnswersByScan(const TrendLineTable* lines, PackedStockCode code)
{
    MonitorAnswers answers = 0;
    const int count = std::clamp(lines->count, 0, kMaxTrendLines);
    for (int i = 0; i < count; ++i)
        if (lines->records[i].code == code) answers |= AnswersOfLine(lines->records[i]);
    return answers;
}

}  // namespace

void FindMonitorAnswers(const PackedStockCode* codes, int count, MonitorAnswers* out)
{
    const TrendLineTable* lines = s_monitorLines;
    if (!lines) {
        std::fill(out, out + count, MonitorAnswers{0});
        return;
    }
    if (!t_linesIndexed) {
        for (int k = 0; k < count; ++k) out[k] = MonitorAnswersByScan(lines, codes[k]);
        return;
    }
    // The lines lie in the table in no order: each is asked for some lines
    // ahead of its reading. What the answers read of a line, from its alert
    // kind to its hit, may straddle two cache lines.
    constexpr size_t kAhead = 8;
    const std::vector<uint64_t>& keys = t_linesByStock;
    LinesOfStock found = {};
    size_t asked = 0;
    for (int k = 0; k < count; ++k) {
        found = LinesFrom(found, codes[k]);
        MonitorAnswers answers = 0;
        for (size_t at = found.first; at < found.end; ++at) {
            for (asked = std::max(asked, at); asked < std::min(keys.size(), at + kAhead); ++asked) {
                const TrendLineRecord& ahead = lines->records[static_cast<uint32_t>(keys[asked])];
                __builtin_prefetch(&ahead.alertKind);
                __builtin_prefetch(&ahead.hit);
            }
            answers |= AnswersOfLine(lines->records[static_cast<uint32_t>(keys[at])]);
        }
        out[k] = answers;
    }
}

void EndMonitorLinesByStock()
{
    t_linesIndexed = false;
    t_linesByStock.clear();
    t_lastLines = {};
}
const TrendLineTable* GetMonitorLineTable() { return s_monitorLines; }
