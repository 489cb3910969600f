// The real-simulator parameter dialog (sheet command 33066): edits the
// shown simulator's RealSimParams and steps through all ten of the sheet.
// The checks are RealSimParamsForm.cpp's.
#include "simulator/RealSimParamsDialog_win.h"

#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/RealSim.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/RealSimParamsForm.h"
#include "simulator/SimSheetTabs_win.h"
#include "simulator/SimulatorHooks.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One dialog in the whole program: its sheet window and working copy.
HWND s_owner = nullptr;
// Loaded from the shown simulator on opening and after each page switch, filled by ValidateDialog,
// and written to the sheet by StoreAndRerun and SwitchPage. Edits that are cancelled before either
// of these never reach the sheet.
RealSimParams s_working = {};

// Callers need a result from 1 to kRealSimulators, as ShownParams uses it less one as an array
// index. EditRealSimParams opens the dialog only on such a view, and SwitchPage stays within the
// range.
int ShownSimulator(HWND owner) { return FindSimSheetView(owner)->sheet->shownView; }

// The form holds code page 932 bytes and the controls hold wide text, so fields are converted here
// on the way in and by SetField on the way out.
std::string FieldText(HWND dialog, int id)
{
    wchar_t wide[kRealFormRateBytes] = {};
    GetDlgItemTextW(dialog, id, wide, static_cast<int>(kRealFormRateBytes));
    return Cp932FromWide(wide);
}

void TakeField(HWND dialog, int id, char* out, size_t size) { snprintf(out, size, "%s", FieldText(dialog, id).c_str()); }

void SetField(HWND dialog, int id, const char* text) { SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str()); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The rate and interest controls are hidden for a cash account but not cleared. ValidateDialog
// still reads them, and their texts return when margin is chosen again.
void ShowRateControls(HWND dialog)
{
    const int show = Checked(dialog, IDC_REAL_CASH) ? SW_HIDE : SW_SHOW;
    for (int id : {IDC_REAL_MARGIN_RATE, IDC_REAL_INTEREST, IDC_REAL_RATE_LABEL, IDC_REAL_RATE_UNIT,
                   IDC_REAL_INTEREST_LABEL, IDC_REAL_INTEREST_UNIT})
        ShowWindow(GetDlgItem(dialog, id), show);
}

// Shows s_working and not the sheet's stored parameters, so the working copy must be loaded before
// this runs, as EditRealSimParams and SwitchPage both do.
void FillDialog(HWND dialog, bool focus)
{
    const SimSheet& sheet = *FindSimSheetView(s_owner)->sheet;
    const int number = ShownSimulator(s_owner);
    wchar_t caption[96];
    swprintf(caption, 96, L"\u30EA\u30A2\u30EB\u30B7\u30DF\u30E5\u30EC\u30FC\u30BF\u306E\u30D1\u30E9\u30E1\u30FC\u30BF\u8A2D\u5B9A ( Sim-%d \uFF09",
             number);
    SetWindowTextW(dialog, caption);
    SetDlgItemTextW(dialog, IDC_REAL_NAME, (L"Sim-" + std::to_wstring(number)).c_str());
    RealSimParamsForm form;
    FillRealSimParamsForm(sheet, s_working, &form);
    SetField(dialog, IDC_REAL_CAPITAL, form.startCapital);
    SetField(dialog, IDC_REAL_GUIDE, form.purchaseGuide);
    SetField(dialog, IDC_REAL_MARGIN_RATE, form.marginRate);
    SetField(dialog, IDC_REAL_INTEREST, form.interest);
    SetField(dialog, IDC_REAL_FEE, form.fee);
    SetField(dialog, IDC_REAL_FROM_YEAR, form.fromYear);
    SetField(dialog, IDC_REAL_FROM_MONTH, form.fromMonth);
    SetField(dialog, IDC_REAL_TO_YEAR, form.toYear);
    SetField(dialog, IDC_REAL_TO_MONTH, form.toMonth);
    HWND combo = GetDlgItem(dialog, IDC_REAL_PRIORITY);
    // The dialog is filled again for each page, and without the reset the names would be appended
    // a second time.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& name : sheet.conditionColumnNames) {
        char text[kValueColumnNameBytes + 1];
        // The precision stops the read after kValueColumnNameBytes - 1 bytes, so a name that fills
        // its array without a terminator is not read past its end.
        snprintf(text, sizeof text, "%.*s", kValueColumnNameBytes - 1, name);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(text).c_str()));
    }
    // The selection is an index into the list, so the names must already have been added.
    SendMessageW(combo, CB_SETCURSEL, form.priorityCondition, 0);
    CheckRadioButton(dialog, IDC_REAL_ASCENDING, IDC_REAL_DESCENDING,
                     form.priorityDescending ? IDC_REAL_DESCENDING : IDC_REAL_ASCENDING);
    CheckDlgButton(dialog, IDC_REAL_HELD_LAST, form.heldStocksLast ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, IDC_REAL_MARGIN, IDC_REAL_CASH, form.cashAccount ? IDC_REAL_CASH : IDC_REAL_MARGIN);
    // The account kind can be chosen only when the scenario's side is 1; for other sides the
    // buttons show the setting but are disabled.
    const bool buys = sheet.scenario.side == 1;
    EnableWindow(GetDlgItem(dialog, IDC_REAL_MARGIN), buys);
    EnableWindow(GetDlgItem(dialog, IDC_REAL_CASH), buys);
    CheckDlgButton(dialog, IDC_REAL_WHOLE, form.wholePeriod ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_REAL_CHOSEN, form.wholePeriod ? BST_UNCHECKED : BST_CHECKED);
    PackedDate first, last;
    GetTradeDateSpan(sheet, &first, &last);
    char span[128];
    snprintf(span, sizeof span, kTextRealSpan, DateYear(first), DateMonth(first), DateDay(first), DateYear(last),
             DateMonth(last), DateDay(last));
    SetField(dialog, IDC_REAL_SPAN, span);
    // Must follow the account buttons, because it reads the cash button's state.
    ShowRateControls(dialog);
    if (focus) {
        SetFocus(GetDlgItem(dialog, IDC_REAL_CAPITAL));
        SendDlgItemMessageW(dialog, IDC_REAL_CAPITAL, EM_SETSEL, 0, -1);
    }
}

