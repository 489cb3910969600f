/*
 * Carries out the ladder commands on horizontal price lines: making or editing a rung, toggling an
 * exit or stop role, and clearing a stock's ladder. A menu command takes the picked line, beeps
 * when it does not qualify, and otherwise changes g_trendLines, regathers the shared
 * g_tessaroLadder, redraws and saves. Rungs go through OpenTessaroDialog, which runs a modal
 * dialog on s_dialog with a copy of the line. Because the table can change while that dialog is
 * up, the line is checked again before ApplyRelease or ApplyRung writes.
 */
#include "app/TessaroCommands_win.h"

#include "../../resources/ResourceIds.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/TessaroDialog_win.h"
#include "chart/TessaroCommands.h"
#include "chart/TessaroCommandsTexts.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "online/AutoOrderWindow.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PriceImport.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Paired by index with the items from BuildTessaroMenuItems, so both must keep the same order.
constexpr int kItemCommands[kTessaroItemCount] = {ID_LINE_LADDER_BUY,       ID_LINE_LADDER_BUY_EXIT,
                                                  ID_LINE_LADDER_BUY_STOP,  ID_LINE_LADDER_SHORT,
                                                  ID_LINE_LADDER_SHORT_EXIT, ID_LINE_LADDER_SHORT_STOP,
                                                  ID_LINE_LADDER_CLEAR};

// A single state means a single dialog at a time; its open flag stops a second request from
// overwriting it.
TessaroDialogState s_dialog = {};

// The picked line when it is a horizontal price line, else -1.
int32_t PickedLadderLine()
{
    const int32_t line = PickedTrendLine();
    // The 0 in place of a stock code leaves the stock open, since it is only learned from the line
    // afterwards.
    return line >= 0 && IsTessaroLineOf(*g_trendLines, line, 0) ? line : -1;
}

// The one ladder the drawing also uses, gathered for the stock acted on.
void GatherLadder(PackedStockCode code)
{
    if (g_trendLines) ComputeTessaroLadder(*g_trendLines, code, &g_tessaroLadder);
}

// Points into g_settings itself: FillDialogState reads a new rung's defaults through it and
// ApplyRung writes the applied ones back.
uint8_t* RememberedOptions(int32_t side)
{
    return side == kLadderShortSide ? g_settings.shortLadderOptions : g_settings.buyLadderOptions;
}

void TellLineGone()
{
    ShowMessageText(GetMainWindowRef(), kTextRungLineGone, kTextRungDialogOpenCaption, kMsgOk | kMsgIconExclamation);
}

// Whether mode and rungIndex still fit the line; a new rung's index is
// taken from the ladder as it stands.
bool CheckDialogRequest(int32_t side, int32_t mode, int32_t line, int32_t* rungIndex)
{
    if (side != kLadderBuySide && side != kLadderShortSide) return false;
    const TrendLineRecord& record = g_trendLines->records[line];
    // Roles count from 1, so index 2 needs role 3 in the line. The test for a negative index
    // matters: -1 would match a line without a role, and -2 would match the exit role -1.
    if (mode == kRungEdit) return *rungIndex >= 0 && record.*TessaroRoleField(side) == *rungIndex + 1;
    TessaroRungPlan plan;
    // The plan is made afresh, and a line that already carries a rung on this side is turned down
    // because its plan is not for a new one.
    if (mode != kRungNew || !PlanTessaroRung(*g_trendLines, line, side, &plan) || plan.mode != kRungNew) return false;
    *rungIndex = plan.rungIndex;
    return true;
}

void FillDialogState(int32_t side, int32_t mode, int32_t line, int32_t rungIndex, int stockIndex)
{
    const TrendLineRecord& record = g_trendLines->records[line];
    const StockInfoRecord& info = g_stockTable->records[stockIndex].info;
    TessaroDialogState& state = s_dialog;
    // Clears what the last dialog left, the open flag included, so the caller may set that flag
    // only after this call.
    state = {};
    state.side = side;
    state.mode = mode;
    state.lineIndex = line;
    state.rungIndex = rungIndex;
    state.stockIndex = stockIndex;
    state.isIndex = info.market == kMarketIndex;
    state.unit = TessaroUnit(info.tradingUnit);
    snprintf(state.caption, sizeof state.caption, side == kLadderBuySide ? kTextRungCaptionBuy : kTextRungCaptionShort,
             rungIndex + 1);
    state.copy = record;
    if (mode == kRungNew) {
        // A new rung starts at one trading unit. The remembered options go into the copy alone, so
        // cancelling leaves the line as it was.
        state.shares = state.unit;
        TakeLineOrderOptions(&state.copy, RememberedOptions(side));
    } else {
        // Brings a stored count into the range the dialog accepts: with a unit of 100, a stored 0
        // opens as 100.
        state.shares = std::clamp(side == kLadderBuySide ? record.buyShares : record.shortShares, state.unit,
                                  kMaxRungShares);
    }
    state.price = record.value2;
}

