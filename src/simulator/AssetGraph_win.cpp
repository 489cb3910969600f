// The asset graph window: the plot of AssetGraph.h drawn double-buffered
// on white, two check boxes choosing the lines.
#include "simulator/AssetGraph_win.h"

#include "platform/Cp932_win.h"
#include "simulator/AssetGraph.h"
#include "simulator/AssetGraphTexts.h"
#include "simulator/FloatingWindow_win.h"
#include "simulator/RealSim.h"
#include "simulator/SimSheetView_win.h"
#include "simulator/SimulatorHooks.h"

#include "../../resources/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kGraphClass[] = L"ZO2002TSIMHGRAFWINCLASS";
constexpr int kGraphId = 2006;
constexpr COLORREF kGridColour = RGB(170, 170, 170);
constexpr int kRightShort = 2;
constexpr int kMarkerRadius = 2;
constexpr int kMonthLabelGap = 4;
constexpr int kBoxHeight = 20;

bool s_classRegistered = false;

int TextWidth(HDC dc, const std::wstring& text) { return FloatingTextWidth(dc, text); }

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Dotted grey lines, drawn pixel by pixel: the system's dotted pens differ.
void DottedLine(HDC dc, int x1, int y1, int x2, int y2)
{
    // Serves horizontal and vertical lines alone: when the heights differ, x2 is ignored. Every
    // second pixel is set and the end is left out, so 10 to 15 gives 10, 12 and 14.
    if (y1 == y2) {
        for (int x = x1; x < x2; x += 2) SetPixelV(dc, x, y1, kGridColour);
    } else {
        for (int y = y1; y < y2; y += 2) SetPixelV(dc, x1, y, kGridColour);
    }
}

void DrawCentredText(HDC dc, const char* text, int x, int y)
{
    const std::wstring wide = WideFromCp932(text);
    const int width = TextWidth(dc, wide);
    TextOutW(dc, x - width / 2, y, wide.c_str(), static_cast<int>(wide.size()));
}

// The grid's labels are widest at the ends of the widened range.
int WidestLabel(HDC dc, const RealSimBuffer& buffer)
{
    // Widened on copies, as LayoutAssetGraph does later: the layout needs the column's width, so
    // no GraphPlot exists yet to read the range from. Ends that are not finite are skipped, and a
    // result of 0 leaves the column at its five characters.
    double min = buffer.graphMin, max = buffer.graphMax;
    WidenGraphRange(&min, &max);
    int widest = 0;
    for (double value : {min, max}) {
        if (!std::isfinite(value)) continue;
        char text[kGraphLabelBytes];
        FormatGridLabel(value, text, sizeof text);
        widest = std::max(widest, TextWidth(dc, WideFromCp932(text)));
    }
    return widest;
}

