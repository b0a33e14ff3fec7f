// Failure texts shown in Chinese: made from the failure the client reports, never from its
// English words, with what the failure carries kept; every failure the client can report has one.
#include "ui/ftp/FtpFailureText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kovra {
namespace {

// Checks two renderings of a failure report against literal text: the English from the report's
// own Text() and the Chinese from ChineseFailureText(). Both tests walk a table of Case rows,
// build the two strings from the same report and compare them whole. The first test also collects
// the kinds its rows use and then runs through the enumeration's values from 1, so a new kind
// without a row or a Chinese form fails here. The second uses reports whose carried words imitate
// other failures or hold placeholders.
struct Case {
  // Rows set only the fields their kind carries and leave the others at their defaults. The short
  // form {F::NoReply} fills the first member by position, so the kind must stay first in the
  // report.
  FtpFailureReport failure;
  std::string english;
  // Compared with toStdString(), which gives UTF-8, so the literals must be compiled as UTF-8 too.
  // The match is exact: spaces and full-width punctuation count.
  std::string chinese;
};

// Adding a kind to the enumeration means adding a row here as well as its two texts; the closing
// loop fails until that is done.
TEST(FtpFailureText, EveryFailureOfTheClientIsShownInItsChineseText) {
  using F = FtpFailure;
  // The carried values are picked to expose mix-ups. ShortData has 5 received and 10 announced, so
  // swapped numbers would read 10 of 5. The reply "999 %1 what?" must come out with its %1
  // untouched, not filled with the command USER.
  const Case cases[] = {
      {{.failure = F::ReplyTimeOut, .seconds = 20}, "The server did not complete its reply within 20 seconds",
       "服务器在20秒内没有完成应答"},
      {{.failure = F::RefusedCommand, .command = "PASV", .reply = "502 No: not here"},
       "The server refused PASV: 502 No: not here", "服务器拒绝了 PASV 命令：502 No: not here"},
      {{.failure = F::OddReply, .command = "USER", .reply = "999 %1 what?"}, "Unexpected reply to USER: 999 %1 what?",
       "服务器对 USER 命令的应答不合常规：999 %1 what?"},
      {{.failure = F::WelcomeRefused, .reply = "421 Too many users"},
       "The server is not ready for a login: 421 Too many users", "服务器未准备好登录：421 Too many users"},
      {{.failure = F::ServerAborted, .reply = "426 Connection closed; transfer aborted"},
       "The server aborted the transfer: 426 Connection closed; transfer aborted",
       "服务器中止了传输：426 Connection closed; transfer aborted"},
      {{.failure = F::Denied, .reply = "550 No such file %2"}, "Access denied or file not found: 550 No such file %2",
       "拒绝访问或文件不存在：550 No such file %2"},
      {{.failure = F::ResumeDownloadFailed, .reply = "502 No restarts"},
       "Failed to resume downloading file: 502 No restarts", "无法续传下载：502 No restarts"},
      {{.failure = F::ResumeUploadFailed, .reply = "502 No restarts"}, "Failed to resume uploading file: 502 No restarts",
       "无法续传上传：502 No restarts"},
      {{F::ResumeMismatch},
       "The data sent from the resume point did not match the end of the partial file: it was deleted and the download "
       "started again from the first byte",
       "续传位置的数据与未完成的文件不符，已删除未完成的文件并从头下载"},
      {{.failure = F::ShortData, .received = 5, .announced = 10},
       "The data connection ended before the whole file had arrived (5 of 10 bytes)",
       "数据连接在整个文件到达之前结束（收到 5 字节，共 10 字节）"},
      {{.failure = F::SocketError, .socketCode = 10048},
       "Unexpected internal error in component (WinSock Error Code: 10048)", "意外的网络错误（错误代码：10048）"},
      {{F::NoReply}, "The server gave no reply", "服务器没有应答"},
      {{F::NoRemoteName}, "No remote file name was given", "没有给出远程文件名"},
      {{F::LocalOpen}, "The local file could not be opened", "无法打开本地文件"},
      {{F::LocalRead}, "The local file could not be read", "无法读取本地文件"},
      {{F::LocalWrite}, "The local file could not be written (disk full?)", "无法写入本地文件（磁盘已满？）"},
      {{F::LocalExists}, "The local file exists and nobody said whether to overwrite it",
       "本地文件已存在，且没有指明是否覆盖"},
      {{F::LocalBusy}, "The file is being downloaded already", "该文件正在被另一个下载写入"},
      {{F::LocalNotPlainFile}, "The local file is not a plain file", "本地文件不是普通文件"},
      {{F::LocalDenied}, "The local file may not be written (permission denied)", "无法写入本地文件：没有权限"},
      {{F::LocalDiskFull}, "The local file could not be written: the disk is full", "无法写入本地文件：磁盘已满"},
      {{F::NoServerGiven}, "No server was given", "没有给出服务器"},
      {{F::DataTimeOut}, "The data connection did not open or stalled", "数据连接没有建立或已经停滞"},
      {{F::LostConnection}, "The server closed the connection", "服务器关闭了连接"},
      {{F::BadPasv}, "The server's passive address is not six numbers from 0 to 255",
       "服务器给出的被动模式地址不是六个0到255之间的数"},
      {{F::LongReply}, "The server sent a reply line longer than 4096 bytes", "服务器发来的应答行超过4096字节"},
      {{F::BadCommand}, "A command may not contain CR, LF or NUL", "命令中不能含有回车、换行或空字符"},
      {{F::ConnectTimeOut}, "Connection timed out", "连接超时"},
      {{F::ConnectionRefused}, "Connection Refused", "服务器拒绝连接"},
      {{F::AddressResolution}, "Address resolution error", "无法解析服务器地址"},
      {{F::ConnectionReset}, "Connection reset by remote side", "连接被对方重置"},
      {{F::ConnectionAborted}, "Connection aborted due to timeout or other failure", "连接因超时或其他故障而中断"},
      {{F::NetworkDown}, "Network down", "网络不可用"},
      {{F::NetworkUnreachable}, "Network unreachable", "网络不可达"},
      {{F::HostUnreachable}, "Host unreachable", "主机不可达"},
      {{F::AddressNotAvailable}, "Address not available", "地址不可用"},
      {{F::InvalidAddress}, "Invalid address specified", "指定的地址无效"},
      {{F::OutOfSockets}, "Out of sockets", "套接字已经用完"},
      {{F::GeneralSocketError}, "General Winsock Error", "网络错误"},
      {{F::UnsupportedProtocol}, "The protocol is not supported", "不支持该协议"},
      {{F::BadUrlSyntax}, "Invalid sytax", "地址语法无效"},
      {{F::BadUrl}, "Unexpected error occured in paring URL", "解析地址时出错"},
  };
  // Being a set, it merges repeated kinds: a kind may have several rows, and count() below still
  // gives 1.
  std::set<FtpFailure> covered;
  for (const Case& c : cases) {
    // Names the row in a failure message, since the same two checks run for the whole table.
    SCOPED_TRACE(c.english);
    EXPECT_EQ(c.failure.Text().toStdString(), c.english);
    EXPECT_EQ(ChineseFailureText(c.failure).toStdString(), c.chinese);
    // Recorded even when a comparison above failed, because EXPECT_EQ does not leave the loop. A
    // wrong text is therefore not reported a second time as a missing case.
    covered.insert(c.failure.failure);
  }
  // Over the whole enumeration: a failure the client can report has its case and its text.
  for (int i = 1; i < kFtpFailureKinds; ++i) {
    // The loop counts in int and casts, which relies on the kinds being numbered without gaps from
    // 1 to kFtpFailureKinds - 1. Value 0 is not checked.
    const auto failure = static_cast<FtpFailure>(i);
    EXPECT_EQ(covered.count(failure), 1u) << "no case for failure " << i;
    // Asks for the form by kind alone, with no report, so a kind lacking a Chinese form is named
    // by its number even if it has no row above.
    EXPECT_NE(ChineseFailureForm(failure), nullptr) << "no Chinese text for failure " << i;
  }
}

// The kind decides, whatever the words: a system's reason that reads like a text of the
// client's stays as it is, and what a failure carries is never taken for its wording.
TEST(FtpFailureText, TheKindArrivesIntactWhateverTheWordsRead) {
  using F = FtpFailure;
  // Rows with only a reason leave the kind at its default, and both languages must then return the
  // reason unchanged, an empty one included. "Connection timed out" stays English here, while the
  // kind ConnectTimeOut, which has the same English text, is translated in the first test.
  const Case cases[] = {
      // The system's words for ETIMEDOUT are the client's text of a connect time-out.
      {{.reason = "Connection timed out"}, "Connection timed out", "Connection timed out"},
      {{.reason = "Connection Refused"}, "Connection Refused", "Connection Refused"},
      {{.reason = "The local file could not be opened"}, "The local file could not be opened",
       "The local file could not be opened"},
      {{.reason = "No space left on device"}, "No space left on device", "No space left on device"},
      {{.reason = ""}, "", ""},
      // A server's reply that holds another failure's English, or a placeholder.
      {{.failure = F::Denied, .reply = "550 Connection Refused"}, "Access denied or file not found: 550 Connection Refused",
       "拒绝访问或文件不存在：550 Connection Refused"},
      {{.failure = F::WelcomeRefused, .reply = "421 The server gave no reply"},
       "The server is not ready for a login: 421 The server gave no reply",
       "服务器未准备好登录：421 The server gave no reply"},
      // A command whose name holds ": " splits no differently from one that does not.
      {{.failure = F::RefusedCommand, .command = "SITE X: Y", .reply = "500 %2"}, "The server refused SITE X: Y: 500 %2",
       "服务器拒绝了 SITE X: Y 命令：500 %2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(c.failure.Text().toStdString(), c.english);
    // For the Denied row only the fixed part turns Chinese; "550 Connection Refused" follows it as
    // sent, although those words are also the English of another kind.
    EXPECT_EQ(ChineseFailureText(c.failure).toStdString(), c.chinese);
  }
}

}  // namespace
}  // namespace kovra
