#pragma once
// Reading a template whole and writing an exported page or workbook so that a failed write
// never leaves a half file in place of an earlier one.
#include <functional>
#include <string>

namespace kovra {

// The file's bytes as they stand, read in blocks of 10240 bytes; a NUL inside a block drops
// the rest of that block only. The file is opened read-only, so an installed, read-only
// template reads normally; a file that cannot be opened gives "".
std::string ReadFileText(const std::string& path);

// Writes the text to a new file in the target's folder and renames it over the target once
// every write and the close succeeded; false (and the target untouched, no work file left)
// otherwise.
bool WriteFileReplacing(const std::string& path, const std::string& text);

// The same for a writer that makes the file itself from the work file's path (a workbook):
// the target is replaced only when the writer returns true.
bool ReplaceFileWith(const std::string& path, const std::function<bool(const std::string& workPath)>& write);

}  // namespace kovra
