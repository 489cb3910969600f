/*
 * Shows the modal rung dialog and keeps a TessaroDialogState in step with its controls. Typing
 * only refreshes the amount labels; the rounded share count and price enter the state when a field
 * loses the focus, and once more in Finish. Radio buttons write to the state's copy of the line,
 * after which ShowOptions sets the checks and greying again from that copy. The caller applies the
 * result after RunTessaroDialog returns; only Reset writes to the line table directly.
 */
#include "app/TessaroDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "chart/PriceScale.h"
#include "chart/TessaroCommands.h"
#include "chart/TessaroCommandsTexts.h"
#include "chart/TrendLines.h"
#include "online/RssOrders.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr COLORREF kShortCashColour = RGB(0x80, 0x80, 0x80);
constexpr int kAmountFontPercent = 110;
constexpr int kAmountFontWidth = 6;

// Made for each opening and deleted in WM_DESTROY, which relies on one dialog being open at a
// time.
HFONT s_amountFont = nullptr;

// The program's texts are in code page 932, so they are converted for the wide call.
void SetText(HWND dialog, int id, const char* text) { SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str()); }

int64_t ReadNumber(HWND dialog, int id)
{
    // Takes at most 63 characters and the end mark. The number is returned in 64 bits, so a value
    // too large for the fields can still be limited by the callers.
    wchar_t wide[64] = {};
    GetDlgItemTextW(dialog, id, wide, 64);
    return ReadTessaroNumber(Cp932FromWide(wide).c_str());
}

void WriteNumber(HWND dialog, int id, int32_t value)
{
    char text[24];
    snprintf(text, sizeof text, "%d", value);
    SetText(dialog, id, text);
}

bool AutoOrderOn() { return g_privateSettings.autoOrderSwitch != 0; }

void ShowAmounts(HWND dialog, const TessaroDialogState& state)
{
    // Rounded and clamped for the labels only. Writing the values back here would change the field
    // under the user's typing.
    const int64_t shares = RoundTessaroShares(ReadNumber(dialog, IDC_RUNG_SHARES), state.unit);
    const int64_t price = ClampTessaroPrice(ReadNumber(dialog, IDC_RUNG_PRICE));
    char cash[96], margin[96];
    FormatTessaroAmounts(state.isIndex, state.side, shares, price, cash, sizeof cash, margin, sizeof margin);
    SetText(dialog, IDC_RUNG_CASH_AMOUNT, cash);
    SetText(dialog, IDC_RUNG_MARGIN_AMOUNT, margin);
}

void Enable(HWND dialog, int first, int last, bool on)
{
    // Walks the ids one by one, so the controls of a group need consecutive numbers in
    // ResourceIds.h.
    for (int id = first; id <= last; ++id) EnableWindow(GetDlgItem(dialog, id), on);
}