// Enumerators not listed fall to the to-year field. None must not be passed; ValidateDialog
// returns before that.
int FieldId(RealSimField field)
{
    switch (field) {
    case RealSimField::StartCapital: return IDC_REAL_CAPITAL;
    case RealSimField::MarginRate: return IDC_REAL_MARGIN_RATE;
    case RealSimField::Interest: return IDC_REAL_INTEREST;
    case RealSimField::Fee: return IDC_REAL_FEE;
    case RealSimField::FromYear: return IDC_REAL_FROM_YEAR;
    default: return IDC_REAL_TO_YEAR;
    }
}

// True when refused: the corrected field has the focus, a beep and a message said so.
bool ValidateDialog(HWND dialog)
{
    const SimSheet& sheet = *FindSimSheetView(s_owner)->sheet;
    RealSimParamsForm form = {};
    TakeField(dialog, IDC_REAL_CAPITAL, form.startCapital, sizeof form.startCapital);
    TakeField(dialog, IDC_REAL_GUIDE, form.purchaseGuide, sizeof form.purchaseGuide);
    TakeField(dialog, IDC_REAL_MARGIN_RATE, form.marginRate, sizeof form.marginRate);
    TakeField(dialog, IDC_REAL_INTEREST, form.interest, sizeof form.interest);
    TakeField(dialog, IDC_REAL_FEE, form.fee, sizeof form.fee);
    TakeField(dialog, IDC_REAL_FROM_YEAR, form.fromYear, sizeof form.fromYear);
    TakeField(dialog, IDC_REAL_FROM_MONTH, form.fromMonth, sizeof form.fromMonth);
    TakeField(dialog, IDC_REAL_TO_YEAR, form.toYear, sizeof form.toYear);
    TakeField(dialog, IDC_REAL_TO_MONTH, form.toMonth, sizeof form.toMonth);
    // CB_GETCURSEL gives -1 when nothing is selected, and the form receives that value as it is.
    form.priorityCondition = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_REAL_PRIORITY, CB_GETCURSEL, 0, 0));
    form.priorityDescending = Checked(dialog, IDC_REAL_DESCENDING) ? 1 : 0;
    form.heldStocksLast = Checked(dialog, IDC_REAL_HELD_LAST) ? 1 : 0;
    form.cashAccount = Checked(dialog, IDC_REAL_CASH) ? 1 : 0;
    form.wholePeriod = Checked(dialog, IDC_REAL_WHOLE) ? 1 : 0;
    // The form goes in by pointer because the check may correct its texts, and the parsed values
    // go to s_working. That is why texts are copied back into the controls afterwards.
    const RealSimField refused = ValidateRealSimParamsForm(sheet, &form, &s_working);
    // Corrected months show also when nothing is refused.
    SetField(dialog, IDC_REAL_FROM_YEAR, form.fromYear);
    SetField(dialog, IDC_REAL_FROM_MONTH, form.fromMonth);
    SetField(dialog, IDC_REAL_TO_YEAR, form.toYear);
    SetField(dialog, IDC_REAL_TO_MONTH, form.toMonth);
    if (refused == RealSimField::None) return false;
    SetField(dialog, IDC_REAL_CAPITAL, form.startCapital);
    SetField(dialog, IDC_REAL_MARGIN_RATE, form.marginRate);
    SetField(dialog, IDC_REAL_INTEREST, form.interest);
    SetField(dialog, IDC_REAL_FEE, form.fee);
    const int id = FieldId(refused);
    // The focus is set before the message box opens, so closing the box returns to this field,
    // where the selected text is replaced by typing.
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageW(dialog, id, EM_SETSEL, 0, -1);
    BeepRefusal();
    ShowMessageText(dialog, kTextRealParamsRefused, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// A reference into the sheet's array, with Sim-1 at element 0. It follows the shown view, so the
// same call names another element once SelectSimSheetView has changed the view.
RealSimParams& ShownParams() { return FindSimSheetView(s_owner)->sheet->realSim[ShownSimulator(s_owner) - 1]; }

// The copy into the shown simulator, and the buffer and view stale so that
// re-selecting the view runs it with them.
void StoreAndRerun()
{
    SimSheetView* view = FindSimSheetView(s_owner);
    const int number = ShownSimulator(s_owner);
    // Stored before the view is selected again, as the run takes its parameters from the sheet.
    ShownParams() = s_working;
    MarkRealSimParamsChanged(view->sheet, view->realSim);
    // TCM_SETCURSEL sends no selection notification to the parent, so the view has to be switched
    // by the explicit call that follows.
    SendMessageW(view->tabControl, TCM_SETCURSEL, number, 0);
    SelectSimSheetView(s_owner);
}

void SwitchPage(HWND dialog, int step)
{
    if (ValidateDialog(dialog)) return;
    // Changes stored on the way mark the sheet, or closing it would lose them unasked.
    if (memcmp(&ShownParams(), &s_working, sizeof s_working) != 0) FindSimSheetView(s_owner)->sheet->modified = 1;
    // Stepping to another page stores this one at once, so a later Cancel does not take it back.
    ShownParams() = s_working;
    // Moves to the range from 0, steps, wraps and moves back. Adding kRealSimulators keeps the
    // remainder from going negative: back from Sim-1 is (0 - 1 + 10) % 10 + 1 = 10, and forward
    // from Sim-10 is (9 + 1 + 10) % 10 + 1 = 1.
    const int next = (ShownSimulator(s_owner) - 1 + step + kRealSimulators) % kRealSimulators + 1;
    SendMessageW(FindSimSheetView(s_owner)->tabControl, TCM_SETCURSEL, next, 0);
    SelectSimSheetView(s_owner);
    FocusSimSheetChild(s_owner);
    // ShownParams now refers to the new page; copied before the view changed, it would load the
    // old page again.
    s_working = ShownParams();
    FillDialog(dialog, false);
}

INT_PTR CALLBACK RealSimParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    // FALSE tells the dialog manager that the focus has been set already; with TRUE it would move
    // it to its own default control.
    case WM_INITDIALOG: FillDialog(dialog, true); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_REAL_MARGIN:
        case IDC_REAL_CASH: ShowRateControls(dialog); return TRUE;
        case IDC_REAL_BACK: SwitchPage(dialog, -1); return TRUE;
        case IDC_REAL_NEXT: SwitchPage(dialog, 1); return TRUE;
        case IDC_REAL_UPDATE:
            // Update stores and runs with the dialog still open, whereas OK only closes it and
            // leaves the storing to EditRealSimParams.
            if (!ValidateDialog(dialog)) StoreAndRerun();
            return TRUE;
        case IDOK:
            if (!ValidateDialog(dialog)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

// The first test matters for a null window: with no dialog open, null would otherwise equal
// s_owner and count as the owner.
bool IsRealSimParamsDialogOwner(HWND sheetWindow) { return s_owner && s_owner == sheetWindow; }

void EditRealSimParams(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || view->sheet->shownView < 1 || view->sheet->shownView > kRealSimulators) return;
    // There is one s_owner and one s_working, and a second dialog would overwrite them while the
    // first still uses them.
    if (s_owner) {
        ShowMessageText(sheetWindow, kTextRealParamsBusy, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Set before ShownParams is called, which finds the sheet through it.
    s_owner = sheetWindow;
    s_working = ShownParams();
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_REALSIM_PARAMS),
                                           sheetWindow, RealSimParamsDlgProc, 0);
    // Compares with the simulator shown at closing, which may differ from the one the dialog
    // opened on. OK without a change causes no new run.
    if (result == IDOK && memcmp(&s_working, &ShownParams(), sizeof s_working) != 0) StoreAndRerun();
    // Cleared only after StoreAndRerun, which still needs it. A dialog that failed to open also
    // comes through here, so the next attempt is not refused as busy.
    s_owner = nullptr;
}
