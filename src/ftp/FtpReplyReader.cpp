#include "ftp/FtpReplyReader.h"

namespace kovra {

void FtpReplyReader::Append(QByteArrayView bytes) {
  for (char c : bytes) {
    if (c != '\0') pending_.append(c);
  }
}

FtpReplyReader::Take FtpReplyReader::TakeLine(QByteArray& line) {
  const qsizetype end = pending_.indexOf("\r\n");
  if (end < 0) {
    // One byte more is allowed: it may be the CR of a line of exactly kMaxLine bytes.
    return pending_.size() > kMaxLine + 1 ? Take::TooLong : Take::None;
  }
  if (end > kMaxLine) return Take::TooLong;
  line = pending_.left(end);
  pending_.remove(0, end + 2);
  return Take::Line;
}

bool FtpReplyReader::IsFinal(const QByteArray& line) {
  if (line.isEmpty()) return false;
  if (inMultiline_ && line.left(4) != multilineCode_ + ' ') return false;
  if (line.size() >= 4 && line[3] == '-') {
    inMultiline_ = true;
    multilineCode_ = line.left(3);
    return false;
  }
  inMultiline_ = false;
  return true;
}

void FtpReplyReader::Reset() {
  pending_.clear();
  inMultiline_ = false;
  multilineCode_.clear();
}

}  // namespace kovra
