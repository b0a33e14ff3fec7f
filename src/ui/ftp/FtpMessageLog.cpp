/*
 * Shows a client's messages and errors as coloured lines in a read-only text view. SetClient
 * registers for both events; their handlers first let OnMessageShow or OnErrorShow refuse the
 * message, then pass its text and kind to AddMessage. That sets color_, splits the text as the
 * style asks and gives each piece to AddLine, which appends it to the document. firstLine_ and
 * ConnectShown carry state from one message to the next.
 */
#include "ui/ftp/FtpMessageLog.h"

#include "ui/ftp/FtpFailureText.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kovra {

namespace {

// The look of one message kind: msgClassic uses Classic and Prefix, the other styles use Mftp and
// show no prefix.
struct KindLook {
  QColor Classic;
  const char* Prefix;  // 12 characters wide
  QColor Mftp;
};

// By TMessageType.
const KindLook kLooks[] = {
    {QColor(0, 128, 0), msgCommandx, QColor(0, 0, 255)},
    {QColor(255, 0, 0), "DEBUG:>     ", QColor(255, 0, 0)},
    {QColor(255, 0, 0), msgErrorx, QColor(255, 0, 0)},
    {QColor(255, 0, 0), msgExceptionx, QColor(255, 0, 0)},
    {QColor(0, 0, 0), msgReplyx, QColor(0, 128, 0)},
    {QColor(0, 0, 255), msgStatusx, QColor(128, 0, 128)},
};

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

FtpMessageLog::FtpMessageLog(QWidget* parent) : QTextEdit(parent) {
  setObjectName("FtpMessageLog");
  setReadOnly(true);
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::NoWrap);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Past this count the document drops its oldest lines by itself.
  document()->setMaximumBlockCount(kDefaultMaxLines);
}

FtpMessageLog::~FtpMessageLog() { Unregister(); }

void FtpMessageLog::Unregister() {
  if (!client_) return;
  if (infoSlot_ > 0) client_->UnRegisterInfoEvent(infoSlot_);
  if (errorSlot_ > 0) client_->UnRegisterErrorEvent(errorSlot_);
  infoSlot_ = errorSlot_ = -1;
}

void FtpMessageLog::SetClient(FtpClient* value) {
  if (value == client_) return;
  Unregister();
  // Lines already shown stay in the log when the client changes.
  client_ = value;
  if (!client_) return;
  infoSlot_ = client_->RegisterInfoEvent(
      [this](FtpClient* sender, FtpInfo info, const QString& text) { NewOnFtpInfo(sender, info, text); });
  errorSlot_ = client_->RegisterErrorEvent(
      [this](FtpClient* sender, FtpError error, const FtpFailureReport& failure) { NewOnFtpError(sender, error, failure); });
}

