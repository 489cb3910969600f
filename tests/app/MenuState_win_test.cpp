// The menus' state on a frame made in this process: a table of frame
// states against the item states read back with GetMenuState; the option
// items of the selected pane; the group menus with only the manual groups;
// the stock pop-up; the trend-line pop-up with its greying and sub-line
// items; and the run-time ids checked against what was built.
#include "analysis/Groups.h"
#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands_win.h"
#include "app/FrameState.h"
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/MenuState_win.h"
#include "app/MenuTexts.h"
#include "app/MenuTextsTexts.h"
#include "app/Startup_win.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Creates a real frame window, writes frame states straight into the global settings, selection
// and tables, and reads the effect back from the live menus. A change shows in a menu after the
// matching updater has run: UpdateMenus, UpdatePatternMenuNames, RebuildGroupMenus,
// UpdateStockPopup or UpdateTrendLinePopup. Items built at run time have ids made of a range start
// plus an index or bit; g_runtimeMenus and g_trendLinePopupTarget record what they were built for,
// and the command tests send such ids to see that stale or unbuilt ones change nothing. Because
// the state is global, each test starts from a reset and ends by discarding the window and freeing
// the tables.
class MenuStateWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both images are zeroed first, so a field that the defaults do not set cannot carry a
        // value over from an earlier test.
        memset(&g_settings, 0, sizeof g_settings);
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        InitDefaultScreenSettings(&g_settings);
        LoadStartupResources(GetModuleHandleW(nullptr));
        // Windows creates a window only of a class that is already registered, so this comes
        // before CreateFrameWindow.
        ASSERT_TRUE(RegisterFrameClasses(GetModuleHandleW(nullptr)));
        // Messages are recorded instead of shown; a real box would hold up the run until someone
        // clicked it.
        g_uiRecordOnly = true;
        ResetUiEventLog();
        // Emptied before the menus are built, so that item numbers from an earlier test's menus do
        // not count as built.
        g_runtimeMenus = RuntimeMenuTables{};
        ASSERT_TRUE(CreateFrameWindow());
        frame_ = g_frameWindows.frame;
        main_ = GetMenu(frame_);
    }
    void TearDown() override
    {
        // The window goes before the tables, so that messages handled during its destruction still
        // find them.
        DiscardFrameWindow();
        // Both free calls run after each test, also where the tables were not allocated or the
        // test has freed them itself.
        FreeGroupTables();
        FreeTrendLineTables();
        SetUndoKind(UndoKind::Nothing);
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
    }
    // GetMenuState also searches submenus by command. For a missing item it returns -1, all bits
    // set, so Grayed and Checked both answer true; where absence is possible, Has must be asked
    // first.
    static bool Grayed(HMENU menu, int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; }
    static bool Checked(HMENU menu, int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0; }
    static bool Has(HMENU menu, int id) { return GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1); }
    // Converts to code page 932, so the result can be compared byte for byte with the text
    // constants. Texts longer than 199 characters would be cut.
    static std::string Text(HMENU menu, int id)
    {
        wchar_t text[200] = {};
        GetMenuStringW(menu, static_cast<UINT>(id), text, 200, MF_BYCOMMAND);
        return Cp932FromWide(text);
    }
    HWND frame_ = nullptr;
    HMENU main_ = nullptr;
};

// One frame state and what one item shows in it.
enum Where { kMain, kChartPopup, kMovePopup };
// One row of the state table. arrange runs on top of freshly reset defaults, so it sets just what
// differs; state is a label for failure messages and may repeat.
struct StateCase {
    const char* state;
    void (*arrange)();
    Where where;
    int id;
    bool enabled;
    bool checked;
};

