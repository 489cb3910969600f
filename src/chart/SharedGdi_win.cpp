/*
 * Keeps one global set of brushes, pens and fonts, and holds the font dialogs and drawing helpers
 * that go with it. Fonts are made from LOGFONT records stored as raw bytes in the private
 * settings, with the system's face standing in when the record has no name. Measuring is a
 * separate step that must follow creation, because it reads the metrics of the fonts then in the
 * global. A font choice is written back to the settings; the memo font is replaced there at once,
 * while the program fonts stay as they are until the whole set is created again.
 */
#include "chart/SharedGdi_win.h"

#include "chart/Palette.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>

SharedGdi g_sharedGdi;

// StoredLogFont and StoreLogFont copy the whole structure as bytes, so the stored array must have
// exactly its size.
static_assert(sizeof(LOGFONTA) == kLogFontBytes, "the settings keep LOGFONTA records");

namespace {


// The LOGFONTs are stored with code page 932 face names; the W functions
// want UTF-16 ones.
LOGFONTW WideLogFont(const LOGFONTA& font)
{
    // Up to the face name both structures have the same layout, five 32-bit fields and eight
    // single bytes, so one copy of 28 bytes carries them over. Only the name needs converting.
    LOGFONTW wide = {};
    memcpy(&wide, &font, offsetof(LOGFONTA, lfFaceName));
    // One byte longer than the field and zeroed, so that a name filling all 32 bytes is still
    // terminated for the conversion.
    char face[LF_FACESIZE + 1] = {};
    memcpy(face, font.lfFaceName, LF_FACESIZE);
    Cp932ToWide(face, wide.lfFaceName, LF_FACESIZE);
    return wide;
}

// A face name that code page 932 cannot hold in 32 bytes becomes empty: the
// default face.
LOGFONTA NarrowLogFont(const LOGFONTW& wide)
{
    LOGFONTA font = {};
    memcpy(&font, &wide, offsetof(LOGFONTW, lfFaceName));
    WideToCp932(wide.lfFaceName, font.lfFaceName, LF_FACESIZE);
    return font;
}

// Copies the bytes into a real LOGFONTA, since a byte array promises no alignment for a cast. The
// last byte of the name is forced to zero, so a damaged record cannot give an unterminated name. A
// zeroed record yields an empty name, which CreateUiFont takes as the default face.
LOGFONTA StoredLogFont(const uint8_t (&bytes)[kLogFontBytes])
{
    LOGFONTA font;
    memcpy(&font, bytes, sizeof font);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return font;
}

void StoreLogFont(const LOGFONTA& font, uint8_t (&bytes)[kLogFontBytes]) { memcpy(bytes, &font, sizeof font); }

int UiTextSize()
{
    return ProgramFontSize();
}

// Setting the handle to null makes a second call do nothing, which lets CreateSharedGdiObjects
// start by deleting a set that is empty or only partly made.
template <typename Handle>
void DeleteHandle(Handle& handle)
{
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

void ReadMetrics(HDC dc, HFONT font, TEXTMETRICW* metrics)
{
    *metrics = TEXTMETRICW{};
    // A missing font leaves the metrics at zero. Without this return the numbers would come from
    // whatever font the DC happened to hold.
    if (!font) return;
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, metrics);
    SelectObject(dc, old);
}

// LineTo does not draw its end point, so the line stops one pixel before x2, y2. The callers can
// therefore pass the exclusive right or bottom edge as the end.
void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void TopAndLeftEdges(HDC dc, const RECT& rect)
{
    Line(dc, rect.left, rect.top, rect.right, rect.top);
    Line(dc, rect.left, rect.top, rect.left, rect.bottom);
}

// For a rectangle from 0 to 10 these lines lie in column 9 and row 9, the last ones inside the
// exclusive edges.
void RightAndBottomEdges(HDC dc, const RECT& rect)
{
    Line(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom);
    Line(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
}

// Two edges in one pen, the DC's own pen restored afterwards.
void EdgesWithPen(HDC dc, const RECT& rect, HPEN pen, void (*edges)(HDC, const RECT&))
{
    // If the shared pen could not be made, the stock black pen draws the edges instead.
    HGDIOBJ old = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    edges(dc, rect);
    SelectObject(dc, old);
}

}  // namespace

// The length counts code page 932 bytes, where a Japanese character can take two, so the extent is
// asked for with the length of the converted string. The context must be the HDC itself, with the
// font to be measured already selected.
int MeasureWithDc(const char* text, int length, void* context)
{
    std::wstring wide = WideFromCp932Bytes(text, length);
    SIZE size = {};
    GetTextExtentPoint32W(static_cast<HDC>(context), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

// ---------------------------------------------------------------------------
// Fonts and the shared objects.

HFONT CreateUiFont(const LOGFONTA& font, int height, int pitch)
{
    // Weight, slant and the other stored fields survive in this branch. The pitch argument has no
    // effect here: a named face brings its own.
    if (font.lfFaceName[0]) {
        LOGFONTW wide = WideLogFont(font);
        wide.lfHeight = height;
        wide.lfWidth = 0;
        wide.lfCharSet = SHIFTJIS_CHARSET;
        return CreateFontIndirectW(&wide);
    }
    // A positive height is matched against the character cell, ascent plus descent, in both
    // branches.
    return CreateFontW(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, static_cast<DWORD>(pitch), nullptr);
}

HFONT CreateProgramFont(int height, int pitch)
{
    return CreateUiFont(StoredLogFont(g_privateSettings.programFont), height, pitch);
}

HFONT CreateFixedFont(int height)
{
    return CreateUiFont(StoredLogFont(g_privateSettings.memoFont), height, kFixedPitchFont);
}

bool CreateSharedGdiObjects()
{
    // Allows a repeated call after a settings change. None of the old objects may still be
    // selected into a DC then, because GDI refuses to delete a selected object.
    DeleteSharedGdiObjects();
    SharedGdi& gdi = g_sharedGdi;
    gdi.buttonFaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    gdi.highlightPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    gdi.shadowPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    const int size = UiTextSize();
    gdi.uiFont = CreateProgramFont(size, kDefaultPitchFont);
    gdi.uiFixedFont = CreateProgramFont(size, kFixedPitchFont);
    gdi.largeUiFont = CreateProgramFont(2 * size, kDefaultPitchFont);
    gdi.smallFixedFont = CreateProgramFont(kSmallFixedFontHeight, kFixedPitchFont);
    gdi.memoFont = CreateFixedFont(g_settings.memoTextSize);
    // Every object is attempted even if an earlier one failed. After a false return the ones that
    // were made stay in the global, the others are null, and DeleteSharedGdiObjects copes with the
    // mixture.
    return gdi.buttonFaceBrush && gdi.highlightPen && gdi.shadowPen && gdi.uiFont && gdi.uiFixedFont &&
           gdi.largeUiFont && gdi.smallFixedFont && gdi.memoFont;
}

// Null handles are skipped, so this may run before creation or twice. The metrics keep their last
// values until the fonts are measured again.
void DeleteSharedGdiObjects()
{
    SharedGdi& gdi = g_sharedGdi;
    DeleteHandle(gdi.buttonFaceBrush);
    DeleteHandle(gdi.highlightPen);
    DeleteHandle(gdi.shadowPen);
    DeleteHandle(gdi.uiFont);
    DeleteHandle(gdi.uiFixedFont);
    DeleteHandle(gdi.largeUiFont);
    DeleteHandle(gdi.smallFixedFont);
    DeleteHandle(gdi.memoFont);
}

void MeasureSharedFonts(HWND window)
{
    HDC dc = GetDC(window);
    // Without a DC the previous metrics stay in place.
    if (!dc) return;
    SharedGdi& gdi = g_sharedGdi;
    ReadMetrics(dc, gdi.uiFont, &gdi.uiMetrics);
    ReadMetrics(dc, gdi.uiFixedFont, &gdi.uiFixedMetrics);
    ReadMetrics(dc, gdi.largeUiFont, &gdi.largeUiMetrics);
    ReadMetrics(dc, gdi.smallFixedFont, &gdi.smallFixedMetrics);
    ReadMetrics(dc, gdi.memoFont, &gdi.memoMetrics);
    ReleaseDC(window, dc);
}

// ---------------------------------------------------------------------------
// Font dialogs.

void RemoveVerticalFaces(HWND faceCombo)
{
    const int count = static_cast<int>(SendMessageW(faceCombo, CB_GETCOUNT, 0, 0));
    // Runs backwards, so that deleting an entry does not shift those still to be looked at. An
    // error from CB_GETCOUNT is negative and skips the loop.
    for (int index = count - 1; index >= 0; --index) {
        const LRESULT length = SendMessageW(faceCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length <= 0) continue;
        // CB_GETLBTEXTLEN leaves out the terminating zero that CB_GETLBTEXT writes, hence the
        // extra character.
        std::wstring face(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(faceCombo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(face.data()));
        if (face[0] == L'@') SendMessageW(faceCombo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    }
}

namespace {

// A vertical face ("@" and the face's name) draws every Japanese character
// turned on its side; the program's texts run horizontally, so such a face
// stands for its horizontal twin.
const wchar_t* HorizontalFace(const wchar_t* face) { return face[0] == L'@' ? face + 1 : face; }

std::wstring ComboEditText(HWND combo)
{
    wchar_t text[LF_FACESIZE + 1] = L"";
    GetWindowTextW(combo, text, LF_FACESIZE + 1);
    return text;
}

// The dialog shows the face it was started on; when that was a vertical
// face (deleted from the list by now) or none, the horizontal twin or the
// first face of the list is selected instead, and the dialog is told, so
// that its styles, sizes and sample follow.
void SelectHorizontalFace(HWND dialog, HWND faceCombo)
{
    const std::wstring shown = ComboEditText(faceCombo);
    if (!shown.empty() && shown[0] != L'@' &&
        SendMessageW(faceCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown.c_str())) !=
            CB_ERR)
        return;
    // For a shown "@X" the search is for "X". If that is not listed, or nothing is shown, entry 0
    // is taken; on an empty list the selection fails and the dialog is told nothing.
    LRESULT index = SendMessageW(faceCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(HorizontalFace(shown.c_str())));
    if (shown.empty() || index == CB_ERR) index = 0;
    if (SendMessageW(faceCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return;
    // CB_SETCURSEL sends no notification of its own, so the message a user's selection would cause
    // is sent by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faceCombo));
}

// The face a LOGFONT without a face name gets from the font mapper, as the
// shared fonts are made of it: the face the program draws with.
void FaceInUse(int pitch, wchar_t (&face)[LF_FACESIZE])
{
    face[0] = 0;
    // An empty LOGFONTA sends CreateUiFont down its default branch. The mapper's choice becomes
    // known only once the font is selected into a DC, where GetTextFaceW reports it. If the font
    // or the DC cannot be had, the face stays empty.
    HFONT font = CreateUiFont(LOGFONTA{}, ProgramFontSize(), pitch);
    HDC dc = GetDC(nullptr);
    if (font && dc) {
        HGDIOBJ old = SelectObject(dc, font);
        wchar_t chosen[LF_FACESIZE] = L"";
        if (GetTextFaceW(dc, LF_FACESIZE, chosen) > 0) wcsncpy(face, HorizontalFace(chosen), LF_FACESIZE - 1);
        // wcsncpy adds no terminator when the name fills all 31 characters it may copy.
        face[LF_FACESIZE - 1] = 0;
        // The font has to leave the DC before it can be deleted below.
        SelectObject(dc, old);
    }
    if (dc) ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
}

}  // namespace

UINT_PTR CALLBACK ChooseFontHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG) return 0;
    HWND faceCombo = GetDlgItem(dialog, cmb1);
    // The vertical faces go first, so that falling back to the first entry cannot land on one of
    // them.
    RemoveVerticalFaces(faceCombo);
    SelectHorizontalFace(dialog, faceCombo);
    // With WM_INITDIALOG the dialog passes the CHOOSEFONTW it was opened with, which is how the
    // hideSize flag arrives here. The controls cmb3 and stc3 are the size box and its caption.
    const CHOOSEFONTW* choose = reinterpret_cast<const CHOOSEFONTW*>(lParam);
    if (choose && choose->lCustData) {
        ShowWindow(GetDlgItem(dialog, cmb3), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, stc3), SW_HIDE);
    }
    return TRUE;
}

int ChooseFontFor(HWND owner, LOGFONTA* font, int pitch, bool hideSize)
{
    // The dialog works on a copy; the caller's font changes only after the user confirms.
    LOGFONTA start = *font;
    if (!start.lfFaceName[0]) {
        start = LOGFONTA{};
        start.lfPitchAndFamily = static_cast<BYTE>(pitch);
    }
    start.lfCharSet = SHIFTJIS_CHARSET;
    LOGFONTW wide = WideLogFont(start);
    // Without a face of its own the program draws with the mapper's face:
    // the dialog opens on that one, not on the first face of its list.
    if (!wide.lfFaceName[0]) FaceInUse(pitch, wide.lfFaceName);
    CHOOSEFONTW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.lpLogFont = &wide;
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from the face in wide, CF_FORCEFONTEXIST
    // refuses a typed name that matches no font, and without CF_ENABLEHOOK the hook would be
    // ignored.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST | CF_ENABLEHOOK;
    choose.lpfnHook = ChooseFontHook;
    choose.lCustData = hideSize ? 1 : 0;
    // Cancelling and a dialog that could not open both end here.
    if (!ChooseFontW(&choose)) return 0;
    // A vertical face typed into the face box is taken as its horizontal twin.
    if (wide.lfFaceName[0] == L'@') {
        // Source and target overlap, hence memmove. It shifts 31 of the 32 characters and leaves
        // the last one as it was, so that one is set to zero afterwards.
        memmove(wide.lfFaceName, wide.lfFaceName + 1, sizeof wide.lfFaceName - sizeof(wchar_t));
        wide.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    *font = NarrowLogFont(wide);
    return 1;
}

bool ChooseProgramFont()
{
    LOGFONTA font = StoredLogFont(g_privateSettings.programFont);
    // The size controls are hidden because the program fonts take their heights from
    // ProgramFontSize and fixed values, not from the stored record.
    if (!ChooseFontFor(static_cast<HWND>(GetMainWindowRef()), &font, kDefaultPitchFont, true)) return false;
    StoreLogFont(font, g_privateSettings.programFont);
    SavePrivateSettings();
    return true;
}

bool ResetProgramFont()
{
    // An empty name already means the default face, so nothing changes and no file is written.
    if (!StoredLogFont(g_privateSettings.programFont).lfFaceName[0]) return false;
    memset(g_privateSettings.programFont, 0, sizeof g_privateSettings.programFont);
    SavePrivateSettings();
    return true;
}

bool ChooseMemoFont()
{
    LOGFONTA font = StoredLogFont(g_privateSettings.memoFont);
    font.lfHeight = g_settings.memoTextSize;
    HWND owner = static_cast<HWND>(GetMainWindowRef());
    if (!ChooseFontFor(owner, &font, kFixedPitchFont, false)) return false;
    // The record must be stored before RecreateMemoFont runs, since CreateFixedFont reads the face
    // back from the private settings.
    StoreLogFont(font, g_privateSettings.memoFont);
    SavePrivateSettings();
    RecreateMemoFont(owner);
    return true;
}

bool ResetMemoFont()
{
    if (!StoredLogFont(g_privateSettings.memoFont).lfFaceName[0]) return false;
    memset(g_privateSettings.memoFont, 0, sizeof g_privateSettings.memoFont);
    SavePrivateSettings();
    RecreateMemoFont(static_cast<HWND>(GetMainWindowRef()));
    return true;
}

void RecreateMemoFont(HWND window)
{
    // The new font is made before the old one is deleted, so a failure leaves the old font and its
    // metrics in use.
    HFONT made = CreateFixedFont(g_settings.memoTextSize);
    if (!made) return;
    DeleteHandle(g_sharedGdi.memoFont);
    g_sharedGdi.memoFont = made;
    HDC dc = GetDC(window);
    if (!dc) return;
    ReadMetrics(dc, made, &g_sharedGdi.memoMetrics);
    ReleaseDC(window, dc);
}

// ---------------------------------------------------------------------------
// Drawing.

void InvalidateWholeWindow(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect)) return;
    // Moved to the origin, the window's rectangle is at least as large as the client area and so
    // covers all of it in client coordinates. FALSE leaves the background unerased.
    OffsetRect(&rect, -rect.left, -rect.top);
    InvalidateRect(window, &rect, FALSE);
}

// Uses whatever pen is selected in the DC, unlike the panel and frame routines, which bring their
// own.
void DrawRectOutline(HDC dc, const RECT& rect)
{
    TopAndLeftEdges(dc, rect);
    RightAndBottomEdges(dc, rect);
}

void InvertFrame(HDC dc, const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    // Each pixel of the frame is inverted once, corners included.
    PatBlt(dc, rect.left, rect.top, width, 1, DSTINVERT);
    // The size checks keep thin frames from inverting a row or column twice, which would make it
    // vanish. A frame 10 wide and 5 high is two rows of 10 and two columns of 3, 26 pixels in all.
    // A second call with the same rectangle removes the frame.
    if (height > 1) PatBlt(dc, rect.left, rect.bottom - 1, width, 1, DSTINVERT);
    if (height > 2) {
        PatBlt(dc, rect.left, rect.top + 1, 1, height - 2, DSTINVERT);
        if (width > 1) PatBlt(dc, rect.right - 1, rect.top + 1, 1, height - 2, DSTINVERT);
    }
}

// The size of inner is kept and only its position changes. A width of 20 centred in 10 to 110
// gives 10 + (100 - 20) / 2 = 50, so 50 to 70. An inner rectangle larger than the outer one sticks
// out on both sides.
void CenterRect(const RECT& outer, RECT* inner)
{
    const int width = inner->right - inner->left, height = inner->bottom - inner->top;
    inner->left = outer.left + (outer.right - outer.left - width) / 2;
    inner->top = outer.top + (outer.bottom - outer.top - height) / 2;
    inner->right = inner->left + width;
    inner->bottom = inner->top + height;
}

void FillButtonFace(HDC dc, const RECT& rect) { FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE)); }

