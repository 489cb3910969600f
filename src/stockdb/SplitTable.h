// Stock splits, gratis allotments and consolidations (BASEDATA\ken.dat),
// and the adjusted copy of a daily series that makes older prices
// comparable with newer ones.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxSplitRecords = 20000;
constexpr uint32_t kSplitTableMagic = 0x03160004;
constexpr uint32_t kOldSplitTableMagic = 0x03160001;   // 16-bit numeric codes
constexpr char kSplitTableFile[] = "BASEDATA\\ken.dat";

struct SplitRecord {
    PackedDate exDate;       // first day traded without the right
    PackedStockCode code;
    int32_t ratio;           // per cent of shares added: a 1:2 split is 100
};
static_assert(sizeof(SplitRecord) == 12);
static_assert(offsetof(SplitRecord, code) == 4 && offsetof(SplitRecord, ratio) == 8);

struct SplitTable {
    uint32_t magic;
    int32_t count;           // 0..20000
    SplitRecord records[kMaxSplitRecords];
};
static_assert(sizeof(SplitTable) == 240008);
static_assert(offsetof(SplitTable, count) == 4 && offsetof(SplitTable, records) == 8);

// The one table; null when it could not be allocated (the adjustment then
// only copies).
extern SplitTable* g_splitTable;

// Start-up and after a restore: allocates the table and reads ken.dat. A
// damaged or missing file leaves an empty table after the message.
void LoadKenDat();
// Writes 8 + 12 x count bytes to ken.dat. Returns the write's error code.
int32_t SaveKenDat();
void FreeSplitTable();

// dst := src adjusted for every split of the stock. dst is another buffer
// with room for src->count bars; src is not changed (the ex-date search
// reads its volumes, which the adjustment of dst may round to zero).
void ApplySplitAdjustment(const PriceSeries* src, PriceSeries* dst);
