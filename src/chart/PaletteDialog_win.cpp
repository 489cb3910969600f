/*
 * Runs the dialog that edits the chart palette, supplies the colour cells it is built from, and
 * keeps the brushes of the named colours. A cell stores no colour itself: its window text and a
 * property on its parent lead to an entry of the working copy, both when it paints and when it is
 * clicked. Preset choice and file loading write to that same copy and then repaint, and the modal
 * run puts the copy into g_settings after OK. The cell class has to exist before the template
 * creates its controls, so both ways of opening the dialog register it first. The named-colour
 * brushes are independent of the dialog and are looked up by colour number.
 */
#include "chart/PaletteDialog_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/Groups.h"
#include "chart/Palette.h"
#include "chart/PaletteDialogTexts.h"
#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/Limits.h"

#include <commctrl.h>
#include <commdlg.h>

namespace {

// The dialog's state hangs on the dialog as a property, so that a colour
// cell finds its working copy through its parent and a cell placed in any
// other dialog finds none.
constexpr wchar_t kStateProperty[] = L"VelmoraPaletteDialogState";
// Label and pattern each end in a NUL; the literal's own terminator adds the second NUL that
// closes the list.
constexpr char kPaletteFilter[] = "Palette Files (*.PAL)\0*.PAL\0";
// The position is the tab number that PaletteDialogTabOfEntry returns, so the order here must
// follow that function. The texts are CP932 and are converted when the tabs are inserted.
constexpr const char* kTabNames[kPaletteDialogTabCount] = {kTextTabBasic, kTextTabIchimokuAverages,
                                                           kTextTabRsiRciDeviation, kTextTabOtherIndicators,
                                                           kTextTabSignals};
// Counts the terminator, so a cell's text can have at most 15 characters.
constexpr int kCellTextChars = 16;
constexpr int kFocusFrameMargin = 3;
constexpr int kClassNameChars = 64;

// The tab shown when the dialog was last closed, for the rest of the run.
int s_lastTab = 0;

// Parallel to kNamedColors; an element is null before creation, after deletion or when its brush
// could not be made.
HBRUSH s_namedColorBrushes[kNamedColorCount];

HINSTANCE ResourceInstance() { return GetModuleHandleW(nullptr); }

PaletteDialogState* StateOf(HWND dialog)
{
    // The property is a borrowed pointer. Whoever attached it must keep the state alive until the
    // property is removed.
    return dialog ? static_cast<PaletteDialogState*>(GetPropW(dialog, kStateProperty)) : nullptr;
}

bool ColorCellClassName(HINSTANCE instance, wchar_t (&name)[kClassNameChars])
{
    return LoadStringW(instance, IDS_COLOR_CELL_CLASS, name, kClassNameChars) > 0;
}

// The entry a cell shows: its window text, range-checked.
bool CellEntry(HWND cell, int* entry)
{
    // Longer text is refused here, because GetWindowTextW would cut it and its first 15 characters
    // could pass as a valid number.
    if (GetWindowTextLengthW(cell) >= kCellTextChars) return false;
    wchar_t text[kCellTextChars] = L"";
    GetWindowTextW(cell, text, kCellTextChars);
    char ascii[kCellTextChars] = "";
    for (int k = 0; k < kCellTextChars; ++k) {
        // Narrowing would drop the high byte: U+0131 would turn into 0x31, the digit 1, and name a
        // real entry.
        if (text[k] > 0x7F) return false;
        ascii[k] = static_cast<char>(text[k]);
        if (!text[k]) break;
    }
    ascii[kCellTextChars - 1] = 0;
    return ParseColorCellIndex(ascii, entry);
}

// A cell whose text is -(g + 1) edits the name colour of group g in the
// group edit copy, while the group settings hold it.
uint32_t* GroupCellColor(HWND cell)
{
    wchar_t text[kCellTextChars] = L"";
    // Without a group edit copy in use the cell has no group colour, whatever its text says.
    if (GetWindowTextLengthW(cell) >= kCellTextChars || !g_groupEditCopy || !g_groupEditCopyInUse) return nullptr;
    GetWindowTextW(cell, text, kCellTextChars);
    if (text[0] != L'-') return nullptr;
    int value = 0;
    for (const wchar_t* at = text + 1; *at; ++at) {
        // Testing the value before each further digit keeps the multiplication from overflowing on
        // a long row of digits.
        if (*at < L'0' || *at > L'9' || value > kGroupCount) return nullptr;
        value = value * 10 + (*at - L'0');
    }
    // The text counts from one and the array from zero, so "-3" leads to groups[2]. A lone "-"
    // leaves value at 0 and asks for index -1.
    return IsGroupIndex(value - 1) ? &g_groupEditCopy->groups[value - 1].color : nullptr;
}

// The working-copy colour a cell edits, or null when it has none.
uint32_t* CellColor(HWND cell)
{
    // Group cells come first because they need no state on the parent. The pointer returned leads
    // straight into the copy being edited, so writing through it is the edit.
    if (uint32_t* group = GroupCellColor(cell)) return group;
    PaletteDialogState* state = StateOf(GetParent(cell));
    int entry = 0;
    if (!state || !CellEntry(cell, &entry)) return nullptr;
    return &state->working.palette[entry];
}

void PaintCell(HWND cell, HDC dc)
{
    RECT client;
    GetClientRect(cell, &client);
    const uint32_t* color = CellColor(cell);
    // A cell that resolves to no entry blends into the dialog instead of showing a misleading
    // colour.
    if (!color) {
        FillButtonFace(dc, client);
        return;
    }
    // The brush is made anew for each paint, since the entry may have changed through a pick, a
    // preset or a loaded file.
    if (HBRUSH brush = CreateSolidBrush(*color)) {
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
}

void PickCellColor(HWND cell)
{
    uint32_t* color = CellColor(cell);
    if (!color) {
        BeepRefusal();
        return;
    }
    // Taking the focus makes the cell notify its parent, so the palette dialog frames the cell
    // before the colour chooser opens.
    SetFocus(cell);
    PaletteDialogState* state = StateOf(GetParent(cell));
    static_assert(sizeof(COLORREF) == sizeof(uint32_t));
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = GetParent(cell);
    choose.rgbResult = *color;
    // A group's cell has no palette working copy: its custom colours last the run.
    static COLORREF s_groupCustomColors[16] = {};
    // The chooser reads and updates these sixteen colours in place. In the palette dialog they
    // belong to the working copy, so they are kept or dropped together with the palette.
    choose.lpCustColors = state ? reinterpret_cast<COLORREF*>(state->working.customColors) : s_groupCustomColors;
    choose.Flags = CC_RGBINIT;
    // Cancelling the chooser, or its failure, leaves the entry as it was.
    if (!ChooseColorW(&choose)) return;
    *color = choose.rgbResult;
    // No erase is needed, because PaintCell covers the whole client area.
    InvalidateRect(cell, nullptr, FALSE);
}

// Relies on the cells' control ids running without gaps in entry order: entry 54 has the id
// IDC_COLOR_CELL_FIRST + 54.
HWND CellOf(HWND dialog, int entry) { return GetDlgItem(dialog, IDC_COLOR_CELL_FIRST + entry); }

bool IsCellOf(HWND dialog, HWND window)
{
    // The parent is checked as well as the id, because a control in another window may use the
    // same number.
    if (!window || GetParent(window) != dialog) return false;
    const int id = GetDlgCtrlID(window);
    return id >= IDC_COLOR_CELL_FIRST && id < IDC_COLOR_CELL_FIRST + kPaletteDialogEntries;
}

RECT FocusFrameOf(HWND dialog, HWND cell)
{
    RECT frame;
    GetWindowRect(cell, &frame);
    // Passing two points converts both corners of the rectangle from screen to dialog coordinates
    // in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
    // The frame lies outside the cell: a cell spanning 100 to 120 gets a frame from 97 to 123.
    InflateRect(&frame, kFocusFrameMargin, kFocusFrameMargin);
    return frame;
}

// The frame is drawn by inverting, over the tab control; it is taken away
// by repainting what lies under it, so that a repaint in between can never
// leave a stray frame behind.
void ShowCellFocus(HWND dialog, HWND cell, bool gained)
{
    if (!IsCellOf(dialog, cell)) return;
    RECT frame = FocusFrameOf(dialog, cell);
    if (!gained) {
        // RDW_UPDATENOW finishes the repaint before the next cell draws its frame; a delayed
        // repaint could wipe part of a neighbour's new frame. RDW_ALLCHILDREN includes the
        // controls lying under the frame.
        RedrawWindow(dialog, &frame, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    if (HDC dc = GetDC(dialog)) {
        // DrawFocusRect inverts, so a second call on an intact frame would remove it. It may run
        // just once per gain of focus or full repaint.
        DrawFocusRect(dc, &frame);
        ReleaseDC(dialog, dc);
    }
}

void RepaintDialog(HWND dialog)
{
    // Painting at once matters here: the repaint takes away any focus frame, and only then can the
    // frame be drawn again below.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HWND focus = GetFocus();
    if (IsCellOf(dialog, focus)) ShowCellFocus(dialog, focus, true);
}

void ShowTab(HWND dialog, int tab)
{
    // The cells and labels of all tabs are direct children of the dialog, so changing tabs means
    // showing one set and hiding the others.
    for (int entry = 0; entry < kPaletteDialogEntries; ++entry) {
        const int show = PaletteDialogTabOfEntry(entry) == tab ? SW_SHOW : SW_HIDE;
        ShowWindow(CellOf(dialog, entry), show);
        ShowWindow(GetDlgItem(dialog, IDC_COLOR_LABEL_FIRST + entry), show);
    }
}

int CurrentTab(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_PALETTE_TABS, TCM_GETCURSEL, 0, 0));
}

void FillPresetCombo(HWND dialog, int presetNumber)
{
    HWND combo = GetDlgItem(dialog, IDC_PALETTE_PRESET);
    // The list position becomes the preset number: 0 standard, 1 inverted, and 2 for the name
    // added last. ApplyChosenPreset stores the position unchanged, so this order must hold.
    const int stringIds[2] = {IDS_PRESET_STANDARD, IDS_PRESET_INVERTED};
    for (int id : stringIds) {
        wchar_t name[64] = L"";
        LoadStringW(ResourceInstance(), static_cast<UINT>(id), name, 64);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    const std::wstring vespre = WideFromCp932(kTextPresetVespre);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vespre.c_str()));
    // A preset number of -1 leaves the combo without a selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(presetNumber), 0);
}

void FillTabs(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_PALETTE_TABS);
    for (int tab = 0; tab < kPaletteDialogTabCount; ++tab) {
        std::wstring name = WideFromCp932(kTabNames[tab]);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // The tab control copies the text while handling the message, so the local string may go
        // afterwards.
        item.pszText = name.data();
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
    }
    // The remembered value can be -1, which the tab control reports when no tab is selected.
    if (s_lastTab < 0 || s_lastTab >= kPaletteDialogTabCount) s_lastTab = 0;
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(s_lastTab), 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the cells of the starting tab have to be shown
    // explicitly.
    ShowTab(dialog, s_lastTab);
}

