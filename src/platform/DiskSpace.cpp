/*
 * Asks statvfs for the space left at a path, then at its parent folder if that fails, unless an
 * installed responder answers instead.
 */
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include <mutex>

namespace kovra {
namespace {

std::mutex responderMutex;
std::function<std::optional<std::int64_t>(const std::string&)> responder;

std::optional<std::int64_t> StatFreeBytes(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

}  // namespace

std::optional<std::int64_t> FreeDiskBytes(const std::string& path) {
  // Copied under the lock but called after its release, so a responder may itself call
  // SetFreeDiskResponder without deadlock.
  std::function<std::optional<std::int64_t>(const std::string&)> answer;
  {
    std::lock_guard lock(responderMutex);
    answer = responder;
  }
  if (answer) return answer(path);
  if (auto bytes = StatFreeBytes(path)) return bytes;
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return StatFreeBytes(".");
  // "/a/b" falls back to "/a"; for "/b" the cut would leave an empty name, so the root is asked.
  return StatFreeBytes(slash == 0 ? "/" : path.substr(0, slash));
}

void SetFreeDiskResponder(std::function<std::optional<std::int64_t>(const std::string&)> r) {
  std::lock_guard lock(responderMutex);
  responder = std::move(r);
}

}  // namespace kovra
