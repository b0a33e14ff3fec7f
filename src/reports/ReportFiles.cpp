/*
 * Reads files whole and replaces files through a temporary neighbour. WriteFileReplacing supplies
 * the writer that ReplaceFileWith runs on the work file; a false result from it leads to removal
 * instead of the rename.
 */
#include "reports/ReportFiles.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kovra {

std::string ReadFileText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  constexpr std::size_t kBlock = 10240;
  std::vector<char> block(kBlock + 1);
  for (;;) {
    std::size_t filled = 0;
    // A read may return fewer bytes than asked, so the block is filled up first; only then does a
    // short block mean end of file.
    while (filled < kBlock) {
      const ssize_t got = ::read(fd, block.data() + filled, kBlock - filled);
      if (got < 0) {
        ::close(fd);
        // A read error keeps the earlier blocks and drops the one being filled.
        return text;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    block[filled] = '\0';
    text.append(block.data(), std::strlen(block.data()));
    if (filled < kBlock) break;
  }
  ::close(fd);
  return text;
}

bool ReplaceFileWith(const std::string& path, const std::function<bool(const std::string& workPath)>& write) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // Being in the target's folder keeps the rename within one file system.
  std::string work = folder + "/.kovra-XXXXXX";
  const int fd = ::mkstemp(work.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0644);  // an exported file is read by the browser or the spreadsheet like any other
  ::close(fd);
  if (!write(work) || ::rename(work.c_str(), path.c_str()) != 0) {
    ::unlink(work.c_str());
    return false;
  }
  return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& text) {
  return ReplaceFileWith(path, [&](const std::string& work) {
    std::FILE* f = std::fopen(work.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // The close comes first in the condition so that it also runs after a failed write.
    return (std::fclose(f) == 0) && written && flushed;
  });
}

}  // namespace kovra
