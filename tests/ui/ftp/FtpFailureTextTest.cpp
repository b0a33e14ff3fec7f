// Failure texts shown in Chinese: chosen by the failure the client's text names, never by its
// English words, with what the text carries kept; every failure the client can report has one.
#include "ui/ftp/FtpFailureText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kovra {
namespace {

struct Case {
  FtpFailure failure;
  QString first;
  QString second;
  std::string chinese;
};

TEST(FtpFailureText, EveryFailureOfTheClientIsShownInItsChineseText) {
  const Case cases[] = {
      {FtpFailure::ReplyTimeOut, "20", "", "服务器在20秒内没有完成应答"},
      {FtpFailure::RefusedCommand, "PASV", "502 No: not here", "服务器拒绝了 PASV 命令：502 No: not here"},
      {FtpFailure::OddReply, "USER", "999 %1 what?", "服务器对 USER 命令的应答不合常规：999 %1 what?"},
      {FtpFailure::WelcomeRefused, "421 Too many users", "", "服务器未准备好登录：421 Too many users"},
      {FtpFailure::ServerAborted, "426 Connection closed; transfer aborted", "",
       "服务器中止了传输：426 Connection closed; transfer aborted"},
      {FtpFailure::Denied, "550 No such file %2", "", "拒绝访问或文件不存在：550 No such file %2"},
      {FtpFailure::ResumeDownloadFailed, "502 No restarts", "", "无法续传下载：502 No restarts"},
      {FtpFailure::ResumeUploadFailed, "502 No restarts", "", "无法续传上传：502 No restarts"},
      {FtpFailure::ResumeMismatch, "", "", "续传位置的数据与未完成的文件不符，已删除未完成的文件并从头下载"},
      {FtpFailure::ShortData, "5", "10", "数据连接在整个文件到达之前结束（收到 5 字节，共 10 字节）"},
      {FtpFailure::SocketError, "10099", "", "意外的内部错误（WinSock 错误代码：10099）"},
      {FtpFailure::NoReply, "", "", "服务器没有应答"},
      {FtpFailure::NoRemoteName, "", "", "没有给出远程文件名"},
      {FtpFailure::LocalOpen, "", "", "无法打开本地文件"},
      {FtpFailure::LocalRead, "", "", "无法读取本地文件"},
      {FtpFailure::LocalWrite, "", "", "无法写入本地文件（磁盘已满？）"},
      {FtpFailure::LocalExists, "", "", "本地文件已存在，且没有指明是否覆盖"},
      {FtpFailure::NoServerGiven, "", "", "没有给出服务器"},
      {FtpFailure::DataTimeOut, "", "", "数据连接没有建立或已经停滞"},
      {FtpFailure::LostConnection, "", "", "服务器关闭了连接"},
      {FtpFailure::BadPasv, "", "", "服务器给出的被动模式地址不是六个0到255之间的数"},
      {FtpFailure::LongReply, "", "", "服务器发来的应答行超过4096字节"},
      {FtpFailure::BadCommand, "", "", "命令中不能含有回车、换行或空字符"},
      {FtpFailure::ConnectTimeOut, "", "", "连接超时"},
      {FtpFailure::ConnectionRefused, "", "", "服务器拒绝连接"},
      {FtpFailure::AddressResolution, "", "", "无法解析服务器地址"},
      {FtpFailure::ConnectionReset, "", "", "连接被对方重置"},
      {FtpFailure::ConnectionAborted, "", "", "连接因超时或其他故障而中断"},
      {FtpFailure::NetworkDown, "", "", "网络不可用"},
      {FtpFailure::NetworkUnreachable, "", "", "网络不可达"},
      {FtpFailure::HostUnreachable, "", "", "主机不可达"},
      {FtpFailure::AddressNotAvailable, "", "", "地址不可用"},
      {FtpFailure::InvalidAddress, "", "", "指定的地址无效"},
      {FtpFailure::OutOfSockets, "", "", "套接字已经用完"},
      {FtpFailure::GeneralSocketError, "", "", "网络错误"},
      {FtpFailure::UnsupportedProtocol, "", "", "不支持该协议"},
      {FtpFailure::BadUrlSyntax, "", "", "地址语法无效"},
      {FtpFailure::BadUrl, "", "", "解析地址时出错"},
  };
  std::set<FtpFailure> covered;
  for (const Case& c : cases) {
    const QString english = FtpFailureText(c.failure, c.first, c.second);
    SCOPED_TRACE(english.toStdString());
    const FtpFailureRead read = FtpFailureOf(english);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(read.first, c.first);
    EXPECT_EQ(read.second, c.second);
    EXPECT_EQ(ChineseFailureText(english).toStdString(), c.chinese);
    covered.insert(c.failure);
  }
  // Over the whole enumeration: a failure the client can report has its case and its text.
  for (int i = 1; i < kFtpFailureKinds; ++i) {
    const auto failure = static_cast<FtpFailure>(i);
    EXPECT_EQ(covered.count(failure), 1u) << "no case for failure " << i;
    EXPECT_NE(ChineseFailureForm(failure), nullptr) << "no Chinese text for failure " << i;
  }
}

TEST(FtpFailureText, TheClientsCompositionsAreReadBackAndOtherTextsShownAsTheyAre) {
  struct Written {
    QString text;
    FtpFailure failure;
  };
  const Written written[] = {
      {WithServerReply(msgDenied, "550 x"), FtpFailure::Denied},
      {WithServerReply(msgServerAborted, "426 y"), FtpFailure::ServerAborted},
      {WithServerReply(msgWelcomeRefused, "421 z"), FtpFailure::WelcomeRefused},
      {WithByteCounts(msgShortData, "5", "10"), FtpFailure::ShortData},
      {QString::fromLatin1(msgResumeMismatch), FtpFailure::ResumeMismatch},
      {WithSocketCode("10099"), FtpFailure::SocketError},
      {QString::fromLatin1(msgReplyTimeOut).arg(1), FtpFailure::ReplyTimeOut},
      {QString::fromLatin1(msgRefusedCommand).arg("RETR", "550 no"), FtpFailure::RefusedCommand},
      {QString::fromLatin1(msgDataTimeOut), FtpFailure::DataTimeOut},
      {"530 Login incorrect.", FtpFailure::None},
      {"", FtpFailure::None},
      {"No space left on device", FtpFailure::None},
  };
  for (const Written& w : written) {
    SCOPED_TRACE(w.text.toStdString());
    EXPECT_EQ(FtpFailureOf(w.text).failure, w.failure);
    if (w.failure == FtpFailure::None) EXPECT_EQ(ChineseFailureText(w.text), w.text);
    else EXPECT_NE(ChineseFailureText(w.text), w.text);
  }
}

}  // namespace
}  // namespace kovra