void ShowOptions(HWND dialog, const TessaroDialogState& state)
{
    const TrendLineRecord& copy = state.copy;
    const TessaroOptionView view =
        ComputeTessaroOptionView(state.isIndex, AutoOrderOn(), state.side, copy.orderState, copy.tradeKind);
    SetText(dialog, IDC_RUNG_ORDER_GROUP, view.groupText);
    CheckRadioButton(dialog, IDC_RUNG_NO_ORDER, IDC_RUNG_ORDER, copy.orderState == 1 ? IDC_RUNG_ORDER : IDC_RUNG_NO_ORDER);
    CheckRadioButton(dialog, IDC_RUNG_TRADE_CASH, IDC_RUNG_TRADE_MARGIN,
                     copy.tradeKind == 1 ? IDC_RUNG_TRADE_MARGIN : IDC_RUNG_TRADE_CASH);
    // The remainder keeps the checked id inside the three buttons whatever the record holds: a
    // priceKind of 4 checks the second one.
    CheckRadioButton(dialog, IDC_RUNG_PRICE_MARKET, IDC_RUNG_PRICE_LIMIT_TICK, IDC_RUNG_PRICE_MARKET + (copy.priceKind % 3));
    CheckRadioButton(dialog, IDC_RUNG_ROUTING_NORMAL, IDC_RUNG_ROUTING_SOR,
                     copy.routing == 1 ? IDC_RUNG_ROUTING_NORMAL : IDC_RUNG_ROUTING_SOR);
    CheckRadioButton(dialog, IDC_RUNG_ACCOUNT_SPECIFIC, IDC_RUNG_ACCOUNT_GENERAL,
                     copy.account == 1 ? IDC_RUNG_ACCOUNT_GENERAL : IDC_RUNG_ACCOUNT_SPECIFIC);
    // The same for four buttons: a marginKind of 5 checks the second.
    CheckRadioButton(dialog, IDC_RUNG_MARGIN_FIRST, IDC_RUNG_MARGIN_LAST, IDC_RUNG_MARGIN_FIRST + (copy.marginKind % 4));
    Enable(dialog, IDC_RUNG_NO_ORDER, IDC_RUNG_ORDER, view.orderRadios);
    // One range covers the price, routing and account buttons, so their ids must stay in one run.
    Enable(dialog, IDC_RUNG_PRICE_MARKET, IDC_RUNG_ACCOUNT_GENERAL, view.orderRadios);
    Enable(dialog, IDC_RUNG_ORDER_NOW, IDC_RUNG_ORDER_NOW, view.orderRadios);
    Enable(dialog, IDC_RUNG_TRADE_CASH, IDC_RUNG_TRADE_MARGIN, view.tradeKindRadios);
    Enable(dialog, IDC_RUNG_MARGIN_FIRST, IDC_RUNG_MARGIN_LAST, view.marginRadios);
    Enable(dialog, IDC_RUNG_RESET, IDC_RUNG_RESET, view.resetButton);
}

// The amount labels get the dialog's font a tenth larger.
void MakeAmountFont(HWND dialog)
{
    LOGFONTW font = {};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // Without a dialog font the labels simply keep the one they have.
    if (!dialogFont || !GetObjectW(dialogFont, sizeof font, &font)) return;
    // The height may be negative, and the scaling keeps its sign: -12 becomes -13 in whole
    // numbers.
    font.lfHeight = font.lfHeight * kAmountFontPercent / 100;
    font.lfWidth = kAmountFontWidth;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    s_amountFont = CreateFontIndirectW(&font);
    // No redraw is asked for, since this runs in WM_INITDIALOG before the dialog is shown.
    for (int id : {IDC_RUNG_CASH_AMOUNT, IDC_RUNG_MARGIN_AMOUNT})
        SendMessageW(GetDlgItem(dialog, id), WM_SETFONT, reinterpret_cast<WPARAM>(s_amountFont), FALSE);
}

void FillDialog(HWND dialog, TessaroDialogState* state)
{
    state->window = dialog;
    MakeAmountFont(dialog);
    SetWindowTextW(dialog, WideFromCp932(state->caption).c_str());
    WriteNumber(dialog, IDC_RUNG_PRICE, state->price);
    SetText(dialog, IDC_RUNG_PRICE_RANGE, kTextRungPriceRange);
    HWND spin = GetDlgItem(dialog, IDC_RUNG_SPIN);
    // Ties the spin control to the share field.
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_RUNG_SHARES)), 0);
    // The lowest count is one unit, not zero.
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(state->unit), kMaxRungShares);
    UDACCEL step = {0, static_cast<UINT>(state->unit)};
    SendMessageW(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
    WriteNumber(dialog, IDC_RUNG_SHARES, state->shares);
    char range[96];
    snprintf(range, sizeof range, kTextRungShareRange, state->unit, kMaxRungShares, state->unit);
    SetText(dialog, IDC_RUNG_SHARE_RANGE, range);
    ShowAmounts(dialog, *state);
    ShowOptions(dialog, *state);
    HWND price = GetDlgItem(dialog, IDC_RUNG_PRICE);
    SetFocus(price);
    // Selects the whole price, so the first digit typed replaces it.
    SendMessageW(price, EM_SETSEL, 0, -1);
}

