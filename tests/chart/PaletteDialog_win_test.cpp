// The palette dialog from its resource template (run under Wine on a
// virtual display): its strings, cells and tabs, the cells' colours read
// back from captures, preset choice, *.PAL loading and saving with their
// refusals and failures, Cancel and OK of the modal dialog, and the
// named-colour brushes and combo items.
#include "../../resources/ResourceIds.h"
#include "chart/Palette.h"
#include "chart/PaletteDialog_win.h"
#include "chart/SharedGdi_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads one string from the resources of the running module. The buffer starts out empty, so an
// identifier without a string gives an empty result, and a text of more than 255 characters comes
// back cut.
std::wstring ResourceString(int id)
{
    wchar_t text[256] = L"";
    LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id), text, 256);
    return text;
}

// The class name is among these strings because the cells are windows of that class:
// CellsCarryTheirNumbersAndTheirLabels expects the same name from the created controls.
TEST(PaletteResources, StringsReadAsTheProgramShowsThem)
{
    EXPECT_EQ(ResourceString(IDS_PALETTE_SAVE_TITLE), L"保存するパレットファイルを指定してください。");
    EXPECT_EQ(ResourceString(IDS_COLOR_CELL_CLASS), L"CUSTOMCOLORCONTROL");
    EXPECT_EQ(ResourceString(IDS_PRESET_STANDARD), L"標準（白地）");
    EXPECT_EQ(ResourceString(IDS_PRESET_INVERTED), L"反転（黒地）");
    EXPECT_EQ(ResourceString(IDS_NOT_PALETTE_FILE), L"このファイルは、Velmoraのパレットデータではありません。");
    EXPECT_EQ(ResourceString(IDS_PALETTE_LOAD_TITLE), L"読み込むパレットファイルを指定してください。");
}

// The colour of one client pixel of a window, from a capture of the window
// into a memory bitmap (the window paints itself there through WM_PRINT).
COLORREF CapturedPixel(HWND window, int x, int y)
{
    RECT client;
    GetClientRect(window, &client);
    PixelCanvas capture;
    // CLR_INVALID is not a value RGB() can give, so a failed capture cannot pass for an expected
    // colour.
    if (!CreatePixelCanvas(client.right, client.bottom, RGB(0, 0, 0), &capture)) return CLR_INVALID;
    // WM_PRINT is sent, not posted, so the painting is finished when the pixel is read. It also
    // works for a hidden window, which the screen could not show.
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(capture.dc), PRF_CLIENT | PRF_ERASEBKGND);
    COLORREF pixel = GetPixel(capture.dc, x, y);
    FreePixelCanvas(&capture);
    return pixel;
}

// Samples the middle of the client area, away from the edges: a client area of 20 by 20 is read at
// (10, 10).
COLORREF CellCentre(HWND cell)
{
    RECT client;
    GetClientRect(cell, &client);
    return CapturedPixel(cell, client.right / 2, client.bottom / 2);
}

// The same pixel as the screen shows it.
COLORREF ScreenPixelOfCell(HWND cell)
{
    RECT client;
    GetClientRect(cell, &client);
    // Unlike CapturedPixel this asks for no painting. It reads what is already on the screen, so
    // the dialog has to be shown and repainted before the call.
    HDC dc = GetDC(cell);
    COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom / 2);
    ReleaseDC(cell, dc);
    return pixel;
}

// Writes a 24-bit BMP of the whole window, for looking at the dialog.
void SaveWindowPicture(HWND window, const char* path)
{
    // The rectangle is in screen coordinates and takes in the caption and borders. When the
    // capture fails, no file is written.
    RECT frame;
    GetWindowRect(window, &frame);
    PixelCanvas picture;
    if (!CaptureScreenRect(frame, &picture)) return;
    WriteCanvasBmp(picture, path);
    FreePixelCanvas(&picture);
}

