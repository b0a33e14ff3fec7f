#pragma once
// The program's start as main() runs it; the screen tour of the tests starts it the same way.
#include <optional>
#include <ostream>

namespace kovra {

// "--help" (or "-h") and "--version" on the command line: the usage with the data folder, or
// the version, written to out without a display. Any other argument: its refusal and the usage
// written to err, exit code 2. The exit code when one was asked or refused, else none.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

// Program folder (the executable's) as working folder, every window, the analysis worker,
// the main window shown. False when the program cannot start (its message was shown).
bool StartKovra();

}  // namespace kovra
