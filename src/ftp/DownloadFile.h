#pragma once
// The local side of a download: the data go to "<target>.part", made exclusively beside the
// target, and replace the target only on Commit. Until then an older file of the target's
// name stays as it was; Discard (or the destructor) removes the part file again.
#include <QString>
#include <QtGlobal>

namespace kovra {

class DownloadFile {
 public:
  DownloadFile() = default;
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Creates the part file; false (with errno's text in error) when it cannot be made. A part
  // file left by an earlier run is not touched: another name is made beside it.
  bool Open(const QString& target, QString* error);
  // Copies the first bytes of the target into the part file, for a resumed download.
  bool CopyTargetPrefix(qint64 bytes);
  // Appends the bytes; false when not all of them could be written (disk full).
  bool Write(const char* data, qint64 length);
  qint64 Size() const { return size_; }
  // Closes the part file and renames it over the target.
  bool Commit();
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }
  const QString& PartPath() const { return part_; }

 private:
  QString target_;
  QString part_;
  int fd_ = -1;
  qint64 size_ = 0;
};

}  // namespace kovra
