// Every trend line, alert line and position-averaging rung of every stock:
// one fixed block that is also the exact image of "tline.dat".
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxTrendLines = 10000;   // records of the table and of the file, used or not

// One line; its values are in the pane's own unit (yen for the price panes,
// shares or volumeUnit shares for the volume pane, hundredths for every
// other pane).
struct TrendLineRecord {
    PackedStockCode code;
    PackedDate date1;            // first end
    int32_t value1;
    PackedDate date2;            // second end
    int32_t value2;
    int16_t paneKind;            // PaneKind; candles and Ichimoku share their lines
    uint8_t padding22[2];
    int32_t period;              // 0 daily, 1 weekly, 2 monthly
    int32_t penWidth;            // 1..3; 0 is read as 2
    int32_t selected;
    int32_t alertKind;           // 0 none, 1 lower watch, 2 upper watch, 3 date watch
    int32_t notify;
    uint32_t subLineMask;        // which indicator lines of the pane the alert watches
    int32_t inRange;
    int32_t hit;
    int32_t newHit;
    int32_t locked;
    int32_t labelSide;           // 0 both ends, 1 right, 2 left, 3 none
    int32_t buyRung;             // 1..10 rung, -1 exit line, -2 stop line, 0 none
    int32_t buyShares;
    int32_t shortRung;
    int32_t shortShares;
    int32_t fromDefault;
    uint8_t orderState;          // 0 not armed .. 5 ordering locked
    uint8_t padding89[3];
    int32_t orderId;
    int32_t reserved96;
    uint8_t tradeKind;           // 0 cash, 1 margin
    uint8_t priceKind;           // 0 market, 1 limit at the line, 2 limit one tick beyond
    uint8_t routing;             // 1 normal, 0 smart order routing
    uint8_t account;             // 0 specific, 1 general
    uint8_t marginKind;          // 0 standard .. 3 one-day general margin
    uint8_t padding105[3];
    int32_t volumeUnit;          // shares per value of a line on a volume pane, as drawn; other values read as 1
    uint8_t reserved112[12];
};
static_assert(sizeof(TrendLineRecord) == 124);
static_assert(offsetof(TrendLineRecord, date1) == 4 && offsetof(TrendLineRecord, value1) == 8);
static_assert(offsetof(TrendLineRecord, date2) == 12 && offsetof(TrendLineRecord, value2) == 16);
static_assert(offsetof(TrendLineRecord, paneKind) == 20 && offsetof(TrendLineRecord, period) == 24);
static_assert(offsetof(TrendLineRecord, penWidth) == 28 && offsetof(TrendLineRecord, selected) == 32);
static_assert(offsetof(TrendLineRecord, alertKind) == 36 && offsetof(TrendLineRecord, notify) == 40);
static_assert(offsetof(TrendLineRecord, subLineMask) == 44 && offsetof(TrendLineRecord, inRange) == 48);
static_assert(offsetof(TrendLineRecord, hit) == 52 && offsetof(TrendLineRecord, newHit) == 56);
static_assert(offsetof(TrendLineRecord, locked) == 60 && offsetof(TrendLineRecord, labelSide) == 64);
static_assert(offsetof(TrendLineRecord, buyRung) == 68 && offsetof(TrendLineRecord, buyShares) == 72);
static_assert(offsetof(TrendLineRecord, shortRung) == 76 && offsetof(TrendLineRecord, shortShares) == 80);
static_assert(offsetof(TrendLineRecord, fromDefault) == 84 && offsetof(TrendLineRecord, orderState) == 88);
static_assert(offsetof(TrendLineRecord, orderId) == 92 && offsetof(TrendLineRecord, reserved96) == 96);
static_assert(offsetof(TrendLineRecord, tradeKind) == 100 && offsetof(TrendLineRecord, marginKind) == 104);
static_assert(offsetof(TrendLineRecord, volumeUnit) == 108 && offsetof(TrendLineRecord, reserved112) == 112);

// A weekly or monthly volume pane may count its volumes in thousands or
// millions of shares; a line drawn there keeps its values in that unit and
// says which, so that its watch compares shares with shares. Files of
// before kept zero here, read as shares.
constexpr int32_t kLineVolumeUnits[] = {1000, 1000000};
inline int32_t LineVolumeUnit(const TrendLineRecord& line)
{
    for (int32_t unit : kLineVolumeUnits)
        if (line.volumeUnit == unit) return unit;
    return 1;
}

// Records 0..count-1 are live, in append order; the rest stay in the block
// and in the file as they stand. While a new line is drawn with the mouse it
// is held in the record just past the count.
struct TrendLineTable {
    int32_t count;
    int32_t selectedCount;
    TrendLineRecord records[kMaxTrendLines];
};
static_assert(offsetof(TrendLineTable, records) == 8);
static_assert(sizeof(TrendLineTable) == 1240008);
