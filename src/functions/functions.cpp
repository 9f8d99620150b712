#include "functions.h"

#include "families.h"

#include "formula/parser.h"

namespace vexa::functions {

void installFunctions() {
    installMathFunctions();
    installStatisticalFunctions();
    installDistributionFunctions();
    installFinancialFunctions();
}

void startEngine(const display::LocaleSettings& settings) {
    display::install(settings);
    formula::installModelHooks();
    installFunctions();
}

} // namespace vexa::functions
