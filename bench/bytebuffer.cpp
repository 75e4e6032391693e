// Writing and reading a saved-game-sized buffer, beside a plain byte copy.
#include "core/NiceMemoryBlock.h"

#include <benchmark/benchmark.h>

static void WriteShorts(benchmark::State& state) {
    for (auto _ : state) {
        // A new block each pass, so the timing covers its growth from empty through all 20000
        // shorts.
        NiceMemoryBlock block;
        for (int i = 0; i < 20000; ++i) block.writeShort(i);
        benchmark::DoNotOptimize(block.allData());
    }
}
BENCHMARK(WriteShorts);

static void ReadShorts(benchmark::State& state) {
    NiceMemoryBlock out;
    // Built once outside the timed loop, so each pass measures reading alone.
    for (int i = 0; i < 20000; ++i) out.writeShort(i);
    const QByteArray data = out.allData();
    for (auto _ : state) {
        NiceMemoryBlock in(data);
        int sum = 0;
        while (!in.atEnd()) sum += in.readShort();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadShorts);

static void BaselineCopy(benchmark::State& state) {
    const QByteArray data(40000, 'x');
    for (auto _ : state) {
        // Built from the raw pointer and size, so each pass allocates and copies all 40000 bytes
        // rather than sharing them.
        QByteArray copy(data.constData(), data.size());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BaselineCopy);

BENCHMARK_MAIN();
