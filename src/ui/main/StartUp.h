#pragma once
// The program's start: the program database, then every window once, in a fixed order, each in
// its global; all stay hidden until shown and live until the program ends.
#include <string>
#include <vector>

class QApplication;

namespace kovra {

// The application as the program shows it: its font, the Chinese locale (month and day
// names of the calendars) and Qt's own Chinese texts (the standard buttons 是, 否, 确定).
// Call before any window is created.
void SetUpApplication(QApplication& app);

// Opens the program database and creates the windows. False when the site list could not be read
// (its message was shown); nothing is left created then.
bool CreateProgramWindows();
// Deletes what CreateProgramWindows created, in reverse order.
void DestroyProgramWindows();
// Class names of the objects created, in creation order.
const std::vector<std::string>& CreatedWindows();

}  // namespace kovra
