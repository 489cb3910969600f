/*
 * Changes the picked trend line, or the whole table, in place and then has the charts and menus
 * follow. Single-line commands look up the picked index afresh, write the record, and re-test its
 * watch silently where the change may affect it. A deletion records in s_undoKind what it removed,
 * and that value decides whether the next undo restores lines from g_trendLineUndo or a memo. A
 * typed value passes from the range computed for its pane, through the parser that clamps to that
 * range, to the command that makes the line horizontal and saves.
 */
#include "chart/TrendLineCommands.h"

#include "chart/Memos.h"
#include "chart/MemosTexts.h"
#include "chart/PriceScale.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineCommandsTexts.h"
#include "chart/TrendLineHooks.h"
#include "chart/TrendLines.h"
#include "platform/Ui.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An undo or a full clear leaves the line copy in memory; only this value keeps it from being
// restored again.
UndoKind s_undoKind = UndoKind::Nothing;
bool s_newLineMode = false;

constexpr int32_t kMaxTypedPrice = 1000000000;
constexpr int32_t kMaxAlertKind = 3;
// The drawing code reads side 0 as both ends, 1 as right, 2 as left and 3 as no label.
constexpr int32_t kMaxLabelSide = 3;
constexpr int32_t kMaxPenWidth = 3;
constexpr int64_t kDigitCeiling = 100000000000000LL;   // beyond every range: more digits change nothing

void CallHook(void (*hook)())
{
    if (hook) hook();
}

void RedrawAndUpdate()
{
    CallHook(g_trendLineHooks.redrawAllCharts);
    CallHook(g_trendLineHooks.updateMenus);
}

// Null without a live picked line, so callers test the pointer instead of the index. It points
// into the table and must not be kept across a deletion or undo.
TrendLineRecord* PickedRecord()
{
    const int32_t index = PickedTrendLine();
    return index >= 0 ? &g_trendLines->records[index] : nullptr;
}

int32_t Clamp64(int64_t value, int32_t min, int32_t max)
{
    // Clamped while still 64 bits wide; narrowing first could wrap a large value into the range.
    return static_cast<int32_t>(std::clamp<int64_t>(value, min, max));
}

// The deletion moved every higher rung of the same stock and side down by
// one; the restored rung takes its number back by moving them up again.
void GiveBackRung(TrendLineTable* table, int32_t survivors, PackedStockCode code, int32_t rung,
                  int32_t TrendLineRecord::*side)
{
    // Zero means the line holds no rung on this side. Otherwise, with survivors at 1, 2 and 3,
    // giving back rung 2 moves them to 1, 3 and 4.
    if (rung <= 0) return;
    for (int32_t i = 0; i < survivors; ++i) {
        TrendLineRecord& other = table->records[i];
        if (other.code == code && other.*side >= rung) ++(other.*side);
    }
}

// The removed rungs of one side, lowest first, so that each is given back
// into the ladder as it stood when it was removed.
void GiveBackRungs(TrendLineTable* table, int32_t survivors, int32_t restored, int32_t TrendLineRecord::*side)
{
    std::vector<int32_t> order;
    for (int32_t i = survivors; i < survivors + restored; ++i)
        if (table->records[i].*side > 0) order.push_back(i);
    // Order matters: with survivors at 1 and 2 and restored rungs 2 and 3, lowest first moves the
    // survivor at 2 to 3 and then to 4. Highest first would leave it at 3, a duplicate.
    std::stable_sort(order.begin(), order.end(),
                     [table, side](int32_t a, int32_t b) { return table->records[a].*side < table->records[b].*side; });
    for (int32_t index : order)
        GiveBackRung(table, survivors, table->records[index].code, table->records[index].*side, side);
}

// Appends the deleted lines behind the survivors, so the indices of surviving lines stay valid.
// Rungs are renumbered only after all copies are in place, separately for the buy and the short
// side.
UndoOutcome UndoTrendLines()
{
    TrendLineTable* table = g_trendLines;
    const TrendLineTable* copy = g_trendLineUndo;
    if (!table || !copy) return UndoOutcome::Nothing;
    table->count = std::clamp(table->count, 0, kMaxTrendLines);
    const int32_t survivors = table->count;
    // Survivors lose their selection so that just the restored lines end up selected.
    for (int32_t i = 0; i < survivors; ++i) table->records[i].selected = 0;
    UndoOutcome outcome = UndoOutcome::Restored;
    const int32_t copyCount = std::clamp(copy->count, 0, kMaxTrendLines);
    for (int32_t i = 0; i < copyCount; ++i) {
        // In the copy, the selected mark tells which records the deletion took; the others are
        // still in the live table.
        if (!copy->records[i].selected) continue;
        if (table->count >= kMaxTrendLines) {
            // Lines that already fit stay restored and still get their rungs back; the rest are
            // dropped.
            outcome = UndoOutcome::TableFull;
            break;
        }
        table->records[table->count++] = copy->records[i];
    }
    const int32_t restored = table->count - survivors;
    GiveBackRungs(table, survivors, restored, &TrendLineRecord::buyRung);
    GiveBackRungs(table, survivors, restored, &TrendLineRecord::shortRung);
    table->selectedCount = CountSelectedTrendLines(*table);
    if (outcome == UndoOutcome::TableFull)
        ShowMessageText(GetMainWindowRef(), kTextUndoTableFull, kTextUndoCaption, kMsgOk | kMsgIconStop);
    return outcome;
}

