#pragma once
// FtpMessageLog: a read-only log of one FTP client's conversation: commands, replies,
// status lines and errors, each kind in its colour. It listens through the client's
// listener registry, so it sits beside other controls on the same client. Server text goes
// in as plain text, never as markup; the log keeps at most MaxLines lines.
#include "ftp/FtpClient.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <functional>

namespace kovra {

enum TMessengerStyle { msgClassic, msgMFtp, msgMFtpTime };
enum TMessageType { msgCommand, msgDebug, msgError, msgException, msgReply, msgStatus };

class FtpMessageLog : public QTextEdit {
  Q_OBJECT
 public:
  // The owner may keep one information or error out of the log by setting Show to false.
  using TMessengerShowEvent = std::function<void(FtpMessageLog* Sender, FtpInfo info, bool& Show)>;
  using TMessengerShowEventE = std::function<void(FtpMessageLog* Sender, FtpError error, bool& Show)>;

  static constexpr int kDefaultMaxLines = 5000;

  explicit FtpMessageLog(QWidget* parent = nullptr);
  ~FtpMessageLog() override;

  bool AutoScroll = true;
  TMessengerShowEvent OnMessageShow;
  TMessengerShowEventE OnErrorShow;

  FtpClient* Client() const { return client_; }
  void SetClient(FtpClient* value);
  TMessengerStyle Style() const { return style_; }
  void SetStyle(TMessengerStyle value);
  // The oldest lines go once the log holds more than this many.
  void SetMaxLines(int lines);

  // Writes a message of a kind; a text that is empty or blank writes nothing.
  void AddMessage(const QString& text, TMessageType kind);
  // Appends one line in the colour chosen last.
  void AddLine(const QString& text);

  // The lines as shown, and the colour of line i (for the owner and the tests).
  QStringList Lines() const;
  QColor LineColor(int i) const;
  // The colour of a kind under a style.
  static QColor KindColor(TMessengerStyle style, TMessageType kind);

 private:
  void NewOnFtpInfo(FtpClient* sender, FtpInfo info, const QString& text);
  void NewOnFtpError(FtpClient* sender, FtpError error, const FtpFailureReport& failure);
  void Unregister();

  QPointer<FtpClient> client_;
  int infoSlot_ = -1;
  int errorSlot_ = -1;
  TMessengerStyle style_ = msgClassic;
  QColor color_;
  bool ConnectShown = false;
  bool firstLine_ = true;
};

}  // namespace kovra
