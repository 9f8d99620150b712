/*
 * Gathers the install functions of the nine function families behind one entry point, calling each
 * family's install in turn.
 */
#include "functions.h"

#include "families.h"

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

} // namespace vexa::functions
