#pragma once
// Runs an outside program (the sound decoder) and waits for it while the window stays alive.

#include <filesystem>
#include <string>
#include <vector>

namespace velquin {

class Host;

// Starts programFile with `arguments` as its argument vector (argv[0] is the program path; no
// shell, no quoting: every argument reaches the program exactly as given), in the folder that
// holds the program file, with no terminal and its standard streams on /dev/null. Pumps the
// host at least every 500 ms until the program has ended. A program that cannot be started
// makes it return at once without an error.
struct TRunResult {
  bool Started = false;
  // The program's exit status; a program ended by a signal gives 128 + the signal's number, as
  // a shell reports it.
  int ExitStatus = 0;
};
TRunResult RunAndWait(const std::filesystem::path& programFile, const std::vector<std::string>& arguments,
                      Host& host);

}  // namespace velquin
