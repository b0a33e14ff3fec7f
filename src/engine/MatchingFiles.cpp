/*
 * Turns a wildcard path into the regular files of one folder, then copies or unlinks them one at a
 * time. Both public functions collect the matching names completely before touching a file, so the
 * folder is not changed while it is being listed. The names carry no folder, which is put in front
 * again for each system call.
 */
#include "engine/MatchingFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kovra {

namespace {

// The folder part (with its '/') and the name pattern of a wildcard path.
void SplitPattern(const std::string& pattern, std::string& folder, std::string& name) {
  auto slash = pattern.rfind('/');
  folder = slash == std::string::npos ? "./" : pattern.substr(0, slash + 1);
  name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // To fnmatch the dot in "*.*" is literal, so without this a file named "access" would not match.
  if (name == "*.*") name = "*";  // every file, with or without an extension
}

// Regular, non-hidden files of the folder matching the name pattern.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& name) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (fnmatch(name.c_str(), e->d_name, 0) != 0) continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is taken, while folders and
    // dangling links are passed over.
    if (stat((folder + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.emplace_back(e->d_name);
  }
  closedir(dir);
  return out;
}

bool CopyOne(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> block(65535);
  while (ok) {
    ssize_t n = read(in, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    // write may take fewer bytes than asked; the rest is offered again from done onwards.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, block.data() + done, static_cast<std::size_t>(n - done));
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
  }
  close(in);
  // A delayed write error may surface only at close, so its result counts too.
  if (close(out) != 0) ok = false;
  return ok;
}

}  // namespace

bool CopyMatchingFiles(const std::string& sourcePattern, const std::string& destination) {
  std::string folder, name;
  SplitPattern(sourcePattern, folder, name);
  auto slash = destination.rfind('/');
  std::string destFolder = slash == std::string::npos ? "./" : destination.substr(0, slash + 1);
  // The first failure ends the run; files copied before it stay in place.
  for (const std::string& file : MatchingFiles(folder, name))
    if (!CopyOne(folder + file, destFolder + file)) return false;
  return true;
}

bool DeleteMatchingFiles(const std::string& pattern) {
  std::string folder, name;
  SplitPattern(pattern, folder, name);
  std::vector<std::string> files = MatchingFiles(folder, name);
  if (files.empty()) return false;
  for (const std::string& file : files) unlink((folder + file).c_str());
  return true;
}

}  // namespace kovra
