// velmora_gui_driver popups <data folder> <output folder>
//   The pop-ups of a left press with real input, on one chart of a demo
//   stock in a manual group: a press on the chart's title opens the stock
//   pop-up, whose items register the stock in the chart's group, in another
//   group of its submenu and open the quote page; each later press finds
//   the items greyed and checked as the stock's groups now say. A press on
//   a pane's menu button opens the pane pop-up, which moves the pane down
//   and switches an option of the candle pane. Then the chart font is
//   chosen through the real font dialog and the charts take it. Each item
//   is chosen in the open menu with the pointer by a second thread, the
//   "hand". Screenshots: each pop-up open, the charts in the chosen face.
#include "GuiSupport_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands_win.h"
#include "app/FrameGroups.h"
#include "app/FrameLayout.h"
#include "app/FrameState.h"
#include "app/MenuState_win.h"
#include "app/Frame_win.h"
#include "app/MouseDrag.h"
#include "app/PatternCommands.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "demodata/DemoChart.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"
#include "../../support/DialogAnswers_win.h"

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kStepMs = 10000;   // the longest wait of one step
constexpr int kChartGroup = kFirstNumberedGroup + 1;   // a manual group the stock is not in
constexpr int kOtherGroup = kFirstNumberedGroup + 2;

// What the hand does in an open pop-up and what it saw there.
struct MenuVisit {
    std::string shot;          // the open pop-up's picture
    int item;                  // the command to choose
    bool inSubmenu;            // the item lies in the pop-up's submenu
    std::vector<int> watched;  // items whose states are read
    // Seen:
    bool opened = false;
    bool chosen = false;
    std::vector<UINT> states{};
    bool done = false;
};

// In the hand's thread while the program's thread runs the pop-up: the
// pressing button released, the states read and the picture taken, the
// item (in the submenu when asked) pointed at and clicked, and the menu
// gone. Whatever fails, the button ends released and no menu stays open.
void Hand(MenuVisit* visit)
{
    HWND window = nullptr;
    visit->opened = HandWaitUntil([&] { return (window = VisibleMenuWindow()) != nullptr; }, kStepMs);
    HandButton(false);
    if (visit->opened) {
        HMENU menu = MenuOfWindow(window);
        for (int id : visit->watched) visit->states.push_back(GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND));
        ShootMenu(window, visit->shot);
        HWND target = window;
        if (visit->inSubmenu) {
            target = HandOpenSubmenu(window, SubmenuItemPosition(menu));
            if (target) ShootMenu(target, visit->shot.substr(0, visit->shot.size() - 4) + "-submenu.bmp");
        }
        visit->chosen = target && HandChooseMenuItem(target, MenuItemPosition(MenuOfWindow(target), visit->item)) &&
                        HandWaitUntil([&] { return VisibleMenuCount() == 0; }, kStepMs);
        HandCloseMenus();
    }
    visit->done = true;
}

// A real press at the client point (a button's or the title's middle) with
// the hand working the pop-up; true when the command's effect followed.
bool PressAndPick(HWND frame, POINT client, MenuVisit* visit, const std::function<bool()>& effect, const char* what)
{
    std::thread hand(Hand, visit);
    MovePointerTo(ClientPoint(frame, client.x, client.y));
    LeftButton(true);
    const bool followed = RunProgramUntil([&] { return visit->done && effect(); }, 3 * kStepMs);
    RunProgramUntil([&] { return visit->done; }, 3 * kStepMs);
    hand.join();
    char line[200];
    snprintf(line, sizeof line, "%s: the pop-up opened", what);
    Check(visit->opened, line);
    snprintf(line, sizeof line, "%s: the item was chosen and its command ran", what);
    Check(visit->chosen && followed, line);
    return followed;
}

bool Grey(const MenuVisit& visit, size_t k) { return k < visit.states.size() && (visit.states[k] & MF_GRAYED) != 0; }
bool Ticked(const MenuVisit& visit, size_t k) { return k < visit.states.size() && (visit.states[k] & MF_CHECKED) != 0; }

int GroupItemOf(int group)
{
    for (int k = 0; k < g_runtimeMenus.groupCount; ++k)
        if (g_runtimeMenus.groups[k] == group) return ID_RANGE_GROUP_FROM_CHART + k;
    return -1;
}

std::string s_openedAddress;
void RecordAddress(const char* address) { s_openedAddress = address; }

