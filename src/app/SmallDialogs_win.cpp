/*
 * Runs five modal dialogs over the main window and turns what is typed into settings, trend-line
 * deletions or a new frame size. An opener puts its working data in a local, a static or the
 * settings, passes a pointer where the procedure needs one, and acts on the button that closed the
 * dialog. The procedures fill their controls on WM_INITDIALOG, then react to WM_COMMAND once the
 * shared flag is set. Edit contents pass through one chain: wide text, code page 932 bytes cut to
 * a field, then a clamped number. Pane heights and the pattern name are written on OK, while font
 * sizes and trend-line deletions take effect at once and Cancel rolls them back.
 */
#include "app/SmallDialogs_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/GroupExtraction.h"
#include "app/DialogChecks.h"
#include "app/FrameFonts_win.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/SmallDialogsTexts.h"
#include "app/StockLists.h"
#include "analysis/Groups.h"
#include "chart/SharedGdi_win.h"
#include "chart/TrendLineTidy.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

// WM_COMMAND messages that arrive while a dialog's controls are being
// filled (the edits' own notifications) must not act: each dialog sets
// this at the end of WM_INITDIALOG, and its opener clears it first.
bool s_initialised = false;

HWND FrameWindow() { return g_frameWindows.frame; }
HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Blocks until the dialog ends, so pointers to the opener's locals stay valid in the procedure. A
// dialog that cannot be created returns -1, which openers testing for IDOK treat like a cancel.
INT_PTR RunDialog(int templateId, DLGPROC procedure, LPARAM parameter, HWND owner = nullptr)
{
    s_initialised = false;
    return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(templateId), owner ? owner : FrameWindow(), procedure,
                           parameter);
}

// An edit that lost the focus shows its number clamped to its range.
void ClampOnLeaving(HWND dialog, int edit, int32_t min, int32_t max)
{
    // Reading already clamps, so writing the result back is enough: with a range of 1 to 50, a
    // typed 70 is read as 50 and shown as 50.
    SetEditNumber(dialog, edit, ReadEditNumber(dialog, edit, min, max));
}

// An edit reports typing and focus changes under the same control id, and the high word tells them
// apart. Clamping on a change instead would rewrite a number while it is half typed.
bool IsKillFocus(WPARAM wParam) { return HIWORD(wParam) == EN_KILLFOCUS; }

// --- Pane heights (266) ---------------------------------------------------------