void DrawValueGrid(HDC dc, const GraphPlot& plot, int textHeight)
{
    GridLabel labels[kGraphMaxGridLabels];
    const int count = PlaceGridLabels(plot, textHeight, labels, kGraphMaxGridLabels);
    for (int i = 0; i < count; ++i) {
        char text[kGraphLabelBytes];
        FormatGridLabel(labels[i].value, text, sizeof text);
        const std::wstring wide = WideFromCp932(text);
        RECT cell = {0, labels[i].cellTop, plot.area.left - 4, labels[i].cellBottom};
        DrawTextW(dc, wide.c_str(), -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The line keeps the value's own height even where the label cell was pushed away from the
        // plot's edge.
        const int y = std::clamp(labels[i].y, plot.area.top, plot.area.bottom);
        DottedLine(dc, plot.area.left, y, plot.area.right - kRightShort, y);
    }
}

void DrawDateAxis(HDC dc, const GraphPlot& plot, const SimSheet& sheet, const RealSimBuffer& buffer, int textHeight)
{
    PackedDate start = 0, end = 0;
    // shownView counts from 1 while GetRealSimPeriod is called with an index from 0: view 3 asks
    // for 2. The clamp keeps the index within the simulators.
    const int shown = std::clamp(sheet.shownView, 1, kRealSimulators);
    GetRealSimPeriod(sheet, shown - 1, &start, &end);
    char text[kGraphLabelBytes];
    const int y = plot.area.bottom + 2;
    FormatGraphMonth(start, text, sizeof text);
    DrawCentredText(dc, text, plot.area.left, y);
    FormatGraphMonth(end, text, sizeof text);
    const std::wstring endText = WideFromCp932(text);
    const int endLeft = plot.area.right - TextWidth(dc, endText);
    TextOutW(dc, endLeft, y, endText.c_str(), static_cast<int>(endText.size()));
    if (!plot.drawsLines) return;
    int points[kRealSimMaxPoints / 2];
    const int count = MonthLinePoints(buffer.pointDates, plot.pointCount, points, kRealSimMaxPoints / 2);
    // The start month is centred on the left edge, so half a month text's width to the right of it
    // is already taken.
    int previousRight = plot.area.left + TextWidth(dc, WideFromCp932(text)) / 2;
    for (int i = 0; i < count; ++i) {
        const int x = GraphPointX(plot, points[i]);
        DottedLine(dc, x, plot.area.top, x, plot.area.bottom);
        FormatGraphMonth(buffer.pointDates[points[i]], text, sizeof text);
        const std::wstring wide = WideFromCp932(text);
        const int width = TextWidth(dc, wide);
        // Only the text is dropped, the dotted line stays. A text 30 wide at x 100 spans 85 to
        // 115: it needs the previous one to end by 81 and the end month to start at 119 or later.
        if (x - width / 2 < previousRight + kMonthLabelGap || x + width / 2 + kMonthLabelGap > endLeft) continue;
        TextOutW(dc, x - width / 2, y, wide.c_str(), static_cast<int>(wide.size()));
        previousRight = x - width / 2 + width;
    }
}

void DrawSeries(HDC dc, const GraphPlot& plot, const double* series, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // Large enough because LayoutAssetGraph clamps pointCount to kRealSimMaxPoints.
    POINT points[kRealSimMaxPoints];
    for (int i = 0; i < plot.pointCount; ++i) points[i] = {GraphPointX(plot, i), GraphValueY(plot, series[i])};
    Polyline(dc, points, plot.pointCount);
    // The old pen goes back first: a pen must not be deleted while it is still selected in a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws the text in white one pixel off to each of four sides, then in its colour, which keeps it
// readable over grid and curves. The coloured pass has to come last or the white would cover it.
// It relies on the transparent background mode set by DrawGraph, and it leaves the text colour
// changed.
void DrawHaloText(HDC dc, const std::wstring& text, RECT rect, COLORREF colour)
{
    SetTextColor(dc, RGB(255, 255, 255));
    const int shifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& shift : shifts) {
        RECT moved = {rect.left + shift[0], rect.top + shift[1], rect.right + shift[0], rect.bottom + shift[1]};
        DrawTextW(dc, text.c_str(), -1, &moved, DT_CENTER | DT_NOPREFIX);
    }
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_NOPREFIX);
}

