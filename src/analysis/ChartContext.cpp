#include "analysis/ChartContext.h"

#include "stockdb/PeriodBars.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

int InUse(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }

// The scenario marking never leaves a value behind its count, so clearing
// the values in use clears the whole buffer.
void ClearCodes(ScenarioCodeBuffer* buffer)
{
    if (!buffer) return;
    memset(buffer->codes, 0, static_cast<size_t>(InUse(buffer->count)));
    buffer->count = 0;
}

void ClearValues(IntSeries* buffer)
{
    if (!buffer) return;
    memset(buffer->values, 0, sizeof(int32_t) * static_cast<size_t>(InUse(buffer->count)));
    buffer->count = 0;
}

void* CallocBlock(size_t bytes, void*)
{
    return std::calloc(1, bytes);
}

// Visits every buffer pointer of a context (as a reference to the typed
// pointer), in allocation order.
template <typename Visit>
void ForEachContextBuffer(ChartContext* ctx, Visit visit)
{
    for (ChartPeriodBlock& block : ctx->periods) {
        visit(block.raw);
        visit(block.adjusted);
        for (IntSeries*& series : block.intSeries) visit(series);
        for (RealSeries*& series : block.realSeries) visit(series);
        for (IntSeries*& series : block.intSeries2) visit(series);
        for (RealSeries*& series : block.realSeries2) visit(series);
    }
    ScenarioMarks& marks = ctx->marks;
    for (int k = 0; k < kScenarioMarkSlots; ++k) {
        visit(marks.pluginCodes[k]);
        visit(marks.pluginValues[k]);
    }
    for (int k = 0; k < kScenarioMarkSlots; ++k) {
        visit(marks.ownCodes[k]);
        visit(marks.ownValues[k]);
    }
}

template <typename Visit>
void ForEachScratchBuffer(KernelScratch* scratch, Visit visit)
{
    visit(scratch->real1);
    visit(scratch->real2);
    visit(scratch->int1);
    visit(scratch->int2);
    visit(scratch->int3);
    visit(scratch->int4);
}

struct FreeBuffer {
    template <typename T>
    void operator()(T*& pointer) const
    {
        std::free(pointer);
        pointer = nullptr;
    }
};

// Allocates every buffer a visitor names, zero-filled and of its type's
// size; on the first failure frees all of them again. True when all were
// allocated.
template <typename Holder, typename ForEach>
bool AllocAllOrNone(Holder* holder, ForEach forEach, BufferAllocator allocator)
{
    bool complete = true;
    forEach(holder, [&](auto*& pointer) {
        FreeBuffer()(pointer);
        if (!complete) return;
        pointer = static_cast<std::remove_reference_t<decltype(pointer)>>(
            allocator.allocate(sizeof(*pointer), allocator.context));
        if (!pointer) complete = false;
    });
    if (!complete) forEach(holder, FreeBuffer());
    return complete;
}

constexpr size_t kBufferAlignment = 64;   // a cache line: no two buffers share one

size_t AlignedBytes(size_t bytes) { return (bytes + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment; }

size_t ContextBufferBytes()
{
    ChartContext shape = {};
    size_t bytes = 0;
    ForEachContextBuffer(&shape, [&](auto*& pointer) { bytes += AlignedBytes(sizeof(*pointer)); });
    return bytes;
}

// The calling thread's scratch set. Deliberately a plain record without a
// destructor: with the emulated thread-local storage of the Windows
// toolchain a thread_local destructor can run after the storage is gone.
// A thread therefore frees its set itself before it ends.
thread_local KernelScratch t_scratch = {};

bool HasAllScratch(const KernelScratch& set)
{
    return set.real1 && set.real2 && set.int1 && set.int2 && set.int3 && set.int4;
}

}  // namespace

BufferAllocator DefaultBufferAllocator()
{
    return {CallocBlock, nullptr};
}

bool AllocChartContextBuffers(ChartContext* ctx)
{
    return AllocChartContextBuffersWith(ctx, DefaultBufferAllocator());
}

bool AllocChartContextBuffersWith(ChartContext* ctx, BufferAllocator allocator)
{
    if (!ctx) return false;
    return AllocAllOrNone(ctx, [](ChartContext* c, auto visit) { ForEachContextBuffer(c, visit); }, allocator);
}

void FreeChartContextBuffers(ChartContext* ctx)
{
    if (ctx) ForEachContextBuffer(ctx, FreeBuffer());
}

bool HasChartContextBuffers(const ChartContext* ctx)
{
    if (!ctx) return false;
    bool all = true;
    ForEachContextBuffer(const_cast<ChartContext*>(ctx), [&](auto* pointer) { all = all && pointer; });
    return all;
}

void* AllocChartContextsInBlock(ChartContext* contexts, int count)
{
    if (!contexts || count < 1) return nullptr;
    // One more line than the buffers need, so that the first can start on a line.
    char* block = static_cast<char*>(std::calloc(1, ContextBufferBytes() * static_cast<size_t>(count) + kBufferAlignment));
    if (!block) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    char* next = block + (AlignedBytes(start) - start);
    for (int c = 0; c < count; ++c) {
        ForEachContextBuffer(&contexts[c], [&](auto*& pointer) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(next);
            next += AlignedBytes(sizeof(*pointer));
        });
    }
    return block;
}

void FreeChartContextsInBlock(ChartContext* contexts, int count, void* block)
{
    if (contexts)
        for (int c = 0; c < count; ++c) ForEachContextBuffer(&contexts[c], [](auto*& pointer) { pointer = nullptr; });
    std::free(block);
}

bool AllocKernelScratch()
{
    return AllocKernelScratchWith(DefaultBufferAllocator());
}

bool AllocKernelScratchWith(BufferAllocator allocator)
{
    if (HasAllScratch(t_scratch)) return true;
    return AllocAllOrNone(&t_scratch, [](KernelScratch* set, auto visit) { ForEachScratchBuffer(set, visit); },
                          allocator);
}

void FreeKernelScratch()
{
    ForEachScratchBuffer(&t_scratch, FreeBuffer());
}

KernelScratch* GetKernelScratch()
{
    return AllocKernelScratch() ? &t_scratch : nullptr;
}

void ClearScenarioMarks(ChartContext* ctx)
{
    if (!ctx) return;
    ScenarioMarks& marks = ctx->marks;
    for (int s = 0; s < kScenarioMarkSlots; ++s) {
        ClearCodes(marks.pluginCodes[s]);
        ClearValues(marks.pluginValues[s]);
        ClearCodes(marks.ownCodes[s]);
        ClearValues(marks.ownValues[s]);
    }
}

void BuildPeriodBlocks(ChartContext* ctx)
{
    const ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
    for (int period : {kPeriodWeekly, kPeriodMonthly}) {
        ChartPeriodBlock& block = ctx->periods[period];
        block.volumeUnit = BuildPeriodSeriesPair(period, daily.raw, daily.adjusted, block.raw, block.adjusted);
    }
}

void BuildAdjustedPeriodBlock(ChartContext* ctx, int period)
{
    const PriceSeries* daily = ctx->periods[kPeriodDaily].adjusted;
    ChartPeriodBlock& block = ctx->periods[period];
    block.volumeUnit = BuildPeriodBarsInTheirUnit(period, daily, block.adjusted);
}
