// The drawing objects that the chart view, the lists and the dialogs share
// for the whole run (created once, only selected while painting), the font
// choice dialogs, and the small drawing routines they all use. Rectangles
// have exclusive right and bottom edges: lines on those sides are drawn at
// right - 1 and bottom - 1.
#pragma once

#include "stockdb/NumberFormat.h"

#include <cstdint>

#include <windows.h>

struct SharedGdi {
    HBRUSH buttonFaceBrush;
    HPEN highlightPen;
    HPEN shadowPen;
    HFONT uiFont;           // program font at the UI text size
    HFONT uiFixedFont;      // the same, fixed pitch
    HFONT largeUiFont;      // program font at twice the UI text size
    HFONT smallFixedFont;   // program font at height 12, fixed pitch
    HFONT memoFont;         // memo font at the memo text size, fixed pitch
    TEXTMETRICW uiMetrics;
    TEXTMETRICW uiFixedMetrics;
    TEXTMETRICW largeUiMetrics;
    TEXTMETRICW smallFixedMetrics;
    TEXTMETRICW memoMetrics;
};
extern SharedGdi g_sharedGdi;

// Pitch-and-family values of the font rule.
constexpr int kDefaultPitchFont = DEFAULT_PITCH;
constexpr int kFixedPitchFont = FIXED_PITCH;
constexpr int kSmallFixedFontHeight = 12;

// The font rule: a LOGFONT with a face name is taken with the given height,
// width 0 and the Shift-JIS character set; one without a face name stands
// for the system's default face at that height and pitch. The caller owns
// and deletes the font.
HFONT CreateUiFont(const LOGFONTA& font, int height, int pitch);
HFONT CreateProgramFont(int height, int pitch);   // from the program font of the private settings
HFONT CreateFixedFont(int height);                 // from the memo font, fixed pitch

// Create (after deleting what exists) or delete the whole SharedGdi; false
// when any object could not be made.
bool CreateSharedGdiObjects();
void DeleteSharedGdiObjects();
// Reads the text metrics of the five fonts through the window's DC.
void MeasureSharedFonts(HWND window);

// The font dialog on a LOGFONT (its face name in code page 932): screen
// fonts that exist, the script selectable, vertical faces left out, the
// size controls hidden when asked. 1 when the user chose a font (copied
// back into the LOGFONT), 0 when cancelled.
int ChooseFontFor(HWND owner, LOGFONTA* font, int pitch, bool hideSize);
// The program font: chosen (size hidden) or reset to the default face, and
// the private settings written. True when the font changed; the caller then
// applies the font sizes to its windows and refreshes its menus.
bool ChooseProgramFont();
bool ResetProgramFont();
// The memo font: chosen (at the memo text size) or reset to the default
// face; the private settings written and the shared memo font and its
// metrics made again. True when the font changed.
bool ChooseMemoFont();
bool ResetMemoFont();
void RecreateMemoFont(HWND window);
// The hook of the font dialog (lCustData nonzero hides the size controls).
UINT_PTR CALLBACK ChooseFontHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Deletes the faces whose name starts with '@' (vertical writing) from a
// face-name combo box.
void RemoveVerticalFaces(HWND faceCombo);

// Drawing.
void InvalidateWholeWindow(HWND window);
void DrawRectOutline(HDC dc, const RECT& rect);
void InvertFrame(HDC dc, const RECT& rect);
void CenterRect(const RECT& outer, RECT* inner);
void FillButtonFace(HDC dc, const RECT& rect);
void DrawRaisedPanel(HDC dc, const RECT& rect);
void DrawSunkenFrame(HDC dc, const RECT& rect);
// Clips to the rectangle and returns the clip region that was there (null
// when there was none); PopClipRect puts it back and deletes it.
HRGN PushClipRect(HDC dc, const RECT& rect);
void PopClipRect(HDC dc, HRGN saved);
// Copies the bitmap stretched to the rectangle, or at its own size centred
// in it.
void BlitBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, bool stretch, DWORD rasterOperation);
// Fills with Palette entry 0, the chart background.
void FillBackground(HDC dc, const RECT& rect);
// Code page 932 text on the chart background in its contrast colour.
void DrawContrastText(HDC dc, const char* text, const RECT& rect, UINT format);
// The value in thousands groups in a framed box centred on x (x >= 1) or,
// for x < 1, on y; returns the box.
RECT DrawBoxedNumber(HDC dc, int32_t value, int x, int y, const RECT& rect);
// The width of code page 932 text in the font selected into the DC passed
// as context: a MeasureTextWidth.
int MeasureWithDc(const char* text, int length, void* context);
// FormatThousandsToFit measured with the DC's font.
int FormatThousandsToFit(HDC dc, int64_t value, char* out, size_t size, int width, const ThousandsUnitWords& words);
