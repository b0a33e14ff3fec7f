#pragma once
// A scripted FTP server for the tests: it listens on 127.0.0.1 and, on every connection,
// plays a table from its start (one for all, or one per connection). A row without an expected command is sent on its own
// (the welcome, or an unsolicited line); every other row waits for the next command line,
// checks it and answers. Replies are sent as they stand, chunk by chunk with a short pause
// between, so a test can split a line wherever it likes; a row may close the connection
// after its reply, and a row without reply chunks stays silent.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <vector>

class QTcpSocket;

namespace kovra::test {

struct ScriptRow {
  // The command expected, without its CR LF; a trailing "*" takes any rest. Empty: the
  // row is sent without waiting for a command.
  QByteArray Expect;
  std::vector<QByteArray> Reply;
  bool CloseAfter = false;
  // Runs once the reply is on its way, with the command that the row answered: where a
  // test opens or serves a data connection.
  std::function<void(QTcpSocket& control, const QByteArray& command)> Then;
};

// Rows in the order the tables are written in.
ScriptRow Send(QByteArray reply);
ScriptRow SendAndClose(QByteArray reply);
ScriptRow On(QByteArray command, QByteArray reply);
ScriptRow OnChunks(QByteArray command, std::vector<QByteArray> chunks);
ScriptRow OnClose(QByteArray command, QByteArray reply = {});
ScriptRow OnSilence(QByteArray command);

// A plain login as the scripted server plays it: welcome, USER tester, PASS secret, SYST
// (Unix), the restart probe (accepted) and PWD ("/"); then the given rows.
std::vector<ScriptRow> LoginRows(std::vector<ScriptRow> after = {});

class ScriptedFtpServer : public QObject {
  Q_OBJECT
 public:
  explicit ScriptedFtpServer(std::vector<ScriptRow> rows);
  // Connection i plays table i; connections after the last table play the last one.
  explicit ScriptedFtpServer(std::vector<std::vector<ScriptRow>> tables);
  ~ScriptedFtpServer() override;

  quint16 Port() const { return server_.serverPort(); }
  // Every command line received, over all connections, in order.
  const QList<QByteArray>& Commands() const { return commands_; }
  int Connections() const { return connections_; }
  // Commands that differed from the table, or came after its end.
  const QStringList& Mismatches() const { return mismatches_; }
  // Called for a command the table does not answer (after its end): the hook of tests
  // that answer by code, such as a data connection.
  std::function<void(QTcpSocket& control, const QByteArray& command)> Unscripted;

 private:
  struct Session;
  void Accept();
  void Read(Session& session);
  void PlayFreeRows(Session& session);
  void Play(Session& session, const ScriptRow& row);
  void WriteNext(Session& session);

  QTcpServer server_;
  std::vector<std::vector<ScriptRow>> tables_;
  std::vector<Session*> sessions_;
  QList<QByteArray> commands_;
  QStringList mismatches_;
  int connections_ = 0;
};

}  // namespace kovra::test
