// The shared drawing objects and routines on real device contexts (run
// under Wine): clipping push and pop, frames and panels pixel by pixel, the
// boxed number, bitmaps, the contrast text, the font rule, the face list of
// the font dialog and the measured shortening of numbers.
#include "chart/Palette.h"
#include "chart/SharedGdi_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "support/DataFolder.h"
#include "support/DialogAnswers_win.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>

namespace {

// White is the canvas background and black its inverse, which is what InvertFrame has to leave on
// a white canvas.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC on a white 32-bit bitmap, for the length of a test.
class Canvas {
public:
    Canvas(int width, int height) { CreatePixelCanvas(width, height, kWhite, &canvas_); }
    ~Canvas() { FreePixelCanvas(&canvas_); }
    // A copy would hold the same DC and bitmap, and both destructors would free them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void Fill(COLORREF color) { FillPixelCanvas(canvas_, color); }
    // GetPixel honours the clip region as well as the bitmap's bounds and gives CLR_INVALID
    // outside either, so pixels are read with no narrower clip in place.
    COLORREF At(int x, int y) const { return GetPixel(canvas_.dc, x, y); }
    HDC dc() const { return canvas_.dc; }

private:
    PixelCanvas canvas_;
};

TEST(ClipPushAndPop, LeaveAnUnclippedDcUnclipped)
{
    Canvas canvas(40, 40);
    // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 0
    // when the DC has no clip region and 1 when it has one; the tests tell the two states apart by
    // that.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(canvas.dc(), probe), 0);
    RECT rect = {5, 6, 20, 30};
    // A null result records that there was no clip region. Handed back to PopClipRect it removes
    // the clip altogether, instead of leaving one the size of the canvas.
    HRGN saved = PushClipRect(canvas.dc(), rect);
    EXPECT_EQ(saved, nullptr);
    ASSERT_EQ(GetClipRgn(canvas.dc(), probe), 1);
    RECT box;
    GetRgnBox(probe, &box);
    EXPECT_TRUE(EqualRect(&box, &rect));
    PopClipRect(canvas.dc(), saved);
    EXPECT_EQ(GetClipRgn(canvas.dc(), probe), 0);
    DeleteObject(probe);
}

TEST(ClipPushAndPop, RestoreTheClipRegionThatWasThere)
{
    Canvas canvas(40, 40);
    HRGN outer = CreateRectRgn(1, 2, 35, 36);
    // SelectClipRgn works on a copy of the region, so the original can be deleted at once.
    SelectClipRgn(canvas.dc(), outer);
    DeleteObject(outer);
    RECT inner = {10, 10, 15, 15};
    HRGN saved = PushClipRect(canvas.dc(), inner);
    ASSERT_NE(saved, nullptr);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    RECT box;
    GetClipRgn(canvas.dc(), probe);
    GetRgnBox(probe, &box);
    // The inner rectangle lies wholly inside the outer region, so the clip box while pushed is the
    // inner rectangle itself.
    EXPECT_TRUE(EqualRect(&box, &inner));
    PopClipRect(canvas.dc(), saved);
    ASSERT_EQ(GetClipRgn(canvas.dc(), probe), 1);
    GetRgnBox(probe, &box);
    const RECT expected = {1, 2, 35, 36};
    EXPECT_TRUE(EqualRect(&box, &expected));
    DeleteObject(probe);
}

// Right and bottom are exclusive, so the frame runs through columns 2 and 11 and rows 3 and 8. The
// corners are the delicate part: they belong to two sides, and a pixel inverted twice would be
// white again.
TEST(InvertFrame, InvertsEachFramePixelOnce)
{
    Canvas canvas(20, 20);
    InvertFrame(canvas.dc(), RECT{2, 3, 12, 9});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x < 12 && y >= 3 && y < 9;
            const bool frame = inside && (x == 2 || x == 11 || y == 3 || y == 8);
            ASSERT_EQ(canvas.At(x, y), frame ? kBlack : kWhite) << x << "," << y;
        }
}

