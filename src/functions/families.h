#pragma once
// The installers of the function families; each lives in the family's own file.

namespace vexa::functions {

void installMathFunctions();
void installStatisticalFunctions();
void installDistributionFunctions();
void installFinancialFunctions();

} // namespace vexa::functions
