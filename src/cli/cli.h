#pragma once
// The commands of the `vexa` tool. Each answers the exit status: 0 success, 1 a failure
// reported on stderr as "vexa: " and a message, 2 a usage error.

#include <string>

namespace vexa::cli {

int runEval(int argc, char** argv);
int runCells(int argc, char** argv);
int runInfo(int argc, char** argv);
int runConvert(int argc, char** argv);

int usageError(const std::string& message);
// Reports the pending error code's message and answers 1.
int failure();
int failure(const std::string& message);
// Reports something the user should know that does not change the exit status.
void warning(const std::string& message);

} // namespace vexa::cli
