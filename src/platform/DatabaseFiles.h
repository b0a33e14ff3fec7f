#pragma once
// The files of an open database: the file, SQLite's companions beside it and the program's
// work files in its folder. None of them is opened, written or replaced outside SQLite:
// closing any descriptor of the file drops every lock this process holds on it, and a file
// written under one of these names is taken by SQLite for the database or its log.
#include <string>
#include <string_view>

namespace kovra {

// The hidden start of the name of a database the program is still building beside the real
// one; no user names a file so.
inline constexpr std::string_view kDatabaseWorkPrefix = ".kovra-new-";

// Whether the path names the database file or one of its companions ("-wal", "-shm",
// "-journal") or a work file in its folder. An existing file is compared by device and inode
// (another spelling or a link counts); a companion that does not exist yet, and a work file,
// by the name in the database's folder. stat() opens nothing.
bool IsFileOfDatabase(const std::string& path, const std::string& databasePath);

}  // namespace kovra