INT_PTR CALLBACK PaneHeightDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // Edit k belongs to height slot k + 1 here and on OK; slot 0 has no edit and keeps its
        // value.
        for (int k = 0; k < kEditablePaneKinds; ++k)
            SetUpDown(dialog, IDC_PANE_HEIGHT_SPIN_FIRST + k, kPaneHeightMin, kPaneHeightMax,
                      g_settings.paneHeights[k + 1]);
        for (int k = 0; k < kEditablePaneKinds; ++k) SetEditNumber(dialog, IDC_PANE_HEIGHT_FIRST + k, g_settings.paneHeights[k + 1]);
        s_initialised = true;
        return TRUE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= IDC_PANE_HEIGHT_FIRST && id < IDC_PANE_HEIGHT_FIRST + kEditablePaneKinds && IsKillFocus(wParam)) {
        ClampOnLeaving(dialog, id, kPaneHeightMin, kPaneHeightMax);
        return TRUE;
    }
    if (id == IDOK) {
        // Pressing Enter in an edit gives OK without the focus leaving it first, so the heights
        // are clamped again here and do not depend on the kill-focus step.
        for (int k = 0; k < kEditablePaneKinds; ++k)
            g_settings.paneHeights[k + 1] =
                static_cast<int16_t>(ReadEditNumber(dialog, IDC_PANE_HEIGHT_FIRST + k, kPaneHeightMin, kPaneHeightMax));
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// --- Pattern name (194) -----------------------------------------------------------

// At most 30 characters are typed; their bytes are then cut to the 32-byte name.
constexpr int kPatternNameChars = 30;

// Edits the name inside the pattern that lParam points to; the pattern stays untouched until a
// non-empty name is accepted.
INT_PTR CALLBACK PatternRenameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DWLP_USER is zero until WM_INITDIALOG stores the pointer, so it must not be used for
    // messages that come earlier. The initialised test below keeps commands away until then.
    auto* pattern = reinterpret_cast<ScreenPattern*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        pattern = reinterpret_cast<ScreenPattern*>(lParam);
        char name[kPatternNameBytes];
        CutTextToField(pattern->name, name, sizeof name);
        HWND edit = GetDlgItem(dialog, IDC_PATTERN_NAME);
        SendMessageW(edit, EM_LIMITTEXT, kPatternNameChars, 0);
        SetWindowTextW(edit, WideFromCp932(name).c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        s_initialised = true;
        // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose the
        // focused control itself.
        return FALSE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char name[kPatternNameBytes];
        // The limit on the edit counts characters, but the field counts bytes: 30 double-byte
        // characters take 60 bytes, so a name the edit accepts can still be shortened here.
        ReadEditText(dialog, IDC_PATTERN_NAME, name, sizeof name);
        // An empty name is refused with a beep and the dialog stays open, so an accepted pattern
        // name has at least one byte.
        if (!name[0]) {
            BeepRefusal();
            return TRUE;
        }
        memcpy(pattern->name, name, sizeof name);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// --- Font sizes (300) -------------------------------------------------------------

struct FontSizeState {
    // The sizes in force when the dialog opened, in field order; Cancel returns to them.
    int32_t remembered[kFontSizeFields];
};

// Field 0 is the program font, 1 the memo text and 2 the memo line spacing. The order must match
// kFontSizeRanges, the control ids and the arguments of ApplyFontSizes.
int32_t CurrentFontSize(int field)
{
    if (field == 0) return ProgramFontSize();
    return field == 1 ? g_settings.memoTextSize : g_settings.memoLineSpacing;
}

INT_PTR CALLBACK FontSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<FontSizeState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<FontSizeState*>(lParam);
        for (int k = 0; k < kFontSizeFields; ++k) {
            SetUpDown(dialog, IDC_FONT_SIZE_SPIN_FIRST + k, kFontSizeRanges[k].min, kFontSizeRanges[k].max,
                      state->remembered[k]);
            SetEditNumber(dialog, IDC_FONT_SIZE_FIRST + k, state->remembered[k]);
        }
        s_initialised = true;
        return TRUE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= IDC_FONT_SIZE_FIRST && id < IDC_FONT_SIZE_FIRST + kFontSizeFields && IsKillFocus(wParam)) {
        const int field = id - IDC_FONT_SIZE_FIRST;
        const int32_t size = ReadEditNumber(dialog, id, kFontSizeRanges[field].min, kFontSizeRanges[field].max);
        SetEditNumber(dialog, id, size);
        // The size takes effect as soon as its edit is left, with -1 in the places of the other
        // two. Leaving field 1 with 12 calls ApplyFontSizes(-1, 12, -1, 0).
        ApplyFontSizes(field == 0 ? size : -1, field == 1 ? size : -1, field == 2 ? size : -1, 0);
        return TRUE;
    }
    if (id == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        // Clicking Cancel takes the focus from the edit, which may apply one more size first. The
        // comparison therefore uses the sizes in force now, not those typed, and puts back all
        // three if one differs.
        const int32_t now[kFontSizeFields] = {CurrentFontSize(0), CurrentFontSize(1), CurrentFontSize(2)};
        if (FontSizesChanged(state->remembered, now))
            ApplyFontSizes(state->remembered[0], state->remembered[1], state->remembered[2], 0);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// --- Trend-line tidy (264) ---------------------------------------------------------

void RefreshTrendLineTidyTexts(HWND dialog, const TrendLineTidySession& session)
{
    const int32_t count = g_trendLines ? g_trendLines->count : 0;
    // Runs at the start and again after a deletion, since the count sets the spin range, the
    // proposal and the room left. Without a trend-line table the count is taken as 0.
    SetUpDown(dialog, IDC_TIDY_SPIN, 1, count, ProposedTidyCount(count));
    SetEditNumber(dialog, IDC_TIDY_COUNT, ProposedTidyCount(count));
    char text[200];
    snprintf(text, sizeof text, kTextTidyMade, count);
    SetDlgItemTextW(dialog, IDC_TIDY_MADE, WideFromCp932(text).c_str());
    snprintf(text, sizeof text, kTextTidyRoom, kMaxTrendLines - count);
    SetDlgItemTextW(dialog, IDC_TIDY_ROOM, WideFromCp932(text).c_str());
    // Cancel can be offered only while the session holds a backup to return to.
    ShowWindow(GetDlgItem(dialog, IDCANCEL), session.backup ? SW_SHOW : SW_HIDE);
}

void DeleteFromTidy(HWND dialog, TrendLineTidySession* session)
{
    const int32_t count = g_trendLines ? g_trendLines->count : 0;
    // The lower limit is 0 here, so with no lines left n becomes 0 and the deletion is skipped.
    // With 5 lines, a typed 9 deletes at most 5.
    const int32_t n = ReadEditNumber(dialog, IDC_TIDY_COUNT, 0, count);
    if (n > 0) {
        const int32_t removed = TidyDeleteOldest(session, n);
        InvalidateWholeWindow(FrameWindow());
        char text[200];
        snprintf(text, sizeof text, kTextTidyDeleted, removed);
        ShowMessageText(dialog, text, kTextTidyCaption, kMsgOk | kMsgIconInformation);
    }
    RefreshTrendLineTidyTexts(dialog, *session);
}

INT_PTR CALLBACK TrendLineTidyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* session = reinterpret_cast<TrendLineTidySession*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        RefreshTrendLineTidyTexts(dialog, *reinterpret_cast<TrendLineTidySession*>(lParam));
        s_initialised = true;
        return TRUE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_TIDY_COUNT:
        if (IsKillFocus(wParam)) ClampOnLeaving(dialog, IDC_TIDY_COUNT, 1, g_trendLines ? g_trendLines->count : 0);
        return TRUE;
    case IDC_TIDY_DELETE:
        DeleteFromTidy(dialog, session);
        return TRUE;
    case IDOK:
        // Groups are extracted again and the chart lists refreshed only when finishing returns
        // true, with the wait cursor shown meanwhile.
        if (FinishTrendLineTidy(session)) {
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            ReextractAllGroups();
            RefreshChartGroupLists();
            SetCursor(previous);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    // Esc and the close box also arrive as IDCANCEL, so this case is reached even while the button
    // is hidden.
    case IDCANCEL:
        // Without the backup there is no way back and no Cancel button.
        if (!session->backup) return TRUE;
        if (CancelTrendLineTidy(session))
            ShowMessageText(dialog, kTextTidyRestored, kTextTidyCaption, kMsgOk | kMsgIconInformation);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- Window size (231) --------------------------------------------------------------

int32_t s_screenWidth = kScreenSizeStart;
// The size last accepted, or last handed in through AskScreenSize, kept between runs as the next
// proposal.
int32_t s_screenHeight = kScreenSizeStart;

INT_PTR CALLBACK ScreenSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetEditNumber(dialog, IDC_SCREEN_WIDTH, s_screenWidth);
        SetEditNumber(dialog, IDC_SCREEN_HEIGHT, s_screenHeight);
        HWND width = GetDlgItem(dialog, IDC_SCREEN_WIDTH);
        SendMessageW(width, EM_SETSEL, 0, -1);
        SetFocus(width);
        s_initialised = true;
        return FALSE;
    }
    if (message != WM_COMMAND || !s_initialised) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // Read over the full 32-bit range so that RefuseScreenSize judges the number as typed; a
        // narrower clamp would hide a bad entry from it.
        int32_t width = ReadEditNumber(dialog, IDC_SCREEN_WIDTH, INT32_MIN, INT32_MAX);
        int32_t height = ReadEditNumber(dialog, IDC_SCREEN_HEIGHT, INT32_MIN, INT32_MAX);
        const int refused = RefuseScreenSize(&width, &height);
        if (refused) {
            // 1 names the width and another non-zero result the height. That edit gets the value
            // RefuseScreenSize left in the variable, selected for retyping, and the statics stay
            // unchanged.
            const int edit = refused == 1 ? IDC_SCREEN_WIDTH : IDC_SCREEN_HEIGHT;
            SetEditNumber(dialog, edit, refused == 1 ? width : height);
            SendDlgItemMessageW(dialog, edit, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, edit));
            BeepRefusal();
            return TRUE;
        }
        s_screenWidth = width;
        s_screenHeight = height;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// --- Shared -------------------------------------------------------------------------

void ReadEditText(HWND dialog, int id, char* field, int fieldBytes)
{
    // A missing control reads as empty text. The extra character leaves room for the terminator
    // that GetWindowTextW writes within its count.
    HWND edit = GetDlgItem(dialog, id);
    const int length = edit ? GetWindowTextLengthW(edit) : 0;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    if (edit) GetWindowTextW(edit, text.data(), length + 1);
    CutTextToField(Cp932FromWide(text.c_str()).c_str(), field, fieldBytes);
}

int32_t ReadEditNumber(HWND dialog, int id, int32_t min, int32_t max)
{
    char text[64];
    ReadEditText(dialog, id, text, sizeof text);
    return ClampDialogNumber(text, min, max);
}

void SetEditNumber(HWND dialog, int id, int32_t value)
{
    wchar_t text[24];
    swprintf(text, 24, L"%d", value);
    SetDlgItemTextW(dialog, id, text);
}

void SetUpDown(HWND dialog, int id, int32_t min, int32_t max, int32_t value)
{
    HWND upDown = GetDlgItem(dialog, id);
    // The range must come before the position, because the control pulls a position outside its
    // current range to the nearest limit.
    SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
    SendMessageW(upDown, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
}

// --- Openers --------------------------------------------------------------------------

void RunPaneHeightDialog()
{
    int16_t saved[kPaneKindHeightSlots];
    memcpy(saved, g_settings.paneHeights, sizeof saved);
    // Any result but IDOK puts the saved heights back; the layout and repaint follow in both
    // cases.
    if (RunDialog(IDD_PANE_HEIGHTS, PaneHeightDlgProc, 0) != IDOK) memcpy(g_settings.paneHeights, saved, sizeof saved);
    LayoutFrame();
    InvalidateWholeWindow(FrameWindow());
}

int RunPatternRenameDialog()
{
    const int index = g_frame.patternPopupIndex;
    // An index outside the pattern table returns 0 without opening the dialog, since it is used to
    // form the pointer passed on.
    if (index < 0 || index >= kScreenPatterns) return 0;
    if (RunDialog(IDD_PATTERN_RENAME, PatternRenameDlgProc, reinterpret_cast<LPARAM>(&g_settings.screenPatterns[index])) !=
        IDOK)
        return 0;
    UpdatePatternMenuNames();
    SetFrameTitle();
    return 1;
}

void RunFontSizeDialog()
{
    FontSizeState state = {{CurrentFontSize(0), CurrentFontSize(1), CurrentFontSize(2)}};
    // The result is not needed: the procedure has applied or rolled back the sizes itself.
    RunDialog(IDD_FONT_SIZES, FontSizeDlgProc, reinterpret_cast<LPARAM>(&state));
}

void RunTrendLineTidyDialog()
{
    TrendLineTidySession session = {};
    // Must come before the dialog, whose first refresh already reads the session's backup to show
    // or hide Cancel.
    BeginTrendLineTidy(&session);
    RunDialog(IDD_TRENDLINE_TIDY, TrendLineTidyDlgProc, reinterpret_cast<LPARAM>(&session));
    FinishTrendLineTidy(&session);   // frees a backup a closed dialog left
    InvalidateWholeWindow(FrameWindow());
}

bool AskScreenSize(HWND owner, int* width, int* height)
{
    // These stay set after a cancel too, so the next window-size command proposes the caller's
    // size.
    s_screenWidth = *width;
    s_screenHeight = *height;
    if (RunDialog(IDD_SCREEN_SIZE, ScreenSizeDlgProc, 0, owner) != IDOK) return false;
    *width = s_screenWidth;
    *height = s_screenHeight;
    return true;
}

void RunScreenSizeCommand()
{
    if (RunDialog(IDD_SCREEN_SIZE, ScreenSizeDlgProc, 0) == IDOK) ResizeFrame(s_screenWidth, s_screenHeight);
}
