#pragma once
// What a client reported, in order: information, errors and notify events, recorded
// through its published handlers, with answers ready for OnFtpNeedInfo. WaitUntil runs an
// outside event loop until a condition holds: the tests' only way of waiting.
#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Texts print as texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace kovra::test {

// Bytes as one printable line: CR, LF, NUL and other control bytes are spelt out, so a
// printed case stays on its line and reads the same in every build.
inline std::string Visible(const QByteArray& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c == '\0') {
      out += "<NUL>";
    } else if (u < 0x20 || u == 0x7f) {
      static const char kHex[] = "0123456789ABCDEF";
      out += '<';
      out += kHex[u >> 4];
      out += kHex[u & 15];
      out += '>';
    } else {
      out += c;
    }
  }
  return out;
}

// Runs the event loop until done() holds or the time is up; false on time-out.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 15000);

const char* NotifyName(int kind);

// Aims the client at 127.0.0.1 and the port as the user tester/secret, retrying at once.
void AimAt(FtpClient& ftp, quint16 port);

struct FtpEvent {
  enum Kind { Info, Error, Notify } What;
  int Code;
  QString Text;
};

class FtpProbe {
 public:
  explicit FtpProbe(FtpClient& ftp);

  std::vector<FtpEvent> Events;
  // Answers given to OnFtpNeedInfo; a need without an answer is left as it was.
  std::map<FtpInfoNeeded, QString> Answers;
  std::vector<FtpInfoNeeded> Asked;

  // The events as lines ("info ftpLoggedIn Logged in", "error ftpAccessDenied ",
  // "event LoggedIn"), traces left out unless asked for.
  QStringList Lines(bool withTraces = false) const;
  // The texts of one kind of information, in order.
  QStringList Infos(FtpInfo info) const;
  std::vector<FtpError> Errors() const;
  int Count(FtpEvent::Kind what, int code) const;
  bool Saw(FtpEvent::Kind what, int code) const { return Count(what, code) > 0; }
  // The commands the client sent, as traced (ftpTraceOut), without their CR LF.
  QStringList Sent() const;
  void Clear() { Events.clear(); }
};

}  // namespace kovra::test
