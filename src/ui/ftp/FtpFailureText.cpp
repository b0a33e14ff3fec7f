#include "ui/ftp/FtpFailureText.h"

#include "ftp/FtpTypes.h"

#include <QRegularExpression>

namespace kovra {

namespace {

struct FailureRow {
  // The client's text; "%1" and "%2" stand for what it carries (a reply, a number).
  const char* English;
  const char* Chinese;
};

// A message followed by ": %1" carries the server's reply.
const FailureRow kFailures[] = {
    {"The server did not complete its reply within %1 seconds", "服务器在%1秒内没有完成应答"},
    {"The server refused %1: %2", "服务器拒绝了 %1 命令：%2"},
    {"Unexpected reply to %1: %2", "服务器对 %1 命令的应答不合常规：%2"},
    {"The server is not ready for a login: %1", "服务器未准备好登录：%1"},
    {"The server aborted the transfer: %1", "服务器中止了传输：%1"},
    {"Access denied or file not found: %1", "拒绝访问或文件不存在：%1"},
    {"Failed to resume downloading file: %1", "无法续传下载：%1"},
    {"Failed to resume uploading file: %1", "无法续传上传：%1"},
    {"More data arrived than the server announced (%1 of %2 bytes)",
     "收到的数据多于服务器宣布的大小（收到 %1 字节，宣布 %2 字节）"},
    {"The data connection ended before the whole file had arrived (%1 of %2 bytes)",
     "数据连接在整个文件到达之前结束（收到 %1 字节，共 %2 字节）"},
    {"Unexpected internal error in component (WinSock Error Code: %1)", "意外的内部错误（WinSock 错误代码：%1）"},
    {msgDenied, "拒绝访问或文件不存在"},
    {msgNoReply, "服务器没有应答"},
    {msgNoRemoteName, "没有给出远程文件名"},
    {msgLocalOpen, "无法打开本地文件"},
    {msgLocalRead, "无法读取本地文件"},
    {msgLocalWrite, "无法写入本地文件（磁盘已满？）"},
    {msgLocalExists, "本地文件已存在，且没有指明是否覆盖"},
    {msgNoServerGiven, "没有给出服务器"},
    {msgDataTimeOut, "数据连接没有建立或已经停滞"},
    {msgLostConnection, "服务器关闭了连接"},
    {msgBadPasv, "服务器给出的被动模式地址不是六个0到255之间的数"},
    {msgLongReply, "服务器发来的应答行超过4096字节"},
    {msgBadCommand, "命令中不能含有回车、换行或空字符"},
    {msgTransferAborted, "传输已经中止"},
    {msgSkipped, "已跳过该文件"},
    {msgTimeOut, "连接超时"},
    {msgRefuse, "服务器拒绝连接"},
    {msgARE, "无法解析服务器地址"},
    {msgReset, "连接被对方重置"},
    {msgAborted, "连接因超时或其他故障而中断"},
    {msgNetworkDown, "网络不可用"},
    {msgNetworkUR, "网络不可达"},
    {msgHostUR, "主机不可达"},
    {msgNotAvail, "地址不可用"},
    {msgInvalidAddress, "指定的地址无效"},
    {msgOutOfSocket, "套接字已经用完"},
    {msgGeneralE, "网络错误"},
    {msgNResume, "该站点不能续传"},
};

// The row's English text as a pattern that takes what stands for "%1" and "%2".
QRegularExpression PatternOf(const char* english) {
  static const QRegularExpression placeholder(QStringLiteral("%[12]"));
  const QString text = QString::fromLatin1(english);
  QString pattern;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& m : placeholder.globalMatch(text)) {
    pattern += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
    pattern += m.captured() == QStringLiteral("%1") ? QStringLiteral("(.*?)") : QStringLiteral("(.*)");
    from = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(text.mid(from));
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                            QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

QString ChineseFailureText(const QString& clientText) {
  static const std::vector<QRegularExpression> patterns = [] {
    std::vector<QRegularExpression> made;
    for (const FailureRow& row : kFailures) made.push_back(PatternOf(row.English));
    return made;
  }();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const QRegularExpressionMatch match = patterns[i].match(clientText);
    if (!match.hasMatch()) continue;
    QString text = QString::fromUtf8(kFailures[i].Chinese);
    // One pass, so that a reply holding "%2" is not filled in again.
    if (match.lastCapturedIndex() >= 2) return text.arg(match.captured(1), match.captured(2));
    if (match.lastCapturedIndex() == 1) return text.arg(match.captured(1));
    return text;
  }
  return clientText;
}

}  // namespace kovra
