// Buffers of an analysis context and the per-thread kernel scratch.
#include "analysis/ChartContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

// 3 periods x (raw, adjusted, 39 + 39 int, 19 + 19 real) + 16 x 4 mark buffers.
constexpr int kContextBuffers = 3 * (2 + 78 + 38) + 64;

// Hands out zero-filled blocks until the failing call.
struct FailingAllocator {
    // Counts its calls and returns null on the chosen one, so a test can break an allocation at an
    // exact step. Get() passes the address of this object, which must stay alive and in place
    // while the allocator is used.
    int failAt;     // 1-based call that fails; 0 = never
    int calls = 0;
    static void* Allocate(size_t bytes, void* context)
    {
        auto* self = static_cast<FailingAllocator*>(context);
        // The count is raised before the comparison, so the first call is 1 and a failAt of 0
        // never matches.
        return ++self->calls == self->failAt ? nullptr : std::calloc(1, bytes);
    }
    BufferAllocator Get() { return {Allocate, this}; }
};

// Every buffer of the context with its size, in one list.
struct BufferSpan {
    // A char pointer, so that adding the size gives the address just behind the buffer.
    const char* start;
    size_t bytes;
};

// A template because the size comes from the static type of the pointer; through a void pointer it
// would be lost.
template <typename T>
void AddSpan(std::vector<BufferSpan>* spans, const T* buffer)
{
    spans->push_back({reinterpret_cast<const char*>(buffer), sizeof(T)});
}

// Has to be extended when the context gains a buffer. One period has 2 + 78 + 38 = 118 buffers, so
// three periods and 64 mark buffers make 418, which the first test compares with the length of
// this list.
std::vector<BufferSpan> SpansOf(const ChartContext& ctx)
{
    std::vector<BufferSpan> spans;
    for (const ChartPeriodBlock& block : ctx.periods) {
        AddSpan(&spans, block.raw);
        AddSpan(&spans, block.adjusted);
        for (const IntSeries* series : block.intSeries) AddSpan(&spans, series);
        for (const RealSeries* series : block.realSeries) AddSpan(&spans, series);
        for (const IntSeries* series : block.intSeries2) AddSpan(&spans, series);
        for (const RealSeries* series : block.realSeries2) AddSpan(&spans, series);
    }
    for (int k = 0; k < kScenarioMarkSlots; ++k) {
        AddSpan(&spans, ctx.marks.pluginCodes[k]);
        AddSpan(&spans, ctx.marks.pluginValues[k]);
        AddSpan(&spans, ctx.marks.ownCodes[k]);
        AddSpan(&spans, ctx.marks.ownValues[k]);
    }
    return spans;
}

std::vector<const void*> PointersOf(const ChartContext& ctx)
{
    std::vector<const void*> pointers;
    // Only the pointer values are taken and nothing is read through them, so this also works on a
    // context whose buffers are freed and null.
    for (const BufferSpan& span : SpansOf(ctx)) pointers.push_back(span.start);
    return pointers;
}

TEST(ChartContextBuffers, AllocateEveryBufferZeroFilledAndFreeThemTwiceSafely)
{
    auto ctx = std::make_unique<ChartContext>();
    ASSERT_TRUE(AllocChartContextBuffers(ctx.get()));
    EXPECT_TRUE(HasChartContextBuffers(ctx.get()));
    std::vector<const void*> pointers = PointersOf(*ctx);
    EXPECT_EQ(static_cast<int>(pointers.size()), kContextBuffers);
    for (const void* pointer : pointers) EXPECT_NE(pointer, nullptr);

    const ChartPeriodBlock& monthly = ctx->periods[kPeriodMonthly];
    EXPECT_EQ(monthly.adjusted->count, 0);
    // The last element of the last slot is read, since zeros at the start alone would not show
    // that the block is filled to its end.
    EXPECT_EQ(monthly.adjusted->bars[kMaxDailyBars - 1].close, 0);
    EXPECT_EQ(monthly.intSeries2[kIntSeriesSlots - 1]->values[kSeriesCapacity - 1], 0);
    EXPECT_EQ(monthly.realSeries2[kRealSeriesSlots - 1]->values[kSeriesCapacity - 1], 0.0);
    EXPECT_EQ(ctx->marks.ownCodes[kScenarioMarkSlots - 1]->codes[kSeriesCapacity - 1], 0);

    FreeChartContextBuffers(ctx.get());
    // The pointers are collected anew from the context, because the saved list still holds the old
    // addresses.
    for (const void* pointer : PointersOf(*ctx)) EXPECT_EQ(pointer, nullptr);
    EXPECT_FALSE(HasChartContextBuffers(ctx.get()));
    // The second call finds null pointers and has to leave them alone.
    FreeChartContextBuffers(ctx.get());
}