void NoChart() { g_frame.selectedSlot = -1; }
// The default pattern shows one chart. Slot 2 exists in the array but lies beyond chartCount, so
// it must count as no chart.
void SlotBeyondCount() { g_frame.selectedSlot = 2; }
// Outside the slot array altogether: the index has to be checked before a slot is read with it.
void SlotFarOut() { g_frame.selectedSlot = 1000; }
void Weekly() { CurrentSlot(0).period = 1; }
void Monthly() { CurrentSlot(0).period = 2; }
void Width1() { CurrentSlot(0).barWidth = 1; }
// No item stands for 19 itself: the table expects the width-10 item checked, and the wider command
// greyed as the narrower one is at width 1.
void Width19() { CurrentSlot(0).barWidth = 19; }
void ThreeCharts()
{
    ScreenPattern& pattern = CurrentScreenPattern();
    pattern.chartCount = 3;
    // Copies the first chart, so that the two added charts have valid panes and settings.
    pattern.slots[1] = pattern.slots[2] = pattern.slots[0];
}
void TopPane() { g_frame.selectedPane = 0; }
// Read when the row runs, after the reset, so it follows the default pane count.
void BottomPane() { g_frame.selectedPane = CurrentSlot(0).paneCount - 1; }
// Exactly the count, one past the last pane: the smallest index that must be refused.
void PaneBeyondCount() { g_frame.selectedPane = CurrentSlot(0).paneCount; }
void NegativePane() { g_frame.selectedPane = -1; }
void OnePane()
{
    CurrentSlot(0).paneCount = 1;
    g_frame.selectedPane = 0;
}
// The chart remains but has no pane, so selection 0 is out of range. The kind left in paneKinds[0]
// must not check the candles item, while adding a pane stays possible.
void NoPanes()
{
    CurrentSlot(0).paneCount = 0;
    g_frame.selectedPane = 0;
}
void TimeBackOn() { g_settings.timeBackMode = 1; }
void Broker() { g_privateSettings.dataSource = 2; }
// The past-price item needs both values: the table expects it greyed with dataSource 2 alone.
void BrokerFetching()
{
    g_privateSettings.dataSource = 2;
    g_privateSettings.brokerFetchAllowed = 1;
}
// Time-back outranks the data source: the broker reload that Broker() enables is greyed again.
void BrokerInTimeBack()
{
    Broker();
    TimeBackOn();
}
// Clears both flags, so that each of the next two states has a single cause for enabling the
// recalculation item.
void NothingDue()
{
    g_settings.recalculationNeeded = 0;
    g_settings.scenarioStale = 0;
}
void RecalculationDue()
{
    NothingDue();
    g_settings.recalculationNeeded = 1;
}
void ScenariosStale()
{
    NothingDue();
    g_settings.scenarioStale = 1;
}
// The setting is not a plain yes or no: 1 checks the item, while 2, though not zero, leaves it
// unchecked.
void SnapTwo() { g_settings.snapLinesToTicks = 2; }
void SnapOne() { g_settings.snapLinesToTicks = 1; }
void AutoOrders() { g_privateSettings.autoOrderSwitch = 1; }
void DetailListOff() { g_settings.detailListShown = 0; }
void Nothing() {}