void FtpMessageLog::SetStyle(TMessengerStyle value) {
  style_ = value;
  // The classic prefixes line up only in a fixed-width font. Lines already written keep the
  // colours of the style they were added in.
  setFont(value == msgClassic ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                              : QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

// Zero or a negative number lifts the limit.
void FtpMessageLog::SetMaxLines(int lines) { document()->setMaximumBlockCount(lines); }

QColor FtpMessageLog::KindColor(TMessengerStyle style, TMessageType kind) {
  // Indexed by the enum value without a range check, so kLooks needs a row for each kind, in the
  // enum's order.
  const KindLook& look = kLooks[kind];
  return style == msgClassic ? look.Classic : look.Mftp;
}

void FtpMessageLog::AddLine(const QString& text) {
  // A cursor of its own leaves the user's cursor and selection in the view alone.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(color_);
  // The document starts with one empty block, which takes the first line.
  if (!firstLine_) cursor.insertBlock(QTextBlockFormat(), format);
  firstLine_ = false;
  cursor.setCharFormat(format);
  // Plain text: whatever the server sent is shown as it is, never read as markup.
  cursor.insertText(text, format);
  // The maximum is read after the insertion, which may have raised it.
  if (AutoScroll) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void FtpMessageLog::AddMessage(const QString& text, TMessageType kind) {
  if (text.trimmed().isEmpty()) return;
  color_ = KindColor(style_, kind);
  if (style_ != msgClassic) {
    QString line = text;
    if (style_ == msgMFtpTime && kind != msgReply)
      line = "[" + QDateTime::currentDateTime().toString(Qt::TextDate) + "] " + line;
    // A closing line break ends the line; any other starts a new one.
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    line.replace(kCrLf, QStringLiteral("\n"));
    for (const QString& part : line.split('\n')) AddLine(part);
    return;
  }
  const QString full = QString::fromLatin1(kLooks[kind].Prefix) + text;
  // Here a closing break is kept: "done\r\n" splits into done and an empty part, so a line with
  // nothing but the indent follows the message.
  const QStringList parts = full.split(kCrLf);
  AddLine(parts.front());
  const QString indent = QString::fromLatin1(msgReplyx);
  for (int i = 1; i < parts.size(); ++i) AddLine(indent + parts[i]);
}

void FtpMessageLog::NewOnFtpInfo(FtpClient*, FtpInfo info, const QString& text) {
  if (OnMessageShow) {
    bool show = true;
    OnMessageShow(this, info, show);
    // A refused connect message leaves ConnectShown false, so the disconnect that follows is not
    // shown either.
    if (!show) return;
  }
  switch (info) {
    case ftpServerConnected: {
      const QString server = client_ ? client_->Server() : QString();
      QString who;
      // Server alpha with text beta gives "alpha(ip: beta)". If both are equal or the server is
      // empty, the text stands alone; without a text, the server does.
      if (server.isEmpty() && text.isEmpty())
        who = QString::fromLatin1(msgSpecifiedS);
      else if (server.isEmpty() || server == text)
        who = text;
      else if (!text.isEmpty())
        who = server + "(ip: " + text + ")";
      else
        who = server;
      AddMessage(QString::fromLatin1(msgConnectTo) + who + QString::fromLatin1(msgWelcome), msgStatus);
      ConnectShown = true;
      break;
    }
    case ftpServerDisconnected:
      // A disconnect is shown only after a shown connect, and only once for it.
      if (!ConnectShown) break;
      AddMessage(QString::fromLatin1(msgDisconnected) + kCrLf, msgStatus);
      ConnectShown = false;
      break;
    case ftpTraceIn: AddMessage(text, msgReply); break;
    case ftpTraceOut: AddMessage(text, msgCommand); break;
    case ftpDebug: AddMessage(text, msgDebug); break;
    case ftpLoggedIn: AddMessage(QString::fromLatin1(msgLoginS) + kCrLf, msgStatus); break;
    case ftpSupportResume:
    case ftpNotSupportResume:
    case ftpRetrying:
    case ftpNothing: AddMessage(text + kCrLf, msgStatus); break;
    case ftpEntriesLeftOut:
      AddMessage(QStringLiteral("列表中有 %1 个条目的名称不能用作文件名，未予显示").arg(text) + kCrLf, msgStatus);
      break;
    default: break;
  }
}

void FtpMessageLog::NewOnFtpError(FtpClient*, FtpError error, const FtpFailureReport& failure) {
  if (OnErrorShow) {
    bool show = true;
    OnErrorShow(this, error, show);
    if (!show) return;
  }
  // The wording comes from the failure report; the error code goes to OnErrorShow alone.
  AddMessage(ChineseFailureText(failure) + kCrLf, msgError);
}

QStringList FtpMessageLog::Lines() const {
  QStringList lines;
  // An empty document still has one block, so firstLine_ is what tells an empty log from one with
  // a single line.
  if (firstLine_) return lines;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

QColor FtpMessageLog::LineColor(int i) const {
  // Counts from the oldest line still kept, so a line's number falls as older ones are dropped.
  QTextBlock block = document()->findBlockByNumber(i);
  if (!block.isValid()) return QColor();
  // Returns in its first round with the colour of the line's first fragment. An empty line has no
  // fragment and falls through to the block's own format, which AddLine sets when it inserts a
  // block.
  for (auto it = block.begin(); !it.atEnd(); ++it) return it.fragment().charFormat().foreground().color();
  return block.charFormat().foreground().color();
}

}  // namespace kovra
