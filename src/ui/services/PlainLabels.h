#pragma once
// Labels show what a log, the database, an FTP server or a file name holds. Left to guess, a
// label takes a text with markup for rich text and draws it (pictures read from the disk
// included), so every label of a window is set to plain text once the window is built.
class QWidget;

namespace kovra {

// Sets every label below the window (the window too, when it is one) to plain text.
void ShowLabelsAsPlainText(QWidget* window);

}  // namespace kovra
