/*
 * Runs the modal memo editor on a copy of the memo, so cancelling leaves the caller's data as it
 * was. RunMemoDialog fills a MemoEditBuffer, has it put in order, and passes it through the
 * dialog's creation parameter; OnInitDialog stores the pointer in the window, where later messages
 * find it. Choices go into the buffer as they are made, while the text is read when OK is pressed.
 * Only after OK are the memo and the table's presets written back.
 */
#include "chart/MemoDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "chart/Palette.h"
#include "chart/PaletteDialog_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr COLORREF kCounterRed = RGB(255, 0, 0);   // 0x0000FF as GDI stores it
constexpr COLORREF kCounterBlack = RGB(0, 0, 0);
constexpr int kCounterBytes = 96;
constexpr int kNumberChars = 16;

// Null until OnInitDialog has stored the pointer, and messages can arrive before that, so callers
// check it.
MemoEditBuffer* BufferOf(HWND dialog) { return reinterpret_cast<MemoEditBuffer*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Control numbers go up by two per preset, so preset 2 is at the first number plus 4. The resource
// numbers must keep this spacing.
int SizeEdit(int preset) { return IDC_MEMO_SIZE_FIRST + 2 * preset; }
int SpacingEdit(int preset) { return IDC_MEMO_SPACING_FIRST + 2 * preset; }
int SizeSpin(int preset) { return IDC_MEMO_SIZE_SPIN_FIRST + 2 * preset; }
int SpacingSpin(int preset) { return IDC_MEMO_SPACING_SPIN_FIRST + 2 * preset; }

std::string DialogText(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, IDC_MEMO_TEXT);
    const int chars = GetWindowTextLengthW(edit);
    // One place more for the terminator that GetWindowTextW writes. The conversion reads through
    // c_str(), so it stops there and the padding is not counted in the result.
    std::wstring text(static_cast<size_t>(chars) + 1, L'\0');
    GetWindowTextW(edit, text.data(), chars + 1);
    return Cp932FromWide(text.c_str());
}

void RefreshCounter(HWND dialog, MemoEditBuffer* buffer)
{
    char counter[kCounterBytes];
    // The count is in code page 932 bytes, so a kanji counts as two. The colour flag is stored
    // before the text is set, because painting the new text asks for it.
    buffer->redCounter = FormatMemoCounter(MemoDialogTextBytes(dialog), counter, sizeof counter);
    SetDlgItemTextW(dialog, IDC_MEMO_COUNTER, WideFromCp932(counter).c_str());
}

void EnableSizeControls(HWND dialog, bool enabled)
{
    for (int p = 0; p < kMemoPresets; ++p) {
        for (int id : {IDC_MEMO_PRESET_FIRST + p, SizeEdit(p), SpacingEdit(p), SizeSpin(p), SpacingSpin(p)})
            EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE);
    }
}

void ShowSizes(HWND dialog, const MemoEditBuffer& buffer)
{
    const MemoRecord& memo = buffer.memo;
    for (int p = 0; p < kMemoPresets; ++p) {
        // The cast keeps the bits and TRUE has them read as signed, so a negative value is shown
        // with its minus sign.
        SetDlgItemInt(dialog, SizeEdit(p), static_cast<UINT>(memo.size[p]), TRUE);
        SetDlgItemInt(dialog, SpacingEdit(p), static_cast<UINT>(memo.spacing[p]), TRUE);
    }
    CheckDlgButton(dialog, IDC_MEMO_CUSTOM_SIZE, memo.customSize == 1 ? BST_CHECKED : BST_UNCHECKED);
    const int preset = std::clamp(memo.preset, 0, kMemoPresets - 1);
    CheckRadioButton(dialog, IDC_MEMO_PRESET_FIRST, IDC_MEMO_PRESET_FIRST + kMemoPresets - 1,
                     IDC_MEMO_PRESET_FIRST + preset);
    EnableSizeControls(dialog, memo.customSize == 1);
}