// Reads digits into value; the number of digits read.
int ReadDigits(const char*& text, int64_t* value, int maxDigits)
{
    int digits = 0;
    while (*text >= '0' && *text <= '9') {
        // Digits past the limit are consumed but not added. The ceiling keeps value below about
        // 1e15, so the later multiplication by 100 cannot overflow 64 bits.
        if (digits < maxDigits && *value < kDigitCeiling) *value = *value * 10 + (*text - '0');
        ++digits;
        ++text;
    }
    return digits;
}

}  // namespace

UndoKind CurrentUndoKind() { return s_undoKind; }
void SetUndoKind(UndoKind kind) { s_undoKind = kind; }

// The count is capped at the table's capacity, so even a damaged count cannot lead to a record
// outside the array.
int32_t PickedTrendLine()
{
    const int32_t index = g_selectedTrendLine;
    return g_trendLines && index >= 0 && index < std::min(g_trendLines->count, kMaxTrendLines) ? index : -1;
}

bool SetTrendLineAlertKind(int32_t lineIndex, int32_t kind)
{
    if (!g_trendLines || lineIndex < 0 || lineIndex >= std::min(g_trendLines->count, kMaxTrendLines)) return false;
    if (kind < 0 || kind > kMaxAlertKind) return false;
    TrendLineRecord& line = g_trendLines->records[lineIndex];
    if (line.alertKind == kind) return false;
    line.alertKind = kind;
    // Tested with notify off, so choosing a kind whose condition already holds marks the line
    // without opening a notice or placing an order.
    CheckTrendLineAlert(lineIndex, false, false);
    RedrawAndUpdate();
    return true;
}

bool SetLineValueLabelSide(int32_t side)
{
    TrendLineRecord* line = PickedRecord();
    if (!line || side < 0 || side > kMaxLabelSide || line->labelSide == side) return false;
    line->labelSide = side;
    CheckTrendLineAlert(PickedTrendLine(), false, false);
    RedrawAndUpdate();
    return true;
}

bool SetTrendLineWidth(int32_t width)
{
    TrendLineRecord* line = PickedRecord();
    if (!line || width < 1 || width > kMaxPenWidth || line->penWidth == width) return false;
    line->penWidth = width;
    // The accepted width is also kept in the settings; a refused or unchanged width leaves them
    // alone.
    g_settings.newTrendLineWidth = width;
    RedrawAndUpdate();
    return true;
}

bool ToggleTrendLineLock()
{
    TrendLineRecord* line = PickedRecord();
    if (!line) return false;
    line->locked = line->locked ? 0 : 1;
    RedrawAndUpdate();
    return true;
}

bool ToggleTrendLineNotify()
{
    TrendLineRecord* line = PickedRecord();
    if (!line) return false;
    line->notify = line->notify ? 0 : 1;
    CallHook(g_trendLineHooks.updateMenus);
    return true;
}

bool FlipTrendLineSubLine(int32_t bit)
{
    TrendLineRecord* line = PickedRecord();
    if (!line || bit < 0 || bit >= 32) return false;
    line->subLineMask ^= 1u << bit;
    // A line must keep at least one sub-line bit: flipping bit 2 of mask 4 gives 0, which is
    // replaced by 1.
    if (line->subLineMask == 0) {
        BeepRefusal();
        line->subLineMask = 1;
    }
    CheckTrendLineAlert(PickedTrendLine(), false, false);
    RedrawAndUpdate();
    return true;
}

void DeleteSelectedMemosAndLines()
{
    if (DeleteSelectedMemos() > 0) s_undoKind = UndoKind::Memo;
    // Lines come second, so when both memos and lines were removed the undo brings back the lines.
    // When nothing was removed, the earlier undo kind stands.
    if (DeleteSelectedTrendLines(true) > 0) s_undoKind = UndoKind::TrendLines;
    RedrawAndUpdate();
}

UndoOutcome UndoLastDelete()
{
    const UndoKind kind = s_undoKind;
    UndoOutcome outcome = UndoOutcome::Nothing;
    if (kind == UndoKind::TrendLines) {
        // Cleared before restoring, so an undo cut short by a full table still uses up the one
        // level.
        s_undoKind = UndoKind::Nothing;
        outcome = UndoTrendLines();
    } else if (kind == UndoKind::Memo && HasMemoUndo()) {
        s_undoKind = UndoKind::Nothing;
        outcome = UndoMemoDeletion() ? UndoOutcome::Restored : UndoOutcome::NoMemory;
        if (outcome == UndoOutcome::NoMemory) ShowMessageText(nullptr, kTextMemoNoMemory, kProgramTitle, kMsgOk);
    }
    RedrawAndUpdate();
    return outcome;
}

