#pragma once
// Cuts what the server sends on the control connection into reply lines and picks the
// final line of each reply, the only one a reply step sees. Lines end at CR LF only; a
// line may not grow past 4096 bytes, so the text held stays bounded whatever arrives.
#include <QByteArray>
#include <QByteArrayView>

namespace kovra {

class FtpReplyReader {
 public:
  static constexpr qsizetype kMaxLine = 4096;

  enum class Take { None, Line, TooLong };

  // Adds received bytes; NUL bytes are dropped.
  void Append(QByteArrayView bytes);
  // Takes the next complete line without its CR LF. TooLong when a line, finished or not,
  // is longer than kMaxLine: the connection can no longer be read.
  Take TakeLine(QByteArray& line);
  // Whether the line ends a reply. The first line of a multi-line reply ("123-") and the
  // lines up to its closing "123 " line are not final; an empty line is never final.
  bool IsFinal(const QByteArray& line);
  // A new connection: nothing pending, no multi-line reply open.
  void Reset();

  const QByteArray& PartialLine() const { return pending_; }
  bool InMultiline() const { return inMultiline_; }
  const QByteArray& MultilineCode() const { return multilineCode_; }

 private:
  QByteArray pending_;
  bool inMultiline_ = false;
  QByteArray multilineCode_;
};

}  // namespace kovra