// Both flags are compared in each row, so a row for a greyed item also states that it carries no
// check mark.
const StateCase kStateCases[] = {
    {"no chart", NoChart, kMain, ID_CHART_DAILY, false, false},
    {"no chart", NoChart, kChartPopup, ID_CHART_WIDTH_3, false, false},
    {"no chart", NoChart, kMain, ID_PANE_ADD_CANDLES, false, false},
    {"no chart", NoChart, kMain, ID_CHART_NARROWER, false, false},
    {"no chart", NoChart, kMain, ID_CHART_DELETE, false, false},
    {"no chart", NoChart, kMain, ID_PANE_DELETE, false, false},
    {"no chart", NoChart, kMain, ID_EDIT_NEW_MEMO, false, false},
    {"slot beyond the count", SlotBeyondCount, kMain, ID_CHART_WEEKLY, false, false},
    {"slot far out", SlotFarOut, kChartPopup, ID_PANE_ADD_RSI, false, false},
    {"daily", Nothing, kMain, ID_CHART_DAILY, true, true},
    {"daily", Nothing, kChartPopup, ID_CHART_WEEKLY, true, false},
    {"weekly", Weekly, kChartPopup, ID_CHART_WEEKLY, true, true},
    {"monthly", Monthly, kMain, ID_CHART_MONTHLY, true, true},
    {"monthly", Monthly, kMain, ID_CHART_DAILY, true, false},
    {"width 1", Width1, kMain, ID_CHART_WIDTH_1, true, true},
    {"width 1", Width1, kMain, ID_CHART_NARROWER, false, false},
    {"width 1", Width1, kMain, ID_CHART_WIDER, true, false},
    {"width 19", Width19, kChartPopup, ID_CHART_WIDTH_10, true, true},
    {"width 19", Width19, kMain, ID_CHART_WIDER, false, false},
    {"candles shown", Nothing, kMain, ID_PANE_ADD_CANDLES, true, true},
    {"candles shown", Nothing, kChartPopup, ID_PANE_ADD_RSI, true, true},
    {"no MACD pane", Nothing, kMain, ID_PANE_ADD_MACD, true, false},
    {"one chart", Nothing, kMain, ID_CHART_DELETE, false, false},
    {"one chart", Nothing, kChartPopup, ID_CHART_ADD, true, false},
    {"three charts", ThreeCharts, kChartPopup, ID_CHART_ADD, false, false},
    {"three charts", ThreeCharts, kMain, ID_CHART_DELETE, true, false},
    {"top pane", TopPane, kMovePopup, ID_PANE_UP, false, false},
    {"top pane", TopPane, kMovePopup, ID_PANE_TO_TOP, false, false},
    {"top pane", TopPane, kMain, ID_PANE_DOWN, true, false},
    {"bottom pane", BottomPane, kMovePopup, ID_PANE_TO_BOTTOM, false, false},
    {"bottom pane", BottomPane, kMain, ID_PANE_UP, true, false},
    {"pane beyond the count", PaneBeyondCount, kMain, ID_PANE_DELETE, false, false},
    {"pane beyond the count", PaneBeyondCount, kMain, ID_PANE_UP, false, false},
    {"pane beyond the count", PaneBeyondCount, kMain, ID_EDIT_NEW_MEMO, false, false},
    {"no pane", NegativePane, kMovePopup, ID_PANE_DOWN, false, false},
    {"one pane", OnePane, kMain, ID_PANE_DELETE, false, false},
    {"no panes", NoPanes, kMain, ID_PANE_DELETE, false, false},
    {"no panes", NoPanes, kMain, ID_PANE_ADD_CANDLES, true, false},
    {"no panes", NoPanes, kChartPopup, ID_EDIT_NEW_MEMO, false, false},
    {"top pane", TopPane, kChartPopup, ID_EDIT_NEW_MEMO, true, false},
    {"pattern 1", Nothing, kMain, ID_PATTERN_FIRST, true, true},
    {"pattern 1", Nothing, kMain, ID_PATTERN_FIRST + 1, true, false},
    {"time-back", TimeBackOn, kMain, ID_FILE_DOWNLOAD_PRICES, false, false},
    {"time-back", TimeBackOn, kMain, ID_FILE_DOWNLOAD_STOCK_INFO, false, false},
    {"time-back", TimeBackOn, kMain, ID_OPTIONS_PARAMETERS, false, false},
    {"time-back", TimeBackOn, kMain, ID_OPTIONS_PALETTE, false, false},
    {"time-back", TimeBackOn, kMain, ID_OPTIONS_GROUP_MOVE_COPY, false, false},
    {"time-back", TimeBackOn, kMain, ID_FILE_RESTORE, false, false},
    {"time-back", TimeBackOn, kMain, ID_OPTIONS_TIME_BACK, true, true},
    {"out of time-back", Nothing, kMain, ID_FILE_DOWNLOAD_PRICES, true, false},
    {"out of time-back", Nothing, kMain, ID_OPTIONS_TIME_BACK, true, false},
    {"price service", Nothing, kMain, ID_FILE_RELOAD_3_MONTHS, true, false},
    {"price service", Nothing, kMain, ID_FILE_RELOAD_BROKER_HISTORY, false, false},
    {"price service", Nothing, kMain, ID_FILE_AUTO_HISTORY, false, false},
    {"price service", Nothing, kChartPopup, ID_STOCK_FETCH_PAST_PRICES, false, false},
    {"broker", Broker, kMain, ID_FILE_RELOAD_ALL_PRICES, false, false},
    {"broker", Broker, kMain, ID_FILE_RELOAD_BROKER_HISTORY, true, false},
    {"broker", Broker, kChartPopup, ID_STOCK_FETCH_PAST_PRICES, false, false},
    {"broker fetching", BrokerFetching, kChartPopup, ID_STOCK_FETCH_PAST_PRICES, true, false},
    {"broker in time-back", BrokerInTimeBack, kMain, ID_FILE_RELOAD_BROKER_HISTORY, false, false},
    {"no login", Nothing, kMain, ID_FILE_REALTIME, false, false},
    {"nothing due", NothingDue, kMain, ID_OPTIONS_RECALCULATE, false, false},
    {"scenarios stale", ScenariosStale, kMain, ID_OPTIONS_RECALCULATE, true, false},
    {"recalculation due", RecalculationDue, kMain, ID_OPTIONS_RECALCULATE, true, false},
    {"snap 2", SnapTwo, kMain, ID_OPTIONS_SNAP_TO_PRICE, true, false},
    {"snap 1", SnapOne, kMain, ID_OPTIONS_SNAP_TO_PRICE, true, true},
    {"no automatic orders", Nothing, kMain, ID_FILE_AUTO_ORDER_STATUS, false, false},
    {"automatic orders", AutoOrders, kMain, ID_FILE_AUTO_ORDER_STATUS, true, false},
    {"automatic orders", AutoOrders, kMain, ID_FILE_AUTO_ORDER_SWITCH, true, true},
    {"detail list shown", Nothing, kMain, ID_VIEW_VALUE_PANEL, true, true},
    {"detail list off", DetailListOff, kMain, ID_VIEW_VALUE_PANEL, true, false},
    {"guide lines", Nothing, kMain, ID_VIEW_GUIDE_LINES, true, true},
    {"split adjusted", Nothing, kMain, ID_VIEW_SPLIT_ADJUSTED, true, true},
    {"nothing to undo", Nothing, kMain, ID_EDIT_UNDO, false, false},
    {"always", Nothing, kMain, ID_EDIT_REDO, false, false},
    {"always", Nothing, kMain, ID_EDIT_PASTE, false, false},
    {"always", Nothing, kMain, ID_EDIT_SELECT_ALL, false, false},
    {"never", Nothing, kMain, ID_EDIT_COPY_PICTURE, true, false},
    {"nothing selected", Nothing, kMain, ID_EDIT_DELETE, false, false},
    {"no memo font", Nothing, kMain, ID_OPTIONS_MEMO_FONT_RESET, false, false},
    {"no chart font", Nothing, kMain, ID_OPTIONS_CHART_FONT_RESET, false, false},
};