void ApplyChosenPreset(HWND dialog, PaletteDialogState* state)
{
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_PALETTE_PRESET, CB_GETCURSEL, 0, 0);
    if (chosen == CB_ERR) return;
    state->working.palettePreset = static_cast<int32_t>(chosen);
    // The preset number must be stored first, because LoadPalettePreset reads it from the image.
    // All entries are replaced, including colours picked one by one before.
    LoadPalettePreset(&state->working);
    RepaintDialog(dialog);
}

void OnDialogCommand(HWND dialog, int id, int notice)
{
    PaletteDialogState* state = StateOf(dialog);
    // Without a state no command acts, not even OK or Cancel.
    if (!state) return;
    char path[kMaxPathBytes];
    switch (id) {
    case IDC_PALETTE_PRESET:
        // The combo sends its other notices with the same id; only a changed selection may
        // overwrite the palette.
        if (notice == CBN_SELCHANGE) ApplyChosenPreset(dialog, state);
        break;
    case IDC_PALETTE_SAVE:
        if (ChooseSaveFile(ResourceInstance(), dialog, IDS_PALETTE_SAVE_TITLE, path, kPaletteFilter))
            SavePaletteFileFromDialog(dialog, path);
        break;
    case IDC_PALETTE_LOAD:
        if (ChooseOpenFile(ResourceInstance(), dialog, IDS_PALETTE_LOAD_TITLE, path, kPaletteFilter))
            LoadPaletteFileIntoDialog(dialog, path);
        break;
    case IDOK:
    case IDCANCEL:
        // The id becomes the result of the modal run, which OpenPaletteDialog compares with IDOK.
        EndDialog(dialog, id);
        break;
    default:
        break;
    }
}

