/*
 * Sets the marks, enabled states and texts of the program's menus and adds the items that depend
 * on the selected chart, the trend line or the groups. Such an item's id is the base of a range
 * plus a bit number or a table index, and the shared records here keep what was offered, so that a
 * later command can be turned back into its meaning or refused. Each rebuild first removes the
 * items added before and resets their record. The stock pop-up's group marks read the table that
 * the group rebuild fills, so that rebuild has to come first.
 */
#include "app/MenuState_win.h"

#include "analysis/ExtractConditionText.h"
#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/FrameGroups.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/MenuTexts.h"
#include "app/TessaroCommands_win.h"
#include "app/TimeBackMode.h"
#include "chart/Memos.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "chart/UiWords.h"
#include "online/RssLink.h"
#include "platform/Cp932_win.h"
#include "platform/MenuItems_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Translates the offset of a sort-key or group item's id into the operand code or group it stands
// for; the counts say how much of each table is valid.
RuntimeMenuTables g_runtimeMenus = {};
// Slot, pane and bits of the pane options, then line and bits of the sub-lines. A -1 means that
// nothing is built.
RuntimeItemsBuilt g_runtimeItemsBuilt = {-1, -1, 0, -1, 0};
// The line, slot and pane the trend-line pop-up was last prepared for.
TrendLinePopupTarget g_trendLinePopupTarget = {-1, -1, -1};

namespace {

// Lengths of the fixed part of each menu. Items from this position on are deleted at every
// rebuild, so a change to the menu resource must be matched here.
constexpr int kIndicatorMenuItems = 20;    // the moves, the deletion, a separator and the fourteen kinds
constexpr int kMovePopupItems = 5;
constexpr int32_t kDataSourceBroker = 2;
constexpr int kLogFontFaceOffset = 28;     // lfFaceName within the stored LOGFONTA
constexpr int kLogFontFaceBytes = 32;
// The face name is the last field: 28 + 32 = 60 bytes have to make up the whole stored font.
static_assert(kLogFontFaceOffset + kLogFontFaceBytes == kLogFontBytes);

// The tests for a broker source and for a stored login are separate, since some items need the one
// and some the other.
bool IsBrokerSource() { return g_privateSettings.dataSource == kDataSourceBroker; }
// The broker's login block holds a login once the broker settings stored one.
bool IsBrokerLoginEnabled() { return g_privateSettings.brokerLogin[0] != 0; }

void SetEnabled(HMENU menu, int id, bool on) { SetMenuEnabled(menu, id, on); }

// Writes both halves of the state, so an item whose rule gives false for checked also loses an
// earlier mark.
void SetState(HMENU menu, int id, MenuItemState state)
{
    SetEnabled(menu, id, state.enabled);
    SetMenuCheck(menu, id, state.checked);
}

// The text alone; the item keeps its id, state and submenu.
void SetText(HMENU menu, int id, const char* text)
{
    if (!menu) return;
    // Held in a named string because dwTypeData points into its buffer until the call has
    // returned.
    std::wstring wide = WideFromCp932(text);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    SetMenuItemInfoW(menu, static_cast<UINT>(id), FALSE, &info);
}

// The n-th item with a submenu, counted from 0.
HMENU NthSubMenu(HMENU menu, int n)
{
    if (!menu) return nullptr;
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position) {
        HMENU sub = GetSubMenu(menu, position);
        // n counts down only at items that have a submenu, because the test of sub comes first.
        // With submenus at positions 0, 3 and 4, n = 2 falls to 1 at position 0 and to 0 at
        // position 3, and position 4 is returned.
        if (sub && n-- == 0) return sub;
    }
    return nullptr;
}

int PositionOfSubMenu(HMENU menu)
{
    // GetMenuItemCount gives -1 for a null menu, so the loop does not run and the answer is -1.
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position)
        if (GetSubMenu(menu, position)) return position;
    return -1;
}

int PositionOfCommand(HMENU menu, int id)
{
    // GetMenuItemID gives -1 for an item that opens a submenu, which matches no command id, so
    // such items are passed over.
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position)
        if (static_cast<int>(GetMenuItemID(menu, position)) == id) return position;
    return -1;
}

const char* PeriodUnit(int32_t period)
{
    // Any period other than 1 or 2 is worded as days.
    return period == 1 ? g_uiWords.week : period == 2 ? g_uiWords.month : g_uiWords.day;
}

