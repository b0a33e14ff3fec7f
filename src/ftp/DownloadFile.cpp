#include "ftp/DownloadFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kovra {

DownloadFile::~DownloadFile() { Discard(); }

bool DownloadFile::Open(const QString& target, QString* error) {
  Discard();
  target_ = target;
  part_ = target + QStringLiteral(".part");
  QByteArray path = QFile::encodeName(part_);
  fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == EEXIST) {
    // A part file of another run or client: ours gets a name of its own beside it.
    QByteArray pattern = QFile::encodeName(target) + ".XXXXXX.part";
    fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (fd_ >= 0) part_ = QFile::decodeName(pattern);
  }
  if (fd_ < 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    part_.clear();
    return false;
  }
  size_ = 0;
  return true;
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
