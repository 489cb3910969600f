/*
 * Turns the roles that trend lines hold in a stock's buy and short ladders into menu items, and
 * changes those roles on request. The role fields in the line records are the only state: 0 is no
 * role, a positive number is a rung counted from 1, and two special values mark exit and stop.
 * Ladders are computed from the table whenever they are needed, and each change checks its
 * conditions against the table before writing. The last functions prepare the rung dialog's
 * numbers, amounts and option states without touching the table.
 */
#include "chart/TessaroCommands.h"

#include "chart/TessaroCommandsTexts.h"
#include "chart/TrendLineLabels.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The last index of kStateTexts in ComputeTessaroOptionView; ApplyTessaroRungEdit caps stored
// states at it.
constexpr uint8_t kLastOrderState = 5;

// The texts of one side's three items.
struct SideTexts {
    const char* rung;        // plain
    const char* rungOf;      // "-%d (%d株)"
    const char* first;
    const char* next;        // "-%d（新規）"
    const char* full;
    const char* exit;
    const char* exitTaken;
    const char* stop;
    const char* stopTaken;
};
// The initialisers go by position and all nine fields have the same type, so a swapped pair would
// compile and merely show the wrong text.
constexpr SideTexts kBuyTexts = {kTextLadderBuy,      kTextLadderBuyRung,      kTextLadderBuyFirst,
                                 kTextLadderBuyNext,  kTextLadderBuyFull,      kTextLadderBuyExit,
                                 kTextLadderBuyExitTaken, kTextLadderBuyStop,  kTextLadderBuyStopTaken};
constexpr SideTexts kShortTexts = {kTextLadderShort,      kTextLadderShortRung,      kTextLadderShortFirst,
                                   kTextLadderShortNext,  kTextLadderShortFull,      kTextLadderShortExit,
                                   kTextLadderShortExitTaken, kTextLadderShortStop,  kTextLadderShortStopTaken};

// Keeps loops and index checks within 0 to kMaxTrendLines whatever the count field holds.
int32_t LiveCount(const TrendLineTable& table) { return std::clamp(table.count, 0, kMaxTrendLines); }

// Returns a pointer to member, so that record.*RoleOf(side) can be read and assigned for either
// side. Every value other than kLadderShortSide selects the buy field, which is why the functions
// that change the table check IsSide first.
int32_t TrendLineRecord::*RoleOf(int32_t side) { return TessaroRoleField(side); }
int32_t TrendLineRecord::*SharesOf(int32_t side)
{
    return side == kLadderShortSide ? &TrendLineRecord::shortShares : &TrendLineRecord::buyShares;
}
const LadderSide& SideOf(const TessaroLadder& ladder, int32_t side)
{
    return side == kLadderShortSide ? ladder.sell : ladder.buy;
}

void SetItem(TessaroMenuItem* item, const char* text, bool enabled, bool checked)
{
    snprintf(item->text, sizeof item->text, "%s", text);
    item->enabled = enabled;
    item->checked = checked;
}

// The three items of one side for a line whose role there is role and
// whose other side holds otherRole.
void FillSide(TessaroMenuItem* items, const SideTexts& texts, const TrendLineRecord& line, int32_t side, int32_t role,
              int32_t otherRole, const LadderSide& ladder)
{
    TessaroMenuItem& rung = items[0];
    TessaroMenuItem& exit = items[1];
    TessaroMenuItem& stop = items[2];
    // All three start plain and disabled, and the cases below change only what differs. A line
    // that already serves the other side matches none of them and keeps this state.
    SetItem(&rung, texts.rung, false, false);
    SetItem(&exit, texts.exit, false, false);
    SetItem(&stop, texts.stop, false, false);
    // A role the line holds is shown checked but stays enabled, so that choosing the item again
    // can remove it.
    if (role == kExitRung) {
        exit.enabled = exit.checked = true;
    } else if (role == kStopRung) {
        stop.enabled = stop.checked = true;
    } else if (role > 0) {
        snprintf(rung.text, sizeof rung.text, texts.rungOf, role, line.*SharesOf(side));
        // Enabled even when the ladder is full, because this item edits an existing rung and adds
        // none.
        rung.enabled = rung.checked = true;
    } else if (role == 0 && otherRole == 0) {
        // With no rung yet only the first one is offered; exit and stop stay disabled until the
        // side has a rung.
        if (ladder.count == 0) {
            SetItem(&rung, texts.first, true, false);
            return;
        }
        if (ladder.count >= kMaxLadderRungs) {
            SetItem(&rung, texts.full, false, false);
        } else {
            // With two rungs in place the text offers number 3, the same count + 1 that
            // ApplyTessaroRungEdit assigns.
            snprintf(rung.text, sizeof rung.text, texts.next, ladder.count + 1);
            rung.enabled = true;
        }
        // A negative line index means that no line holds the role. Each side has at most one exit
        // and one stop, so a taken one is shown with its own text and disabled.
        SetItem(&exit, ladder.exitLine < 0 ? texts.exit : texts.exitTaken, ladder.exitLine < 0, false);
        SetItem(&stop, ladder.stopLine < 0 ? texts.stop : texts.stopTaken, ladder.stopLine < 0, false);
    }
}

