// The commands that change trend lines after they were drawn: the watch
// kind, notice, pen width, value label and lock of the picked line, a typed
// value, the sub-line bits, deleting with the memos, the one-level undo of
// the last deletion (lines or a memo), clearing everything, and the flips
// of the notice beep, the snap to prices and the new-line mode. Every
// single-line command checks that the picked index names a live line.
#pragma once

#include <cstdint>

// What the last deletion removed; one level, the later deletion wins.
enum class UndoKind : int32_t { Nothing = 0, TrendLines = 1, Memo = 2 };
UndoKind CurrentUndoKind();
void SetUndoKind(UndoKind kind);

// The line a single-line command acts on: the picked one when 0 <= index <
// count, else -1.
int32_t PickedTrendLine();

// Each returns true when it changed the picked line; nothing happens
// without one or for a value outside the field's range.
bool SetTrendLineAlertKind(int32_t lineIndex, int32_t kind);
bool SetLineValueLabelSide(int32_t side);
bool SetTrendLineWidth(int32_t width);
bool ToggleTrendLineLock();
bool ToggleTrendLineNotify();
// Bit n of the picked line's sub-line mask flipped (only bits 0..31
// exist); a mask left empty beeps and becomes 1. The line is re-tested
// without notice.
bool FlipTrendLineSubLine(int32_t bit);

// The memos and then the lines that are selected removed (the lines with
// notice to the groups), every chart redrawn; the undo kind follows what
// was removed.
void DeleteSelectedMemosAndLines();
// What UndoLastDelete did.
enum class UndoOutcome { Nothing, Restored, TableFull, NoMemory };
// Brings back what the last deletion removed: lines at the end of the
// table, selected, with the rung numbers the deletion had lowered given
// back; or the memo. The undo kind becomes 0. The message of a full table
// or missing memory is shown here. Every chart is redrawn.
UndoOutcome UndoLastDelete();
// After the question was answered yes: no memo, no line, nothing to undo.
void ClearAllMemosAndTrendLines();

// --- Typing a value -----------------------------------------------------------

// The range a typed value must lie in and how it is typed.
struct TrendLineValueRange {
    int32_t min;
    int32_t max;
    bool hundredths;     // typed as a decimal with two places
};
// The range for a line of pane kind whose pane showed paneMin..paneMax.
TrendLineValueRange ComputeTrendLineValueRange(int32_t paneKind, int32_t paneMin, int32_t paneMax);
// The dialog's text read: an optional sign, digits, and for hundredths an
// optional point with digits (the third and later ones dropped, toward
// zero). Clamped to the range. False for empty or non-numeric text.
bool ParseTrendLineValue(const char* text, const TrendLineValueRange& range, int32_t* value);
// The range line of the dialog ("有効範囲：..."), code page 932.
void FormatTrendLineValueRange(const TrendLineValueRange& range, char* out, int outBytes);
// The edit's first text.
void FormatTrendLineValue(int32_t value, bool hundredths, char* out, int outBytes);
// The picked line becomes horizontal at value (price lines kept within
// 1..1,000,000,000 and on the stock's tick), is re-tested without notice,
// every chart redrawn and the table saved. False without a picked line.
bool ApplyTrendLineValue(int32_t value);

// --- Settings flips -------------------------------------------------------------

void ToggleNoticeBeep();
void ToggleSnapToPrice();
// The next drag in a chart draws a new line while this is on.
bool IsNewTrendLineMode();
void ToggleNewTrendLineMode();
