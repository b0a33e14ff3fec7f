#pragma once
// Index files that servers keep in a folder: one description per file, in one of the five
// layouts public software archives use. The descriptions go into the description part of the
// client's folder and file lists; names are matched with case ignored.
#include <cstddef>
#include <string>

#include "ftp/RemoteFileList.h"

namespace kovra {

// An index file is read only up to this size; the rest is ignored.
inline constexpr std::size_t kMaxIndexFileBytes = 8u << 20;
// Longest description kept.
inline constexpr std::size_t kMaxDescriptionBytes = 999;

// Empties every description of both lists, then reads the index file and writes the
// description of each listed name it finds. False only when the file cannot be read.
bool ParseIndexFile(const std::string& file, RemoteFileList& folders,
                    RemoteFileList& files);

}  // namespace kovra