// What the memo brings that the controls cannot show is put right first.
void PrepareBuffer(MemoEditBuffer* buffer, const MemoTable& table)
{
    MemoRecord& memo = buffer->memo;
    // Any other value is taken as 0, which shows the arrow.
    if (memo.arrowHidden != 0 && memo.arrowHidden != 1) memo.arrowHidden = 0;
    // A flag that is neither 0 nor 1 switches custom sizes off and gives the first preset the
    // default size and spacing. With a valid flag the sizes go through RepairMemoSizes instead.
    if (memo.customSize != 0 && memo.customSize != 1) {
        memo.customSize = 0;
        memo.size[0] = buffer->defaults.size;
        memo.spacing[0] = buffer->defaults.spacing;
    } else {
        RepairMemoSizes(&memo, table, buffer->defaults);
    }
    // The preset is later added to a control number, so it has to name an existing radio button;
    // -1 becomes 0.
    memo.preset = std::clamp(memo.preset, 0, kMemoPresets - 1);
    memo.colour = MemoColourIndex(memo);
}

void OnInitDialog(HWND dialog, MemoEditBuffer* buffer)
{
    // Stored before the controls are filled, since filling them can already send WM_COMMAND.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(buffer));
    const MemoRecord& memo = buffer->memo;
    FillNamedColorCombo(GetDlgItem(dialog, IDC_MEMO_COLOUR), memo.colour);
    HWND edit = GetDlgItem(dialog, IDC_MEMO_TEXT);
    SetWindowTextW(edit, WideFromCp932(memo.text).c_str());
    CheckDlgButton(dialog, IDC_MEMO_ARROW, memo.arrowHidden == 0 ? BST_CHECKED : BST_UNCHECKED);
    for (int p = 0; p < kMemoPresets; ++p) {
        // The same limits that StoreNumberEdit applies to typed values.
        SendDlgItemMessageW(dialog, SizeSpin(p), UDM_SETRANGE32, kMemoMinSize, kMemoMaxSize);
        SendDlgItemMessageW(dialog, SpacingSpin(p), UDM_SETRANGE32, kMemoMinSpacing, kMemoMaxSpacing);
    }
    ShowSizes(dialog, *buffer);
    // Reads the edit control, so it has to follow the setting of the text.
    RefreshCounter(dialog, buffer);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    // Set last: until then OnCommand ignores the notifications caused by filling the controls,
    // which would otherwise be taken for input.
    buffer->opened = true;
}

// A size or spacing edit that lost the focus: its value within its spin's
// range, rewritten when it was not.
void StoreNumberEdit(HWND dialog, MemoEditBuffer* buffer, int id)
{
    // Without custom sizes the stored numbers stay as they are, whatever the edits hold.
    if (buffer->memo.customSize != 1) return;
    for (int p = 0; p < kMemoPresets; ++p) {
        const bool isSize = id == SizeEdit(p);
        // A control that is no size or spacing edit matches no preset, so callers may pass the
        // number of any control that lost the focus.
        if (!isSize && id != SpacingEdit(p)) continue;
        BOOL read = FALSE;
        const int typed = static_cast<int>(GetDlgItemInt(dialog, id, &read, TRUE));
        const int low = isSize ? kMemoMinSize : kMemoMinSpacing, high = isSize ? kMemoMaxSize : kMemoMaxSpacing;
        // An empty or unreadable edit gives the lowest value, not zero; a number above the range
        // gives the highest.
        const int value = read ? std::clamp(typed, low, high) : low;
        if (!read || value != typed) SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE);
        (isSize ? buffer->memo.size : buffer->memo.spacing)[p] = value;
    }
}

bool FinishOk(HWND dialog, MemoEditBuffer* buffer)
{
    std::string text = DialogText(dialog);
    // An empty memo is refused with a beep, before anything in the buffer is changed, and the
    // dialog stays open.
    if (text.empty()) {
        BeepRefusal();
        return false;
    }
    MemoRecord& memo = buffer->memo;
    // Clearing the field and copying at most one byte less than its size leaves a terminator after
    // the text and nothing of a longer old one.
    memset(memo.text, 0, sizeof memo.text);
    memcpy(memo.text, text.data(), std::min(text.size(), sizeof memo.text - 1));
    CutCp932Text(memo.text, kMemoTextLimit);
    for (int p = 0; p < kMemoPresets; ++p) {
        // Pressing Enter in a number edit triggers OK without moving the focus, so no EN_KILLFOCUS
        // has stored its value yet.
        StoreNumberEdit(dialog, buffer, SizeEdit(p));
        StoreNumberEdit(dialog, buffer, SpacingEdit(p));
    }
    // The sizes become the table's presets only when this memo uses custom ones; otherwise the
    // presets copied in at the start go back unchanged.
    if (memo.customSize == 1) {
        for (int p = 0; p < kMemoPresets; ++p) {
            buffer->presetSize[p] = memo.size[p];
            buffer->presetSpacing[p] = memo.spacing[p];
        }
    }
    return true;
}