void DrawRaisedPanel(HDC dc, const RECT& rect)
{
    FillButtonFace(dc, rect);
    EdgesWithPen(dc, rect, g_sharedGdi.highlightPen, TopAndLeftEdges);
    // Drawn second, so the shadow takes the top right and bottom left corners that both pairs of
    // edges share.
    EdgesWithPen(dc, rect, g_sharedGdi.shadowPen, RightAndBottomEdges);
}

void DrawSunkenFrame(HDC dc, const RECT& rect)
{
    EdgesWithPen(dc, rect, g_sharedGdi.shadowPen, TopAndLeftEdges);
    EdgesWithPen(dc, rect, g_sharedGdi.highlightPen, RightAndBottomEdges);
}

HRGN PushClipRect(HDC dc, const RECT& rect)
{
    // GetClipRgn needs an existing region to fill. It returns 1 only when the DC has a clip
    // region; otherwise the receiving region is deleted and null is returned.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    if (saved && GetClipRgn(dc, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    // The rectangle replaces the previous clip rather than narrowing it, and is taken in device
    // units. SelectClipRgn works on a copy, so the region can be deleted right away.
    HRGN clip = CreateRectRgnIndirect(&rect);
    SelectClipRgn(dc, clip);
    if (clip) DeleteObject(clip);
    return saved;
}

