#pragma once
// The installers of the function families; each lives in the family's own file.

namespace vexa::functions {

void installMathFunctions();
void installDateFunctions();
void installTextFunctions();
void installLogicalFunctions();
void installLookupFunctions();
void installDatabaseFunctions();

} // namespace vexa::functions