// Shown as far as the control itself goes (its dialog may be hidden).
bool IsShown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// Handles the messages that are already waiting, for any window of this thread, and returns once
// the queue is empty instead of blocking for more.
void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Opens the dialog on a working copy, state_, that is separate from the live g_settings, so a test
// can tell which of the two a step has changed.
class PaletteDialogTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ResetUiEventLog();
        // g_settings is global and outlives a test, so it is cleared both here and in TearDown.
        memset(&g_settings, 0, sizeof g_settings);
        LoadDefaultPalette();
        state_.working = g_settings;
        // The defaults just copied carry the Vespre preset. Choosing another one here makes the
        // working copy differ from the live settings. The number has to be set before
        // LoadPalettePreset, which picks the colours by it.
        state_.working.palettePreset = kPresetStandard;
        LoadPalettePreset(&state_.working);
    }
    void TearDown() override
    {
        // The window goes before the fixture's members do, because it holds the address of state_.
        // A test that destroys the dialog itself has to clear or replace dialog_ first.
        if (dialog_) DestroyWindow(dialog_);
        memset(&g_settings, 0, sizeof g_settings);
        DataFolderTest::TearDown();
    }
    // Most tests keep the dialog hidden and read its cells through WM_PRINT:
    // without a window manager, Wine waits two seconds for every shown
    // top-level window that goes away.
    void Open(bool show = false)
    {
        // The dialog gets the address of state_, not a copy. If the assertion below fails, it ends
        // Open but not the calling test, which goes on with a null dialog_.
        dialog_ = CreatePaletteDialog(nullptr, &state_);
        ASSERT_NE(dialog_, nullptr);
        if (!show) return;
        ShowWindow(dialog_, SW_SHOW);
        // UpdateWindow paints the dialog window itself at once; the paint messages of its child
        // controls are left to Pump.
        UpdateWindow(dialog_);
        Pump();
    }
    // Cell and label identifiers run on in palette order, so entry 5 is the control
    // IDC_COLOR_CELL_FIRST + 5. The result is null when the dialog has no such control.
    HWND Cell(int entry) const { return GetDlgItem(dialog_, IDC_COLOR_CELL_FIRST + entry); }
    HWND Label(int entry) const { return GetDlgItem(dialog_, IDC_COLOR_LABEL_FIRST + entry); }
    // TCM_SETCURSEL moves the selection without notifying the parent, so the TCN_SELCHANGE that a
    // click would cause is sent by hand. Without it the dialog would not learn of the new tab.
    void ChooseTab(int tab)
    {
        HWND tabs = GetDlgItem(dialog_, IDC_PALETTE_TABS);
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
        NMHDR notice = {tabs, static_cast<UINT_PTR>(IDC_PALETTE_TABS), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(dialog_, WM_NOTIFY, IDC_PALETTE_TABS, reinterpret_cast<LPARAM>(&notice));
    }
    // As with the tabs, CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the dialog is told
    // separately. The preset number doubles as the position in the list.
    void ChoosePreset(int preset)
    {
        HWND combo = GetDlgItem(dialog_, IDC_PALETTE_PRESET);
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(preset), 0);
        SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_PALETTE_PRESET, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    }

    // The working copy the dialog reads and changes. Tests also write to it directly and expect
    // the cells to follow.
    PaletteDialogState state_;
    HWND dialog_ = nullptr;
};