const IndicatorParams& ParamsOf(const ChartSlot& chart)
{
    // A period out of range takes the nearest parameter set instead of reading outside the array.
    // The result refers to the live settings and is not a copy.
    return g_settings.indicatorParams[std::clamp(chart.period, 0, kChartPeriods - 1)];
}

// Null for a slot that is not on screen; PaneOf accepts that null, so the two can be chained.
const ChartSlot* ShownChart(int slot) { return IsShownSlot(slot) ? &CurrentSlot(slot) : nullptr; }

// The pane of a shown chart, -1 for none (also for a chart left without panes).
int PaneOf(const ChartSlot* chart, int pane) { return chart && pane >= 0 && pane < ChartPaneCount(*chart) ? pane : -1; }

// A separator, then the items of the list (a separator of the list keeps
// its bit unused); returns the bits offered.
uint32_t AppendRuntimeItems(HMENU menu, int firstId, const RuntimeMenuItem* items, int count, uint32_t checkedBits)
{
    // Without items not even the leading separator is added.
    if (!menu || count <= 0) return 0;
    uint32_t offered = 0;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (int k = 0; k < count; ++k) {
        const RuntimeMenuItem& item = items[k];
        // A bit outside 0 to 31 is treated as a separator, which also keeps the shifts below
        // within 32 bits.
        if (item.separator || item.bit < 0 || item.bit >= 32) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const bool checked = (checkedBits >> item.bit) & 1u;
        AppendMenuW(menu, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(firstId + item.bit),
                    WideFromCp932(item.text).c_str());
        // Items with bits 0 and 3 get the ids firstId and firstId + 3 and return 1 + 8 = 9.
        offered |= 1u << item.bit;
    }
    return offered;
}

// --- Main-menu states that no row's rule sets -----------------------------------

// "書体を指定(&S)..." with the stored font's face, when it has one.
void SetFontItemText(HMENU menu, int id, const uint8_t (&font)[kLogFontBytes])
{
    char text[160];
    // The face lies 28 bytes into the stored font, and its field size is passed along as the limit
    // for reading it.
    FormatFontItemText(reinterpret_cast<const char*>(font) + kLogFontFaceOffset, kLogFontFaceBytes, text, sizeof text);
    SetText(menu, id, text);
}

bool TimeBack() { return IsTimeBackModeOn(); }
MenuItemState NotInTimeBackItem() { return {!TimeBack(), false}; }
// A zero first byte of the face name means that no font is stored.
bool FaceSet(const uint8_t (&font)[kLogFontBytes]) { return font[kLogFontFaceOffset] != 0; }
// Used for the main menu and the chart pop-up alike, so both offer a new memo under the same
// condition: a selected pane that is really shown.
MenuItemState NewMemoState()
{
    return {PaneOf(ShownChart(g_frame.selectedSlot), g_frame.selectedPane) >= 0, false};
}

