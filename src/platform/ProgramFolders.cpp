#include "platform/ProgramFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#ifndef KOVRA_SHIPPED_FROM_BIN
#define KOVRA_SHIPPED_FROM_BIN "../share/kovra"
#endif

namespace kovra {

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The user's home: $HOME, else the password database's entry.
std::string HomeFolder(const EnvironmentLookup& environment) {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else the home's default.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable, const char* homeDefault) {
  const std::string value = environment(variable);
  if (!value.empty() && value.front() == '/') return WithSlash(value);
  return WithSlash(HomeFolder(environment)) + homeDefault;
}

// Narrows the path when it is of the kind asked, without following a link and without opening
// the file itself: the name is held by a path-only descriptor (closing one drops none of the
// process's locks on the file, as closing a real one would those of an open database), checked
// through it, and its mode changed through the same descriptor, so that what is checked is what
// changes. A FIFO is not opened either.
bool NarrowNamed(const std::string& path, mode_t kind) {
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool narrowed = ::fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == kind && (st.st_mode & 077) != 0 &&
                  st.st_uid == ::geteuid();
  // A path-only descriptor takes no fchmod; its entry in /proc names the very file.
  if (narrowed)
    narrowed = ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), st.st_mode & 0700) == 0;
  ::close(fd);
  return narrowed;
}

}  // namespace

std::string ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

ProgramFolders LocateProgramFolders(const std::string& programFolder, const EnvironmentLookup& environment) {
  const std::string beside = WithSlash(programFolder);
  const bool holdsData = IsFile(beside + "schema.sql");
  if (holdsData && ::access(beside.c_str(), W_OK) == 0) return {beside, beside, beside, false};

  ProgramFolders folders;
  folders.installed = true;
  folders.shipped = holdsData ? beside
                              : WithSlash(std::filesystem::path(beside + KOVRA_SHIPPED_FROM_BIN)
                                              .lexically_normal()
                                              .string());
  folders.user = BaseFolder(environment, "XDG_DATA_HOME", ".local/share/") + "kovra/";
  folders.settings = BaseFolder(environment, "XDG_CONFIG_HOME", ".config/") + "kovra/";
  return folders;
}

bool MakePrivateFolders(const std::string& folder) {
  std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  if (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  std::filesystem::path built;
  for (const std::filesystem::path& part : path) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PrepareUserFolders(const ProgramFolders& folders, std::string* refusal) {
  if (!folders.installed) return true;
  auto refuse = [&](const std::string& text) {
    if (refusal) *refusal = text;
    return false;
  };
  const std::string elsewhere = "把环境变量 XDG_DATA_HOME 设为只属于您自己的文件夹后再启动。";
  if (!MakePrivateFolders(folders.user)) {
    const int error = errno;
    return refuse("不能建立数据文件夹 " + folders.user + "（" + std::generic_category().message(error) + "）。请" +
                  elsewhere);
  }
  if (NarrowFolderToOwner(folders.user)) std::cerr << NarrowedNotice(folders.user) << std::endl;
  // Whoever else may write the folder could delete or replace the database (FTP passwords
  // included); it is checked where a link leads, as the program will use it.
  struct stat st {};
  if (::stat(folders.user.c_str(), &st) != 0)
    return refuse("不能使用数据文件夹 " + folders.user + "（" + std::generic_category().message(errno) + "）。请" +
                  elsewhere);
  if (st.st_uid != ::geteuid())
    return refuse("数据文件夹 " + folders.user + " 属于其他用户，Kovra 不能在其中保存数据库和报表。请" + elsewhere);
  if ((st.st_mode & 022) != 0)
    return refuse("数据文件夹 " + folders.user +
                  " 可被其他用户写入，Kovra 不能在其中保存数据库和报表。请把它改为仅本人可读写（chmod 700），或" + elsewhere);
  if (!MakePrivateFolders(folders.user + "LogFiles") || !MakePrivateFolders(folders.user + "Report")) {
    const int error = errno;
    return refuse("不能在数据文件夹 " + folders.user + " 中建立 LogFiles/ 和 Report/（" +
                  std::generic_category().message(error) + "）。请" + elsewhere);
  }
  return true;
}

bool NarrowToOwner(const std::string& path) { return NarrowNamed(path, S_IFREG); }

bool NarrowFolderToOwner(const std::string& folder) {
  // A trailing '/' makes the lookup follow a link in spite of O_NOFOLLOW.
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return NarrowNamed(name, S_IFDIR);
}

std::string NarrowedNotice(const std::string& path) {
  return "Kovra: " + path + " 可被其他用户读取，已改为仅本人可读写";
}

std::string ProgramFileAt(const std::string& path, const std::string& shippedFolder) {
  struct stat target {};
  if (path.empty() || ::stat(path.c_str(), &target) != 0) return {};
  auto same = [&target](const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
  };
  std::error_code ec;
  if (same("/proc/self/exe")) return std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (shippedFolder.empty()) return {};
  for (const char* entry : kShippedEntries) {
    const std::filesystem::path shipped = std::filesystem::path(WithSlash(shippedFolder)) / entry;
    if (!std::filesystem::is_directory(shipped, ec)) {
      if (same(shipped)) return shipped.string();
      continue;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(shipped, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_directory(ec) && same(it->path())) return it->path().string();
  }
  return {};
}

}  // namespace kovra
