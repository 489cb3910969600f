/*
 * Draws a pane's memos into a device context and stores each drawn memo's measured box back into
 * its record. DrawMemos prepares the context once and passes a PaneDrawing through VisitPaneMemos,
 * which calls back with record indexes. Each memo then gets a style, a measuring pass, an optional
 * arrow and its text, in that order, because the frame and the arrow's start depend on the
 * measured size. Fonts and brushes come from the shared set unless a memo needs its own. Memos
 * share one context, so each must leave the memo font selected and the background mode transparent
 * for the next.
 */
#include "chart/MemoDrawing_win.h"

#include "chart/ChartDrawSupport_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/Palette.h"
#include "chart/PaletteDialog_win.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kArrowHeadAngle = 3.14159265358979323846 / 6;   // 30 degrees either side

// How one memo is drawn: its font, line advance, margin and colours.
struct MemoStyle {
    HFONT font;
    // Null unless a custom size made a font; font may also point to the shared memo font, which
    // must not be deleted here.
    HFONT ownFont;        // a custom size's font, deleted after the memo
    int32_t advance;
    int32_t margin;
    COLORREF color;
    // Either borrowed from the named colours or equal to ownBrush, so it is not released by
    // itself.
    HBRUSH frameBrush;
    HBRUSH ownBrush;      // a faded colour's brush, deleted after the memo
};

int32_t FontHeight(HDC dc, HFONT font)
{
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    return metrics.tmHeight;
}

// Starts from the shared font and the settings' spacing, then replaces them for a custom size. The
// margin is half the spacing: a 14-pixel font with spacing 6 gives advance 20 and margin 3.
MemoStyle StyleOf(HDC dc, const MemoRecord& memo)
{
    MemoStyle style = {};
    const int32_t spacing = g_settings.memoLineSpacing;
    style.font = g_sharedGdi.memoFont;
    style.advance = g_sharedGdi.memoMetrics.tmHeight + spacing;
    style.margin = spacing / 2;
    const int colour = MemoColourIndex(memo);
    style.color = kNamedColors[colour].color;
    style.frameBrush = NamedColorBrush(colour);
    if (memo.customSize == 1) {
        int32_t size, customSpacing;
        CustomMemoSize(memo, *g_memoTable, MemoSettingsSizes(), &size, &customSpacing);
        style.ownFont = CreateFixedFont(size);
        // If the font cannot be created the shared one stays, and the height below is measured
        // from whichever font will really draw.
        if (style.ownFont) style.font = style.ownFont;
        style.advance = FontHeight(dc, style.font) + customSpacing;
        style.margin = customSpacing / 2;
        if (size < kFadedMemoSize) {
            style.color = FadeTowardBackground(style.color, PaletteColor(kPaletteBackground));
            style.ownBrush = CreateSolidBrush(style.color);
            style.frameBrush = style.ownBrush;
        }
    }
    // Reached without a brush when the named colour has none or the faded brush failed; ownBrush
    // is still null then, so nothing is lost by setting it.
    if (!style.frameBrush) {
        style.ownBrush = CreateSolidBrush(style.color);
        style.frameBrush = style.ownBrush;
    }
    return style;
}

void ReleaseStyle(const MemoStyle& style)
{
    if (style.ownFont) DeleteObject(style.ownFont);
    if (style.ownBrush) DeleteObject(style.ownBrush);
}

// The line from the anchor clamped into the frame to the anchor, and the
// filled head at the anchor.
void DrawArrow(HDC dc, const RECT& frame, POINT anchor, COLORREF color)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. An anchor inside the frame clamps to itself, which leaves no direction and so no
    // head.
    const POINT from = {std::clamp(anchor.x, frame.left, std::max(frame.left, frame.right)),
                        std::clamp(anchor.y, frame.top, std::max(frame.top, frame.bottom))};
    OwnedPen pen(PS_SOLID, 1, color);
    OwnedBrush brush(color);
    HGDIOBJ previousPen = SelectObject(dc, pen.pen);
    HGDIOBJ previousBrush = SelectObject(dc, brush.brush);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, anchor.x, anchor.y);
    const double dx = double(anchor.x) - from.x, dy = double(anchor.y) - from.y;
    if (dx != 0 || dy != 0) {
        // The angle points from the anchor back toward the frame, and the head's two sides open
        // around it. For a line from (0,0) to (100,0), 8 * cos gives -6.93, cut to -6, so both
        // rear corners lie at x = 94.
        const double back = std::atan2(-dy, -dx);
        POINT head[3] = {anchor, {}, {}};
        for (int side = 0; side < 2; ++side) {
            const double angle = back + (side ? -kArrowHeadAngle : kArrowHeadAngle);
            head[side + 1].x = anchor.x + static_cast<LONG>(kMemoArrowHead * std::cos(angle));
            head[side + 1].y = anchor.y + static_cast<LONG>(kMemoArrowHead * std::sin(angle));
        }
        Polygon(dc, head, 3);
    }
    // The earlier objects go back before the local pen and brush leave scope, as a GDI object must
    // not be deleted while selected.
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
}

