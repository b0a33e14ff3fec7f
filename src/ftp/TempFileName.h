#pragma once
// Names for temporary local files (downloaded index files and the like).
#include <string>

namespace kovra {

// A private folder of this process for temporary files, made on first use with mode 0700
// inside the system's temporary folder (the system's folder itself when that fails) and
// removed with its contents when the program ends.
// Ends with "/". Other users can neither read nor plant files in it.
const std::string& TempDirectoryPath();

// The full path of a file that does not exist yet in TempDirectoryPath: the folder followed by
// a random number below 1000000000, no extension. The file is not created.
std::string GetTempFilename();

}  // namespace kovra
