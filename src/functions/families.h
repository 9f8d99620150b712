#pragma once
// The installers of the function families; each lives in the family's own file.

#include <cstdint>

namespace vexa::functions {

void installMathFunctions();
void installDateFunctions();
void installTextFunctions();
void installLogicalFunctions();
void installLookupFunctions();
void installDatabaseFunctions();
void installStatisticalFunctions();
void installDistributionFunctions();
void installFinancialFunctions();

// Fixes the sequence of Rand, for tests.
void setRandomSeed(std::uint32_t seed);

} // namespace vexa::functions