// A point inside the chart's title, clear of its margin handle; the n-th
// press lies 30 pixels right of the one before, so that two presses never
// make a double-click.
POINT TitlePoint(int n)
{
    const ChartLayout& layout = SlotView(0)->layout;
    const ChartRect& title = layout.titleRect;
    const POINT point = {title.left + 40 + 30 * n, (title.top + title.bottom) / 2};
    Check(IsPointInRect(title, point.x, point.y) &&
              !IsPointInRect(RightMarginHandle(layout, CurrentSlot(0).rightMargin), point.x, point.y),
          "the title point lies in the title, off the margin handle");
    return point;
}

POINT PaneButtonPoint(int pane)
{
    const ChartRect button = PaneMenuButton(SlotView(0)->layout.panes[pane]);
    return POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
}

bool Member(int group, PackedStockCode code) { return FrameGroupRowOf(group, code) >= 0; }

void CheckStockPopup(HWND frame, const std::string& out, PackedStockCode code)
{
    const int otherItem = GroupItemOf(kOtherGroup), chartItem = GroupItemOf(kChartGroup);
    Check(otherItem > 0 && chartItem > 0, "both manual groups are in the stock pop-up's submenu");
    if (otherItem < 0 || chartItem < 0) return;
    MenuVisit add{out + "\\01-stock-popup.bmp", ID_STOCK_ADD_TO_ITS_GROUP, false, {ID_STOCK_ADD_TO_ITS_GROUP, chartItem}};
    PressAndPick(frame, TitlePoint(0), &add, [&] { return Member(kChartGroup, code); }, "title press, register in its group");
    Check(!Grey(add, 0) && !Ticked(add, 1), "before: the register item usable, the chart's group unchecked");
    Check(g_frame.selectedSlot == 0 && g_frame.selectedPane == -1, "the title press selected the chart, no pane");

    MenuVisit other{out + "\\02-stock-popup-groups.bmp", otherItem, true, {ID_STOCK_ADD_TO_ITS_GROUP, chartItem, otherItem}};
    PressAndPick(frame, TitlePoint(1), &other, [&] { return Member(kOtherGroup, code); }, "title press, register in another group");
    Check(Grey(other, 0) && Ticked(other, 1) && !Ticked(other, 2),
          "after the first: the register item greyed, the chart's group checked, the other not");

    SetShellOpener(RecordAddress);
    s_openedAddress.clear();
    MenuVisit quote{out + "\\03-stock-popup-again.bmp", ID_CHART_QUOTE_PAGE, false, {otherItem}};
    PressAndPick(frame, TitlePoint(2), &quote, [] { return !s_openedAddress.empty(); }, "title press, quote page");
    SetShellOpener(nullptr);
    Check(Ticked(quote, 0), "after the second: the other group checked");
    Check(s_openedAddress.find(CodeText(code)) != std::string::npos, "the quote page of the chart's stock was asked for");
    Note("quote page: %s", s_openedAddress.c_str());
}

void CheckPanePopup(HWND frame, const std::string& out)
{
    MenuVisit down{out + "\\04-pane-popup.bmp", ID_PANE_DOWN, false, {ID_PANE_UP, ID_PANE_DOWN, ID_RANGE_PANE_OPTION}};
    PressAndPick(frame, PaneButtonPoint(1), &down,
                 [] { return CurrentSlot(0).paneKinds[1] == kPaneRsi && CurrentSlot(0).paneKinds[2] == kPaneVolume; },
                 "volume pane's button, one down");
    Check(!Grey(down, 0) && !Grey(down, 1) && down.states.size() == 3 && down.states[2] != static_cast<UINT>(-1),
          "the volume pane moves both ways and offers its option items");
    Check(g_frame.selectedPane == 2, "the selection followed the pane");

    const uint32_t before = CurrentSlot(0).paneOptions[0];
    const int logScale = ID_RANGE_PANE_OPTION + 15;
    MenuVisit option{out + "\\05-candle-pane-popup.bmp", logScale, false, {ID_PANE_TO_TOP, logScale}};
    PressAndPick(frame, PaneButtonPoint(0), &option, [&] { return CurrentSlot(0).paneOptions[0] != before; },
                 "candle pane's button, log scale");
    Check(Grey(option, 0) && !Ticked(option, 1), "the top pane cannot move up; the log scale was off");
    Check(CurrentSlot(0).paneOptions[0] == (before | (1u << 15)), "the log-scale bit alone was switched on");
}