// The inner rectangle keeps its size and its old position does not matter: {5, 5, 8, 8} ends at 3,
// 3. In the last case the vertical offset is (1 - 6) / 2 = -2, cut toward zero, so the top is 20 -
// 2 = 18; rounding down would give 17.
TEST(CenterRect, CentresWithTruncatedHalves)
{
    struct Case {
        RECT outer, inner, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 4, 4}, {3, 3, 7, 7}},
        {{0, 0, 10, 10}, {5, 5, 8, 8}, {3, 3, 6, 6}},            // (10 - 3) / 2 = 3
        {{10, 20, 11, 21}, {0, 0, 4, 6}, {9, 18, 13, 24}},       // bigger than the outer one: (1 - 4) / 2 = -1
    };
    for (const Case& row : cases) {
        RECT inner = row.inner;
        CenterRect(row.outer, &inner);
        EXPECT_TRUE(EqualRect(&inner, &row.expected)) << inner.left << "," << inner.top;
    }
}

// The fonts and colours are built from the global settings, so these are filled before
// CreateSharedGdiObjects. Zeroed private settings mean that no font face is stored.
class SharedGdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&g_settings, 0, sizeof g_settings);
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        g_settings.programFontSize = 16;
        g_settings.memoTextSize = 14;
        LoadDefaultPalette();
        // A fatal failure in SetUp keeps the test body from running, so no test draws with objects
        // that were not made; TearDown still runs.
        ASSERT_TRUE(CreateSharedGdiObjects());
    }
    void TearDown() override
    {
        // The objects go first and the settings they were built from are cleared after them, which
        // leaves nothing behind for the next test.
        DeleteSharedGdiObjects();
        memset(&g_settings, 0, sizeof g_settings);
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
    }
};

TEST_F(SharedGdiTest, PanelsDrawTheirEdgesInsideTheRectangle)
{
    // The edge colours depend on the system's colour scheme, so they are asked for and not written
    // as constants. If two of them were equal, the checks would still hold.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    Canvas raised(20, 20);
    DrawRaisedPanel(raised.dc(), RECT{2, 2, 12, 10});
    EXPECT_EQ(raised.At(5, 2), light);     // top
    EXPECT_EQ(raised.At(2, 5), light);     // left
    EXPECT_EQ(raised.At(11, 5), shadow);   // right, at right - 1
    EXPECT_EQ(raised.At(5, 9), shadow);    // bottom, at bottom - 1
    EXPECT_EQ(raised.At(5, 5), face);
    EXPECT_EQ(raised.At(12, 5), kWhite);
    EXPECT_EQ(raised.At(5, 10), kWhite);

    // The sunken frame has the same edges with light and shadow exchanged, and it leaves the
    // inside alone where the raised panel fills it with the face colour.
    Canvas sunken(20, 20);
    DrawSunkenFrame(sunken.dc(), RECT{2, 2, 12, 10});
    EXPECT_EQ(sunken.At(5, 2), shadow);
    EXPECT_EQ(sunken.At(2, 5), shadow);
    EXPECT_EQ(sunken.At(11, 5), light);
    EXPECT_EQ(sunken.At(5, 9), light);
    EXPECT_EQ(sunken.At(5, 5), kWhite);   // no fill
}

TEST_F(SharedGdiTest, OutlineUsesTheCurrentPen)
{
    Canvas canvas(20, 20);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), red);
    DrawRectOutline(canvas.dc(), RECT{1, 1, 9, 7});
    // The old pen goes back into the DC before the red one is deleted, because a pen should not be
    // deleted while it is selected.
    SelectObject(canvas.dc(), old);
    DeleteObject(red);
    // All four corners are probed, the lower right one at 8, 6 included, which a line drawn up to
    // but not including its end point could leave out. Right and bottom are exclusive here too, so
    // column 9 stays white.
    for (POINT point : {POINT{1, 1}, POINT{8, 1}, POINT{1, 6}, POINT{8, 6}, POINT{4, 1}, POINT{8, 3}})
        EXPECT_EQ(canvas.At(point.x, point.y), RGB(255, 0, 0)) << point.x << "," << point.y;
    EXPECT_EQ(canvas.At(4, 4), kWhite);
    EXPECT_EQ(canvas.At(9, 3), kWhite);
}