// Every line of the stock on side whose role is taken lowered by one.
void LowerRungsAbove(TrendLineTable* table, PackedStockCode code, int32_t side, int32_t rung)
{
    for (int32_t i = 0; i < LiveCount(*table); ++i) {
        TrendLineRecord& other = table->records[i];
        // With rungs 1, 2, 3, 4 and 2 released, 3 becomes 2 and 4 becomes 3. The numbering must
        // stay without gaps, or count + 1 could hand out a number already in use.
        if (other.code == code && other.*RoleOf(side) > rung) --(other.*RoleOf(side));
    }
}

// The exit and stop roles of side taken from every ladder line of the stock.
void DropExitAndStop(TrendLineTable* table, PackedStockCode code, int32_t side)
{
    for (int32_t i = 0; i < LiveCount(*table); ++i) {
        TrendLineRecord& other = table->records[i];
        if (!IsTessaroLineOf(*table, i, code)) continue;
        if (other.*RoleOf(side) == kExitRung || other.*RoleOf(side) == kStopRung) other.*RoleOf(side) = 0;
    }
}

bool IsSide(int32_t side) { return side == kLadderBuySide || side == kLadderShortSide; }

}  // namespace

int32_t TrendLineRecord::*TessaroRoleField(int32_t side)
{
    return side == kLadderShortSide ? &TrendLineRecord::shortRung : &TrendLineRecord::buyRung;
}

bool IsTessaroLineOf(const TrendLineTable& table, int32_t line, PackedStockCode code)
{
    if (line < 0 || line >= LiveCount(table)) return false;
    const TrendLineRecord& record = table.records[line];
    // A code of 0 accepts a ladder line of any stock, for callers that know only the line's index.
    return (code == 0 || record.code == code) && IsLadderLine(record);
}

bool BuildTessaroMenuItems(const TrendLineTable& table, int32_t line, TessaroMenuItem (&items)[kTessaroItemCount])
{
    if (!IsTessaroLineOf(table, line, 0)) return false;
    const TrendLineRecord& record = table.records[line];
    TessaroLadder ladder;
    ComputeTessaroLadder(table, record.code, &ladder);
    // FillSide writes three items in a row from the one given, so the item numbers of each side
    // must run rung, exit, stop without a gap.
    FillSide(&items[kItemBuyRung], kBuyTexts, record, kLadderBuySide, record.buyRung, record.shortRung, ladder.buy);
    FillSide(&items[kItemShortRung], kShortTexts, record, kLadderShortSide, record.shortRung, record.buyRung,
             ladder.sell);
    SetItem(&items[kItemClear], kTextLadderClear, ladder.buy.count > 0 || ladder.sell.count > 0, false);
    return true;
}

bool IsTessaroItemOffered(const TrendLineTable& table, int32_t line, TessaroItem item)
{
    TessaroMenuItem items[kTessaroItemCount];
    // Uses the same builder as the menu, so a command is accepted exactly when its item would be
    // enabled. The order of the tests matters: items is filled only by the last one.
    if (item < 0 || item >= kTessaroItemCount || !BuildTessaroMenuItems(table, line, items)) return false;
    return items[item].enabled;
}

bool PlanTessaroRung(const TrendLineTable& table, int32_t line, int32_t side, TessaroRungPlan* plan)
{
    if (!IsSide(side) || !IsTessaroItemOffered(table, line, side == kLadderBuySide ? kItemBuyRung : kItemShortRung))
        return false;
    const TrendLineRecord& record = table.records[line];
    // Either positive or 0 here, since the rung item is disabled for a line that holds the side's
    // exit or stop role.
    const int32_t role = record.*RoleOf(side);
    // The plan counts rungs from 0 while the role counts from 1: role 3 gives index 2. For a new
    // rung the index is the present count, so a side with two rungs also gives 2, which becomes
    // role 3.
    if (role > 0) {
        *plan = {kRungEdit, role - 1};
        return true;
    }
    TessaroLadder ladder;
    ComputeTessaroLadder(table, record.code, &ladder);
    *plan = {kRungNew, SideOf(ladder, side).count};
    return true;
}