void PopClipRect(HDC dc, HRGN saved)
{
    // A null region removes clipping altogether, which is the state PushClipRect found when it
    // returned null.
    SelectClipRgn(dc, saved);
    if (saved) DeleteObject(saved);
}

void BlitBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, bool stretch, DWORD rasterOperation)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (stretch) {
        StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0, 0,
                   info.bmWidth, info.bmHeight, rasterOperation);
    } else {
        // Nothing is cropped to the rectangle. A 16 by 16 bitmap in a 40 by 20 rectangle at the
        // origin lands at 12, 2.
        RECT placed = {0, 0, info.bmWidth, info.bmHeight};
        CenterRect(rect, &placed);
        BitBlt(dc, placed.left, placed.top, info.bmWidth, info.bmHeight, memory, 0, 0, rasterOperation);
    }
    // The caller's bitmap must be out of the memory DC before anyone can delete it or select it
    // elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void FillBackground(HDC dc, const RECT& rect)
{
    HBRUSH brush = CreateSolidBrush(g_settings.palette[0]);
    if (!brush) return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawContrastText(HDC dc, const char* text, const RECT& rect, UINT format)
{
    const uint32_t background = g_settings.palette[0];
    const COLORREF oldBackground = SetBkColor(dc, background);
    const COLORREF oldText = SetTextColor(dc, ContrastColor(background));
    // Opaque mode paints the character cells in the background colour, so older drawing does not
    // show through. The mode and both colours are put back below.
    const int oldMode = SetBkMode(dc, OPAQUE);
    std::wstring wide = WideFromCp932(text);
    RECT area = rect;
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, format);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBackground);
}