TEST_F(SharedGdiTest, BackgroundAndContrastTextUseThePalette)
{
    // The entry is changed after the shared objects were made, and the fill must still show the
    // new colour.
    g_settings.palette[0] = RGB(10, 200, 128);
    Canvas canvas(60, 30);
    FillBackground(canvas.dc(), RECT{0, 0, 60, 30});
    EXPECT_EQ(canvas.At(30, 15), RGB(10, 200, 128));

    // Unusual colours and the transparent mode are set beforehand, so that a state left behind by
    // DrawContrastText would show in the three checks after it.
    SetTextColor(canvas.dc(), RGB(1, 2, 3));
    SetBkColor(canvas.dc(), RGB(4, 5, 6));
    SetBkMode(canvas.dc(), TRANSPARENT);
    SelectObject(canvas.dc(), g_sharedGdi.uiFont);
    // The fill above used the very colour looked for below. Painting the canvas white again makes
    // sure that each background pixel found comes from the text call.
    canvas.Fill(kWhite);
    DrawContrastText(canvas.dc(), "WWW", RECT{0, 0, 60, 30}, DT_LEFT | DT_TOP | DT_SINGLELINE);
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(canvas.dc()), TRANSPARENT);
    // The text cell is on the background colour, its strokes in the contrast
    // colour (anti-aliasing may add mixed pixels, but both must be there).
    const COLORREF contrast = ContrastColor(RGB(10, 200, 128));
    bool background = false, text = false;
    // The text starts at the top left, and its cell is about 16 pixels high with this font, so
    // searching that corner is enough.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            background = background || canvas.At(x, y) == RGB(10, 200, 128);
            text = text || canvas.At(x, y) == contrast;
        }
    EXPECT_TRUE(background);
    EXPECT_TRUE(text);
    // Only the cell behind the text is coloured, not the whole rectangle passed in.
    EXPECT_EQ(canvas.At(59, 29), kWhite);
}

// The number is centred on x when x is given and on y when y is; the 0 marks the direction that
// follows the area's edge instead. The box is the text with 4 pixels added on the left and right
// and 2 at the top and bottom.
TEST_F(SharedGdiTest, BoxedNumberIsCentredOnXOrOnY)
{
    Canvas canvas(200, 100);
    SelectObject(canvas.dc(), g_sharedGdi.uiFont);
    SetBkColor(canvas.dc(), RGB(255, 255, 0));
    const RECT area = {0, 10, 200, 40};
    RECT box = DrawBoxedNumber(canvas.dc(), 1234567, 100, 0, area);
    // The text width depends on the font that was found, so it is worked out from the returned
    // box, less its 2 * 4 margin, and the expected left edge is built from that.
    const int width = box.right - box.left - 8;
    EXPECT_EQ(box.left, 100 - width / 2 - 4);
    EXPECT_EQ(box.top, area.top - 2);
    EXPECT_EQ(canvas.At(box.left, box.top + 3), kBlack);        // the frame
    EXPECT_EQ(canvas.At(box.right - 1, box.top + 3), kBlack);
    EXPECT_EQ(canvas.At(box.left + 2, box.top + 2), RGB(255, 255, 0));   // the fill
    EXPECT_EQ(canvas.At(box.left - 1, box.top + 3), kWhite);

    Canvas vertical(200, 100);
    SelectObject(vertical.dc(), g_sharedGdi.uiFont);
    RECT side = DrawBoxedNumber(vertical.dc(), -5, 0, 50, RECT{20, 0, 180, 100});
    // The same for the height, whose margin is 2 * 2. The left edge follows from the area: 20 - 4
    // = 16.
    const int height = side.bottom - side.top - 4;
    EXPECT_EQ(side.top, 50 - height / 2 - 2);
    EXPECT_EQ(side.left, 20 - 4);
}