bool ToggleTessaroRole(TrendLineTable* table, int32_t line, int32_t side, int32_t role, bool* armedAlert)
{
    *armedAlert = false;
    if (!IsSide(side) || (role != kExitRung && role != kStopRung)) return false;
    const int32_t first = side == kLadderBuySide ? kItemBuyRung : kItemShortRung;
    // Relies on exit and stop following the side's rung item by 1 and 2.
    const TessaroItem item = static_cast<TessaroItem>(first + (role == kExitRung ? 1 : 2));
    if (!IsTessaroItemOffered(*table, line, item)) return false;
    TrendLineRecord& record = table->records[line];
    // The same command on a line that already holds the role takes it away again; armedAlert stays
    // false then.
    if (record.*RoleOf(side) == role) {
        record.*RoleOf(side) = 0;
        return true;
    }
    // Only a line without a role on either side gets this far, so no rung is overwritten.
    // armedAlert tells the caller that the line already carries an alert kind.
    record.*RoleOf(side) = role;
    *armedAlert = record.alertKind != 0;
    return true;
}

int32_t ClearTessaroLadderOf(TrendLineTable* table, PackedStockCode code)
{
    int32_t changed = 0;
    for (int32_t i = 0; i < LiveCount(*table); ++i) {
        TrendLineRecord& line = table->records[i];
        // Lines without a role are not counted, so a result of 0 means the table is unchanged.
        // With code 0 the ladder lines of every stock are cleared.
        if (!IsTessaroLineOf(*table, i, code) || (line.buyRung == 0 && line.shortRung == 0)) continue;
        line.buyRung = line.shortRung = 0;
        ++changed;
    }
    return changed;
}

bool ReleaseTessaroRung(TrendLineTable* table, int32_t line, int32_t side, int32_t rungIndex)
{
    if (!IsSide(side) || rungIndex < 0 || !IsTessaroLineOf(*table, line, 0)) return false;
    TrendLineRecord& record = table->records[line];
    // A rung index that no longer matches the line's role changes nothing.
    if (record.*RoleOf(side) != rungIndex + 1) return false;
    record.*RoleOf(side) = 0;
    // State 0 is one of the two that ComputeTessaroOptionView treats as still settable.
    record.orderState = 0;
    LowerRungsAbove(table, record.code, side, rungIndex + 1);
    // Computed again after the release, to see whether that was the side's last rung. Exit and
    // stop are not kept without rungs, just as the menu does not offer them then.
    TessaroLadder ladder;
    ComputeTessaroLadder(*table, record.code, &ladder);
    if (SideOf(ladder, side).count == 0) DropExitAndStop(table, record.code, side);
    return true;
}

bool ApplyTessaroRungEdit(TrendLineTable* table, int32_t line, int32_t side, int32_t mode, int32_t rungIndex,
                          const TessaroRungEdit& edit)
{
    if (!IsSide(side) || !IsTessaroLineOf(*table, line, 0)) return false;
    TrendLineRecord& record = table->records[line];
    if (mode == kRungNew) {
        // A line serves one side at a time, so a new rung needs a line with no role on either.
        if (record.buyRung != 0 || record.shortRung != 0) return false;
        TessaroLadder ladder;
        ComputeTessaroLadder(*table, record.code, &ladder);
        if (SideOf(ladder, side).count >= kMaxLadderRungs) return false;
        // The number comes from a fresh count; rungIndex is not used for a new rung. Both modes
        // have passed all their checks before the first field is written, so a false return leaves
        // the table untouched.
        record.*RoleOf(side) = SideOf(ladder, side).count + 1;
    } else if (mode != kRungEdit || rungIndex < 0 || record.*RoleOf(side) != rungIndex + 1) {
        return false;
    }
    // Zero or negative shares and prices are raised to 1, and both line values take the same
    // price.
    record.*SharesOf(side) = std::clamp(edit.shares, 1, kMaxRungShares);
    record.value1 = record.value2 = std::clamp(edit.price, 1, kMaxRungPrice);
    record.orderState = std::min(edit.orderState, kLastOrderState);
    record.hit = edit.hit;
    // The first four options fill four bytes in a row from tradeKind on, so those members of the
    // record must stay adjacent and in this order. The fifth option has its own field.
    memcpy(&record.tradeKind, edit.options, 4);
    record.marginKind = edit.options[4];
    return true;
}

