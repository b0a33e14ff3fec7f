#pragma once
// The program's start as main() runs it; the screen tour of the tests starts it the same way.

namespace kovra {

// Program folder (the executable's) as working folder, every window, the analysis worker,
// the main window shown. False when the program cannot start (its message was shown).
bool StartKovra();

}  // namespace kovra