void EnsureDialogClasses()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterColorCellClass(ResourceInstance());
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour cells.

bool RegisterColorCellClass(HINSTANCE instance)
{
    wchar_t name[kClassNameChars];
    if (!ColorCellClassName(instance, name)) return false;
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // Registering the same name twice would fail, so a class already present counts as success and
    // this may be called before each dialog.
    if (GetClassInfoExW(instance, name, &existing)) return true;
    // The class has no background brush; PaintCell supplies every pixel.
    WNDCLASSEXW cellClass = {};
    cellClass.cbSize = sizeof cellClass;
    cellClass.style = CS_HREDRAW | CS_VREDRAW;
    cellClass.lpfnWndProc = ColorCellWndProc;
    cellClass.hInstance = instance;
    cellClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cellClass.lpszClassName = name;
    return RegisterClassExW(&cellClass) != 0;
}

LRESULT CALLBACK ColorCellWndProc(HWND cell, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(cell, &paint);
        PaintCell(cell, dc);
        EndPaint(cell, &paint);
        return 0;
    }
    // Draws into a device context supplied by the sender, so BeginPaint must not be used here.
    case WM_PRINTCLIENT:
        PaintCell(cell, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        PickCellColor(cell);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The notice is sent, not posted, so the parent has finished drawing or removing the frame
        // when the focus change continues.
        SendMessageW(GetParent(cell), kColorCellFocusNotice, reinterpret_cast<WPARAM>(cell),
                     message == WM_SETFOCUS ? 1 : 0);
        return 0;
    default:
        return DefWindowProcW(cell, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// The dialog.

INT_PTR CALLBACK PaletteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<PaletteDialogState*>(lParam);
        // Attached before the controls are filled, so that cells and commands find the state from
        // then on. Only the pointer is kept, so the state must outlive the dialog.
        SetPropW(dialog, kStateProperty, state);
        FillPresetCombo(dialog, state ? state->working.palettePreset : -1);
        FillTabs(dialog);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_PALETTE_TABS || header->code != TCN_SELCHANGE) return FALSE;
        // The tab control has already moved its selection when this notice arrives, so asking for
        // the current tab gives the new one.
        ShowTab(dialog, CurrentTab(dialog));
        return TRUE;
    }
    case WM_COMMAND:
        OnDialogCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case kColorCellFocusNotice:
        ShowCellFocus(dialog, reinterpret_cast<HWND>(wParam), lParam != 0);
        return TRUE;
    case WM_DESTROY:
        // A window gets WM_DESTROY before its children are destroyed, so the tab control can still
        // answer.
        s_lastTab = CurrentTab(dialog);
        RemovePropW(dialog, kStateProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

void SetColorCellOwner(HWND window, PaletteDialogState* state)
{
    // Uses the same property as the palette dialog, so cells find their copy in the same way. The
    // state must stay alive until null is passed or the property is otherwise removed.
    if (state)
        SetPropW(window, kStateProperty, state);
    else
        RemovePropW(window, kStateProperty);
}

bool ColorCellClass(wchar_t* name, int chars)
{
    // Registering first means that a name returned here can be used to create a cell straight
    // away.
    EnsureDialogClasses();
    return LoadStringW(ResourceInstance(), IDS_COLOR_CELL_CLASS, name, chars) > 0;
}

INT_PTR OpenPaletteDialog()
{
    EnsureDialogClasses();
    PaletteDialogState state;
    state.working = g_settings;
    HWND owner = static_cast<HWND>(GetMainWindowRef());
    // The state may live on this stack frame because the call returns only after the dialog has
    // closed. A failed start yields a result other than IDOK and so changes nothing.
    INT_PTR result = DialogBoxParamW(ResourceInstance(), MAKEINTRESOURCEW(IDD_PALETTE), owner, PaletteDlgProc,
                                     reinterpret_cast<LPARAM>(&state));
    if (result == IDOK) {
        // The whole image goes back, so the preset number and the custom colours are taken over
        // along with the entries.
        g_settings = state.working;
        if (owner) InvalidateWholeWindow(owner);
    }
    return result;
}

HWND CreatePaletteDialog(HWND owner, PaletteDialogState* state)
{
    EnsureDialogClasses();
    return CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(IDD_PALETTE), owner, PaletteDlgProc,
                              reinterpret_cast<LPARAM>(state));
}