TEST(ChartContextBuffers, FailedAllocationLeavesNoBufferBehind)
{
    // The first call, an early one, one in the middle and the very last. The last is the hardest
    // case, with 417 buffers to give back.
    for (int failAt : {1, 2, 150, kContextBuffers}) {
        auto ctx = std::make_unique<ChartContext>();
        FailingAllocator allocator{failAt};
        EXPECT_FALSE(AllocChartContextBuffersWith(ctx.get(), allocator.Get())) << failAt;
        EXPECT_EQ(allocator.calls, failAt);   // nothing is asked for after the failure
        for (const void* pointer : PointersOf(*ctx)) EXPECT_EQ(pointer, nullptr) << failAt;
    }
}

TEST(ChartContextBuffers, AllocatingAgainReplacesTheBuffers)
{
    auto ctx = std::make_unique<ChartContext>();
    ASSERT_TRUE(AllocChartContextBuffers(ctx.get()));
    ctx->periods[0].intSeries[0]->values[0] = 42;
    ASSERT_TRUE(AllocChartContextBuffers(ctx.get()));   // the first set is freed, not leaked
    // The 42 must be gone even if the heap hands out the same address again, so the new set has to
    // be zeroed.
    EXPECT_EQ(ctx->periods[0].intSeries[0]->values[0], 0);
    FreeChartContextBuffers(ctx.get());
}

TEST(ChartContextBuffers, ContextsInOneBlockGetZeroFilledBuffersOnLinesOfTheirOwn)
{
    constexpr int kContexts = 3;
    auto contexts = std::make_unique<ChartContext[]>(kContexts);
    void* block = AllocChartContextsInBlock(contexts.get(), kContexts);
    ASSERT_NE(block, nullptr);
    std::vector<BufferSpan> spans;
    for (int c = 0; c < kContexts; ++c) {
        EXPECT_TRUE(HasChartContextBuffers(&contexts[c]));
        for (const BufferSpan& span : SpansOf(contexts[c])) spans.push_back(span);
    }
    std::sort(spans.begin(), spans.end(), [](const BufferSpan& a, const BufferSpan& b) { return a.start < b.start; });
    for (size_t k = 0; k < spans.size(); ++k) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(spans[k].start) % 64, 0u) << k;
        // After sorting by address, comparing each span with its next neighbour is enough to show
        // that no two overlap. The last one has no neighbour.
        if (k + 1 < spans.size()) { EXPECT_LE(spans[k].start + spans[k].bytes, spans[k + 1].start) << k; }
        const char* end = spans[k].start + spans[k].bytes;
        EXPECT_TRUE(std::all_of(spans[k].start, end, [](char byte) { return byte == 0; })) << k;
    }

    // These buffers are parts of one block, so they are released together through the block
    // pointer and the contexts only get their pointers cleared.
    FreeChartContextsInBlock(contexts.get(), kContexts, block);
    for (int c = 0; c < kContexts; ++c)
        for (const void* pointer : PointersOf(contexts[c])) EXPECT_EQ(pointer, nullptr);
}

TEST(KernelScratchSet, EachThreadOwnsItsSet)
{
    KernelScratch* mine = GetKernelScratch();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetKernelScratch(), mine);
    const IntSeries* myFourth = mine->int4;

    const IntSeries* otherFourth = nullptr;
    std::thread other([&] {
        // The set belongs to the calling thread, so it is allocated, used and freed inside the
        // lambda.
        ASSERT_TRUE(AllocKernelScratch());
        KernelScratch* set = GetKernelScratch();
        otherFourth = set->int4;
        EXPECT_EQ(set->real1->values[kSeriesCapacity - 1], 0.0);
        FreeKernelScratch();
    });
    // Joining first makes the write to otherFourth visible here. Both sets existed at the same
    // time, so their addresses must differ.
    other.join();
    EXPECT_NE(otherFourth, nullptr);
    EXPECT_NE(otherFourth, myFourth);
    EXPECT_EQ(GetKernelScratch()->int4, myFourth);
}

TEST(KernelScratchSet, FailedAllocationFreesWhatItGot)
{
    // A new thread starts without a scratch set, so the failing call cannot find one already in
    // place.
    std::thread worker([] {
        FailingAllocator allocator{4};
        EXPECT_FALSE(AllocKernelScratchWith(allocator.Get()));
        EXPECT_EQ(allocator.calls, 4);
        // A later attempt starts from nothing; the leak checker sees any block lost on the way.
        FailingAllocator healthy{0};
        EXPECT_TRUE(AllocKernelScratchWith(healthy.Get()));
        // A full set takes six blocks. Fewer calls would mean that some of the three from the
        // failed attempt were still held.
        EXPECT_EQ(healthy.calls, 6);
        FreeKernelScratch();
    });
    worker.join();
}

}  // namespace