void DrawMemoBody(HDC dc, const MemoRecord& memo, const MemoStyle& style, RECT box, const RECT& frame)
{
    const COLORREF background = PaletteColor(kPaletteBackground);
    // A selected memo hides the chart behind its whole frame, so it needs no halo.
    if (memo.selected) {
        OwnedBrush fill(background);
        FillRect(dc, &frame, fill.brush);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, background);
        SetTextColor(dc, style.color);
        DrawMemoText(dc, memo.text, &box, false, style.advance, style.margin);
        // DrawMemos sets this mode just once; left opaque, the next memo's text passes would paint
        // solid cells over the candles.
        SetBkMode(dc, TRANSPARENT);
        OwnedBrush selection(PaletteColor(kPaletteSelection));
        FrameRect(dc, &frame, selection.brush);
        return;
    }
    // A halo of the background colour keeps the text readable over candles.
    SetTextColor(dc, background);
    static constexpr POINT kHalo[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const POINT& shift : kHalo) {
        // DrawMemoText rewrites right and bottom, so each pass gets its own copy of the box.
        RECT moved = box;
        OffsetRect(&moved, shift.x, shift.y);
        DrawMemoText(dc, memo.text, &moved, false, style.advance, style.margin);
    }
    SetTextColor(dc, style.color);
    DrawMemoText(dc, memo.text, &box, false, style.advance, style.margin);
    FrameRect(dc, &frame, style.frameBrush);
}

void DrawOneMemo(HDC dc, MemoRecord* memo, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t last)
{
    const MemoStyle style = StyleOf(dc, *memo);
    SelectObject(dc, style.font);
    int32_t ax, ay;
    MemoAnchorPoint(*memo, slot, ctx, pane, last, &ax, &ay);
    // The corner alone is taken from here; the size is measured again below, as text or font may
    // have changed since the last drawing.
    const ChartRect at = MemoBoxAt(*memo, ax, ay);
    RECT box = {at.left, at.top, at.left, at.top};
    // Measuring uses the selected font, so the style's font must already be in the context.
    DrawMemoText(dc, memo->text, &box, true, style.advance, style.margin);
    // The measured end already includes the left margin: 50 pixels of text with margin 3 measure
    // 53, and the box becomes 59 wide.
    box.right = static_cast<LONG>(std::min<int64_t>(int64_t{box.right} + 2 * int64_t{style.margin}, INT32_MAX));
    // Stored without the frame gap; MemoGeometry takes the box's size from here for hit tests,
    // range widening and re-anchoring.
    memo->box = MemoBox{box.left, box.top, box.right, box.bottom};
    RECT frame = box;
    InflateRect(&frame, kMemoFrameGap, kMemoFrameGap);
    if (memo->arrowHidden == 0)
        DrawArrow(dc, frame, POINT{ax, ay}, memo->selected ? PaletteColor(kPaletteSelection) : style.color);
    DrawMemoBody(dc, *memo, style, box, frame);
    // The memo's own font must be out of the context before ReleaseStyle deletes it.
    SelectObject(dc, g_sharedGdi.memoFont);
    ReleaseStyle(style);
}

// DrawMemos' arguments packed for the visitor's untyped context; the pointers are borrowed for the
// duration of that call.
struct PaneDrawing {
    HDC dc;
    const ChartSlot* slot;
    const ChartView* ctx;
    int pane;
    int32_t last;
};

void DrawVisitedMemo(int32_t index, void* context)
{
    const PaneDrawing& drawing = *static_cast<const PaneDrawing*>(context);
    // The index counts in g_memoTable, so VisitPaneMemos must be given that same table.
    DrawOneMemo(drawing.dc, &MemoRecords(g_memoTable)[index], *drawing.slot, *drawing.ctx, drawing.pane, drawing.last);
}

}  // namespace

COLORREF FadeTowardBackground(COLORREF color, COLORREF background)
{
    // The difference is signed, so it works in both directions: 0 toward 128 gives 76, and 128
    // toward 0 gives 51.
    const auto channel = [](int c, int b) { return static_cast<BYTE>(c + (b - c) * kMemoFadeShare); };
    return RGB(channel(GetRValue(color), GetRValue(background)), channel(GetGValue(color), GetGValue(background)),
               channel(GetBValue(color), GetBValue(background)));
}

void DrawMemoText(HDC dc, const char* text, RECT* rect, bool measureOnly, int32_t lineAdvance, int32_t margin)
{
    std::wstring all = WideFromCp932(text);
    while (!all.empty() && (all.back() == L'\r' || all.back() == L'\n')) all.pop_back();
    LONG widest = 0;
    int lines = 0;
    size_t start = 0;
    // The end is tested after a line is handled, so an empty text still counts as one line and
    // gets a box one advance high.
    while (true) {
        size_t end = all.find(L'\n', start);
        std::wstring line = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        RECT place = {rect->left + margin, rect->top + lines * lineAdvance + margin, 0, 0};
        place.right = place.left;
        place.bottom = place.top;
        // Measured in both modes, since the caller gets the widest line either way; DT_NOPREFIX
        // keeps an ampersand as a character.
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &place, DT_CALCRECT | DT_NOPREFIX);
        widest = std::max(widest, place.right - rect->left);
        if (!measureOnly) DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &place, DT_NOCLIP | DT_NOPREFIX);
        ++lines;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    rect->right = rect->left + widest;
    // With height 14, advance 20 and margin 3, two lines fill rows 3 to 37 of 40, leaving the
    // margin below as well as above.
    rect->bottom = rect->top + lines * lineAdvance;
}

void DrawMemos(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t firstRaw, int32_t last)
{
    const PaneGeometry* geometry = PaneOf(ctx, pane);
    if (!g_memoTable || !geometry || pane >= LayoutPaneCount(slot)) return;
    SavedDc saved(dc);
    // The visitor also yields memos anchored outside the shown bars; clipping leaves just what
    // reaches into the plot.
    ClipTo(dc, geometry->plotRect);
    SetBkMode(dc, TRANSPARENT);
    SelectFont(dc, g_sharedGdi.memoFont);
    PaneDrawing drawing = {dc, &slot, &ctx, pane, last};
    VisitPaneMemos(g_memoTable, slot, ctx, pane, firstRaw, last, DrawVisitedMemo, &drawing);
}