// --- The rung dialog's values --------------------------------------------------

int64_t ReadTessaroNumber(const char* text)
{
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    int64_t value = 0;
    // Stops at the first character that is not a digit: "1,200" gives 1, and "-5" or an empty text
    // gives 0.
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        // Tested before multiplying, so the value never overflows. Too many digits give INT64_MAX,
        // which the clamps in the functions below bring back into range.
        if (value > (INT64_MAX - digit) / 10) return INT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// Raises a unit of 0 or less to 1, which keeps the division in RoundTessaroShares valid.
int32_t TessaroUnit(int32_t tradingUnit) { return std::clamp(tradingUnit, 1, kMaxRungShares); }

int32_t RoundTessaroShares(int64_t shares, int32_t unit)
{
    unit = TessaroUnit(unit);
    // Anything past twice the maximum ends at the maximum anyway; the cap
    // keeps the arithmetic far from the 64-bit edge.
    shares = std::clamp<int64_t>(shares, 0, 2LL * kMaxRungShares);
    int64_t units = shares / unit;
    // Half a unit rounds up: with a unit of 100, 149 shares give 100 and 150 give 200. Less than
    // half a unit, such as 20 shares, gives 0 units, and the clamp below raises that to one whole
    // unit.
    if (2 * (shares % unit) >= unit) ++units;
    return static_cast<int32_t>(std::clamp<int64_t>(units * unit, unit, kMaxRungShares));
}

// Clamps in 64 bits before narrowing, so a saturated INT64_MAX becomes the maximum price and not a
// cut-off number.
int32_t ClampTessaroPrice(int64_t price) { return static_cast<int32_t>(std::clamp<int64_t>(price, 1, kMaxRungPrice)); }

void FormatTessaroAmounts(bool isIndex, int32_t side, int64_t shares, int64_t price, char* cash, size_t cashBytes,
                          char* margin, size_t marginBytes)
{
    if (isIndex) {
        snprintf(cash, cashBytes, "%s", kTextRungAmountNone);
        snprintf(margin, marginBytes, "%s", kTextRungAmountNone);
        return;
    }
    // Both factors are limited first and the product is formed in 64 bits, as it can exceed 32.
    const int64_t amount = std::clamp<int64_t>(shares, 0, kMaxRungShares) * std::clamp<int64_t>(price, 0, kMaxRungPrice);
    char number[32];
    FormatThousands64(amount, number, sizeof number);
    snprintf(cash, cashBytes, side == kLadderShortSide ? kTextRungAmountCashShort : kTextRungAmountCash, number);
    // Three tenths of the amount, rounded down. Multiplying first keeps the precision: 1005 gives
    // 3015 / 10 = 301, while dividing first would give 300.
    FormatThousands64(amount * 3 / 10, number, sizeof number);
    snprintf(margin, marginBytes, kTextRungAmountMargin, number);
}

TessaroOptionView ComputeTessaroOptionView(bool isIndex, bool autoOrderOn, int32_t side, uint8_t orderState,
                                           uint8_t tradeKind)
{
    // Indexed by the order state; 0 and 1 share a text because both are still settable.
    static constexpr const char* kStateTexts[] = {kTextOrderSettable,        kTextOrderSettable,   kTextOrderDone,
                                                  kTextOrderEndedUnordered, kTextOrderEndedError, kTextOrderLocked};
    TessaroOptionView view = {};
    // States 2 to 5 offer the reset button. A higher value shows the locked text without one.
    const bool ended = orderState >= 2 && orderState <= kLastOrderState;
    view.settable = !isIndex && orderState <= 1;
    view.groupText = isIndex ? kTextOrderIndex : orderState <= kLastOrderState ? kStateTexts[orderState] : kTextOrderLocked;
    view.resetButton = ended;
    view.orderRadios = view.settable;
    view.tradeKindRadios = view.settable && side == kLadderBuySide;
    // The margin choice applies only to trade kind 1, so it opens and closes with that selection.
    view.marginRadios = view.settable && tradeKind == 1;
    // Comes last because it overrides the radios and the text chosen above, even the one for an
    // index. The settable and resetButton values stay as computed.
    if (!autoOrderOn) {
        view.orderRadios = view.tradeKindRadios = view.marginRadios = false;
        view.groupText = kTextOrderSwitchedOff;
    }
    return view;
}