void AfterChange()
{
    RedrawAllCharts();
    FillAutoOrderList();
    SaveTrendLines();
}

void ApplyRelease(int32_t line)
{
    // Fails when the line no longer holds this rung, in which case nothing is redrawn or saved.
    if (!ReleaseTessaroRung(g_trendLines, line, s_dialog.side, s_dialog.rungIndex)) {
        // A new rung's dialog holds nothing to release.
        if (s_dialog.mode == kRungEdit) TellLineGone();
        return;
    }
    CheckTrendLineAlert(line, false, false);
    AfterChange();
}

void ApplyRung(int32_t line, int result)
{
    const TrendLineRecord& copy = s_dialog.copy;
    TessaroRungEdit edit = {s_dialog.shares, s_dialog.price, copy.orderState, copy.hit, {}};
    // Copies four adjacent one-byte options starting at tradeKind, so the order of those fields in
    // TrendLineRecord must not change. marginKind is not among them and is added separately.
    memcpy(edit.options, &copy.tradeKind, 4);
    edit.options[4] = copy.marginKind;
    if (!ApplyTessaroRungEdit(g_trendLines, line, s_dialog.side, s_dialog.mode, s_dialog.rungIndex, edit)) {
        TellLineGone();
        return;
    }
    TrendLineRecord& record = g_trendLines->records[line];
    // An armed buy rung watches for the price to fall to it, a short rung for it to rise.
    SetTrendLineAlertKind(line, record.orderState == 1 ? s_dialog.side : 0);
    CheckTrendLineAlert(line, false, false);
    // What was just applied becomes the default for the next new rung on the same side.
    memcpy(RememberedOptions(s_dialog.side), &record.tradeKind, sizeof g_settings.buyLadderOptions);
    RedrawAllCharts();
    // The edit is saved before an order is tried, so it is kept even if the order is not placed.
    SaveTrendLines();
    if (result == IDC_RUNG_ORDER_NOW && g_privateSettings.autoOrderSwitch == 1) {
        if (PlaceLineOrder(line) == 0) {
            ShowMessageText(GetMainWindowRef(), kTextRungOrderNotPlaced, kTextRungDialogOpenCaption,
                            kMsgOk | kMsgIconExclamation);
        } else {
            // Placing the order can change the line, hence a second save.
            SaveTrendLines();
        }
    }
    // Filled last, so the list already shows the outcome of the order.
    FillAutoOrderList();
}

}  // namespace

bool BuildTessaroMenu(HMENU menu, int32_t line)
{
    TessaroMenuItem items[kTessaroItemCount];
    // On false no menu item has been touched.
    if (!menu || !g_trendLines || !BuildTessaroMenuItems(*g_trendLines, line, items)) return false;
    GatherLadder(g_trendLines->records[line].code);
    for (int i = 0; i < kTessaroItemCount; ++i) {
        const UINT id = static_cast<UINT>(kItemCommands[i]);
        UINT flags = MF_BYCOMMAND | MF_STRING | (items[i].enabled ? MF_ENABLED : MF_GRAYED);
        if (items[i].checked) flags |= MF_CHECKED;
        // The id is passed twice, once to find the item and once as its new id, so the command
        // stays the same while text and state are replaced.
        ModifyMenuW(menu, id, flags, id, WideFromCp932(items[i].text).c_str());
    }
    return true;
}

void TessaroRungCommand(int32_t side)
{
    const int32_t line = PickedLadderLine();
    TessaroRungPlan plan;
    // The plan decides between a new rung and editing the one the line has, so one menu command
    // serves both.
    if (line < 0 || !PlanTessaroRung(*g_trendLines, line, side, &plan)) {
        BeepRefusal();
        return;
    }
    GatherLadder(g_trendLines->records[line].code);
    OpenTessaroDialog(side, plan.mode, line, plan.rungIndex);
    // Needed even after a cancel, because the shared ladder was gathered again for this line's
    // stock.
    RedrawAllCharts();
}

