#include "functions.h"

#include "families.h"

#include "formula/parser.h"

namespace vexa::functions {

void installFunctions() {
    installMathFunctions();
    installDateFunctions();
    installTextFunctions();
    installLogicalFunctions();
    installLookupFunctions();
    installDatabaseFunctions();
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