TEST_F(MenuStateWinTest, EachFrameStateShowsItsItemStates)
{
    for (const StateCase& test : kStateCases) {
        // Each row starts from the defaults, so the rows do not depend on their order.
        InitDefaultScreenSettings(&g_settings);
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        // The selection lives in g_frame, outside the settings image, and would otherwise keep the
        // value of the row before.
        g_frame.selectedSlot = 0;
        g_frame.selectedPane = 0;
        test.arrange();
        UpdateMenus();
        HMENU menu = test.where == kMain ? main_ : test.where == kChartPopup ? g_frameWindows.chartPopup : g_frameWindows.movePopup;
        // A missing item reads as greyed and would satisfy half of a greyed row's expectations, so
        // its presence is required first.
        ASSERT_TRUE(Has(menu, test.id)) << test.state << " " << test.id;
        EXPECT_EQ(test.enabled, !Grayed(menu, test.id)) << test.state << " " << test.id;
        EXPECT_EQ(test.checked, Checked(menu, test.id)) << test.state << " " << test.id;
    }
}

// The grey state of every item of the id, in the menu and its submenus.
void CollectGreyStates(HMENU menu, int id, std::vector<bool>* greyed)
{
    // Walks by position because a lookup by command stops at the first item with the id, and a
    // second one in another menu would not be seen.
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position) {
        if (HMENU sub = GetSubMenu(menu, position)) CollectGreyStates(sub, id, greyed);
        else if (GetMenuItemID(menu, position) == static_cast<UINT>(id))
            greyed->push_back((GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED) != 0);
    }
}

// The order-status command stands under two menus: both show its state.
TEST_F(MenuStateWinTest, ACommandInTwoMenusHasOneStateInBoth)
{
    // Off, on and off again, so that greying is tested in both directions.
    for (int32_t on : {0, 1, 0}) {
        SCOPED_TRACE(on);
        g_privateSettings.autoOrderSwitch = on;
        UpdateMenus();
        std::vector<bool> greyed;
        CollectGreyStates(main_, ID_FILE_AUTO_ORDER_STATUS, &greyed);
        // With fewer than two items found, the loop below would prove nothing about two menus
        // agreeing.
        ASSERT_GE(greyed.size(), 2u);
        for (bool grey : greyed) EXPECT_EQ(grey, on == 0);
    }
}

TEST_F(MenuStateWinTest, TheUndoItemNamesWhatComesBackAndIsPlainWhenEmpty)
{
    // Setting the kind does not by itself change the menu here; the text and the grey state are
    // read after UpdateMenus.
    SetUndoKind(UndoKind::TrendLines);
    UpdateMenus();
    EXPECT_EQ(kTextUndoLinesItem, Text(main_, ID_EDIT_UNDO));
    EXPECT_FALSE(Grayed(main_, ID_EDIT_UNDO));
    SetUndoKind(UndoKind::Memo);
    UpdateMenus();
    EXPECT_EQ(kTextUndoMemoItem, Text(main_, ID_EDIT_UNDO));
    SetUndoKind(UndoKind::Nothing);
    UpdateMenus();
    EXPECT_EQ(kTextUndoItem, Text(main_, ID_EDIT_UNDO));
    EXPECT_TRUE(Grayed(main_, ID_EDIT_UNDO));
}

// Each font item names its own font's face (read up to the field's end
// when unterminated), and its reset item is usable only with a face.
TEST_F(MenuStateWinTest, EachFontItemNamesItsFaceBoundedByItsField)
{
    struct FontItems {
        const char* font;
        uint8_t* record;
        int choose;
        int reset;
    };
    // record points into the live private settings, so writing through it changes what the next
    // UpdateMenus reads.
    const FontItems fonts[] = {
        {"memo", g_privateSettings.memoFont, ID_OPTIONS_MEMO_FONT, ID_OPTIONS_MEMO_FONT_RESET},
        {"chart", g_privateSettings.programFont, ID_OPTIONS_CHART_FONT, ID_OPTIONS_CHART_FONT_RESET},
    };
    char expected[128];
    // The full 32 letters are expected: the reader may use the whole face field but nothing behind
    // it.
    snprintf(expected, sizeof expected, kTextFontFaceItem, std::string(32, 'F').c_str());
    for (const FontItems& font : fonts) {
        SCOPED_TRACE(font.font);
        // Both records are cleared in each round, so that one font alone has a face when the items
        // are compared.
        memset(g_privateSettings.memoFont, 0, sizeof g_privateSettings.memoFont);
        memset(g_privateSettings.programFont, 0, sizeof g_privateSettings.programFont);
        UpdateMenus();
        EXPECT_EQ(kTextFontItem, Text(main_, font.choose));
        EXPECT_TRUE(Grayed(main_, font.reset));
        // The face name of a LOGFONTA record starts at byte 28, after five 4-byte and eight 1-byte
        // fields, and is 32 bytes long.
        memset(font.record + 28, 'F', 32);   // the face field filled without a terminating zero
        UpdateMenus();
        EXPECT_EQ(expected, Text(main_, font.choose));
        EXPECT_FALSE(Grayed(main_, font.reset));
        for (const FontItems& other : fonts) {
            if (other.choose == font.choose) continue;
            EXPECT_EQ(kTextFontItem, Text(main_, other.choose)) << "the other font keeps its plain item";
            EXPECT_TRUE(Grayed(main_, other.reset));
        }
    }
}