void ClearAllMemosAndTrendLines()
{
    if (g_memoTable) g_memoTable->count = 0;
    if (g_trendLines) {
        g_trendLines->count = 0;
        g_trendLines->selectedCount = 0;
    }
    // The picked index would otherwise point at a record that is no longer live.
    g_selectedTrendLine = -1;
    ClearMemoUndo();
    s_undoKind = UndoKind::Nothing;
    RedrawAndUpdate();
}

// Price panes start at 1 and volume at 0, both typed as whole numbers. The oscillator panes use
// their own bounds, put in order in case they arrive reversed.
TrendLineValueRange ComputeTrendLineValueRange(int32_t paneKind, int32_t paneMin, int32_t paneMax)
{
    switch (paneKind) {
    case kPaneCandles:
    case kPaneIchimoku: return {1, kMaxTypedPrice, false};
    case kPaneVolume: return {0, kMaxTypedPrice, false};
    case kPaneRsi:
    case kPaneRci:
    case kPaneStochastics:
    case kPaneDmi:
    case kPanePsychological: return {std::min(paneMin, paneMax), std::max(paneMin, paneMax), true};
    default: break;
    }
    // Panes around zero: room below and above the shown range.
    const int64_t low = 2 * static_cast<int64_t>(paneMin) < 1 ? 2 * static_cast<int64_t>(paneMin)
                                                              : -static_cast<int64_t>(paneMin);
    // A bound on its own side of zero is doubled, otherwise it is mirrored: a pane of -300 to 500
    // gives -600 to 1000, and one of 200 to 500 gives -200 to 1000.
    const int64_t high = -static_cast<int64_t>(paneMax) < 0 ? 2 * static_cast<int64_t>(paneMax)
                                                            : -static_cast<int64_t>(paneMax);
    const int32_t min = Clamp64(low, INT32_MIN, INT32_MAX), max = Clamp64(high, INT32_MIN, INT32_MAX);
    return {std::min(min, max), std::max(min, max), true};
}

// On failure value is left untouched. For hundredths "-1.5" becomes -150 and "12.349" becomes
// 1234, while a point in a whole-number range makes the text invalid.
bool ParseTrendLineValue(const char* text, const TrendLineValueRange& range, int32_t* value)
{
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t whole = 0, fraction = 0;
    int digits = ReadDigits(text, &whole, 19);
    int fractionDigits = 0;
    if (range.hundredths && *text == '.') {
        ++text;
        const char* start = text;
        ReadDigits(text, &fraction, 2);
        fractionDigits = static_cast<int>(std::min<ptrdiff_t>(text - start, 2));
        // Digits after the point count too, so ".5" is accepted as 50 while a lone "." or sign is
        // refused.
        digits += static_cast<int>(text - start);
    }
    while (*text == ' ' || *text == '\t') ++text;
    if (digits == 0 || *text != '\0') return false;
    int64_t result = whole;
    if (range.hundredths) {
        // A single fraction digit means tenths, so "1.5" must add 50 and not 5.
        if (fractionDigits == 1) fraction *= 10;
        result = whole * 100 + fraction;
    }
    *value = Clamp64(negative ? -result : result, range.min, range.max);
    return true;
}

void FormatTrendLineValue(int32_t value, bool hundredths, char* out, int outBytes)
{
    if (!hundredths) {
        snprintf(out, static_cast<size_t>(outBytes), "%d", static_cast<int>(value));
        return;
    }
    char text[kHundredthsTextBytes];
    FormatHundredths(value, text);
    snprintf(out, static_cast<size_t>(outBytes), "%s", text);
}

void FormatTrendLineValueRange(const TrendLineValueRange& range, char* out, int outBytes)
{
    if (!range.hundredths) {
        snprintf(out, static_cast<size_t>(outBytes), kTextValueRangeIntegers, static_cast<int>(range.min),
                 static_cast<int>(range.max));
        return;
    }
    char low[kHundredthsTextBytes], high[kHundredthsTextBytes];
    FormatHundredths(range.min, low);
    FormatHundredths(range.max, high);
    snprintf(out, static_cast<size_t>(outBytes), kTextValueRangeHundredths, low, high);
}

bool ApplyTrendLineValue(int32_t value)
{
    TrendLineRecord* line = PickedRecord();
    if (!line) return false;
    // Prices are clamped before rounding, so the tick is chosen from a price within the limits.
    if (line->paneKind == kPaneCandles || line->paneKind == kPaneIchimoku)
        value = RoundPriceToTick(FindStockIndex(line->code), std::clamp(value, 1, kMaxTypedPrice));
    // Equal ends make the line horizontal, which is also the condition for drawing its value
    // label.
    line->value1 = value;
    line->value2 = value;
    CheckTrendLineAlert(PickedTrendLine(), false, false);
    RedrawAndUpdate();
    SaveTrendLines();
    return true;
}

void ToggleNoticeBeep() { g_settings.beepOnNotice = g_settings.beepOnNotice ? 0 : 1; }
void ToggleSnapToPrice() { g_settings.snapLinesToTicks = g_settings.snapLinesToTicks ? 0 : 1; }
bool IsNewTrendLineMode() { return s_newLineMode; }
void ToggleNewTrendLineMode() { s_newLineMode = !s_newLineMode; }