// The count comes from the caller because the spin passes a computed value while the field's
// handlers pass what was typed.
void SettleShares(HWND dialog, TessaroDialogState* state, int64_t typed)
{
    state->shares = RoundTessaroShares(typed, state->unit);
    WriteNumber(dialog, IDC_RUNG_SHARES, state->shares);
    ShowAmounts(dialog, *state);
}

void SettlePrice(HWND dialog, TessaroDialogState* state)
{
    const int64_t typed = ReadNumber(dialog, IDC_RUNG_PRICE);
    // Clamped first, then brought to the price step of this stock.
    state->price = RoundPriceToTick(state->stockIndex, ClampTessaroPrice(typed));
    // Returning when nothing changed leaves the caret and selection where the user had them.
    if (state->price == typed) return;
    WriteNumber(dialog, IDC_RUNG_PRICE, state->price);
    SendMessageW(GetDlgItem(dialog, IDC_RUNG_PRICE), EM_SETSEL, 0, -1);
    ShowAmounts(dialog, *state);
}

// Reset: the rung's order is forgotten, its files of the order link read
// and deleted, and the record takes the three values at once, provided the
// line is still the one the dialog was opened for.
void ResetOrder(HWND dialog, TessaroDialogState* state)
{
    TrendLineRecord& copy = state->copy;
    // The order id is needed to find the files, so this comes before the id is zeroed below. The
    // returned text is not used, only released.
    if (char* files = ReadRssOrderFiles(copy.orderId, true)) free(files);
    copy.orderState = 0;
    copy.hit = 0;
    copy.orderId = 0;
    // The copy is reset in either case; the table is written only when the index still leads to a
    // line of the same stock, as lines can move while the dialog is open.
    if (g_trendLines && IsTessaroLineOf(*g_trendLines, state->lineIndex, copy.code)) {
        TrendLineRecord& line = g_trendLines->records[state->lineIndex];
        line.orderState = 0;
        line.hit = 0;
        line.orderId = 0;
        SaveTrendLines();
    }
    ShowOptions(dialog, *state);
}

// A radio button sets its value in the copy.
void PickOption(HWND dialog, TessaroDialogState* state, int id)
{
    TrendLineRecord& copy = state->copy;
    if (id == IDC_RUNG_NO_ORDER) copy.orderState = 0;
    if (id == IDC_RUNG_ORDER) {
        copy.orderState = 1;
        // Choosing the order again clears an earlier hit, so the rung starts out as not yet
        // reached.
        copy.hit = 0;
    }
    // The value is the distance between the ids, cash 0 and margin 1, so the button ids must
    // follow the order of the stored values.
    if (id == IDC_RUNG_TRADE_CASH || id == IDC_RUNG_TRADE_MARGIN) copy.tradeKind = static_cast<uint8_t>(id - IDC_RUNG_TRADE_CASH);
    if (id >= IDC_RUNG_PRICE_MARKET && id <= IDC_RUNG_PRICE_LIMIT_TICK) copy.priceKind = static_cast<uint8_t>(id - IDC_RUNG_PRICE_MARKET);
    if (id == IDC_RUNG_ROUTING_NORMAL) copy.routing = 1;
    if (id == IDC_RUNG_ROUTING_SOR) copy.routing = 0;
    if (id == IDC_RUNG_ACCOUNT_SPECIFIC || id == IDC_RUNG_ACCOUNT_GENERAL) copy.account = static_cast<uint8_t>(id - IDC_RUNG_ACCOUNT_SPECIFIC);
    if (id >= IDC_RUNG_MARGIN_FIRST && id <= IDC_RUNG_MARGIN_LAST) copy.marginKind = static_cast<uint8_t>(id - IDC_RUNG_MARGIN_FIRST);
    // One choice can change which other groups are open: the trade kind, for example, is an input
    // of the option view.
    ShowOptions(dialog, *state);
}

