// The edits of the position-averaging ladders on a trend-line table: the
// items of the ladder pop-up for a picked line, the rung and role commands,
// clearing a stock's ladders, releasing a rung and writing back what the
// rung dialog returned, plus the dialog's value rules. Every edit first
// gathers the ladder of the picked line's own stock again (a paint may have
// left another stock's ladder in g_tessaroLadder) and refuses a line that
// is no longer a live horizontal price line of that stock.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/TessaroLadder.h"

#include <cstddef>
#include <cstdint>

enum TessaroSideKind : int32_t { kLadderBuySide = 1, kLadderShortSide = 2 };
enum TessaroDialogMode : int32_t { kRungNew = 1, kRungEdit = 2 };

// The items of the ladder pop-up, in the order of their commands.
enum TessaroItem : int32_t {
    kItemBuyRung, kItemBuyExit, kItemBuyStop, kItemShortRung, kItemShortExit, kItemShortStop, kItemClear,
    kTessaroItemCount
};
constexpr size_t kTessaroItemTextBytes = 96;
struct TessaroMenuItem {
    char text[kTessaroItemTextBytes];   // code page 932
    bool enabled;
    bool checked;
};

// The record's rung field of a side (buyRung or shortRung).
int32_t TrendLineRecord::*TessaroRoleField(int32_t side);

// A live horizontal price line of code (code 0: of any stock).
bool IsTessaroLineOf(const TrendLineTable& table, int32_t line, PackedStockCode code);
// The pop-up for line; false (items untouched) when it is not a live
// horizontal price line, and the caller greys the whole pop-up.
bool BuildTessaroMenuItems(const TrendLineTable& table, int32_t line, TessaroMenuItem (&items)[kTessaroItemCount]);
// Whether the pop-up would offer item for line: a posted command keeps the
// rules of the menu.
bool IsTessaroItemOffered(const TrendLineTable& table, int32_t line, TessaroItem item);

// What a rung command opens for line: a new rung (its number rungIndex + 1)
// or the line's own rung. False when the menu would not offer it.
struct TessaroRungPlan {
    int32_t mode;
    int32_t rungIndex;
};
bool PlanTessaroRung(const TrendLineTable& table, int32_t line, int32_t side, TessaroRungPlan* plan);

// The exit (role -1) or stop (-2) role of side flipped on line. False when
// the menu would not offer it. *armedAlert is set when the line took the
// role while it had an alert kind, which the caller then clears.
bool ToggleTessaroRole(TrendLineTable* table, int32_t line, int32_t side, int32_t role, bool* armedAlert);

// Every rung, exit and stop role of the stock's ladders on both sides set
// to 0; shares, order states and options stay. The lines changed.
int32_t ClearTessaroLadderOf(TrendLineTable* table, PackedStockCode code);

// Rung rungIndex + 1 of side released from line: every higher rung of the
// stock on that side moves down by one, and with no rung left the side's
// exit and stop lines lose their role; orderState 0. False (nothing
// changed) unless line holds exactly that rung.
bool ReleaseTessaroRung(TrendLineTable* table, int32_t line, int32_t side, int32_t rungIndex);

// What the rung dialog hands back on OK or order-now.
struct TessaroRungEdit {
    int32_t shares;
    int32_t price;
    uint8_t orderState;
    int32_t hit;
    uint8_t options[5];   // tradeKind, priceKind, routing, account, marginKind
};
// The dialog's result written to line. A new rung takes the number after
// the stock's current rungs (never one already held) and is refused at 10
// rungs or when the line has a role on that side by now; an edit needs the
// line to hold rung rungIndex + 1. False: nothing written.
bool ApplyTessaroRungEdit(TrendLineTable* table, int32_t line, int32_t side, int32_t mode, int32_t rungIndex,
                          const TessaroRungEdit& edit);

// --- The rung dialog's values --------------------------------------------------

constexpr int32_t kMaxRungPrice = 1000000000;

// The digits at the start of text (after blanks) in 64 bits; empty or
// non-numeric text is 0, a number too large for 64 bits INT64_MAX.
int64_t ReadTessaroNumber(const char* text);
// A stock's trading unit as the dialog uses it: 1..kMaxRungShares.
int32_t TessaroUnit(int32_t tradingUnit);
// Shares rounded to the nearest multiple of unit (half a unit up) and kept
// within unit..kMaxRungShares.
int32_t RoundTessaroShares(int64_t shares, int32_t unit);
// A typed price kept within 1..kMaxRungPrice (before the tick rounding).
int32_t ClampTessaroPrice(int64_t price);

// The two amount texts (code page 932): for an index " - " twice; else
// shares x price as cash (or its short-side equivalent) and 30 % of it as
// margin.
void FormatTessaroAmounts(bool isIndex, int32_t side, int64_t shares, int64_t price, char* cash, size_t cashBytes,
                          char* margin, size_t marginBytes);

// What the option controls show: the group text and which controls work.
struct TessaroOptionView {
    const char* groupText;   // code page 932
    bool settable;
    bool orderRadios;        // 1163, 1164, 1167..1173 and order-now
    bool tradeKindRadios;    // 1165, 1166
    bool marginRadios;       // 1174..1177
    bool resetButton;        // 1279
};
TessaroOptionView ComputeTessaroOptionView(bool isIndex, bool autoOrderOn, int32_t side, uint8_t orderState,
                                           uint8_t tradeKind);
