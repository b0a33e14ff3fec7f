#pragma once
// Where the program finds what it ships with and where it keeps what the user makes.
// Run from its build tree, everything stays beside the executable as it always did; installed,
// the shipped data is read from share/kovra/ and the user's database, logs, reports and
// settings live in the user's own XDG folders, private to him.
#include <functional>
#include <string>

namespace kovra {

// What the program ships with in its data folder: files, and folders whose every file is
// shipped. In the build tree the folder also holds the user's database, logs and reports.
inline constexpr const char* kShippedEntries[] = {"schema.sql", "rur.ini", "ip.dbf", "reportmodels", "help", "sample"};

struct ProgramFolders {
  std::string shipped;   // kShippedEntries
  std::string user;      // kovra.db, LogFiles/, Report/
  std::string settings;  // the program's settings
  bool installed = false;
};

// Every folder ends in '/'. An empty answer means the variable is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;
std::string ProcessEnvironment(const char* name);

// The folders of a program whose executable lies in programFolder. It keeps the layout beside
// itself when that folder holds the shipped data (schema.sql) and can be written; otherwise the
// shipped data is the installed share/kovra/ and the user's folders are $XDG_DATA_HOME/kovra/
// and $XDG_CONFIG_HOME/kovra/ (~/.local/share/kovra/, ~/.config/kovra/ when not set or not
// absolute). Nothing is created.
ProgramFolders LocateProgramFolders(const std::string& programFolder,
                                    const EnvironmentLookup& environment = ProcessEnvironment);

// Creates the folder and its missing parents, each new one readable by its owner only (0700);
// an existing folder keeps its mode. True when the folder exists afterwards.
bool MakePrivateFolders(const std::string& folder);

// An installed program's start: the user's data folder (private) with its LogFiles/ and
// Report/. A data folder that others may enter (an earlier version left it so) is narrowed to
// its owner, and standard error says so. The build-tree layout's folder is the program's own
// folder, shared with whoever runs it from there: it is left as it is. False when the user's
// folder cannot be made, or is not his alone: owned by another user, or still writable by
// others (a link to a folder open to others, which is not narrowed); nothing is then made in
// it, and `refusal` (when given) tells the user which folder and what to do.
bool PrepareUserFolders(const ProgramFolders& folders, std::string* refusal = nullptr);

// Narrows the file to its owner (drops every group and other bit) when others may read or
// write it; true when it did. A missing file, a link (whatever it points to), anything but a
// regular file and a file the process does not own are left alone. The file is never opened, so
// a database that a connection of this process (or another) has open keeps its locks.
bool NarrowToOwner(const std::string& path);
// The same for a folder: the folder itself, never its parents nor a link's target.
bool NarrowFolderToOwner(const std::string& folder);
// The line that tells the user that the file or folder was narrowed.
std::string NarrowedNotice(const std::string& path);

// The program's own file that the path names: a shipped file of the data folder or the running
// executable, compared by device and inode (another spelling, a link or a hard link counts);
// "" when it names none or does not exist. Nothing is opened.
std::string ProgramFileAt(const std::string& path, const std::string& shippedFolder);

}  // namespace kovra