// Places the label clear of what curves holds, which also adds it there for the next call, then
// rings the point itself with a small hollow circle.
void DrawExtremeMarker(HDC dc, const GraphPlot& plot, const RealSimBuffer& buffer, GraphCurves* curves, bool above,
                       COLORREF colour, const RealSimExtreme& extreme, int textHeight)
{
    // A point beyond the drawn series (the series ran out of room) has no place.
    if (!ExtremeIsOnSeries(buffer, extreme.point)) return;
    char text[kGraphLabelBytes];
    FormatExtremeLabel(extreme.value, extreme.date, text, sizeof text);
    const std::wstring wide = WideFromCp932(text);
    RECT measure = {0, 0, 0, 0};
    // DT_CALCRECT only measures: from an origin of 0, right and bottom become the text's width and
    // height. DT_SINGLELINE is left out so that the line break in the label counts.
    DrawTextW(dc, wide.c_str(), -1, &measure, DT_CALCRECT | DT_NOPREFIX);
    const int x = GraphPointX(plot, extreme.point), y = GraphValueY(plot, extreme.value);
    const GraphRect placed =
        PlaceExtremeLabelClear(plot, curves, x, y, measure.right, measure.bottom, textHeight, above);
    DrawHaloText(dc, wide, {placed.left, placed.top, placed.right, placed.bottom}, colour);
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Ellipse leaves out the right and bottom edges, hence the 1: radius 2 at x 100 is passed as
    // 98 to 103 and covers 98 to 102, centred on the point.
    Ellipse(dc, x - kMarkerRadius, y - kMarkerRadius, x + kMarkerRadius + 1, y + kMarkerRadius + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void DrawAxes(HDC dc, const GraphPlot& plot)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Line(dc, plot.area.left, plot.area.top, plot.area.left, plot.area.bottom);
    Line(dc, plot.area.left, plot.area.bottom, plot.area.right, plot.area.bottom);
    SelectObject(dc, old);
}

// Draws from back to front: grid, dates, series, extremes, axes. Line height and label widths are
// measured in the font already selected in dc, so the caller selects it beforehand. The grid and
// date texts use the black set here, before the extremes change the colour.
void DrawGraph(HDC dc, int width, int height, const SimSheet& sheet, const RealSimBuffer& buffer, bool valuation,
               bool cash, int boxesBottom)
{
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int textHeight = std::max<int>(metrics.tmHeight, 1);
    const GraphPlot plot =
        LayoutAssetGraph({width, height, boxesBottom, textHeight, metrics.tmAveCharWidth, WidestLabel(dc, buffer)}, buffer);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawValueGrid(dc, plot, textHeight);
    DrawDateAxis(dc, plot, sheet, buffer, textHeight);
    const bool drawValuation = plot.drawsLines && valuation;
    const bool drawCash = plot.drawsLines && cash && !buffer.cashAccount;
    if (drawValuation) DrawSeries(dc, plot, buffer.valuationSeries, kValuationColour);
    if (drawCash) DrawSeries(dc, plot, buffer.cashSeries, kCashColour);
    GraphCurves curves = {};
    // Both drawn lines are listed before the first label is placed, so the valuation labels keep
    // clear of the cash line too; a line that is not drawn is left out and blocks nothing.
    if (drawValuation) curves.series[curves.count++] = buffer.valuationSeries;
    if (drawCash) curves.series[curves.count++] = buffer.cashSeries;
    if (drawValuation) {
        // The valuation extremes are placed first and the cash labels have to work round them. Two
        // for each line make four at most, which the label array holds.
        DrawExtremeMarker(dc, plot, buffer, &curves, true, kValuationColour, buffer.maxValuation, textHeight);
        DrawExtremeMarker(dc, plot, buffer, &curves, false, kValuationColour, buffer.minValuation, textHeight);
    }
    if (drawCash) {
        DrawExtremeMarker(dc, plot, buffer, &curves, true, kCashColour, buffer.maxCash, textHeight);
        DrawExtremeMarker(dc, plot, buffer, &curves, false, kCashColour, buffer.minCash, textHeight);
    }
    DrawAxes(dc, plot);
}

bool Ticked(HWND box) { return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetCaption(HWND window, const SimSheet& sheet)
{
    char caption[kGraphLabelBytes];
    snprintf(caption, sizeof caption, kTextGraphCaptionSim, sheet.shownView);
    SetWindowTextW(window, WideFromCp932(caption).c_str());
}

int BoxesBottom(const SimSheetView& view)
{
    RECT rect = {0, 0, 0, kBoxHeight};
    if (view.cashBox) {
        GetWindowRect(view.cashBox, &rect);
        // GetWindowRect gives screen coordinates, so the rectangle is turned into the parent's
        // client coordinates as two points. A hidden box keeps its rectangle, so the plot does not
        // move when a cash account hides it.
        MapWindowPoints(nullptr, GetParent(view.cashBox), reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect.bottom;
}

void DrawShownGraph(HWND window, HDC dc, const RECT& client)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    // Set at each paint, so a change of view needs only a repaint to reach the title.
    SetCaption(window, *view->sheet);
    // The all-trades view keeps only the check boxes.
    if (view->sheet->shownView > 0 && view->realSim)
        DrawGraph(dc, client.right, client.bottom, *view->sheet, *view->realSim, Ticked(view->valuationBox),
                  Ticked(view->cashBox), BoxesBottom(*view));
}

HWND CreateBox(HWND window, const char* text, int id, int x, int width, bool ticked)
{
    // An automatic check box flips its own tick, so the click handler has only to repaint and
    // Ticked reads the new state.
    HWND box = CreateWindowExW(0, L"BUTTON", WideFromCp932(text).c_str(),
                               WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_CLIPSIBLINGS, x, 0, width, kBoxHeight,
                               window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                               nullptr);
    if (!box) return nullptr;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(FloatingFont()), FALSE);
    SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

void MakeBoxes(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    view->valuationBox = CreateBox(window, kTextGraphValuationBox, IDC_GRAPH_VALUATION_BOX, 0, 120, true);
    view->cashBox = CreateBox(window, kTextGraphCashBox, IDC_GRAPH_CASH_BOX, 130, 100, false);
}

// A cash account has no cash line: its box is hidden.
void FollowAccount(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    // Hiding leaves the tick as it was, so it is still there when the box shows again; DrawGraph
    // tests cashAccount itself and does not depend on the box being hidden.
    if (view && view->cashBox)
        ShowWindow(view->cashBox, view->realSim && view->realSim->cashAccount ? SW_HIDE : SW_SHOW);
}


LRESULT HandleGraphMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The shared floating-window handler sees each message first, and what it settles does not
    // reach the switch.
    if (HandleFloatingMessage(window, FloatingKind::Graph, message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_CREATE: MakeBoxes(window); return 0;
    case WM_SIZE:
        TakeFloatingSize(window, FloatingKind::Graph);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        FollowAccount(window);
        PaintFloatingWindow(window, DrawShownGraph);
        return 0;
    // Reports the background as erased, so that Windows does not clear it before the paint and
    // make the graph flicker.
    case WM_ERASEBKGND: return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The boxes are the sheet's coloured controls: the sheet sets their colours.
        if (HWND sheet = FindSimSheetWindow(window)) return SendMessageW(sheet, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            InvalidateRect(window, nullptr, FALSE);
            if (HWND sheet = FindSimSheetWindow(window)) FocusSimSheetChild(sheet);
        }
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK AssetGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handlers work on the sheet's view, so while none is found for the window its messages
    // get the default treatment.
    if (!FindSimSheetView(window)) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = HandleGraphMessage(window, message, wParam, lParam);
    // Called once the message is handled and its result kept. Only the message number is used, so
    // it does not matter if handling destroyed the window. The hook may be null.
    if (IsFloatingInputMessage(message) && g_simulatorHooks.noteUserInput) g_simulatorHooks.noteUserInput();
    return result;
}

}  // namespace

bool RegisterAssetGraphClass()
{
    return RegisterFloatingClass(kGraphClass, AssetGraphWndProc, &s_classRegistered);
}

HWND CreateAssetGraphWindow(HWND sheetWindow)
{
    if (!RegisterAssetGraphClass()) return nullptr;
    return CreateFloatingWindow(sheetWindow, FloatingKind::Graph, kGraphClass,
                                WideFromCp932(kTextGraphCaption).c_str(), kGraphId, 0);
}

void ShowAssetGraphWindow(HWND sheetWindow)
{
    // An existing window is reused; when none exists and creation fails, nothing is shown.
    if (!FloatingWindowOf(sheetWindow, FloatingKind::Graph) && !CreateAssetGraphWindow(sheetWindow)) return;
    if (HWND window = ShowFloatingWindow(sheetWindow, FloatingKind::Graph)) RepaintAssetGraph(window);
}

void RepaintAssetGraph(HWND graphWindow)
{
    // InvalidateRect with a null window would invalidate all windows, not none.
    if (!graphWindow) return;
    FollowAccount(graphWindow);
    InvalidateRect(graphWindow, nullptr, FALSE);
}

// Draws the same graph on a device context of the caller's choice without needing the window: the
// ticks and the boxes' bottom, which the window reads from its controls, come as arguments.
void DrawAssetGraph(HDC dc, int width, int height, const SimSheet& sheet, const RealSimBuffer& buffer, bool valuation,
                    bool cash, int boxesBottom)
{
    DrawGraph(dc, width, height, sheet, buffer, valuation, cash, boxesBottom);
}