void LoadPaletteFileIntoDialog(HWND dialog, const char* path)
{
    PaletteDialogState* state = StateOf(dialog);
    if (!state) return;
    // Reads straight into the working copy; both failure branches can simply return, because a
    // refused or unreadable file leaves the palette alone. The preset number is not touched by a
    // load.
    PaletteFileResult result = ReadPaletteFile(path, state->working.palette);
    if (result.status == PaletteFileStatus::NotPaletteFile) {
        char text[256];
        LoadProgramString(ResourceInstance(), IDS_NOT_PALETTE_FILE, text, sizeof text);
        ShowMessageText(dialog, text, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    if (result.status == PaletteFileStatus::ReadFailed) {
        ShowErrorCodeBox(dialog, result.error);
        return;
    }
    RepaintDialog(dialog);
}

void SavePaletteFileFromDialog(HWND dialog, const char* path)
{
    PaletteDialogState* state = StateOf(dialog);
    if (!state) return;
    if (int32_t error = WritePaletteFile(path, state->working.palette)) ShowErrorCodeBox(dialog, error);
}

// ---------------------------------------------------------------------------
// Named colours.

bool CreateNamedColorBrushes()
{
    // Frees an earlier set first, so a repeated call does not leak brushes.
    DeleteNamedColorBrushes();
    bool created = true;
    for (int index = 0; index < kNamedColorCount; ++index) {
        s_namedColorBrushes[index] = CreateSolidBrush(kNamedColors[index].color);
        // A failure does not stop the loop: the remaining brushes are still made, and the result
        // is false if even one is missing.
        created = created && s_namedColorBrushes[index];
    }
    return created;
}

void DeleteNamedColorBrushes()
{
    for (HBRUSH& brush : s_namedColorBrushes) {
        if (brush) DeleteObject(brush);
        // Clearing the handle allows a second call and makes NamedColorBrush return null from now
        // on.
        brush = nullptr;
    }
}

HBRUSH NamedColorBrush(int index)
{
    // The lookup serves only as the range check that must precede the indexing.
    return FindNamedColor(index) ? s_namedColorBrushes[index] : nullptr;
}

void FillNamedColorCombo(HWND combo, int selection)
{
    // Table order makes the list position equal to the colour number, which DrawNamedColorItem
    // relies on when it uses itemID as an index.
    for (const NamedColor& named : kNamedColors) {
        std::wstring name = WideFromCp932(named.name);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void DrawNamedColorItem(const DRAWITEMSTRUCT& item)
{
    // An owner-drawn combo without a selection asks for item -1.
    if (item.itemID == static_cast<UINT>(-1)) return;
    // A change of focus alone needs no drawing, as the focus has no mark of its own here.
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    // Clearing the whole item also removes the selection frame of an earlier draw.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int index = static_cast<int>(item.itemID);
    const NamedColor* named = FindNamedColor(index);
    if (!named) return;
    const int height = area.bottom - area.top;
    // The swatch is twice as wide as it is high: an item of 16 rows gets one of 28 by 14, ending
    // 29 pixels from the left edge, with the text starting at 33.
    RECT swatch = {area.left + 1, area.top + 1, area.left + 1 + 2 * (height - 2), area.bottom - 1};
    if (HBRUSH brush = NamedColorBrush(index)) FillRect(dc, &swatch, brush);
    FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT text = {swatch.right + 4, area.top, area.right, area.bottom};
    std::wstring name = WideFromCp932(named->name);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SetBkMode(dc, oldMode);
    // Selection is shown by a frame instead of a highlight background, so the swatch and name look
    // the same either way.
    if (item.itemState & ODS_SELECTED) FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