TEST_F(SharedGdiTest, BitmapsAreCentredOrStretched)
{
    Canvas source(2, 2);
    source.Fill(RGB(255, 0, 0));
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(source.dc(), OBJ_BITMAP));
    // The bitmap is still selected into the source canvas, and a bitmap can be selected into one
    // DC at a time, so the blit is given a copy.
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
    Canvas centred(10, 10);
    // A 2 by 2 bitmap in 10 by 10 starts at (10 - 2) / 2 = 4, so it covers pixels 4 and 5 in both
    // directions and leaves 3 and 6 white.
    BlitBitmap(centred.dc(), RECT{0, 0, 10, 10}, copy, false, SRCCOPY);
    EXPECT_EQ(centred.At(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(centred.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(centred.At(3, 4), kWhite);
    EXPECT_EQ(centred.At(6, 5), kWhite);
    Canvas stretched(10, 10);
    BlitBitmap(stretched.dc(), RECT{0, 0, 10, 10}, copy, true, SRCCOPY);
    EXPECT_EQ(stretched.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(stretched.At(9, 9), RGB(255, 0, 0));
    DeleteObject(copy);
}

// GetObject returns the record the font was asked for, not the face the font mapper chose for it.
// An empty face name therefore shows here as empty.
LOGFONTW FontRecord(HFONT font)
{
    LOGFONTW record = {};
    GetObjectW(font, sizeof record, &record);
    return record;
}

TEST_F(SharedGdiTest, FontsFollowTheSizesAndTheStoredFaces)
{
    EXPECT_EQ(FontRecord(g_sharedGdi.uiFont).lfHeight, 16);
    EXPECT_EQ(FontRecord(g_sharedGdi.uiFixedFont).lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(FontRecord(g_sharedGdi.largeUiFont).lfHeight, 32);
    EXPECT_EQ(FontRecord(g_sharedGdi.smallFixedFont).lfHeight, 12);
    EXPECT_EQ(FontRecord(g_sharedGdi.memoFont).lfHeight, 14);
    EXPECT_EQ(FontRecord(g_sharedGdi.uiFont).lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(FontRecord(g_sharedGdi.uiFont).lfFaceName[0], 0);

    // A stored face (code page 932) is kept, with the size and character set of the rule.
    LOGFONTA stored = {};
    // Height, width and character set are given values the rule must replace; the weight and the
    // face are the two that must come through.
    stored.lfHeight = 99;
    stored.lfWidth = 7;
    stored.lfWeight = FW_BOLD;
    stored.lfCharSet = ANSI_CHARSET;
    WideToCp932(L"ＭＳ ゴシック", stored.lfFaceName, LF_FACESIZE);
    // The private settings keep the font as plain bytes, so the record is copied in whole.
    memcpy(g_privateSettings.programFont, &stored, sizeof stored);
    HFONT font = CreateProgramFont(20, kDefaultPitchFont);
    LOGFONTW made = FontRecord(font);
    DeleteObject(font);
    EXPECT_EQ(made.lfHeight, 20);
    EXPECT_EQ(made.lfWidth, 0);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_EQ(made.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(std::wstring(made.lfFaceName), L"ＭＳ ゴシック");

    // The text metrics come from a separate call that takes a window, so a small one is made for
    // it. It is never shown.
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MeasureSharedFonts(window);
    DestroyWindow(window);
    EXPECT_GT(g_sharedGdi.uiMetrics.tmHeight, 0);
    EXPECT_GT(g_sharedGdi.largeUiMetrics.tmHeight, g_sharedGdi.uiMetrics.tmHeight);
    EXPECT_GT(g_sharedGdi.memoMetrics.tmHeight, 0);
    EXPECT_GT(g_sharedGdi.smallFixedMetrics.tmHeight, 0);
}

// There are three forms, from long to short: 12,345,678, then thousands, then millions. The first
// that fits is taken, and dropped digits are cut off, not rounded: 12345.678 thousand becomes
// 12,345.
TEST_F(SharedGdiTest, NumbersShortenToTheMeasuredWidth)
{
    Canvas canvas(10, 10);
    SelectObject(canvas.dc(), g_sharedGdi.uiFixedFont);
    const ThousandsUnitWords words = {"\x90\xe7", "\x95\x53\x96\x9c", nullptr};   // 千, 百万
    char out[32];
    FormatThousandsToFit(canvas.dc(), 12345678, out, sizeof out, 1000, words);
    EXPECT_STREQ(out, "12,345,678");
    // Nothing fits into one pixel; the shortest form is written all the same.
    FormatThousandsToFit(canvas.dc(), 12345678, out, sizeof out, 1, words);
    EXPECT_STREQ(out, "12\x95\x53\x96\x9c");
    // The limit for the middle form is measured with the same font, so the test does not depend on
    // its real widths. The check that it is narrower than the full number matters: otherwise the
    // full one would fit as well. A text exactly as wide as the limit counts as fitting.
    SIZE full = {}, shorter = {};
    GetTextExtentPoint32W(canvas.dc(), L"12,345,678", 10, &full);
    GetTextExtentPoint32W(canvas.dc(), L"12,345千", 7, &shorter);
    ASSERT_LT(shorter.cx, full.cx);
    FormatThousandsToFit(canvas.dc(), 12345678, out, sizeof out, shorter.cx, words);
    EXPECT_STREQ(out, "12,345\x90\xe7");
}

std::wstring ComboText(HWND combo, int index)
{
    // CB_GETLBTEXT is given no buffer size, so the buffer has to be larger than any entry; face
    // names have at most 31 characters. A bad index leaves the text empty.
    wchar_t text[64] = L"";
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

TEST(FontDialog, VerticalFacesAreDroppedAndTheirHorizontalTwinsKept)
{
    HWND combo = CreateWindowW(L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The leading @ marks a vertical face. @A and @B stand next to each other on purpose: removing
    // an entry moves the next one into its place, and a loop that stepped on regardless would skip
    // @B. Neither has a horizontal twin, and both must still go.
    for (const wchar_t* face : {L"@ＭＳ ゴシック", L"ＭＳ ゴシック", L"@A", L"@B", L"Tahoma"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    RemoveVerticalFaces(combo);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboText(combo, 0), L"ＭＳ ゴシック");
    EXPECT_EQ(ComboText(combo, 1), L"Tahoma");
    DestroyWindow(combo);
}

// What the timer saw of the font dialog before it answered it.
struct FontDialogProbe {
    // The command to answer with, IDOK or IDCANCEL. RunFontDialog sets it before the dialog opens;
    // the other fields are filled by the timer.
    WPARAM answer;
    bool found;
    bool anyVerticalFace;
    bool sizeListVisible;
    bool sizeLabelVisible;
    int faces;
    wchar_t shownFace[LF_FACESIZE + 1];
};
// A timer procedure gets no pointer of the caller's, so the answer and the findings pass through
// this global.
FontDialogProbe s_fontProbe;

// The font dialog runs its own message loop inside the call that opened it, so the test can reach
// it only from a timer that this loop dispatches. Until the dialog is visible the timer simply
// fires again; then it is stopped, so that the dialog is examined and answered once.
void CALLBACK AnswerFontDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = VisibleThreadDialog();
    if (!dialog) return;
    KillTimer(nullptr, timer);
    FontDialogProbe& probe = s_fontProbe;
    probe.found = true;
    HWND faces = GetDlgItem(dialog, cmb1);
    probe.faces = static_cast<int>(SendMessageW(faces, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < probe.faces; ++index)
        if (ComboText(faces, index)[0] == L'@') probe.anyVerticalFace = true;
    GetWindowTextW(faces, probe.shownFace, LF_FACESIZE + 1);
    probe.sizeListVisible = IsWindowVisible(GetDlgItem(dialog, cmb3));
    probe.sizeLabelVisible = IsWindowVisible(GetDlgItem(dialog, stc3));
    // Posted, not sent, so that this procedure has returned before the dialog acts on the button
    // command and closes.
    PostMessageW(dialog, WM_COMMAND, probe.answer, 0);
}

int RunFontDialog(LOGFONTA* font, bool hideSize, WPARAM answer)
{
    // Cleared for each run, or the found flag of an earlier dialog would hide that this one did
    // not appear.
    s_fontProbe = FontDialogProbe{};
    s_fontProbe.answer = answer;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerFontDialog);
    int result = ChooseFontFor(nullptr, font, kDefaultPitchFont, hideSize);
    // Needed when the dialog never showed and the timer is still running; after a normal run it
    // has already been stopped and the call has no effect.
    KillTimer(nullptr, timer);
    return result;
}

TEST(FontDialog, HidesTheSizeWhenAskedAndCopiesTheChoiceBackOnOk)
{
    LOGFONTA font = {};
    WideToCp932(L"ＭＳ ゴシック", font.lfFaceName, LF_FACESIZE);
    font.lfHeight = 17;
    // A cancelled dialog must leave the caller's record untouched byte for byte, so a full copy is
    // kept for the comparison.
    const LOGFONTA before = font;
    EXPECT_EQ(RunFontDialog(&font, true, IDCANCEL), 0);
    ASSERT_TRUE(s_fontProbe.found);
    EXPECT_GT(s_fontProbe.faces, 0);
    EXPECT_FALSE(s_fontProbe.anyVerticalFace);
    EXPECT_FALSE(s_fontProbe.sizeListVisible);
    EXPECT_FALSE(s_fontProbe.sizeLabelVisible);
    EXPECT_EQ(memcmp(&font, &before, sizeof font), 0);

    // The same record is used again, this time with the size list left in place. Its character set
    // went in as 0, so the Japanese one afterwards was set on the way back.
    EXPECT_EQ(RunFontDialog(&font, false, IDOK), 1);
    EXPECT_TRUE(s_fontProbe.sizeListVisible);
    EXPECT_NE(font.lfFaceName[0], 0);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
}

// The face the font mapper gives the shared fonts when no face is stored.
std::wstring MappedDefaultFace(int pitch)
{
    HFONT font = CreateUiFont(LOGFONTA{}, 16, pitch);
    HDC dc = GetDC(nullptr);
    // The mapper makes its choice when the font is selected into a DC; only then can GetTextFaceW
    // name the real face. The old font goes back in before the DC is released and the new font
    // deleted.
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // The mapper may pick a vertical face, while the dialog lists none, so the @ is dropped to
    // name the horizontal twin. The text is copied into the returned string before the local
    // buffer goes.
    return face[0] == L'@' ? face + 1 : face;
}

TEST(FontDialog, WithoutAStoredFaceOpensOnTheFaceInUseAndGivesNoVerticalFace)
{
    const std::wstring inUse = MappedDefaultFace(kDefaultPitchFont);
    ASSERT_FALSE(inUse.empty());
    // An empty face name is the state with no stored font. The dialog must then open on the face
    // the program really shows, and OK must store that face by name.
    LOGFONTA font = {};
    EXPECT_EQ(RunFontDialog(&font, true, IDCANCEL), 0);
    ASSERT_TRUE(s_fontProbe.found);
    EXPECT_FALSE(s_fontProbe.anyVerticalFace);
    EXPECT_EQ(std::wstring(s_fontProbe.shownFace), inUse);
    EXPECT_EQ(font.lfFaceName[0], 0) << "a cancelled dialog stores nothing";

    EXPECT_EQ(RunFontDialog(&font, true, IDOK), 1);
    ASSERT_NE(font.lfFaceName[0], 0);
    EXPECT_NE(font.lfFaceName[0], '@');
    wchar_t chosen[LF_FACESIZE] = L"";
    // The record holds the name in code page 932, so it is converted before it is compared with
    // the wide name.
    Cp932ToWide(font.lfFaceName, chosen, LF_FACESIZE);
    EXPECT_EQ(std::wstring(chosen), inUse);
}

// Resetting the font writes a settings file, so these tests run on a data folder of their own. The
// global settings are cleared before the base class takes its part down.
class ProgramFontTest : public DataFolderTest {
protected:
    void TearDown() override
    {
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        DataFolderTest::TearDown();
    }
};

TEST_F(ProgramFontTest, ResetClearsAStoredFaceAndSavesThePrivateSettings)
{
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    // With nothing stored the reset reports false and writes no file, so the file found at the end
    // must come from the second call.
    EXPECT_FALSE(ResetProgramFont());   // already the default face
    EXPECT_FALSE(Exists("vlmra_p2.dat"));
    LOGFONTA font = {};
    strcpy(font.lfFaceName, "Tahoma");
    font.lfWeight = FW_BOLD;
    memcpy(g_privateSettings.programFont, &font, sizeof font);
    EXPECT_TRUE(ResetProgramFont());
    // The whole record is cleared, the bold weight included, and not just the face name.
    for (uint8_t byte : g_privateSettings.programFont) ASSERT_EQ(byte, 0);
    EXPECT_TRUE(Exists("vlmra_p2.dat"));
}

}  // namespace
