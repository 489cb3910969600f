// The stock table's codes in a hash, for the passes over groups that look
// up many members.
#pragma once

#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The stock table's codes in a hash, for a pass that looks up the members
// of every group: FindStockIndex's search reads one stock record per step,
// far apart in memory; this one finds a code in a step or two. A table that
// holds a code twice is searched as FindStockIndex searches it, so that the
// answers stay the same.
class CodeLookup {
public:
    CodeLookup()
    {
        const int count = g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0;
        codes_.resize(static_cast<size_t>(count));
        // The records lie pages apart: each code is asked for some records ahead.
        constexpr int kAhead = 16;
        for (int i = 0; i < count; ++i) {
            if (i + kAhead < count) __builtin_prefetch(&g_stockTable->records[i + kAhead].info.code);
            codes_[static_cast<size_t>(i)] = g_stockTable->records[i].info.code;
        }
        size_t size = 16;
        while (size < 2 * codes_.size()) size *= 2;
        slots_.assign(size, Slot{0, -1});
        mask_ = size - 1;
        for (int i = 0; i < count && !twice_; ++i) {
            Slot& slot = SlotOf(codes_[static_cast<size_t>(i)]);
            twice_ = slot.index >= 0;
            slot = {codes_[static_cast<size_t>(i)], i};
            ascending_ = ascending_ && (i == 0 || codes_[static_cast<size_t>(i - 1)] < codes_[static_cast<size_t>(i)]);
        }
    }
    // The codes rise with the index as unsigned numbers (a sound table).
    bool Ascending() const { return ascending_ && !twice_; }
    PackedStockCode CodeAt(int index) const { return codes_[static_cast<size_t>(index)]; }
    // Find, looking first at the stock after the one found before (-1: none),
    // where the next member of a list in code order often is.
    int FindAfter(PackedStockCode code, int before) const
    {
        const size_t next = static_cast<size_t>(before + 1);
        if (before >= 0 && next < codes_.size() && codes_[next] == code && Ascending()) return static_cast<int>(next);
        return Find(code);
    }
    int Find(PackedStockCode code) const
    {
        if (!twice_) return SlotOf(code).index;
        int lo = 0, hi = static_cast<int>(codes_.size()) - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            const int order = CompareStockCodes(codes_[static_cast<size_t>(mid)], code);
            if (order == 0) return mid;
            if (order < 0) lo = mid + 1;
            else hi = mid - 1;
        }
        return -1;
    }

private:
    struct Slot {
        PackedStockCode code;
        int index;   // -1: empty
    };
    template <typename Self>
    static auto& SlotIn(Self& self, PackedStockCode code)
    {
        size_t at = static_cast<size_t>((code * 0x9E3779B97F4A7C15ull) >> 32) & self.mask_;
        while (self.slots_[at].index >= 0 && self.slots_[at].code != code) at = (at + 1) & self.mask_;
        return self.slots_[at];
    }
    Slot& SlotOf(PackedStockCode code) { return SlotIn(*this, code); }
    const Slot& SlotOf(PackedStockCode code) const { return SlotIn(*this, code); }

    std::vector<PackedStockCode> codes_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    bool twice_ = false;
    bool ascending_ = true;
};
