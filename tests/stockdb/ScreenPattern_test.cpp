// The repair of a screen pattern read from a file: it reports whether it
// changed anything, so that a loader can tell a damaged file from a good one.
#include "stockdb/ScreenPattern.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs RepairScreenPattern over a two-chart pattern with one thing damaged at a time. Each row
// tells whether the repair must report a change and whether the whole pattern must fall back to
// its default. Damage to a shown chart's period or to the chart count costs the whole pattern; a
// name, a group or an unused slot is mended in place.
struct RepairCase {
    const char* name;
    void (*damage)(ScreenPattern* pattern);
    bool changed;
    bool whollyDefault;   // the pattern was replaced by its default
};

ScreenPattern TwoChartPattern()
{
    ScreenPattern pattern;
    InitDefaultScreenPattern(&pattern, 4);
    // Two shown charts leave slot 2 unused, which the cases on unused slots rely on.
    pattern.chartCount = 2;
    strcpy(pattern.name, "Two charts");
    pattern.slots[1].period = 2;
    pattern.slots[1].barWidth = 9;
    // With one pane, only entry 0 of the kinds is shown.
    pattern.slots[1].paneCount = 1;
    pattern.slots[1].paneKinds[0] = kPaneMacd;
    return pattern;
}

const RepairCase kCases[] = {
    {"valid pattern", [](ScreenPattern*) {}, false, false},
    {"name without its end", [](ScreenPattern* p) { memset(p->name, 'N', kPatternNameBytes); }, true, false},
    {"unused slot with pane count 0", [](ScreenPattern* p) { p->slots[2].paneCount = 0; }, true, false},
    {"unused slot with a kind past its panes", [](ScreenPattern* p) { p->slots[2].paneKinds[11] = 40; }, false, false},
    {"shown slot with period 3", [](ScreenPattern* p) { p->slots[1].period = 3; }, true, true},
    {"chart count 0", [](ScreenPattern* p) { p->chartCount = 0; }, true, true},
    {"group beyond the group table", [](ScreenPattern* p) { p->slots[0].group = 124; }, true, false},
    {"negative group in an unused slot", [](ScreenPattern* p) { p->slots[2].group = -1; }, true, false},
};

TEST(ScreenPatternRepair, ReportsWhetherItChangedThePattern)
{
    ScreenPattern defaults;
    InitDefaultScreenPattern(&defaults, 4);
    for (const RepairCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenPattern pattern = TwoChartPattern();
        c.damage(&pattern);
        // Taken after the damage, so an unchanged pattern must keep even the odd kind 40 past its
        // pane count.
        ScreenPattern before = pattern;
        EXPECT_EQ(RepairScreenPattern(&pattern, 4), c.changed);
        EXPECT_TRUE(IsScreenPatternValid(pattern));
        EXPECT_EQ(pattern.name[kPatternNameBytes - 1], 0);
        if (c.whollyDefault) {
            // The repair gets the same 4 as the defaults did, so every byte must match, the name
            // included.
            EXPECT_EQ(memcmp(&pattern, &defaults, sizeof pattern), 0);
        } else if (!c.changed) {
            EXPECT_EQ(memcmp(&pattern, &before, sizeof pattern), 0);
        } else {
            EXPECT_EQ(pattern.chartCount, 2);
            EXPECT_EQ(pattern.slots[1].paneKinds[0], kPaneMacd) << "the shown charts are kept";
        }
        // A second repair finds nothing left to do.
        EXPECT_FALSE(RepairScreenPattern(&pattern, 4));
    }
}

}  // namespace