TEST_F(MenuStateWinTest, PatternNamesAreBoundedByTheirField)
{
    // The number 3 counts from zero, so this is the fourth pattern, whose item ends in F4.
    memset(g_settings.screenPatterns[3].name, 'N', kPatternNameBytes);   // no terminating zero
    UpdatePatternMenuNames();
    const std::string text = Text(main_, ID_PATTERN_FIRST + 3);
    // Unlike the font faces, a name that fills its field is shown without its last byte:
    // kPatternNameBytes - 1 letters are expected.
    EXPECT_EQ(std::string(kPatternNameBytes - 1, 'N') + "\tF4", text);
}

// The candle pane offers 14 items and 4 separators after the indicator
// menu's own 20 items; the checks follow the options word.
TEST_F(MenuStateWinTest, TheSelectedCandlePaneAppendsItsOptionItems)
{
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    // The counts and bits below hold for the candle pane, so the default pattern must really start
    // with one.
    ASSERT_EQ(kPaneCandles, CurrentSlot(0).paneKinds[0]);
    // Bits 0 and 15 are set and bit 1 is clear; the check marks below are compared with these.
    CurrentSlot(0).paneOptions[0] = (1u << 0) | (1u << 15);
    UpdateMenus();
    for (HMENU menu : {g_frameWindows.indicatorMenu, g_frameWindows.chartIndicatorMenu})
        EXPECT_EQ(20 + 1 + 18, GetMenuItemCount(menu));
    // The move pop-up has 5 items of its own and gets the same tail: one separator, then 18
    // entries.
    EXPECT_EQ(5 + 1 + 18, GetMenuItemCount(g_frameWindows.movePopup));
    // Of the bits 0 to 17, the places 6, 9, 14 and 16 are separators, which leaves 14 items; 18 is
    // the first bit past the list.
    for (int bit : {6, 9, 14, 16, 18}) EXPECT_FALSE(Has(main_, ID_RANGE_PANE_OPTION + bit)) << bit;
    EXPECT_TRUE(Checked(main_, ID_RANGE_PANE_OPTION + 0));
    EXPECT_TRUE(Checked(g_frameWindows.movePopup, ID_RANGE_PANE_OPTION + 15));
    EXPECT_FALSE(Checked(main_, ID_RANGE_PANE_OPTION + 1));
    // Built again, never twice.
    UpdateMenus();
    // A second UpdateMenus must remove the old tail before adding the new one; otherwise the count
    // would be 20 + 2 x 19 = 58.
    EXPECT_EQ(20 + 1 + 18, GetMenuItemCount(g_frameWindows.indicatorMenu));

    // The default chart has three panes, so 3 is one past the last. For an invalid pane the tail
    // goes entirely, the separator included.
    for (int pane : {-1, 3, 12, 1000}) {
        g_frame.selectedPane = pane;
        UpdateMenus();
        EXPECT_EQ(20, GetMenuItemCount(g_frameWindows.indicatorMenu)) << pane;
        EXPECT_EQ(5, GetMenuItemCount(g_frameWindows.movePopup)) << pane;
    }
    g_frame.selectedPane = 1;   // volume: two averages
    UpdateMenus();
    EXPECT_EQ(20 + 1 + 2, GetMenuItemCount(g_frameWindows.chartIndicatorMenu));
}

TEST_F(MenuStateWinTest, AnOptionItemActsOnlyForTheBitAndPaneItWasBuiltFor)
{
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    CurrentSlot(0).paneOptions[0] = 0;
    UpdateMenus();
    // Bit 40 does not even fit the 32-bit options word, so the number must be refused before it is
    // used as a shift.
    for (int bit : {6, 9, 18, 31, 40}) OnFrameCommand(frame_, ID_RANGE_PANE_OPTION + bit);
    EXPECT_EQ(0u, CurrentSlot(0).paneOptions[0]) << "separators and bits not offered do nothing";
    // Bit 7 is offered for the candle pane: the command switches it on in the word, which was 0.
    OnFrameCommand(frame_, ID_RANGE_PANE_OPTION + 7);
    EXPECT_EQ(1u << 7, CurrentSlot(0).paneOptions[0]);
    // A stale pop-up of the candle pane while the RSI pane is selected.
    g_frame.selectedPane = 2;
    // UpdateMenus has not run since the selection moved, so the built items still belong to pane
    // 0. Bit 15 is offered there, but the command must not put it into the options of pane 2.
    const uint32_t rsi = CurrentSlot(0).paneOptions[2];
    // Sent as a message, so this command passes through the window procedure as a click on a menu
    // would.
    SendMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_RANGE_PANE_OPTION + 15, 0), 0);
    EXPECT_EQ(rsi, CurrentSlot(0).paneOptions[2]);
}

