// The text of numbers: to_string's default layout and the scientific and best layouts over
// values of every magnitude a script meets (counters, fractions, measurements).
#include "library/NumberFormatting.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> sampleValues() {
    // The fixed seed makes all three benchmarks format the same 3000 values, so their times can be
    // compared.
    std::mt19937_64 random(42);
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) values.push_back(static_cast<double>(i));  // whole numbers
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) values.push_back(unit(random) * 1000.0);  // fractions
    std::uniform_real_distribution<double> exponent(-12.0, 15.0);
    // Drawing the exponent evenly gives each power of ten equal weight, so -3 (0.001) is as likely
    // as 3 (1000); drawing the value itself evenly would almost never give a small one.
    for (int i = 0; i < 1000; ++i) values.push_back(std::pow(10.0, exponent(random)));  // magnitudes
    return values;
}

void formatAll(benchmark::State& state, uint32_t minDecimals, uint32_t maxDecimals, Norv::RealFormat mode) {
    std::vector<double> values = sampleValues();
    std::string text;
    for (auto _ : state) {
        for (double x : values) {
            // Clearing keeps the string's capacity, so after the first values the loop times
            // formatting rather than allocation.
            text.clear();
            Norv::formatReal(text, x, minDecimals, maxDecimals, mode);
            benchmark::DoNotOptimize(text.data());
        }
    }
    // One iteration formats the whole sample, so the rate is reported per number: 10 iterations
    // count as 30000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_ToString(benchmark::State& state) { formatAll(state, 0, 6, Norv::RealFormat::Normal); }
void BM_Scientific(benchmark::State& state) { formatAll(state, 0, 10, Norv::RealFormat::Scientific); }
void BM_Best(benchmark::State& state) { formatAll(state, 2, 8, Norv::RealFormat::Best); }

}  // namespace

BENCHMARK(BM_ToString);
BENCHMARK(BM_Scientific);
BENCHMARK(BM_Best);