void OnCommand(HWND dialog, MemoEditBuffer* buffer, int id, int notification)
{
    MemoRecord& memo = buffer->memo;
    // OK and Cancel are handled ahead of the check of opened, so they can always close the dialog.
    if (id == IDOK) {
        if (FinishOk(dialog, buffer)) EndDialog(dialog, kMemoDialogOk);
        return;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, kMemoDialogCancelled);
        return;
    }
    if (!buffer->opened) return;
    if (id == IDC_MEMO_TEXT && notification == EN_CHANGE) {
        RefreshCounter(dialog, buffer);
        // The counter's colour is chosen while it is painted, so it is repainted after each change
        // of the text.
        InvalidateRect(GetDlgItem(dialog, IDC_MEMO_COUNTER), nullptr, TRUE);
    } else if (id == IDC_MEMO_COLOUR && notification == CBN_SELCHANGE) {
        const int chosen = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
        // CB_GETCURSEL returns -1 when nothing is selected; the old colour is then kept.
        if (chosen >= 0 && chosen < kNamedColorCount) memo.colour = chosen;
    } else if (id == IDC_MEMO_ARROW) {
        // The box says that the arrow is shown while the field says that it is hidden, so the
        // value is reversed.
        memo.arrowHidden = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : 1;
    } else if (id == IDC_MEMO_CUSTOM_SIZE) {
        memo.customSize = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        EnableSizeControls(dialog, memo.customSize == 1);
    } else if (id >= IDC_MEMO_PRESET_FIRST && id < IDC_MEMO_PRESET_FIRST + kMemoPresets) {
        memo.preset = id - IDC_MEMO_PRESET_FIRST;
    } else if (notification == EN_KILLFOCUS) {
        StoreNumberEdit(dialog, buffer, id);
    }
}

INT_PTR CALLBACK MemoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    MemoEditBuffer* buffer = BufferOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, reinterpret_cast<MemoEditBuffer*>(lParam));
        return FALSE;   // the focus is set
    case WM_COMMAND:
        if (buffer) OnCommand(dialog, buffer, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != IDC_MEMO_COLOUR) return FALSE;
        DrawNamedColorItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Other static controls keep their default colours. For the counter, the text background
        // and the returned brush use the same system colour, so no box shows behind the text. A
        // system brush is not to be deleted.
        if (!buffer || reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, IDC_MEMO_COUNTER)) return FALSE;
        SetTextColor(reinterpret_cast<HDC>(wParam), buffer->redCounter ? kCounterRed : kCounterBlack);
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        return FALSE;
    }
}

}  // namespace

int32_t MemoDialogTextBytes(HWND dialog) { return static_cast<int32_t>(DialogText(dialog).size()); }

int RunMemoDialog(HWND owner, MemoRecord* memo, MemoTable* table)
{
    // May live on the stack because DialogBoxParamW returns only once the dialog has closed.
    MemoEditBuffer buffer = {};
    buffer.memo = *memo;
    buffer.defaults = MemoSettingsSizes();
    for (int p = 0; p < kMemoPresets; ++p) {
        buffer.presetSize[p] = table->presetSize[p];
        buffer.presetSpacing[p] = table->presetSpacing[p];
    }
    // Changes the buffer alone, so its corrections are lost too when the dialog is cancelled.
    PrepareBuffer(&buffer, *table);
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MEMO_EDIT), owner,
                                           MemoDlgProc, reinterpret_cast<LPARAM>(&buffer));
    // A dialog that could not be created also ends here and counts as cancelled.
    if (result != kMemoDialogOk) return kMemoDialogCancelled;
    *memo = buffer.memo;
    for (int p = 0; p < kMemoPresets; ++p) {
        table->presetSize[p] = buffer.presetSize[p];
        table->presetSpacing[p] = buffer.presetSpacing[p];
    }
    return kMemoDialogOk;
}
