// The Tessaro sub-menu of the trend-line pop-up loaded from the resources:
// for every role of the picked line each item of 33126..33131 and 33134 is
// read back with GetMenuString and GetMenuState; a sloped line builds
// nothing, which greys the sub-menu.
#include "app/TessaroCommands_win.h"

#include "chart/TessaroCommandsTexts.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "stockdb/ScreenPattern.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr PackedStockCode kStock = PackCode('7', '2', '0', '3');
// The order must match that of Case::items below, because the test pairs the two arrays by index.
constexpr int kItems[] = {ID_LINE_LADDER_BUY,        ID_LINE_LADDER_BUY_EXIT,  ID_LINE_LADDER_BUY_STOP,
                          ID_LINE_LADDER_SHORT,      ID_LINE_LADDER_SHORT_EXIT, ID_LINE_LADDER_SHORT_STOP,
                          ID_LINE_LADDER_CLEAR};

// Serves formats with one number and with two: printf-style functions ignore surplus arguments, so
// the default b does no harm when the format takes a alone.
std::string Formatted(const char* format, int a, int b = 0)
{
    char text[128];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

struct Item {
    std::string text;
    bool enabled;
    bool checked;
};

class TessaroMenuWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AllocTrendLineTables());
        menu_ = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_TRENDLINE_POPUP));
        ASSERT_NE(menu_, nullptr);
        HMENU popup = GetSubMenu(menu_, 0);
        // GetSubMenu returns null for an item that opens no sub-menu, so the loop stops at the
        // first item that does. This finds the ladder menu without relying on its position in the
        // pop-up.
        for (int i = 0; i < GetMenuItemCount(popup) && !ladder_; ++i) ladder_ = GetSubMenu(popup, i);
        ASSERT_NE(ladder_, nullptr);
    }
    void TearDown() override
    {
        // Destroying a menu also destroys its sub-menus, so ladder_ needs no call of its own.
        DestroyMenu(menu_);
        FreeTrendLineTables();
    }
    // Appends a level line of kStock and returns its index, which is what BuildTessaroMenu takes
    // as the picked line. Shares are filled in for a rung above 0: 100 on the buy side and 300 on
    // the short side, so a menu text that mixed up the two sides would show.
    int32_t Add(int32_t value, int32_t buyRung = 0, int32_t shortRung = 0)
    {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count];
        memset(&line, 0, sizeof line);
        line.code = kStock;
        line.date1 = PackDate(2024, 1, 4);
        line.date2 = PackDate(2024, 2, 1);
        // Equal values make the line level; a test that needs a slope changes value2 afterwards.
        line.value1 = line.value2 = value;
        line.paneKind = kPaneCandles;
        line.buyRung = buyRung;
        line.buyShares = buyRung > 0 ? 100 : 0;
        line.shortRung = shortRung;
        line.shortShares = shortRung > 0 ? 300 : 0;
        return g_trendLines->count++;
    }
    // Reads one item by its command id, so separators and positions do not matter. The wide text
    // is turned back into code page 932 bytes to be comparable with the text constants.
    Item Read(int id) const
    {
        wchar_t text[200] = {};
        GetMenuStringW(ladder_, static_cast<UINT>(id), text, 200, MF_BYCOMMAND);
        const UINT state = GetMenuState(ladder_, static_cast<UINT>(id), MF_BYCOMMAND);
        return {Cp932FromWide(text), (state & MF_GRAYED) == 0, (state & MF_CHECKED) != 0};
    }
    HMENU menu_ = nullptr;
    HMENU ladder_ = nullptr;
};