// Names group g "Gg" and makes each g with g % 3 == 1 automatic: 1, 4, 7 and so on. The menus must
// then be built by a separate RebuildGroupMenus call.
void MakeGroups()
{
    ASSERT_TRUE(AllocateGroupTables());
    for (int g = 0; g < kGroupCount; ++g) {
        StockGroup& group = g_groupTable->groups[g];
        snprintf(group.name, sizeof group.name, "G%d", g);
        group.automatic = g % 3 == 1 ? 1 : 0;
    }
}

TEST_F(MenuStateWinTest, GroupMenusHoldTheManualGroupsOnlyAndEverySortKey)
{
    MakeGroups();
    RebuildGroupMenus();
    int manual = 0;
    for (int g = 0; g < kGroupCount; ++g) manual += g % 3 == 1 ? 0 : 1;
    EXPECT_EQ(manual, g_runtimeMenus.groupCount);
    for (int k = 0; k < g_runtimeMenus.groupCount; ++k) EXPECT_NE(1, g_runtimeMenus.groups[k] % 3) << k;
    // Item index and group number differ: group 1 is automatic and left out, so item 1 stands for
    // group 2. A command must be translated through groups[] before it touches a group.
    EXPECT_EQ(2, g_runtimeMenus.groups[1]) << "the numbers of the manual groups stay consecutive";
    EXPECT_EQ("G2", Text(g_frameWindows.groupPopup, ID_RANGE_GROUP_FROM_LIST + 1));
    EXPECT_EQ("G2", Text(g_frameWindows.stockPopup, ID_RANGE_GROUP_FROM_CHART + 1));
    // Item indices start at 0, so the index equal to the count is the first without an item.
    EXPECT_FALSE(Has(g_frameWindows.stockPopup, ID_RANGE_GROUP_FROM_CHART + manual));
    EXPECT_GT(g_runtimeMenus.sortKeyCount, 100);
    // The sort keys and the groups share one number space; a sort id that reached the group range
    // would be taken for a group command.
    EXPECT_LT(ID_RANGE_SORT_KEY + g_runtimeMenus.sortKeyCount, ID_RANGE_GROUP_FROM_LIST) << "sort keys stay below 4000";
    EXPECT_EQ(0xFFFF, g_runtimeMenus.sortKeys[0]) << "the stock code first";
    // Built again after a change, the old items gone.
    g_groupTable->groups[0].automatic = 1;
    // Group 0 is automatic now, so one manual group fewer is listed.
    RebuildGroupMenus();
    EXPECT_EQ(manual - 1, g_runtimeMenus.groupCount);
    // This was the last item of the first build. It would still be there if the rebuild had added
    // to the old items instead of replacing them.
    EXPECT_FALSE(Has(g_frameWindows.groupPopup, ID_RANGE_GROUP_FROM_LIST + manual - 1));
}

TEST_F(MenuStateWinTest, GroupItemsBeyondTheBuiltCountAreNoCommand)
{
    MakeGroups();
    RebuildGroupMenus();
    const int count = g_runtimeMenus.groupCount;
    // An index equal to the count lies in the id range but has no item; the return value 0 says
    // that no command was carried out.
    EXPECT_EQ(0, OnFrameCommand(frame_, ID_RANGE_GROUP_FROM_LIST + count));
    EXPECT_EQ(0, OnFrameCommand(frame_, ID_RANGE_GROUP_FROM_CHART + count));
    EXPECT_EQ(0, OnFrameCommand(frame_, ID_RANGE_SORT_KEY + g_runtimeMenus.sortKeyCount));
}

TEST_F(MenuStateWinTest, TheStockPopupChecksTheGroupsOfTheChartsStock)
{
    MakeGroups();
    ChartSlot& chart = CurrentSlot(0);
    StockGroup& its = g_groupTable->groups[chart.group];
    // Made manual whatever its number is, because an automatic group would have no item to look
    // for.
    its.automatic = 0;
    its.memberCount = 1;
    // Membership goes by stock code, so one entry with the chart's code makes the stock a member.
    its.members[0] = chart.code;
    // Comes after the change to automatic, so that the group is among the items built.
    RebuildGroupMenus();
    g_frame.selectedSlot = 0;
    UpdateStockPopup();
    HMENU popup = g_frameWindows.stockPopup;
    EXPECT_TRUE(Grayed(popup, ID_STOCK_ADD_TO_ITS_GROUP)) << "already a member";
    int itsItem = -1;
    // Looks the item up through groups[], since the group's own number is not its place in the
    // menu.
    for (int k = 0; k < g_runtimeMenus.groupCount; ++k)
        if (g_runtimeMenus.groups[k] == chart.group) itsItem = k;
    ASSERT_GE(itsItem, 0);
    EXPECT_TRUE(Checked(popup, ID_RANGE_GROUP_FROM_CHART + itsItem));
    // The next item, wrapping from the last to the first, is another group; this test adds no
    // member to it.
    EXPECT_FALSE(Checked(popup, ID_RANGE_GROUP_FROM_CHART + (itsItem + 1) % g_runtimeMenus.groupCount));
    g_settings.timeBackMode = 1;
    // In time-back the membership items are greyed, the one just checked included.
    UpdateStockPopup();
    EXPECT_TRUE(Grayed(popup, ID_RANGE_GROUP_FROM_CHART + itsItem));
    // Without a shown chart nothing changes.
    g_settings.timeBackMode = 0;
    // The items are still greyed from time-back, which is now off. An update that went ahead would
    // enable them, so staying grey shows that UpdateStockPopup left the menu alone.
    for (int slot : {-1, 2, 99}) {
        g_frame.selectedSlot = slot;
        UpdateStockPopup();
        EXPECT_TRUE(Grayed(popup, ID_RANGE_GROUP_FROM_CHART + itsItem)) << slot;
    }
}

