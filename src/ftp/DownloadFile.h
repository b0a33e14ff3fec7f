#pragma once
// The local side of a download: the data go to "<target>.part" beside the target and replace
// the target only on Commit. Until then an older file of the target's name stays as it was;
// Discard (or the destructor) removes the part file again. A part file left by an ended run
// is taken over (resumed or started again), never doubled; one that another download holds
// (a lock on it) is not touched: the part is removed or renamed only while its lock is held.
#include "ftp/FtpTypes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kovra {

class DownloadFile {
 public:
  DownloadFile() = default;
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Opens the part file, made when missing: kept as it is with resume (the data go on at its
  // end), else emptied. False (with the kind in failure) when it cannot be opened or another
  // download is writing it.
  bool Open(const QString& target, bool resume, FtpFailure* failure);
  // Empties the part file: the download starts again from the first byte.
  bool Restart();
  // The size of "<target>.part", -1 when there is none.
  static qint64 PartSize(const QString& target);
  // Removes "<target>.part" when no download holds it; one that another download writes stays.
  static void RemoveUnheldPart(const QString& target);
  // Copies the first bytes of the target into the part file, for a resumed download.
  bool CopyTargetPrefix(qint64 bytes);
  // The last bytes of the part file (all of it when it is shorter); false when unreadable.
  bool ReadTail(qint64 bytes, QByteArray* tail) const;
  // Appends the bytes; false when not all of them could be written (disk full).
  bool Write(const char* data, qint64 length);
  // Why the last write failed: LocalDiskFull, LocalDenied or LocalWrite.
  FtpFailure WriteFailure() const { return writeFailure_; }
  qint64 Size() const { return size_; }
  // Closes the part file and renames it over the target.
  bool Commit();
  void Discard();
  // Closes the part file and leaves it where it is, for a later resume.
  void Keep();
  bool IsOpen() const { return fd_ >= 0; }
  const QString& PartPath() const { return part_; }

 private:
  QString target_;
  QString part_;
  int fd_ = -1;
  qint64 size_ = 0;
  FtpFailure writeFailure_ = FtpFailure::LocalWrite;
};

}  // namespace kovra