// The state is a function, not a value, so it is worked out afresh each time the menus are
// updated. The lambdas in the table must capture nothing, or they would not convert to this
// pointer.
struct MainMenuRule {
    int id;
    MenuItemState (*state)();
};
// One row for each item whose enabled state and mark follow directly from settings or program
// state. A new item of that sort needs only a row.
const MainMenuRule kMainMenuRules[] = {
    {ID_FILE_RSS_RECEIVE, [] { return MenuItemState{!TimeBack(), IsRssLinkOpen()}; }},
    {ID_FILE_RSS_SETTINGS, NotInTimeBackItem},
    {ID_FILE_REALTIME,
     [] { return MenuItemState{!TimeBack() && IsBrokerLoginEnabled(), g_privateSettings.realtimeFeedOn != 0}; }},
    {ID_FILE_REALTIME_SETTINGS, NotInTimeBackItem},
    {ID_FILE_AUTO_HISTORY, [] { return MenuItemState{!TimeBack() && IsBrokerSource(), g_privateSettings.autoPastFetchOn != 0}; }},
    {ID_FILE_DOWNLOAD_PRICES, NotInTimeBackItem},
    {ID_FILE_DOWNLOAD_STOCK_INFO, NotInTimeBackItem},
    {ID_FILE_RELOAD_3_MONTHS, [] { return MenuItemState{!TimeBack() && !IsBrokerSource(), false}; }},
    {ID_FILE_RELOAD_ALL_PRICES, [] { return MenuItemState{!TimeBack() && !IsBrokerSource(), false}; }},
    {ID_FILE_RELOAD_BROKER_HISTORY, [] { return MenuItemState{!TimeBack() && IsBrokerSource(), false}; }},
    {ID_FILE_REMOVE_BAD_RECORDS, NotInTimeBackItem},
    {ID_FILE_DELETE_DATE, NotInTimeBackItem},
    {ID_FILE_RESTORE, NotInTimeBackItem},
    {ID_VIEW_GROUP_LIST, [] { return MenuItemState{true, g_settings.groupListShown != 0}; }},
    {ID_VIEW_GUIDE_LINES, [] { return MenuItemState{true, g_settings.guideLineShown != 0}; }},
    {ID_VIEW_SPLIT_ADJUSTED, [] { return MenuItemState{true, g_settings.splitAdjusted != 0}; }},
    {ID_VIEW_WEEK_SEPARATORS, [] { return MenuItemState{true, g_settings.weekSeparators != 0}; }},
    {ID_VIEW_TICK_GRID, [] { return MenuItemState{true, g_settings.gridAtEveryTick != 0}; }},
    {ID_VIEW_FULL_LINE_RANGE, [] { return MenuItemState{true, IsTrendLineFullRange()}; }},
    {ID_VIEW_AVERAGE_LINES, [] { return MenuItemState{true, g_settings.ladderAverageShown != 0}; }},
    {ID_VIEW_AVERAGE_VALUES, [] { return MenuItemState{true, g_settings.ladderValuesShown != 0}; }},
    {ID_VIEW_EXIT_PROFIT, [] { return MenuItemState{true, g_settings.exitProfitShown != 0}; }},
    {ID_OPTIONS_PARAMETERS, NotInTimeBackItem},
    {ID_OPTIONS_PALETTE, NotInTimeBackItem},
    {ID_OPTIONS_PANE_HEIGHTS, NotInTimeBackItem},
    {ID_OPTIONS_GROUP_SETTINGS, NotInTimeBackItem},
    {ID_OPTIONS_GROUP_MOVE_COPY, NotInTimeBackItem},
    {ID_OPTIONS_SIMULATOR, NotInTimeBackItem},
    {ID_OPTIONS_SCENARIOS, NotInTimeBackItem},
    {ID_OPTIONS_CHART_FONT_RESET, [] { return MenuItemState{FaceSet(g_privateSettings.programFont), false}; }},
    {ID_OPTIONS_MEMO_FONT_RESET, [] { return MenuItemState{FaceSet(g_privateSettings.memoFont), false}; }},
    {ID_FILE_AUTO_ORDER_SWITCH, [] { return MenuItemState{!TimeBack(), g_privateSettings.autoOrderSwitch != 0}; }},
    {ID_FILE_AUTO_ORDER_STATUS, [] { return MenuItemState{!TimeBack() && g_privateSettings.autoOrderSwitch != 0, false}; }},
    {ID_OPTIONS_RECALCULATE,
     [] { return MenuItemState{g_settings.recalculationNeeded != 0 || g_settings.scenarioStale != 0, false}; }},
    {ID_OPTIONS_SNAP_TO_PRICE, [] { return MenuItemState{true, g_settings.snapLinesToTicks == 1}; }},
    {ID_EDIT_REDO, [] { return MenuItemState{false, false}; }},
    {ID_EDIT_PASTE, [] { return MenuItemState{false, false}; }},
    {ID_EDIT_SELECT_ALL, [] { return MenuItemState{false, false}; }},
    {ID_EDIT_COPY_PICTURE, [] { return MenuItemState{true, false}; }},
    {ID_EDIT_DELETE,
     [] { return MenuItemState{(g_trendLines && g_trendLines->selectedCount > 0) || IsAnyMemoSelected(), false}; }},
    {ID_EDIT_TIDY_TREND_LINES, [] { return MenuItemState{g_trendLines && g_trendLines->count > 0, false}; }},
    {ID_EDIT_NEW_MEMO, NewMemoState},
};

}  // namespace