// The font dialog answered in the hand's thread: the face it opened on,
// whether it listed a vertical face, then the first Mincho face.
struct FontVisit {
    std::string out;
    std::wstring opened;
    bool verticalListed = false;
    std::wstring face;
    bool done = false;
};

void NoteOpenedFace(HWND dialog, FontVisit* visit)
{
    HWND faces = GetDlgItem(dialog, cmb1);
    wchar_t text[LF_FACESIZE + 1] = L"";
    GetWindowTextW(faces, text, LF_FACESIZE + 1);
    visit->opened = text;
    for (int k = 0, count = static_cast<int>(SendMessageW(faces, CB_GETCOUNT, 0, 0)); k < count; ++k) {
        wchar_t item[LF_FACESIZE + 1] = L"";
        if (SendMessageW(faces, CB_GETLBTEXTLEN, k, 0) <= LF_FACESIZE)
            SendMessageW(faces, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(item));
        if (item[0] == L'@') visit->verticalListed = true;
    }
    HandSettled(dialog);
    SaveScreenshot(visit->out + "\\06-font-dialog.bmp");
}

// The face the shared UI font was given by the font mapper.
std::wstring UiFontFace()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont);
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return face;
}

void PickMinchoFace(FontVisit* visit)
{
    HWND dialog = nullptr;
    HandWaitUntil(
        [&] {
            dialog = FindWindowW(L"#32770", nullptr);
            return dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, cmb1);
        },
        kStepMs);
    if (dialog) {
        NoteOpenedFace(dialog, visit);
        visit->face = PickFontFace(dialog, {L"Mincho", L"明朝"});
        PostMessageW(dialog, WM_COMMAND, visit->face.empty() ? IDCANCEL : IDOK, 0);
    }
    visit->done = true;
}

void CheckChartFont(HWND frame, const std::string& out)
{
    FontVisit visit;
    visit.out = out;
    const std::wstring inUse = UiFontFace();
    std::thread hand(PickMinchoFace, &visit);
    PostMessageW(frame, WM_COMMAND, ID_OPTIONS_CHART_FONT, 0);
    LOGFONTA stored = {};
    const bool taken = RunProgramUntil(
        [&] {
            memcpy(&stored, g_privateSettings.programFont, sizeof stored);
            return visit.done && stored.lfFaceName[0] != 0;
        },
        3 * kStepMs);
    RunProgramUntil([&] { return visit.done; }, 3 * kStepMs);
    hand.join();
    Note("face in use %s, the dialog opened on %s", Utf8(inUse).c_str(), Utf8(visit.opened).c_str());
    Check(!inUse.empty() && inUse[0] != L'@' && visit.opened == inUse,
          "without a face of its own the font dialog opens on the face the charts are drawn with");
    Check(!visit.verticalListed, "the font dialog lists no vertical face");
    Check(taken && !visit.face.empty(), "the font dialog chose a Mincho face for the charts");
    LOGFONTW made = {};
    GetObjectW(g_sharedGdi.uiFont, sizeof made, &made);
    Check(visit.face == made.lfFaceName, "the charts' font has the chosen face");
    Note("chart face: %s", Utf8(made.lfFaceName).c_str());
    ShotAfterRedraw(out, "07-chart-font.bmp", frame);
}

}  // namespace

int RunPopups(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    const PackedStockCode code = g_stockTable->records[5].info.code;
    for (int group : {kChartGroup, kOtherGroup}) ClearGroupMembers(group);
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 1;
    pattern.slots[0] = DemoChartSlot(code, 0, 5, {{kPaneCandles, 0x3}, {kPaneVolume, 0x1}, {kPaneRsi, 0x1}});
    pattern.slots[0].group = kChartGroup;
    SwitchScreenPattern(0, 1);
    RebuildGroupMenus();   // as the message loop does before it starts
    SetForegroundWindow(frame);
    RunProgramUntil([] { return HasChartContextBuffers(SlotView(0)) && SlotView(0)->layout.panes[1].caption[0]; }, kStepMs);
    Check(!Member(kChartGroup, code) && !Member(kOtherGroup, code), "the stock starts in neither group");
    CheckStockPopup(frame, out, code);
    CheckPanePopup(frame, out);
    CheckChartFont(frame, out);
    return Finish();
}
