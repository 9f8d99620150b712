#pragma once
// The commands of the `vexa` tool. Each answers the exit status: 0 success, 1 a failure
// reported on stderr as "vexa: " and a message, 2 a usage error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli {

int runEval(int argc, char** argv);
int runCells(int argc, char** argv);
int runInfo(int argc, char** argv);
int runTasks(int argc, char** argv);
int runConvert(int argc, char** argv);
int runRun(int argc, char** argv);
int runCheck(int argc, char** argv);
int runEdit(int argc, char** argv);
int runChart(int argc, char** argv);

// The exit status of a run whose scripted dialog answers ran out or were left over.
inline constexpr int kAnswersMismatchStatus = 3;

int usageError(const std::string& message);
// Reports the pending error code's message and answers 1.
int failure();
int failure(const std::string& message);
// Reports something the user should know that does not change the exit status.
void warning(const std::string& message);

// "cannot DOING 'PATH': REASON" for the pending error, which it clears: the system's own
// reason when it gave one, else the message of the error code.
std::string fileProblem(std::string_view doing, const std::string& path);
int fileFailure(std::string_view doing, const std::string& path);
// The whole content of a regular file; false with the problem (naming the path) otherwise.
bool readInputFile(const std::string& path, std::string& bytes, std::string& problem);
// The lines of a text, each without its LF or CR LF; a last line may lack its end.
std::vector<std::string> splitLines(const std::string& text);

// Standard output is checked: a write that failed (a full disk, a closed pipe) must not pass
// for a complete listing. True once the output failed, so that long listings stop early.
bool outputFailed();
// Flushes standard output; the status given, or 1 with a message when the output failed.
int finishOutput(int status);

// --password P or --password-file FILE ("-" for standard input) at argv[i]: none when the
// argument is neither, else 0 with the password read (i moved past its value) or the exit
// status of the failure.
std::optional<int> passwordOption(int argc, char** argv, int& i,
                                  std::optional<std::string>& password);
// Refuses a password the file could not keep as given: 0, or the exit status of the usage
// error. A password that protects a file being saved must not be empty.
int checkPassword(const std::optional<std::string>& password, bool saving);

} // namespace vexa::cli