// Adds one trend line on the stock of chart 0 and a trend-line menu of its own. items_ is the
// template's item count before any update, the base against which appended sub-line items are
// counted.
class TrendLinePopupTest : public MenuStateWinTest {
protected:
    void SetUp() override
    {
        // The frame must exist first: the line takes its code from slot 0 of the settings prepared
        // there.
        MenuStateWinTest::SetUp();
        ASSERT_TRUE(AllocTrendLineTables());
        // LoadMenuW makes a new menu that is attached to no window, so the test owns it and has to
        // destroy it itself.
        menu_ = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_TRENDLINE_POPUP));
        // The commands are in the first submenu; the loaded menu is just its holder.
        popup_ = GetSubMenu(menu_, 0);
        items_ = GetMenuItemCount(popup_);
        g_trendLines->count = 1;
        line_ = &g_trendLines->records[0];
        *line_ = TrendLineRecord{};
        line_->code = CurrentSlot(0).code;
        // Both dates and both values differ, so the line starts out neither vertical nor
        // horizontal.
        line_->date1 = PackDate(2024, 1, 4);
        line_->date2 = PackDate(2024, 3, 4);
        line_->value1 = 1000;
        line_->value2 = 1200;
    }
    void TearDown() override
    {
        // Destroys popup_ along with it, since DestroyMenu also frees the submenus.
        DestroyMenu(menu_);
        MenuStateWinTest::TearDown();
    }
    HMENU menu_ = nullptr;
    HMENU popup_ = nullptr;
    int items_ = 0;
    TrendLineRecord* line_ = nullptr;
};

TEST_F(TrendLinePopupTest, ChecksAndGreyingFollowTheLine)
{
    line_->penWidth = 0;
    line_->labelSide = 2;
    line_->alertKind = 0;
    line_->notify = 1;
    line_->locked = 1;
    // The numbers after the menu are the line's index, the chart slot and the pane.
    UpdateTrendLinePopup(popup_, 0, 0, 0);
    EXPECT_TRUE(Checked(popup_, ID_LINE_WIDTH_2)) << "width 0 is read as 2";
    EXPECT_TRUE(Checked(popup_, ID_LINE_LABEL_LEFT));
    EXPECT_TRUE(Checked(popup_, ID_LINE_WATCH_NONE));
    EXPECT_FALSE(Checked(popup_, ID_LINE_NOTIFY)) << "no watch, no notice";
    EXPECT_TRUE(Grayed(popup_, ID_LINE_NOTIFY));
    EXPECT_TRUE(Checked(popup_, ID_LINE_LOCK));
    EXPECT_TRUE(Grayed(popup_, ID_LINE_WATCH_DATE)) << "not a vertical line";
    EXPECT_FALSE(Grayed(popup_, ID_LINE_WATCH_UPPER));
    EXPECT_TRUE(Grayed(popup_, ID_LINE_EDIT_VALUE)) << "not a horizontal line";

    // Equal dates make the line vertical. The date watch becomes usable and the lower watch is
    // greyed; with a watch set, the notify value of 1 now shows as a check mark.
    line_->date2 = line_->date1;
    line_->alertKind = 3;
    UpdateTrendLinePopup(popup_, 0, 0, 0);
    EXPECT_FALSE(Grayed(popup_, ID_LINE_WATCH_DATE));
    EXPECT_TRUE(Grayed(popup_, ID_LINE_WATCH_LOWER));
    EXPECT_TRUE(Checked(popup_, ID_LINE_NOTIFY));

    line_->value2 = line_->value1;
    // The dates are set apart again, so that equal values make the line horizontal and not a
    // single point.
    line_->date2 = PackDate(2024, 3, 4);
    // With buyRung set, all three watch items are greyed, while the value can still be edited
    // because the line is horizontal.
    line_->buyRung = 2;
    UpdateTrendLinePopup(popup_, 0, 0, 0);
    for (int id : {ID_LINE_WATCH_DATE, ID_LINE_WATCH_UPPER, ID_LINE_WATCH_LOWER}) EXPECT_TRUE(Grayed(popup_, id)) << id;
    EXPECT_FALSE(Grayed(popup_, ID_LINE_EDIT_VALUE));
}

