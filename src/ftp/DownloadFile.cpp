#include "ftp/DownloadFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

// The kind of a local failure, from the system's error.
FtpFailure LocalFailureOf(int error, FtpFailure otherwise) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return FtpFailure::LocalDenied;
    case ENOSPC:
    case EDQUOT: return FtpFailure::LocalDiskFull;
    case ELOOP:
    case EISDIR:
    case ENXIO: return FtpFailure::LocalNotPlainFile;
    default: return otherwise;
  }
}

// Whether the path still names the descriptor's file: a part that the download holding it
// renamed or removed between another's opening and its lock is not that one's to touch.
bool StillAt(int fd, const QByteArray& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Tries to take the part file for writing; the descriptor, or -1 with the kind in refusal.
int TakePart(const QByteArray& path, bool resume, struct stat* info, FtpFailure* refusal) {
  // Not through a link: the part file is a plain file of its own beside the target. Read too:
  // a resume compares what the server sends with the part's end.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    *refusal = LocalFailureOf(errno, FtpFailure::LocalOpen);
    return -1;
  }
  if (::fstat(fd, info) != 0) {
    *refusal = FtpFailure::LocalOpen;
  } else if (!S_ISREG(info->st_mode)) {
    *refusal = FtpFailure::LocalNotPlainFile;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another download of the same file runs: its part file stays as it is.
    *refusal = errno == EWOULDBLOCK ? FtpFailure::LocalBusy : LocalFailureOf(errno, FtpFailure::LocalOpen);
  } else if (!StillAt(fd, path)) {
    *refusal = FtpFailure::LocalBusy;
  } else if (!resume && ::ftruncate(fd, 0) != 0) {
    *refusal = LocalFailureOf(errno, FtpFailure::LocalWrite);
  } else {
    *refusal = FtpFailure::None;
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

DownloadFile::~DownloadFile() { Discard(); }

bool DownloadFile::Open(const QString& target, bool resume, FtpFailure* failure) {
  Discard();
  target_ = target;
  const QString part = target + QStringLiteral(".part");
  const QByteArray path = QFile::encodeName(part);
  struct stat info {};
  FtpFailure refusal = FtpFailure::None;
  int fd = TakePart(path, resume, &info, &refusal);
  // A part that its download finished or removed while it was being taken: a new one is made.
  if (fd < 0 && refusal == FtpFailure::LocalBusy) {
    struct stat now {};
    if (::lstat(path.constData(), &now) != 0 || now.st_ino != info.st_ino || now.st_dev != info.st_dev)
      fd = TakePart(path, resume, &info, &refusal);
  }
  if (fd < 0) {
    if (failure) *failure = refusal;
    return false;
  }
  // Writes block as they do on any file; the opening only had to pass a FIFO by.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
      writeFailure_ = LocalFailureOf(errno, FtpFailure::LocalWrite);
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
  const QByteArray part = QFile::encodeName(part_);
  // Renamed, or removed, while the lock is held: no other download takes the part meanwhile.
  const bool renamed = std::rename(part.constData(), QFile::encodeName(target_).constData()) == 0;
  if (!renamed) ::unlink(part.constData());
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  part_.clear();
  return renamed && closed;
}

void DownloadFile::Keep() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  part_.clear();
}

void DownloadFile::Discard() {
  // Removed before the lock goes with the descriptor.
  if (fd_ >= 0 && !part_.isEmpty()) ::unlink(QFile::encodeName(part_).constData());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  part_.clear();
}

void DownloadFile::RemoveUnheldPart(const QString& target) {
  const QByteArray path = QFile::encodeName(target + QStringLiteral(".part"));
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path))
    ::unlink(path.constData());
  ::close(fd);
}

}  // namespace kovra
