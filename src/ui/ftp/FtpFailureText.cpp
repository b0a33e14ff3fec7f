/*
 * Turns a failure report into the sentence the windows show. The kind picks a fixed form with up
 * to two placeholders, and the report's own arguments then fill them. A kind without a form yields
 * the report's reason text unchanged.
 */
#include "ui/ftp/FtpFailureText.h"

namespace kovra {

// The result points to a string literal, so it stays valid for the whole run and is not freed. The
// bytes are read as UTF-8 by the caller below.
const char* ChineseFailureForm(FtpFailure failure) {
  // No default: a failure added to the client without its Chinese text does not compile
  // quietly.
  switch (failure) {
    case FtpFailure::None: return nullptr;
    case FtpFailure::ReplyTimeOut: return "服务器在%1秒内没有完成应答";
    case FtpFailure::RefusedCommand: return "服务器拒绝了 %1 命令：%2";
    case FtpFailure::OddReply: return "服务器对 %1 命令的应答不合常规：%2";
    case FtpFailure::WelcomeRefused: return "服务器未准备好登录：%1";
    case FtpFailure::ServerAborted: return "服务器中止了传输：%1";
    case FtpFailure::Denied: return "拒绝访问或文件不存在：%1";
    case FtpFailure::ResumeDownloadFailed: return "无法续传下载：%1";
    case FtpFailure::ResumeUploadFailed: return "无法续传上传：%1";
    case FtpFailure::ResumeMismatch: return "续传位置的数据与未完成的文件不符，已删除未完成的文件并从头下载";
    // The first argument goes to %1 and the second to %2, so the order must match the argument
    // list: 500 and 2000 read as 500 bytes received of 2000.
    case FtpFailure::ShortData: return "数据连接在整个文件到达之前结束（收到 %1 字节，共 %2 字节）";
    case FtpFailure::SocketError: return "意外的网络错误（错误代码：%1）";
    case FtpFailure::NoReply: return "服务器没有应答";
    case FtpFailure::NoRemoteName: return "没有给出远程文件名";
    case FtpFailure::LocalOpen: return "无法打开本地文件";
    case FtpFailure::LocalRead: return "无法读取本地文件";
    case FtpFailure::LocalWrite: return "无法写入本地文件（磁盘已满？）";
    case FtpFailure::LocalExists: return "本地文件已存在，且没有指明是否覆盖";
    case FtpFailure::LocalBusy: return "该文件正在被另一个下载写入";
    case FtpFailure::LocalNotPlainFile: return "本地文件不是普通文件";
    case FtpFailure::LocalDenied: return "无法写入本地文件：没有权限";
    case FtpFailure::LocalDiskFull: return "无法写入本地文件：磁盘已满";
    case FtpFailure::NoServerGiven: return "没有给出服务器";
    case FtpFailure::DataTimeOut: return "数据连接没有建立或已经停滞";
    case FtpFailure::LostConnection: return "服务器关闭了连接";
    case FtpFailure::BadPasv: return "服务器给出的被动模式地址不是六个0到255之间的数";
    case FtpFailure::LongReply: return "服务器发来的应答行超过4096字节";
    case FtpFailure::BadCommand: return "命令中不能含有回车、换行或空字符";
    case FtpFailure::ConnectTimeOut: return "连接超时";
    case FtpFailure::ConnectionRefused: return "服务器拒绝连接";
    case FtpFailure::AddressResolution: return "无法解析服务器地址";
    case FtpFailure::ConnectionReset: return "连接被对方重置";
    case FtpFailure::ConnectionAborted: return "连接因超时或其他故障而中断";
    case FtpFailure::NetworkDown: return "网络不可用";
    case FtpFailure::NetworkUnreachable: return "网络不可达";
    case FtpFailure::HostUnreachable: return "主机不可达";
    case FtpFailure::AddressNotAvailable: return "地址不可用";
    case FtpFailure::InvalidAddress: return "指定的地址无效";
    case FtpFailure::OutOfSockets: return "套接字已经用完";
    case FtpFailure::GeneralSocketError: return "网络错误";
    case FtpFailure::UnsupportedProtocol: return "不支持该协议";
    case FtpFailure::BadUrlSyntax: return "地址语法无效";
    case FtpFailure::BadUrl: return "解析地址时出错";
  }
  // Reached only by a value that matches no case above, such as a number cast to the enum; the
  // caller then treats it like None.
  return nullptr;
}

QString ChineseFailureText(const FtpFailureReport& failure) {
  const char* form = ChineseFailureForm(failure.failure);
  if (!form) return failure.reason;
  const QString text = QString::fromUtf8(form);
  const QStringList arguments = FtpFailureArguments(failure);
  // One pass, so that a reply holding "%2" is not filled in again.
  if (arguments.size() == 2) return text.arg(arguments[0], arguments[1]);
  if (arguments.size() == 1) return text.arg(arguments[0]);
  // A form without placeholders is complete as it stands. A list of three or more arguments would
  // also end here, with its placeholders left visible.
  return text;
}

}  // namespace kovra