TEST_F(TrendLinePopupTest, AnInvalidLineSetsNothingFromARecord)
{
    // locked is the telltale: a check mark on the lock item would show that a record had been read
    // for an invalid index.
    line_->locked = 1;
    g_trendLines->records[1] = *line_;   // beyond the count: never read
    // Index 1 equals the count and has a filled record behind it, kMaxTrendLines lies just past
    // the table, and the negative numbers lie before it.
    for (int32_t index : {-1, 1, kMaxTrendLines, kMaxTrendLines + 5, -1000}) {
        UpdateTrendLinePopup(popup_, index, 0, 1);
        EXPECT_FALSE(Checked(popup_, ID_LINE_LOCK)) << index;
        EXPECT_EQ(items_, GetMenuItemCount(popup_)) << index;
        // The target keeps even an invalid index, so it tells which line the pop-up was last
        // prepared for.
        EXPECT_EQ(index, g_trendLinePopupTarget.line);
    }
    // line_ points into the freed table from here on and must not be used again.
    FreeTrendLineTables();
    UpdateTrendLinePopup(popup_, 0, 0, 1);
    EXPECT_EQ(items_, GetMenuItemCount(popup_)) << "no table at all";
}

TEST_F(TrendLinePopupTest, SubLineItemsFollowThePanesIndicator)
{
    ChartSlot& chart = CurrentSlot(0);
    ASSERT_EQ(kPaneVolume, chart.paneKinds[1]);
    // Bit k of the mask belongs to sub-line item k, so the third item must be checked.
    line_->subLineMask = 1u << 2;
    UpdateTrendLinePopup(popup_, 0, 0, 1);
    // The volume pane appends a separator and three sub-line items.
    EXPECT_EQ(items_ + 1 + 3, GetMenuItemCount(popup_));
    EXPECT_EQ(kTextVolumeLineItem, Text(popup_, ID_RANGE_LINE_SUBLINE));
    EXPECT_TRUE(Checked(popup_, ID_RANGE_LINE_SUBLINE + 2));
    // New items are appended at the end, so a position counted back from items_ still finds the
    // template's own entry.
    const int ladder = items_ - 3;   // the Tessaro submenu before the last separator and the delete item
    ASSERT_NE(nullptr, GetSubMenu(popup_, ladder));
    EXPECT_NE(0u, GetMenuState(popup_, ladder, MF_BYPOSITION) & MF_GRAYED);
    // Prepared again: cut back first, never doubled.
    UpdateTrendLinePopup(popup_, 0, 0, 1);
    EXPECT_EQ(items_ + 1 + 3, GetMenuItemCount(popup_));
    // Candles: no sub-lines; an S-ROC pane: none either.
    UpdateTrendLinePopup(popup_, 0, 0, 0);
    EXPECT_EQ(items_, GetMenuItemCount(popup_));
    chart.paneKinds[2] = kPaneSroc;
    // The kind of the pane decides, not its number: pane 2 has just been made an S-ROC pane.
    UpdateTrendLinePopup(popup_, 0, 0, 2);
    EXPECT_EQ(items_, GetMenuItemCount(popup_));
    // No such chart or pane.
    for (int pane : {-1, 3, 12}) {
        UpdateTrendLinePopup(popup_, 0, 0, pane);
        EXPECT_EQ(items_, GetMenuItemCount(popup_)) << pane;
    }
    // Pane 1 would offer sub-lines, but slot 2 is not shown in a one-chart pattern.
    UpdateTrendLinePopup(popup_, 0, 2, 1);
    EXPECT_EQ(items_, GetMenuItemCount(popup_)) << "slot beyond the count";
}

TEST_F(TrendLinePopupTest, ASubLineItemActsOnlyForTheLineItWasBuiltFor)
{
    // A sub-line command acts on the selected line, and only if that is the line the pop-up was
    // prepared for, so both are 0 here.
    g_selectedTrendLine = 0;
    line_->subLineMask = 1;
    UpdateTrendLinePopup(popup_, 0, 0, 1);
    // Switches bit 1 on beside bit 0: 1 + 2 = 3.
    OnFrameCommand(frame_, ID_RANGE_LINE_SUBLINE + 1);
    EXPECT_EQ(3u, line_->subLineMask);
    OnFrameCommand(frame_, ID_RANGE_LINE_SUBLINE + 3);   // not offered
    // Bit 31 fits the mask but has no item, so fitting the word is not enough for a command to
    // act.
    OnFrameCommand(frame_, ID_RANGE_LINE_SUBLINE + 31);
    EXPECT_EQ(3u, line_->subLineMask);
    // The picked line changed since the pop-up was built.
    g_trendLines->count = 2;
    // The copy starts with mask 3. If the stale command acted on it, switching bit 0 would leave
    // 2.
    g_trendLines->records[1] = *line_;
    g_selectedTrendLine = 1;
    OnFrameCommand(frame_, ID_RANGE_LINE_SUBLINE + 0);
    EXPECT_EQ(3u, g_trendLines->records[1].subLineMask);
}

}  // namespace