RECT DrawBoxedNumber(HDC dc, int32_t value, int x, int y, const RECT& rect)
{
    char number[kThousandsTextBytes];
    FormatThousands(value, number);
    std::wstring wide = WideFromCp932(number);
    const int length = static_cast<int>(wide.size());
    RECT text = rect;
    // Starts with a rectangle one pixel wide or high at the anchor; DT_CALCRECT then extends it to
    // the text's size, and the shift by half that size centres it. For x = 100 and a text 30 wide,
    // 100 to 130 becomes 85 to 115, and the box with its margin of 4 runs from 81 to 119.
    if (x >= 1) {
        text.left = x;
        text.right = x + 1;
    } else {
        text.top = y;
        text.bottom = y + 1;
    }
    DrawTextW(dc, wide.c_str(), length, &text, DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
    if (x >= 1) OffsetRect(&text, -(text.right - text.left) / 2, 0);
    else OffsetRect(&text, 0, -(text.bottom - text.top) / 2);
    RECT box = text;
    InflateRect(&box, 4, 2);
    // The fill takes the DC's current background colour, so the caller picks the box colour with
    // SetBkColor beforehand.
    if (HBRUSH brush = CreateSolidBrush(GetBkColor(dc))) {
        FillRect(dc, &box, brush);
        DeleteObject(brush);
    }
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextW(dc, wide.c_str(), length, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    return box;
}

// Widths are those of the font selected at the time of the call, so the font used for drawing must
// already be in the DC.
int FormatThousandsToFit(HDC dc, int64_t value, char* out, size_t size, int width, const ThousandsUnitWords& words)
{
    return FormatThousandsToFit(value, out, size, width, words, MeasureWithDc, dc);
}