void UpdatePastPriceItems()
{
    // Both conditions are needed: the broker as data source and fetching allowed. The command
    // appears in two pop-ups, which are kept alike.
    const bool usable = IsBrokerSource() && g_privateSettings.brokerFetchAllowed != 0;
    SetEnabled(g_frameWindows.chartPopup, ID_STOCK_FETCH_PAST_PRICES, usable);
    SetEnabled(g_frameWindows.stockPopup, ID_STOCK_FETCH_PAST_PRICES, usable);
}

// Call it again when the selected pane, its kind or its options change, since the items and their
// marks are fixed when they are added.
void BuildPaneOptionItems()
{
    FrameWindows& w = g_frameWindows;
    DeleteMenuItemsFrom(w.indicatorMenu, kIndicatorMenuItems);
    DeleteMenuItemsFrom(w.chartIndicatorMenu, kIndicatorMenuItems);
    DeleteMenuItemsFrom(w.movePopup, kMovePopupItems);
    // Reset before the early returns below, so that a menu left without options also has no bit
    // that counts as live.
    g_runtimeItemsBuilt.optionSlot = g_runtimeItemsBuilt.optionPane = -1;
    g_runtimeItemsBuilt.optionBits = 0;
    const ChartSlot* chart = ShownChart(g_frame.selectedSlot);
    const int pane = PaneOf(chart, g_frame.selectedPane);
    // A pane of 0 or more implies a chart, so the pointer needs no test of its own after this.
    if (pane < 0) return;
    RuntimeMenuItem items[kMaxRuntimeItems];
    const int count = PaneOptionMenuItems(chart->paneKinds[pane], ParamsOf(*chart), PeriodUnit(chart->period), items);
    if (count == 0) return;
    uint32_t offered = 0;
    // The three menus get the same items with the same ids. The bits are joined with OR because a
    // missing menu returns 0 while another still offers them.
    for (HMENU menu : {w.indicatorMenu, w.chartIndicatorMenu, w.movePopup})
        offered |= AppendRuntimeItems(menu, ID_RANGE_PANE_OPTION, items, count, chart->paneOptions[pane]);
    // The sub-line fields are carried over, as they describe the trend-line pop-up, which this
    // rebuild leaves alone.
    g_runtimeItemsBuilt = {g_frame.selectedSlot, pane, offered, g_runtimeItemsBuilt.subLineLine,
                           g_runtimeItemsBuilt.subLineBits};
}

void ApplyMainMenuStates(HMENU mainMenu)
{
    if (!mainMenu) return;
    for (const MainMenuRule& rule : kMainMenuRules) SetState(mainMenu, rule.id, rule.state());
    // The table covers the main menu only; the chart pop-up has its own copy of this item.
    SetState(g_frameWindows.chartPopup, ID_EDIT_NEW_MEMO, NewMemoState());
    // The undo item names what would be undone, so its text is set again at each update.
    SetText(mainMenu, ID_EDIT_UNDO, UndoItemText(static_cast<int32_t>(CurrentUndoKind())));
    SetFontItemText(mainMenu, ID_OPTIONS_MEMO_FONT, g_privateSettings.memoFont);
    SetFontItemText(mainMenu, ID_OPTIONS_CHART_FONT, g_privateSettings.programFont);
}