TEST_F(PaletteDialogTest, CellsCarryTheirNumbersAndTheirLabels)
{
    Open();
    for (int entry = 0; entry < kPaletteDialogEntries; ++entry) {
        HWND cell = Cell(entry);
        ASSERT_NE(cell, nullptr) << entry;
        // The window text of a cell is the decimal number of the palette entry it paints, so a
        // wrong text would mean a wrong colour.
        wchar_t text[16] = L"";
        GetWindowTextW(cell, text, 16);
        EXPECT_EQ(std::wstring(text), std::to_wstring(entry));
        wchar_t className[32] = L"";
        GetClassNameW(cell, className, 32);
        EXPECT_EQ(std::wstring(className), L"CUSTOMCOLORCONTROL");
        // Framed, so that a white cell still shows on a white tab: the
        // frame lies outside the painted client area.
        RECT window, client;
        GetWindowRect(cell, &window);
        GetClientRect(cell, &client);
        EXPECT_LT(client.right, window.right - window.left) << entry;
        EXPECT_LT(client.bottom, window.bottom - window.top) << entry;
        ASSERT_NE(Label(entry), nullptr) << entry;
    }
    // The palette has 80 entries but the dialog offers cells for the first 74 only; 74 to 79 must
    // have no control.
    for (int entry = kPaletteDialogEntries; entry < kPaletteEntries; ++entry) EXPECT_EQ(Cell(entry), nullptr);
    wchar_t label[32] = L"";
    GetWindowTextW(Label(5), label, 32);
    EXPECT_EQ(std::wstring(label), L"数字　±０");
    GetWindowTextW(Label(39), label, 32);
    EXPECT_EQ(std::wstring(label), L"MACDｼｸﾞﾅﾙ");
    GetWindowTextW(Label(73), label, 32);
    EXPECT_EQ(std::wstring(label), L"■：売玉の損切");

    HWND combo = GetDlgItem(dialog_, IDC_PALETTE_PRESET);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    wchar_t name[32] = L"";
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(std::wstring(name), L"Vespre式");
    // The selected position equals the preset number in the working copy, here the one chosen in
    // SetUp and not the live Vespre.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), kPresetStandard);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_PALETTE_TABS, TCM_GETITEMCOUNT, 0, 0), 5);
    const wchar_t* const tabNames[kPaletteDialogTabCount] = {L"基本", L"一目/平均線", L"RSI/RCI/乖離線",
                                                             L"その他の指標", L"シグナル"};
    for (int tab = 0; tab < kPaletteDialogTabCount; ++tab) {
        wchar_t tabName[32] = L"";
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = tabName;
        item.cchTextMax = 32;
        SendDlgItemMessageW(dialog_, IDC_PALETTE_TABS, TCM_GETITEMW, static_cast<WPARAM>(tab),
                            reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(tabName), tabNames[tab]) << tab;
    }
    wchar_t caption[32] = L"";
    GetWindowTextW(dialog_, caption, 32);
    EXPECT_EQ(std::wstring(caption), L"色の変更...");
}

TEST_F(PaletteDialogTest, EachTabShowsItsCellsInsideItsAreaAndAboveIt)
{
    Open();
    HWND tabs = GetDlgItem(dialog_, IDC_PALETTE_TABS);
    RECT area;
    GetWindowRect(tabs, &area);
    // With FALSE the message turns the tab control's window rectangle into the display area below
    // the tabs. The result stays in screen coordinates, so it can be compared with GetWindowRect
    // of the controls.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (int tab = 0; tab < kPaletteDialogTabCount; ++tab) {
        SCOPED_TRACE(tab);
        ChooseTab(tab);
        // Rectangles already accepted on this tab. Each new one is compared with those before it,
        // so every pair of controls is checked once.
        std::vector<RECT> shown;
        for (int entry = 0; entry < kPaletteDialogEntries; ++entry) {
            const bool onTab = PaletteDialogTabOfEntry(entry) == tab;
            ASSERT_EQ(IsShown(Cell(entry)), onTab) << entry;
            ASSERT_EQ(IsShown(Label(entry)), onTab) << entry;
            if (!onTab) continue;
            for (HWND control : {Cell(entry), Label(entry)}) {
                RECT rect, overlap;
                GetWindowRect(control, &rect);
                EXPECT_TRUE(rect.left >= area.left && rect.right <= area.right && rect.top >= area.top &&
                            rect.bottom <= area.bottom)
                    << entry;
                // IntersectRect reports no overlap for rectangles that merely share an edge, so
                // controls may touch.
                for (const RECT& other : shown) EXPECT_FALSE(IntersectRect(&overlap, &rect, &other)) << entry;
                shown.push_back(rect);
            }
            // A click on the cell reaches the cell, not the tab control under it.
            RECT cell;
            GetWindowRect(Cell(entry), &cell);
            POINT centre = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
            ScreenToClient(dialog_, &centre);
            // The search returns the topmost child at the point. Skipping invisible children keeps
            // cells of other tabs out of it, so what is tested is that the cell lies above the tab
            // control.
            EXPECT_EQ(ChildWindowFromPointEx(dialog_, centre, CWP_SKIPINVISIBLE), Cell(entry)) << entry;
        }
    }
}

TEST_F(PaletteDialogTest, TheTabChosenLastIsChosenAgain)
{
    Open();
    ChooseTab(3);
    // The window is really destroyed and created anew, so the tab number has to be kept somewhere
    // other than in the tab control.
    DestroyWindow(dialog_);
    dialog_ = nullptr;
    Open();
    EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_PALETTE_TABS, TCM_GETCURSEL, 0, 0), 3);
    // Entry 36 is on tab 3 and entry 0 is not: the cells have to match the restored tab, not just
    // the tab header.
    EXPECT_TRUE(IsShown(Cell(36)));
    EXPECT_FALSE(IsShown(Cell(0)));
    // Goes back to the first tab, so that a remembered choice does not carry over into dialogs
    // opened later.
    ChooseTab(0);
}