TEST_F(TessaroMenuWinTest, EveryRoleOfThePickedLineReadsBack)
{
    struct Case {
        const char* name;
        int32_t picked;
        Item items[7];
    };
    // Lines: two buy rungs, a buy exit, a short rung that is also the buy stop, a free line.
    const int32_t rung1 = Add(1000, 1), rung2 = Add(900, 2), exit = Add(1200, kExitRung);
    // One line can hold a role on each side at once. With these five lines the buy side has rungs
    // 1 and 2, an exit and a stop, and the short side has rung 1 alone. The free line is therefore
    // offered buy rung 3 and short rung 2, finds the buy exit and stop taken, and may still become
    // the short exit or stop.
    const int32_t both = Add(700, kStopRung, 1), free = Add(800);
    const std::string buy = kTextLadderBuy, buyExit = kTextLadderBuyExit, buyStop = kTextLadderBuyStop;
    const std::string sh = kTextLadderShort, shExit = kTextLadderShortExit, shStop = kTextLadderShortStop;
    const Case cases[] = {
        {"free line", free,
         {{Formatted(kTextLadderBuyNext, 3), true, false}, {kTextLadderBuyExitTaken, false, false},
          {kTextLadderBuyStopTaken, false, false}, {Formatted(kTextLadderShortNext, 2), true, false},
          {shExit, true, false}, {shStop, true, false}, {kTextLadderClear, true, false}}},
        {"rung 2", rung2,
         {{Formatted(kTextLadderBuyRung, 2, 100), true, true}, {buyExit, false, false}, {buyStop, false, false},
          {sh, false, false}, {shExit, false, false}, {shStop, false, false}, {kTextLadderClear, true, false}}},
        {"exit", exit,
         {{buy, false, false}, {buyExit, true, true}, {buyStop, false, false}, {sh, false, false},
          {shExit, false, false}, {shStop, false, false}, {kTextLadderClear, true, false}}},
        {"buy stop and short rung", both,
         {{buy, false, false}, {buyExit, false, false}, {buyStop, true, true},
          {Formatted(kTextLadderShortRung, 1, 300), true, true}, {shExit, false, false}, {shStop, false, false},
          {kTextLadderClear, true, false}}},
    };
    (void)rung1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same menu handle is rebuilt for each case, so a check mark or greyed state left over
        // from the case before would fail the next one.
        ASSERT_TRUE(BuildTessaroMenu(ladder_, c.picked));
        EXPECT_EQ(g_tessaroLadder.code, kStock) << "gathered for the picked line's stock";
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(kItems[i]);
            const Item item = Read(kItems[i]);
            EXPECT_EQ(item.text, c.items[i].text);
            EXPECT_EQ(item.enabled, c.items[i].enabled);
            EXPECT_EQ(item.checked, c.items[i].checked);
        }
    }
}

TEST_F(TessaroMenuWinTest, TenRungsShowTheLimitAndNoLadderShowsTheFirstRung)
{
    // A single line without a role means there is no ladder: both sides offer their first rung,
    // and there is nothing to exit from or to clear.
    const int32_t free = Add(500);
    ASSERT_TRUE(BuildTessaroMenu(ladder_, free));
    EXPECT_EQ(Read(ID_LINE_LADDER_BUY).text, kTextLadderBuyFirst);
    EXPECT_EQ(Read(ID_LINE_LADDER_SHORT).text, kTextLadderShortFirst);
    EXPECT_FALSE(Read(ID_LINE_LADDER_BUY_EXIT).enabled);
    EXPECT_FALSE(Read(ID_LINE_LADDER_CLEAR).enabled);
    // Fills the buy side up to its limit, rung 1 at 1999, rung 2 at 1998 and so on. The free line
    // keeps its index, since Add appends behind it.
    for (int r = 1; r <= kMaxLadderRungs; ++r) Add(2000 - r, r);
    ASSERT_TRUE(BuildTessaroMenu(ladder_, free));
    const Item limit = Read(ID_LINE_LADDER_BUY);
    EXPECT_EQ(limit.text, kTextLadderBuyFull);
    EXPECT_FALSE(limit.enabled);
    // Clearing depends on the stock having a ladder, not on the picked line, which still has no
    // role here.
    EXPECT_TRUE(Read(ID_LINE_LADDER_CLEAR).enabled);
}

TEST_F(TessaroMenuWinTest, ASlopedOrMissingLineBuildsNothing)
{
    const int32_t sloped = Add(1000);
    // From 1000 to 1100 the line has no single price that a rung could stand for.
    g_trendLines->records[sloped].value2 = 1100;
    EXPECT_FALSE(BuildTessaroMenu(ladder_, sloped));
    EXPECT_FALSE(BuildTessaroMenu(ladder_, -1));
    // The count is the first index past the last line, so together with -1 both ends of the valid
    // range are tried.
    EXPECT_FALSE(BuildTessaroMenu(ladder_, g_trendLines->count));
    EXPECT_FALSE(BuildTessaroMenu(nullptr, sloped));
}

}  // namespace