void Finish(HWND dialog, TessaroDialogState* state, int result)
{
    // Pressing Enter does not move the focus, so the field being edited may not have been settled
    // yet. Cancel and release need neither value and skip this.
    if (result == IDOK || result == IDC_RUNG_ORDER_NOW) {
        SettleShares(dialog, state, ReadNumber(dialog, IDC_RUNG_SHARES));
        SettlePrice(dialog, state);
    }
    EndDialog(dialog, result);
}

BOOL OnCommand(HWND dialog, TessaroDialogState* state, int id, int code)
{
    switch (id) {
    case IDC_RUNG_SHARES:
        // Settling waits for the focus to leave; during typing, 1 on the way to 1000 would already
        // be rounded to a unit.
        if (code == EN_KILLFOCUS) SettleShares(dialog, state, ReadNumber(dialog, IDC_RUNG_SHARES));
        if (code == EN_CHANGE) ShowAmounts(dialog, *state);
        return TRUE;
    case IDC_RUNG_PRICE:
        if (code == EN_KILLFOCUS) SettlePrice(dialog, state);
        if (code == EN_CHANGE) ShowAmounts(dialog, *state);
        return TRUE;
    case IDC_RUNG_RESET: ResetOrder(dialog, state); return TRUE;
    case IDOK:
    case IDCANCEL:
    case IDC_RUNG_RELEASE:
    case IDC_RUNG_ORDER_NOW: Finish(dialog, state, id); return TRUE;
    default:
        // Only clicks on the radio buttons get here; other notifications in the range are ignored.
        if (code == BN_CLICKED && id >= IDC_RUNG_NO_ORDER && id <= IDC_RUNG_MARGIN_LAST) PickOption(dialog, state, id);
        return TRUE;
    }
}

INT_PTR CALLBACK TessaroDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored it, while messages such as WM_SETFONT arrive earlier.
    // The cases that use it therefore test it first.
    auto* state = reinterpret_cast<TessaroDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the filling, because setting the field texts sends EN_CHANGE back to this
        // procedure.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillDialog(dialog, reinterpret_cast<TessaroDialogState*>(lParam));
        return FALSE;   // the focus was set
    case WM_COMMAND:
        return state ? OnCommand(dialog, state, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case WM_NOTIFY: {
        // A spin click moves one unit from the rounded count; the spin's own change is suppressed.
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (!state || change->hdr.idFrom != IDC_RUNG_SPIN || change->hdr.code != UDN_DELTAPOS) return FALSE;
        const int64_t shares = RoundTessaroShares(ReadNumber(dialog, IDC_RUNG_SHARES), state->unit);
        SettleShares(dialog, state, shares + static_cast<int64_t>(change->iDelta) * state->unit);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // For a short rung the cash amount is shown in grey.
        if (state && state->side == 2 && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_RUNG_CASH_AMOUNT)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kShortCashColour);
            // The text background must match the returned brush, or the label would show a box
            // behind its letters. The brush belongs to the system and is not deleted here.
            SetBkColor(dc, GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
        }
        return FALSE;
    case WM_DESTROY:
        if (s_amountFont) DeleteObject(s_amountFont);
        s_amountFont = nullptr;
        // The state belongs to the caller and outlives the dialog; only the window handle in it
        // ends here.
        if (state) state->window = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int RunTessaroDialog(HWND owner, TessaroDialogState* state)
{
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TESSARO_RUNG), owner,
                                           TessaroDlgProc, reinterpret_cast<LPARAM>(state));
    // DialogBoxParamW gives 0 or -1 when the dialog cannot be shown. Both become IDCANCEL, so the
    // caller changes nothing.
    return result == IDOK || result == IDC_RUNG_RELEASE || result == IDC_RUNG_ORDER_NOW ? static_cast<int>(result)
                                                                                        : IDCANCEL;
}
