/*
 * Plays a scripted FTP conversation to clients on the local machine, for tests. Each connection
 * follows one table of rows from top to bottom: a row without an expected command is sent unasked,
 * and any other waits for a line from the client. Accept starts a session, Read compares the lines
 * that arrive with the rows, and Play queues the replies for WriteNext to send piece by piece. All
 * of it runs on signals and timers, so the test must keep an event loop running.
 */
#include "ftp/ScriptedFtpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace kovra::test {

ScriptRow Send(QByteArray reply) { return ScriptRow{{}, {std::move(reply)}, false, {}}; }
ScriptRow SendAndClose(QByteArray reply) { return ScriptRow{{}, {std::move(reply)}, true, {}}; }
ScriptRow On(QByteArray command, QByteArray reply) {
  return ScriptRow{std::move(command), {std::move(reply)}, false, {}};
}
ScriptRow OnChunks(QByteArray command, std::vector<QByteArray> chunks) {
  return ScriptRow{std::move(command), std::move(chunks), false, {}};
}
ScriptRow OnClose(QByteArray command, QByteArray reply) {
  ScriptRow row{std::move(command), {}, true, {}};
  // An empty reply adds no chunk, so the row closes the connection without a word.
  if (!reply.isEmpty()) row.Reply.push_back(std::move(reply));
  return row;
}
ScriptRow OnSilence(QByteArray command) { return ScriptRow{std::move(command), {}, false, {}}; }

// These rows fix the order of the login: a client that sends the same commands in another order
// causes mismatches.
std::vector<ScriptRow> LoginRows(std::vector<ScriptRow> after) {
  std::vector<ScriptRow> rows = {
      Send("220 Scripted server ready\r\n"),
      On("USER tester", "331 Password required for tester\r\n"),
      On("PASS secret", "230 Logged in\r\n"),
      On("SYST", "215 UNIX Type: L8\r\n"),
      On("REST 100", "350 Restarting at 100\r\n"),
      On("REST 0", "350 Restarting at 0\r\n"),
      On("PWD", "257 \"/\" is the current directory\r\n"),
  };
  for (ScriptRow& row : after) rows.push_back(std::move(row));
  return rows;
}

// A session outlives its socket and is freed only with the server, so the timers and signal
// handlers that refer to it stay valid. The guarded pointer turns null once the socket is gone.
struct ScriptedFtpServer::Session {
  QPointer<QTcpSocket> Socket;
  const std::vector<ScriptRow>* Rows = nullptr;
  std::size_t Next = 0;
  QByteArray Pending;
  // Chunks still to be written; later rows wait behind them.
  std::vector<QByteArray> Queue;
  bool CloseWhenSent = false;
  bool Writing = false;
};

ScriptedFtpServer::ScriptedFtpServer(std::vector<ScriptRow> rows)
    : ScriptedFtpServer(std::vector<std::vector<ScriptRow>>{std::move(rows)}) {}

ScriptedFtpServer::ScriptedFtpServer(std::vector<std::vector<ScriptRow>> tables)
    : tables_(std::move(tables)) {
  connect(&server_, &QTcpServer::newConnection, this, &ScriptedFtpServer::Accept);
  // Port 0 lets the system pick a free port, so tests running side by side don't collide.
  server_.listen(QHostAddress::LocalHost, 0);
}

ScriptedFtpServer::~ScriptedFtpServer() {
  for (Session* session : sessions_) {
    // The sockets are children of the server and are destroyed after this loop, so their signals
    // must be cut off before the sessions go.
    if (session->Socket) session->Socket->disconnect(this);
    delete session;
  }
}

void ScriptedFtpServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++connections_;
    socket->setParent(this);
    auto* session = new Session;
    session->Socket = socket;
    // Connections beyond the last table reuse it: with two tables, the third connection gets index
    // min(2, 1) = 1. There must be at least one table.
    session->Rows = &tables_[std::min<std::size_t>(connections_ - 1, tables_.size() - 1)];
    sessions_.push_back(session);
    connect(socket, &QTcpSocket::readyRead, this, [this, session] { Read(*session); });
    PlayFreeRows(*session);
  }
}

void ScriptedFtpServer::Read(Session& session) {
  if (!session.Socket) return;
  session.Pending += session.Socket->readAll();
  for (;;) {
    const qsizetype end = session.Pending.indexOf("\r\n");
    // An incomplete line stays in Pending until the rest arrives.
    if (end < 0) return;
    const QByteArray command = session.Pending.left(end);
    session.Pending.remove(0, end + 2);
    commands_.append(command);
    if (session.Next >= session.Rows->size()) {
      if (Unscripted) {
        Unscripted(*session.Socket, command);
      } else {
        mismatches_.append(QStringLiteral("unscripted: ") + QString::fromLatin1(command));
      }
      continue;
    }
    // The row is used up even if the command doesn't match, and its reply is still sent, so one
    // wrong command doesn't stall the conversation.
    const ScriptRow& row = (*session.Rows)[session.Next++];
    // A star at the end matches any rest, so "RETR *" would accept "RETR a.log".
    const bool any = row.Expect.endsWith('*');
    const bool matches = any ? command.startsWith(row.Expect.chopped(1)) : command == row.Expect;
    if (!matches) {
      mismatches_.append(QStringLiteral("expected %1, got %2")
                             .arg(QString::fromLatin1(row.Expect), QString::fromLatin1(command)));
    }
    Play(session, row);
    if (row.Then && session.Socket) row.Then(*session.Socket, command);
    PlayFreeRows(session);
    // The row's own action may have removed the socket.
    if (!session.Socket) return;
  }
}

void ScriptedFtpServer::PlayFreeRows(Session& session) {
  const std::vector<ScriptRow>& rows = *session.Rows;
  while (session.Next < rows.size() && rows[session.Next].Expect.isEmpty()) {
    Play(session, rows[session.Next++]);
  }
}

void ScriptedFtpServer::Play(Session& session, const ScriptRow& row) {
  for (const QByteArray& chunk : row.Reply) session.Queue.push_back(chunk);
  if (row.CloseAfter) session.CloseWhenSent = true;
  // A running chain of timers picks up the new chunks itself; a second chain would send them too
  // close together.
  if (!session.Writing) WriteNext(session);
}

void ScriptedFtpServer::WriteNext(Session& session) {
  if (!session.Socket) return;
  if (session.Queue.empty()) {
    session.Writing = false;
    if (session.CloseWhenSent) session.Socket->disconnectFromHost();
    return;
  }
  // Chunks go out one per turn of the event loop, a little apart, so that the client
  // reads each on its own.
  session.Writing = true;
  session.Socket->write(session.Queue.front());
  session.Socket->flush();
  session.Queue.erase(session.Queue.begin());
  // The last chunk also schedules a call, which finds the queue empty and then either clears
  // Writing or closes the connection.
  QTimer::singleShot(session.Queue.empty() ? 0 : 30, this, [this, &session] { WriteNext(session); });
}

}  // namespace kovra::test