void TessaroRoleCommand(int32_t side, int32_t role)
{
    const int32_t line = PickedLadderLine();
    bool hadAlert = false;
    if (line < 0 || !ToggleTessaroRole(g_trendLines, line, side, role, &hadAlert)) {
        BeepRefusal();
        return;
    }
    // hadAlert is set by the toggle when the line carried an alert, which is then removed.
    if (hadAlert) SetTrendLineAlertKind(line, 0);
    GatherLadder(g_trendLines->records[line].code);
    RedrawAllCharts();
    SaveTrendLines();
}

void TessaroClearCommand()
{
    const int32_t line = PickedLadderLine();
    if (line < 0 || !IsTessaroItemOffered(*g_trendLines, line, kItemClear)) {
        BeepRefusal();
        return;
    }
    // The code is copied out before the question, as the record at this index may be another one
    // by the time it is answered.
    const PackedStockCode code = g_trendLines->records[line].code;
    const int answer = ShowMessageText(GetMainWindowRef(), kTextLadderClearQuestion, kTextLadderClearCaption,
                                       kMsgYesNo | kMsgIconQuestion);
    if (answer != kAnswerYes) return;
    // The question's loop may have changed the table: the stock's ladder is cleared as it stands now.
    ClearTessaroLadderOf(g_trendLines, code);
    GatherLadder(code);
    AfterChange();
}

void OpenTessaroDialog(int32_t side, int32_t mode, int32_t lineIndex, int32_t rungIndex)
{
    if (!g_trendLines || !g_stockTable || !IsTessaroLineOf(*g_trendLines, lineIndex, 0)) return BeepRefusal();
    const PackedStockCode code = g_trendLines->records[lineIndex].code;
    const int stockIndex = FindStockIndex(code);
    // A line whose stock is not in the table is passed over without a beep.
    if (stockIndex < 0) return;
    if (s_dialog.open) {
        if (s_dialog.window) SetForegroundWindow(s_dialog.window);
        // Asking again for the same line just brings the dialog forward; a request for another
        // line also gets a notice.
        if (s_dialog.lineIndex != lineIndex)
            ShowMessageText(s_dialog.window, kTextRungDialogOpen, kTextRungDialogOpenCaption, kMsgOk | kMsgIconInformation);
        return;
    }
    // May replace rungIndex for a new rung, so the state is filled only after it.
    if (!CheckDialogRequest(side, mode, lineIndex, &rungIndex)) return BeepRefusal();
    GatherLadder(code);
    FillDialogState(side, mode, lineIndex, rungIndex, stockIndex);
    s_dialog.open = true;
    const int result = RunTessaroDialog(g_frameWindows.frame, &s_dialog);
    s_dialog.open = false;
    if (result == IDCANCEL) return;
    // A notice, the order window or an undo may have moved the line meanwhile.
    if (!IsTessaroLineOf(*g_trendLines, lineIndex, code)) return TellLineGone();
    // While the dialog was up, another command may have gathered the shared ladder for a different
    // stock.
    GatherLadder(code);
    if (result == IDC_RUNG_RELEASE) ApplyRelease(lineIndex);
    else ApplyRung(lineIndex, result);
    GatherLadder(code);
    UpdateMenus();
}

void OpenTessaroDialogOfLine(int32_t lineIndex)
{
    if (!g_trendLines || !IsTessaroLineOf(*g_trendLines, lineIndex, 0)) return BeepRefusal();
    const TrendLineRecord& line = g_trendLines->records[lineIndex];
    // Rungs are stored from 1 and passed on from 0, so buyRung 3 opens index 2. On a line with
    // rungs on both sides, the buy rung is the one opened.
    if (line.buyRung > 0) return OpenTessaroDialog(kLadderBuySide, kRungEdit, lineIndex, line.buyRung - 1);
    if (line.shortRung > 0) return OpenTessaroDialog(kLadderShortSide, kRungEdit, lineIndex, line.shortRung - 1);
    BeepRefusal();
}

// Also null for the short time between setting the open flag and WM_INITDIALOG storing the handle.
HWND TessaroDialogWindow() { return s_dialog.open ? s_dialog.window : nullptr; }
