// How fast the grid can turn numbers into text: a million numbers of every magnitude through
// the General format, as the cell source shows them (width 100) and in a narrow column.

#include "display/display.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kNumberCount = 1'000'000;

// Mantissas with up to 15 digits and exponents from 1e-8 to 1e14, half of them negative; a
// tenth are small whole numbers, as most sheets hold.
std::vector<double> sampleNumbers() {
    std::vector<double> numbers;
    numbers.reserve(kNumberCount);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < kNumberCount; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0;
        const int exponent = static_cast<int>((state >> 3) % 23) - 8;
        double number =
            i % 10 == 0 ? static_cast<double>(state % 1000) : mantissa * std::pow(10.0, exponent);
        if (state & 1)
            number = -number;
        numbers.push_back(number);
    }
    return numbers;
}

void displayAll(benchmark::State& state, int width) {
    vexa::display::setLocaleSettings(vexa::display::LocaleSettings{});
    const std::vector<double> numbers = sampleNumbers();
    const vexa::model::NumberFormat general = vexa::display::builtInFormats({})[0];
    const vexa::display::CharacterWidth measure(width);
    for (auto _ : state) {
        std::size_t characters = 0;
        for (double number : numbers)
            characters += vexa::display::formatValue(vexa::model::CellValue::number(number),
                                                     general, &measure)
                              .text.size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers.size()));
}

void BM_GeneralDisplayMillion(benchmark::State& state) {
    displayAll(state, 100);
}
void BM_GeneralDisplayMillionNarrow(benchmark::State& state) {
    displayAll(state, 8);
}

} // namespace

BENCHMARK(BM_GeneralDisplayMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralDisplayMillionNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