TEST_F(PaletteDialogTest, CellsShowTheWorkingColoursAndAPresetReplacesThemAll)
{
    Open(true);
    ChooseTab(0);
    // Changes the working copy behind the dialog's back. CellCentre makes the cell paint again, so
    // the new colour must show without any notice to the dialog.
    state_.working.palette[3] = RGB(12, 34, 56);
    EXPECT_EQ(CellCentre(Cell(0)), RGB(255, 255, 255));
    EXPECT_EQ(CellCentre(Cell(2)), RGB(160, 0, 80));
    EXPECT_EQ(CellCentre(Cell(3)), RGB(12, 34, 56));

    // Entry 3, set by hand above, must be overwritten too. No messages are pumped before the
    // screen is read below, so the cells have to be repainted before this call returns.
    ChoosePreset(kPresetInverted);
    EXPECT_EQ(state_.working.palettePreset, kPresetInverted);
    EXPECT_EQ(memcmp(state_.working.palette, kPalettePresets[kPresetInverted].entries, sizeof state_.working.palette),
              0);
    EXPECT_EQ(CellCentre(Cell(0)), RGB(0, 0, 0));   // the black background
    EXPECT_EQ(CellCentre(Cell(3)), RGB(128, 255, 255));
    // What the screen shows after the repaint.
    EXPECT_EQ(ScreenPixelOfCell(Cell(0)), RGB(0, 0, 0));
    EXPECT_EQ(ScreenPixelOfCell(Cell(2)), RGB(255, 255, 128));
    // The live settings are not touched by the dialog.
    EXPECT_EQ(g_settings.palettePreset, kPresetVespre);

    ChoosePreset(kPresetVespre);
    ChooseTab(1);
    Pump();
    EXPECT_EQ(CellCentre(Cell(18)), RGB(255, 251, 164));
    // VELMORA_PALETTE_PICTURE=prefix writes prefix0.bmp .. prefix4.bmp, one
    // picture of the dialog per tab, for a person to look at.
    if (const char* prefix = getenv("VELMORA_PALETTE_PICTURE")) {
        for (int tab = 0; tab < kPaletteDialogTabCount; ++tab) {
            ChooseTab(tab);
            // The picture is copied from the screen, so the dialog and its children are painted at
            // once, before the capture.
            RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            SaveWindowPicture(dialog_, (std::string(prefix) + std::to_string(tab) + ".bmp").c_str());
        }
    }
    ChooseTab(0);
}

