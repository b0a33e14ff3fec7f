#include "ftp/DownloadFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

DownloadFile::~DownloadFile() { Discard(); }

bool DownloadFile::Open(const QString& target, bool resume, QString* error) {
  Discard();
  target_ = target;
  const QString part = target + QStringLiteral(".part");
  // Not through a link: the part file is a plain file of its own beside the target. Read too:
  // a resume compares what the server sends with the part's end.
  const int fd = ::open(QFile::encodeName(part).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat info {};
  const char* refusal = nullptr;
  if (fd < 0) {
    refusal = std::strerror(errno);
  } else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    refusal = "not a plain file";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another download of the same file runs: its part file stays as it is.
    refusal = errno == EWOULDBLOCK ? "the file is being downloaded already" : std::strerror(errno);
  } else if (!resume && ::ftruncate(fd, 0) != 0) {
    refusal = std::strerror(errno);
  }
  if (refusal) {
    if (error) *error = QString::fromLocal8Bit(refusal);
    if (fd >= 0) ::close(fd);
    return false;
  }
  fd_ = fd;
  part_ = part;
  size_ = resume ? static_cast<qint64>(info.st_size) : 0;
  ::lseek(fd_, 0, SEEK_END);
  return true;
}

bool DownloadFile::Restart() {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
  size_ = 0;
  return true;
}

qint64 DownloadFile::PartSize(const QString& target) {
  struct stat info {};
  if (::lstat(QFile::encodeName(target + QStringLiteral(".part")).constData(), &info) != 0) return -1;
  return S_ISREG(info.st_mode) ? static_cast<qint64>(info.st_size) : -1;
}

bool DownloadFile::CopyTargetPrefix(qint64 bytes) {
  if (fd_ < 0) return false;
  const int in = ::open(QFile::encodeName(target_).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  qint64 left = bytes;
  char buffer[64 * 1024];
  while (left > 0) {
    const ssize_t got = ::read(in, buffer, static_cast<size_t>(std::min<qint64>(left, sizeof buffer)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !Write(buffer, got)) {
      ::close(in);
      return false;
    }
    left -= got;
  }
  ::close(in);
  return true;
}

bool DownloadFile::ReadTail(qint64 bytes, QByteArray* tail) const {
  if (fd_ < 0 || bytes < 0) return false;
  const qint64 length = std::min(bytes, size_);
  tail->resize(length);
  qint64 done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, tail->data() + done, static_cast<size_t>(length - done),
                                static_cast<off_t>(size_ - length + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

bool DownloadFile::Write(const char* data, qint64 length) {
  if (fd_ < 0) return false;
  while (length > 0) {
    const ssize_t written = ::write(fd_, data, static_cast<size_t>(length));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= written;
    size_ += written;
  }
  return true;
}

bool DownloadFile::Commit() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 ||
      std::rename(QFile::encodeName(part_).constData(), QFile::encodeName(target_).constData()) != 0) {
    ::unlink(QFile::encodeName(part_).constData());
    part_.clear();
    return false;
  }
  part_.clear();
  return true;
}

void DownloadFile::Keep() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  part_.clear();
}

void DownloadFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!part_.isEmpty()) {
    ::unlink(QFile::encodeName(part_).constData());
    part_.clear();
  }
}

}  // namespace kovra