// Empties the three submenus and both tables, then refills them together. The submenus are found
// by their order among the items that have one, so moving them in the resource would fill the
// wrong menu.
void RebuildGroupMenus()
{
    HMENU sortKeys = NthSubMenu(g_frameWindows.groupPopup, 0);
    HMENU toGroup = NthSubMenu(g_frameWindows.groupPopup, 2);
    HMENU stockGroups = NthSubMenu(g_frameWindows.stockPopup, 0);
    for (HMENU menu : {sortKeys, toGroup, stockGroups}) DeleteMenuItemsFrom(menu, 0);
    // The tables are filled even where a submenu is missing, so offsets do not depend on which
    // menus exist.
    RuntimeMenuTables& tables = g_runtimeMenus;
    tables.sortKeyCount = 0;
    tables.groupCount = 0;
    // The sort keys stay below the group ranges whatever the operand list holds.
    const int keyRoom = std::min<int>(kSortKeyItems, static_cast<int>(std::size(tables.sortKeys)));
    auto addKey = [&](int code) {
        char name[kOperandNameBytes];
        GetOperandName(g_settings.indicatorParams, code, name, sizeof name);
        if (tables.sortKeyCount >= keyRoom || strcmp(name, "???") == 0) return;
        if (sortKeys)
            AppendMenuW(sortKeys, MF_STRING, static_cast<UINT_PTR>(ID_RANGE_SORT_KEY + tables.sortKeyCount),
                        WideFromCp932(name).c_str());
        // The stock code is stored as 0xFFFF, apart from the item operands, which keep their own
        // code.
        tables.sortKeys[tables.sortKeyCount++] = code == kOperandStockCode ? 0xFFFF : static_cast<uint16_t>(code);
    };
    // Added first so that it heads the list.
    addKey(kOperandStockCode);
    for (int code = 0; code < kItemOperandCodes; ++code) addKey(code);

    // The smaller of id range and table size is the limit; groups beyond it are left out.
    const int groupRoom = std::min<int>(kGroupFromListItems, static_cast<int>(std::size(tables.groups)));
    for (int group = 0; group < FrameGroupCount() && tables.groupCount < groupRoom; ++group) {
        // Automatic groups are skipped, so an item's offset is not its group number. With groups
        // 0, 1 and 2 of which 1 is automatic, offset 0 means group 0 and offset 1 means group 2.
        if (FrameGroupIsAutomatic(group)) continue;
        const std::wstring name = WideFromCp932(FrameGroupName(group));
        const int k = tables.groupCount++;
        // One table serves both submenus: their items share the offset k and differ only in the
        // base of the id.
        tables.groups[k] = static_cast<int16_t>(group);
        if (toGroup) AppendMenuW(toGroup, MF_STRING, static_cast<UINT_PTR>(ID_RANGE_GROUP_FROM_LIST + k), name.c_str());
        if (stockGroups)
            AppendMenuW(stockGroups, MF_STRING, static_cast<UINT_PTR>(ID_RANGE_GROUP_FROM_CHART + k), name.c_str());
    }
}

void UpdateStockPopup()
{
    HMENU popup = g_frameWindows.stockPopup;
    const ChartSlot* chart = ShownChart(g_frame.selectedSlot);
    if (!popup || !chart) return;
    const bool timeBack = TimeBack();
    // Offered only while the stock has no row in the chart's group, so it cannot be used to add
    // the stock there twice.
    SetEnabled(popup, ID_STOCK_ADD_TO_ITS_GROUP, !timeBack && FrameGroupRowOf(chart->group, chart->code) < 0);
    HMENU groups = NthSubMenu(popup, 0);
    const int count = std::min<int>(g_runtimeMenus.groupCount, static_cast<int>(std::size(g_runtimeMenus.groups)));
    for (int k = 0; k < count; ++k) {
        const int id = ID_RANGE_GROUP_FROM_CHART + k;
        // The mark shows that the stock is in the group. Time-back mode greys the items but leaves
        // the marks readable.
        SetState(groups, id, {!timeBack, FrameGroupRowOf(g_runtimeMenus.groups[k], chart->code) >= 0});
    }
}