TEST_F(PaletteDialogTest, ACellWithoutAPaletteNumberPaintsTheFaceAndRefusesClicks)
{
    Open();
    ChooseTab(0);
    // 80 is one past the last entry, and the long row of digits is too large for an int.
    for (const wchar_t* text : {L"80", L"-1", L"x", L"", L"12345678901234567890"}) {
        SCOPED_TRACE(testing::Message() << Cp932FromWide(text));
        // Cleared for each text, so the single beep expected below belongs to this click, and
        // painting the cell must not beep.
        ResetUiEventLog();
        SetWindowTextW(Cell(1), text);
        EXPECT_EQ(CellCentre(Cell(1)), GetSysColor(COLOR_BTNFACE));
        SendMessageW(Cell(1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_EQ(g_uiEventLog.beeps, 1);
    }
    // A cell outside the palette dialog has no working copy.
    RegisterColorCellClass(GetModuleHandleW(nullptr));
    // The text "3" is a valid entry number, so the face colour can only come from the missing
    // palette dialog around the cell.
    HWND lone = CreateWindowW(L"CUSTOMCOLORCONTROL", L"3", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(CellCentre(lone), GetSysColor(COLOR_BTNFACE));
    DestroyWindow(lone);
}

TEST_F(PaletteDialogTest, LoadingRefusesAFileOfTheWrongSizeWithTheProgramsMessage)
{
    Open();
    // One byte short of the 320 that 80 entries of 4 bytes take.
    WriteBytes("short.PAL", std::vector<uint8_t>(319, 0));
    uint32_t before[kPaletteEntries];
    memcpy(before, state_.working.palette, sizeof before);
    LoadPaletteFileIntoDialog(dialog_, "short.PAL");
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage,
                 Cp932FromWide(L"このファイルは、Velmoraのパレットデータではありません。").c_str());
    EXPECT_EQ(memcmp(state_.working.palette, before, sizeof before), 0);

    // A file that cannot be read goes another way than one of the wrong size: an error box with
    // the system's code, 2 for file not found, instead of the message.
    LoadPaletteFileIntoDialog(dialog_, "missing.PAL");
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, 2);
    EXPECT_EQ(memcmp(state_.working.palette, before, sizeof before), 0);
}

TEST_F(PaletteDialogTest, SavedPalettesLoadBackWithTheirVersion)
{
    Open();
    ChooseTab(0);
    state_.working.palette[0] = RGB(1, 2, 3);
    SavePaletteFileFromDialog(dialog_, "mine.PAL");
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    std::vector<uint8_t> bytes = ReadBytes("mine.PAL");
    ASSERT_EQ(bytes.size(), 320u);
    // Entry 79 starts at byte 79 * 4 = 316 and holds 0x03000000. Stored low byte first, its 3 is
    // the last byte of the file.
    EXPECT_EQ(bytes[319], 0x03);

    // Replaces the saved colours with a preset whose entry 0 is black, so RGB(1, 2, 3) can only
    // come back from the file.
    ChoosePreset(kPresetInverted);
    LoadPaletteFileIntoDialog(dialog_, "mine.PAL");
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(state_.working.palette[0], RGB(1, 2, 3));
    EXPECT_EQ(state_.working.palette[kPaletteFormatEntry], kPaletteFormatVersion);
    EXPECT_EQ(CellCentre(Cell(0)), RGB(1, 2, 3));
}

TEST_F(PaletteDialogTest, AFailedSaveIsReported)
{
    Open();
    // The folder does not exist, so the file cannot be created.
    SavePaletteFileFromDialog(dialog_, "NOSUCHFOLDER\\mine.PAL");
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_NE(g_uiEventLog.lastErrorCode, 0);
}

// The modal dialog, answered by a timer once it is up.
struct ModalPlan {
    int preset;       // chosen in the combo, -1 for none
    WPARAM answer;    // IDOK or IDCANCEL
    // Set when the timer finds the dialog. It proves that the dialog was really up, which a result
    // of IDCANCEL alone would not.
    bool seen;
};
// Kept in a static because a timer procedure is handed no pointer of the caller's.
ModalPlan s_modal;

// Called for the thread's top-level windows. TRUE continues the search and FALSE ends it at the
// first visible window with the palette tabs. Without a match the result is not written, so the
// caller has to start it at null.
BOOL CALLBACK FindPaletteDialog(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window) || !GetDlgItem(window, IDC_PALETTE_TABS)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Runs from the dialog's own modal message loop. While no dialog is visible yet it returns with
// the timer still running and tries again at the next tick.
void CALLBACK AnswerPaletteDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPaletteDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    // Stopped before any message is sent, so a later tick cannot answer a second time.
    KillTimer(nullptr, timer);
    s_modal.seen = true;
    if (s_modal.preset >= 0) {
        HWND combo = GetDlgItem(dialog, IDC_PALETTE_PRESET);
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(s_modal.preset), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PALETTE_PRESET, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    // Posted, so this procedure returns before the dialog closes. The high word is 0, which is
    // BN_CLICKED, so the command looks like a click on the button. The preset above was sent and
    // is therefore already applied.
    PostMessageW(dialog, WM_COMMAND, s_modal.answer, 0);
}

INT_PTR RunModal(int preset, WPARAM answer)
{
    s_modal = ModalPlan{preset, answer, false};
    // Without a window the identifier passed in is ignored and the returned one counts. The timer
    // must be set first, as OpenPaletteDialog does not return until the dialog is answered.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerPaletteDialog);
    INT_PTR result = OpenPaletteDialog();
    // Needed when the dialog ended without being found; after a normal run the timer is already
    // gone and the call just fails.
    KillTimer(nullptr, timer);
    return result;
}

TEST_F(PaletteDialogTest, CancelLeavesTheLiveSettingsAndOkTakesTheWorkingCopy)
{
    SettingsImage before = g_settings;
    // The preset is chosen before Cancel, so the working copy has changed and there is something
    // to throw away.
    EXPECT_EQ(RunModal(kPresetInverted, IDCANCEL), IDCANCEL);
    EXPECT_TRUE(s_modal.seen);
    EXPECT_EQ(memcmp(&g_settings, &before, sizeof before), 0);

    EXPECT_EQ(RunModal(kPresetInverted, IDOK), IDOK);
    EXPECT_EQ(g_settings.palettePreset, kPresetInverted);
    EXPECT_EQ(g_settings.palette[0], RGB(0, 0, 0));
    EXPECT_EQ(memcmp(g_settings.palette, kPalettePresets[kPresetInverted].entries, sizeof g_settings.palette), 0);
}

TEST(NamedColorBrushes, OneSolidBrushPerColour)
{
    ASSERT_TRUE(CreateNamedColorBrushes());
    for (int index = 0; index < kNamedColorCount; ++index) {
        LOGBRUSH brush = {};
        // GetObjectW fails for a null handle, so a brush that was not created stops the test here.
        ASSERT_TRUE(GetObjectW(NamedColorBrush(index), sizeof brush, &brush)) << index;
        EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(brush.lbColor, kNamedColors[index].color) << index;
    }
    EXPECT_EQ(NamedColorBrush(-1), nullptr);
    EXPECT_EQ(NamedColorBrush(kNamedColorCount), nullptr);
    DeleteNamedColorBrushes();
    // After the deletion the lookup gives null again and not the old handle.
    EXPECT_EQ(NamedColorBrush(0), nullptr);
}

TEST(NamedColorCombo, ListsTheNamesInOrderAndDrawsSwatches)
{
    ASSERT_TRUE(CreateNamedColorBrushes());
    HWND combo = CreateWindowW(L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 120, 200,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The second argument is the position to select, 6 for Red.
    FillNamedColorCombo(combo, 6);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), kNamedColorCount);
    wchar_t text[32] = L"";
    SendMessageW(combo, CB_GETLBTEXT, 15, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"Magenta");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 6);
    DestroyWindow(combo);

    PixelCanvas itemCanvas;
    CreatePixelCanvas(120, 16, RGB(50, 50, 50), &itemCanvas);
    const HDC dc = itemCanvas.dc;
    const RECT all = {0, 0, 120, 16};
    auto draw = [&](UINT item, UINT action, UINT itemState) {
        // Every draw starts on a grey that no item uses, so a pixel still RGB(50, 50, 50) means
        // that nothing was painted there.
        FillPixelCanvas(itemCanvas, RGB(50, 50, 50));
        DRAWITEMSTRUCT drawItem = {};
        drawItem.CtlType = ODT_COMBOBOX;
        drawItem.itemID = item;
        drawItem.itemAction = action;
        drawItem.itemState = itemState;
        drawItem.hDC = dc;
        drawItem.rcItem = all;
        DrawNamedColorItem(drawItem);
    };
    // The pixels are read on row 8, midway down the item. The swatch's right edge is exclusive:
    // column 28 is still its frame and 29 the first white one beyond it.
    draw(6, ODA_DRAWENTIRE, ODS_SELECTED);
    EXPECT_EQ(GetPixel(dc, 0, 8), RGB(0, 0, 0));       // the selection frame
    EXPECT_EQ(GetPixel(dc, 1, 8), RGB(0, 0, 0));       // the swatch frame {1, 1, 29, 15}
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(255, 0, 0));    // Red
    EXPECT_EQ(GetPixel(dc, 28, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 29, 8), RGB(255, 255, 255));
    // Not selected, so column 0 is white where the frame was; a selection change repaints the
    // whole item.
    draw(13, ODA_SELECT, 0);
    EXPECT_EQ(GetPixel(dc, 0, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(0, 0, 255));    // Blue
    // Windows passes item -1 for a combo box with nothing to show; the background must stay as it
    // was.
    draw(static_cast<UINT>(-1), ODA_DRAWENTIRE, 0);
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(50, 50, 50));
    // A change of focus alone paints nothing.
    draw(3, ODA_FOCUS, 0);
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(50, 50, 50));
    draw(99, ODA_DRAWENTIRE, 0);
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(255, 255, 255));   // out of range: only the white item
    FreePixelCanvas(&itemCanvas);
    DeleteNamedColorBrushes();
}

}  // namespace