// Prepares the pop-up for one line: the target is noted, the added items go, the marks follow the
// record, and the ladder or sub-line items follow the pane. The record of sub-lines is cleared
// first, so each early return leaves none live.
void UpdateTrendLinePopup(HMENU popup, int32_t line, int slot, int pane)
{
    g_trendLinePopupTarget = {line, slot, pane};
    g_runtimeItemsBuilt.subLineLine = -1;
    g_runtimeItemsBuilt.subLineBits = 0;
    if (!popup) return;
    // The template ends with the delete item; anything after it was added.
    const int templateEnd = PositionOfCommand(popup, ID_EDIT_DELETE);
    // Without the delete item the position is -1, and deleting from -1 + 1 = 0 would empty the
    // whole menu; hence the test.
    if (templateEnd >= 0) DeleteMenuItemsFrom(popup, templateEnd + 1);
    if (!g_trendLines || line < 0 || line >= g_trendLines->count) return;
    const TrendLineRecord& record = g_trendLines->records[line];

    SetMenuCheck(popup, ID_LINE_WIDTH_1, record.penWidth == 1);
    // A stored width of 0 is shown as width 2.
    SetMenuCheck(popup, ID_LINE_WIDTH_2, record.penWidth == 2 || record.penWidth == 0);
    SetMenuCheck(popup, ID_LINE_WIDTH_3, record.penWidth == 3);
    SetMenuCheck(popup, ID_LINE_LABEL_RIGHT, record.labelSide == 1);
    SetMenuCheck(popup, ID_LINE_LABEL_LEFT, record.labelSide == 2);
    SetMenuCheck(popup, ID_LINE_LABEL_BOTH, record.labelSide == 0);
    SetMenuCheck(popup, ID_LINE_LABEL_NONE, record.labelSide == 3);
    SetMenuCheck(popup, ID_LINE_WATCH_LOWER, record.alertKind == 1);
    SetMenuCheck(popup, ID_LINE_WATCH_UPPER, record.alertKind == 2);
    SetMenuCheck(popup, ID_LINE_WATCH_DATE, record.alertKind == 3);
    SetMenuCheck(popup, ID_LINE_WATCH_NONE, record.alertKind == 0);
    // Notification needs a watch. Without one the item is grey and unmarked, though the record's
    // own notify value stays as it is.
    SetState(popup, ID_LINE_NOTIFY, {record.alertKind != 0, record.notify != 0 && record.alertKind != 0});
    SetMenuCheck(popup, ID_LINE_LOCK, record.locked == 1);
    const bool rung = record.buyRung != 0 || record.shortRung != 0;
    // Equal dates at both ends make the line vertical. Such a line can be watched for its date
    // only, any other for a price above or below, and a line that is a rung for none of them.
    const bool vertical = record.date1 == record.date2;
    SetEnabled(popup, ID_LINE_WATCH_DATE, !rung && vertical);
    SetEnabled(popup, ID_LINE_WATCH_UPPER, !rung && !vertical);
    SetEnabled(popup, ID_LINE_WATCH_LOWER, !rung && !vertical);
    // A single value can be edited only where both ends have the same one, as on a horizontal
    // line.
    SetEnabled(popup, ID_LINE_EDIT_VALUE, record.value1 == record.value2);

    const ChartSlot* chart = ShownChart(slot);
    const int shownPane = PaneOf(chart, pane);
    // The marks above need only the line; everything below also needs the pane it was clicked in.
    if (shownPane < 0) return;
    const int32_t kind = chart->paneKinds[shownPane];
    const int ladder = PositionOfSubMenu(popup);
    const bool pricePane = kind == kPaneCandles || kind == kPaneIchimoku;
    // Only a real stock's price pane can hold a position-averaging ladder.
    const bool ladderUsable = pricePane && chart->code != kReferenceIndexCode;
    if (ladder >= 0) {
        // The ladder menu is built only where it is usable, because && stops at the first false. A
        // failed build greys the item just as an unsuitable pane does.
        const bool built = ladderUsable && BuildTessaroMenu(GetSubMenu(popup, ladder), line);
        // Addressed by position, as an item that opens a submenu is found here by its place and
        // not by a command id.
        EnableMenuItem(popup, static_cast<UINT>(ladder), MF_BYPOSITION | (built ? MF_ENABLED : MF_GRAYED));
    }
    // Price panes end here and get no sub-line items.
    if (pricePane) return;
    RuntimeMenuItem items[kMaxRuntimeItems];
    const int count = SubLineMenuItems(kind, ParamsOf(*chart), PeriodUnit(chart->period), items);
    if (count == 0) return;
    // The record's mask supplies the marks: a mask of 5 marks the items of bits 0 and 2, as far as
    // they are offered.
    g_runtimeItemsBuilt.subLineBits = AppendRuntimeItems(popup, ID_RANGE_LINE_SUBLINE, items, count, record.subLineMask);
    g_runtimeItemsBuilt.subLineLine = line;
}

// A command may arrive after the selection has moved on. The item counts only if its bit was
// offered and the selected slot and pane are still those it was built for. The range test comes
// first because it guards the shift.
bool IsPaneOptionItemLive(int bit)
{
    const RuntimeItemsBuilt& built = g_runtimeItemsBuilt;
    return bit >= 0 && bit < 32 && ((built.optionBits >> bit) & 1u) && built.optionSlot == g_frame.selectedSlot &&
           built.optionPane == g_frame.selectedPane;
}

bool IsSubLineItemLive(int bit)
{
    const RuntimeItemsBuilt& built = g_runtimeItemsBuilt;
    // The test for a line of 0 or more keeps the -1 of an unbuilt menu from matching a picked line
    // of -1.
    return bit >= 0 && bit < 32 && ((built.subLineBits >> bit) & 1u) && built.subLineLine >= 0 &&
           built.subLineLine == PickedTrendLine();
}
