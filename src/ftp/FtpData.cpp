// The data side of FtpClient: agreeing a data connection (PORT with a listener of our own on
// the control connection's address, or PASV), the listing received over it, and the folder
// search built on listings. A data operation ends once both its data connection has closed
// (everything buffered read first) and the final reply to its command has come, in either
// order; a data connection that fails marks the operation failed and the final reply still
// ends it, so the control connection stays in step. A listing keeps its first entries up to
// the client's bounds and only counts the lines after them, whatever a server sends; it is
// read a slice at a time, between which the event loop runs.
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include <QHostAddress>

#include <limits>

namespace kovra {

namespace {

// What one read event of a listing takes and parses, a few milliseconds' work.
constexpr qint64 kListingSlice = 64 * 1024;
// A listing line this long without its CR LF is no listing line: it is dropped.
constexpr int kMaxListingLine = 64 * 1024;

}  // namespace

void FtpClient::PrepareData(FtpStep dataStep) {
  DataClosed = false;
  FinalReplySeen = false;
  DataCommandSent = false;
  DataError = false;
  TransferBegun = false;
  PartialListing.clear();
  if (Passive) {
    DataStep = dataStep;
    Proceed("PASV", Step(&FtpClient::fpPreparePassive));
    return;
  }
  const QByteArray port = SetupDataPort();
  if (port.isEmpty()) {
    DataConnectionFailed_ = true;
    PendingFailure = {FtpFailure::DataTimeOut};
    DoFtpError(ftpDataError);
    EndDataOperation(false);
    return;
  }
  Proceed("PORT " + port, dataStep);
}

QByteArray FtpClient::SetupDataPort() {
  ListenSocket->Disconnect();
  ListenSocket->Address = GetLocalAddress();
  ListenSocket->Port = 0;
  ListenSocket->FillAddress(ListenSocket->Address);
  ListenSocket->FillPort(0);
  ListenSocket->CreateTCPSocket();
  ListenSocket->Listen();
  if (ListenSocket->LastError != 0) return QByteArray();
  PartialListing.clear();
  QByteArray address = ListenSocket->GetLocalAddress().toLatin1();
  address.replace('.', ',');
  const quint16 port = ListenSocket->GetLocalPort();
  return address + ',' + QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
}

QByteArray FtpClient::PassiveNumbers(const QByteArray& reply) {
  QByteArray inner;
  const qsizetype open = reply.indexOf('(');
  if (open >= 0) {
    const qsizetype close = reply.indexOf(')', open);
    if (close < 0) return QByteArray();
    inner = reply.mid(open + 1, close - open - 1).trimmed();
  } else {
    qsizetype start = 4;
    while (start < reply.size() && !(reply[start] >= '0' && reply[start] <= '9')) ++start;
    inner = reply.mid(start).trimmed();
    if (inner.endsWith('.')) inner.chop(1);
  }
  const QList<QByteArray> fields = inner.split(',');
  if (fields.size() != 6) return QByteArray();
  QList<QByteArray> numbers;
  for (const QByteArray& raw : fields) {
    const QByteArray field = raw.trimmed();
    if (field.isEmpty() || field.size() > 3) return QByteArray();
    for (const char c : field) {
      if (c < '0' || c > '9') return QByteArray();
    }
    if (field.toInt() > 255) return QByteArray();
    numbers << QByteArray::number(field.toInt());
  }
  if (numbers[4] == "0" && numbers[5] == "0") return QByteArray();
  return numbers.join(',');
}

bool FtpClient::SetupDataPortPassive(const QByteArray& reply) {
  const QByteArray six = PassiveNumbers(reply);
  if (six.isEmpty()) return false;
  const QList<QByteArray> numbers = six.split(',');
  const quint16 port = static_cast<quint16>(numbers[4].toInt() * 256 + numbers[5].toInt());
  PartialListing.clear();
  // The announced address is not trusted: the data connection goes to the server the
  // control connection talks to, so a reply cannot aim it at a third host.
  DataSocket->Disconnect();
  DataSocket->ReCreateTCPSocket();
  DataSocket->TimeOut = TimeOut;
  DataSocket->SockAddr.Address = SockAddr.Address;
  DataSocket->Address = QHostAddress(SockAddr.Address).toString();
  DataSocket->Port = port;
  DataSocket->FillPort(port);
  DataSocket->Connect();
  return DataSocket->LastError == 0;
}

void FtpClient::fpPreparePassive(const QByteArray& reply) {
  if (StopRequested()) return;
  DataConnectionFailed_ = !reply.startsWith('2') || !DataStep;
  if (DataConnectionFailed_) {
    DoFtpError(ftpProtocolError);
    EndDataOperation(false);
    return;
  }
  if (!SetupDataPortPassive(reply)) {
    DataConnectionFailed_ = true;
    PendingFailure = {FtpFailure::BadPasv};
    DoFtpError(ftpProtocolError);
    CloseData();
    EndDataOperation(false);
    return;
  }
  const FtpStep step = DataStep;
  step("299");
}

void FtpClient::WireData(DataKind kind) {
  Data = kind;
  DataSocket->TimeOut = TimeOut;
  DataSocket->OnRead = nullptr;
  DataSocket->OnWrite = nullptr;
  DataSocket->OnDisconnected = [this](FtpSocket* s) { DataClosedByPeer(s); };
  DataSocket->OnTimeOut = [this](FtpSocket* s) { DataTimedOut(s); };
  ListenSocket->OnTimeOut = [this](FtpSocket* s) { DataTimedOut(s); };
  switch (kind) {
    case DataKind::List: DataSocket->OnRead = [this](FtpSocket* s) { DataDoListing(s); }; break;
    case DataKind::Retr: DataSocket->OnRead = [this](FtpSocket* s) { DataRetrFile(s); }; break;
    case DataKind::Stor: DataSocket->OnWrite = [this](FtpSocket* s) { DataStorFile(s); }; break;
    case DataKind::None: break;
  }
  if (Passive) {
    DataSocket->OnConnected = [this](FtpSocket* s) { DataOpened(s); };
  } else {
    ListenSocket->OnAccept = [this](FtpSocket* s) { DataAccepted(s); };
    // Some servers connect as soon as they get PORT, before its reply came back here.
    if (!DataSocket->IsConnected) DataAccepted(ListenSocket);
  }
}

void FtpClient::SendDataCommand(const QByteArray& command, FtpStep step) {
  DataCommandSent = true;
  // The server connects to our listener only after the command: the wait starts here.
  if (!Passive) ListenSocket->SetTimeout(TimeOut);
  Proceed(command, step);
}

void FtpClient::DataAccepted(FtpSocket*) {
  DataSocket->Accept(*ListenSocket);
  if (DataSocket->LastError != 0) return;
  if (DataSocket->SockAddr.Address != SockAddr.Address) {
    // Only the server we talk to may deliver the data; another caller is turned away and
    // the listener goes on waiting.
    DataSocket->OnDisconnected = nullptr;
    DataSocket->Disconnect();
    WireData(Data);
    return;
  }
  ListenSocket->OnAccept = nullptr;
  ListenSocket->OnTimeOut = nullptr;
  ListenSocket->Disconnect();
  DataOpened(DataSocket);
}

void FtpClient::DataOpened(FtpSocket*) {
  if (DataSocket->LastError != 0) {
    if (!TransferStopping) DataFailed(FtpFailure::DataTimeOut);
    return;
  }
  PartialListing.clear();
  // The data connection carries the operation now; its own silence is watched instead.
  HoldReplyTimeOut(true);
  DataSocket->SetTimeout(TimeOut);
}

void FtpClient::DataTimedOut(FtpSocket*) {
  if (Data == DataKind::None) return;
  DataFailed(FtpFailure::DataTimeOut);
}

void FtpClient::DataFailed(FtpFailure failure) {
  DataConnectionFailed_ = true;
  if (!DataError && !TransferStopping) {
    DataError = true;
    PendingFailure = {failure};
    DoFtpError(ftpDataError);
  }
  DataError = true;
  CloseData();
  DataClosed = true;
  if (FinalReplySeen) DataDone();
}

void FtpClient::DataClosedByPeer(FtpSocket*) {
  // The socket has handed everything it held to the read handler before this.
  const int error = DataSocket->LastError;
  const bool wasOpen = Data != DataKind::None;
  CloseData();
  if (!wasOpen || DataClosed) return;
  if (error != 0 && error != wsa::NotSocket && !TransferStopping) {
    DataError = true;
    DataConnectionFailed_ = true;
    PendingFailure = {FtpFailure::ConnectionReset};
    DoFtpError(ftpDataError);
  }
  DataClosed = true;
  if (Data == DataKind::List) DoFtpInfo(ftpDirectoryRefresh, QString());
  DoFtpInfo(ftpTransferDone, QString());
  if (FinalReplySeen) DataDone();
}

void FtpClient::CloseData() {
  for (FtpSocket* socket : {DataSocket, ListenSocket}) {
    socket->OnRead = nullptr;
    socket->OnWrite = nullptr;
    socket->OnDisconnected = nullptr;
    socket->OnConnected = nullptr;
    socket->OnAccept = nullptr;
    socket->OnTimeOut = nullptr;
    socket->Disconnect();
  }
  if (ReplyTimeOutHeld) HoldReplyTimeOut(false);
}

void FtpClient::DataDone() {
  const DataKind kind = Data;
  Data = DataKind::None;
  switch (kind) {
    case DataKind::List:
      if (Parser.LeftOut() > 0) DoFtpInfo(ftpEntriesLeftOut, QString::number(Parser.LeftOut()));
      if (ListingCut_ > 0) DoFtpInfo(ftpListingCut, QString::number(ListingCut_));
      EndDataOperation(OperationOk && !DataError);
      break;
    case DataKind::Retr: FinishDownload(); break;
    case DataKind::Stor:
      CloseLocalFiles();
      EndDataOperation(OperationOk && !DataError);
      break;
    case DataKind::None: break;
  }
}

bool FtpClient::StopRequested() {
  if (!TransferStopping) return false;
  // Stopped before the data command went out: nothing else is on its way, so the
  // operation ends here.
  CloseData();
  CloseLocalFiles();
  OperationOk = false;
  AbortPending = true;
  EndDataOperation(false);
  return true;
}

void FtpClient::EndDataOperation(bool ok) {
  Data = DataKind::None;
  if (!ok) {
    OperationOk = false;
    // A failed transfer closes its local file, whichever step it failed in.
    CloseLocalFiles();
  }
  if (Searching && LastAction_ == ftplaSearch) {
    SearchListed(ok);
    return;
  }
  Ready();
}

void FtpClient::StartListing() {
  ListingCut_ = 0;
  DataConnectionFailed_ = false;
  SetTransferMode("A", Step(&FtpClient::fpList));
}

void FtpClient::fpList(const QByteArray& reply) {
  if (StopRequested()) return;
  DataClosed = false;
  FinalReplySeen = false;
  if (!reply.startsWith('2')) {
    // The type was not taken: the next transfer asks for it again.
    CurrentType.clear();
    DoFtpError(ftpProtocolError);
    EndDataOperation(false);
    return;
  }
  PrepareData(Step(&FtpClient::fpList2));
}

void FtpClient::fpList2(const QByteArray& reply) {
  if (StopRequested()) return;
  if (!reply.startsWith('2')) {
    DataConnectionFailed_ = true;
    DoFtpError(ftpProtocolError);
    CloseData();
    EndDataOperation(false);
    return;
  }
  WireData(DataKind::List);
  ListingLines.clear();
  NewFiles.Clear();
  NewFolders.Clear();
  ListingLineCount = 0;
  ListingKeptBytes = 0;
  ListingCut_ = 0;
  Parser.Reset(QDate::currentDate());
  SendDataCommand(FileMask.isEmpty() ? QByteArray("LIST") : "LIST " + CommandText(FileMask),
                  Step(&FtpClient::fpList3));
  DoFtpInfo(ftpStartListing, QString());
}

void FtpClient::fpList3(const QByteArray& reply) {
  if (reply.startsWith('1')) {
    TransferBegun = true;
    return;
  }
  if (reply.startsWith('2')) {
    FinalReplySeen = true;
    if (DataClosed) DataDone();
    return;
  }
  if (IsDataConnectionReply(reply)) DataConnectionFailed_ = true;
  CloseData();
  Data = DataKind::None;
  PendingFailure = ReplyFailure(TransferBegun ? FtpFailure::ServerAborted : FtpFailure::Denied);
  DoFtpError(ftpPermissionDenied);
  EndDataOperation(false);
}

void FtpClient::DataDoListing(FtpSocket*) {
  // One slice a read event. What is left stays in the socket, which announces it again from
  // the event loop: a window on this thread is painted and takes input between slices,
  // however much a server lists.
  if (ReceiveBuffer.size() < kListingSlice) ReceiveBuffer.resize(kListingSlice);
  const qint64 received = DataSocket->RecvBuf(ReceiveBuffer.data(), kListingSlice);
  if (received > 0) {
    TransferBegun = true;
    PartialListing.append(ReceiveBuffer.constData(), received);
    qsizetype start = 0;
    // A stop from a handler of a line ends the taking at once (Data is no longer a listing).
    while (Data == DataKind::List) {
      const qsizetype end = PartialListing.indexOf("\r\n", start);
      if (end < 0) break;
      TakeListingLine(PartialListing.mid(start, end - start));
      start = end + 2;
    }
    PartialListing.remove(0, start);
    if (PartialListing.size() > kMaxListingLine) PartialListing.clear();
  }
  if (Data == DataKind::List) DataSocket->SetTimeout(TimeOut);
}

void FtpClient::TakeListingLine(const QByteArray& line) {
  if (ListingLineCount < std::numeric_limits<int>::max()) ++ListingLineCount;
  if (ListingCut_ > 0) {
    // Past a bound a line is counted, not read: nothing of it would be kept, so a server that
    // lists without end costs a count a line.
    if (!line.isEmpty() && ListingCut_ < std::numeric_limits<int>::max()) ++ListingCut_;
    return;
  }
  DoFtpInfo(ftpDataTrace, DisplayText(line));
  // Lines are kept while the listing is whole; past a bound they would only tell the same.
  if (ListingLines.size() + line.size() + 2 <= ListingMaxBytes) {
    ListingLines += line;
    ListingLines += "\r\n";
  }
  ListingEntry entry;
  if (!Parser.ParseListingLine(ServerType, std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                               entry)) {
    return;
  }
  if (entry.isFolder && (entry.name == "." || entry.name == "..")) return;
  const qsizetype bytes = qsizetype(entry.name.size() + entry.attributes.size() + entry.date.size() +
                                    entry.size.size() + entry.link.size() + entry.owner.size() + entry.group.size());
  if (NewFiles.Count() + NewFolders.Count() >= ListingMaxEntries || ListingKeptBytes + bytes > ListingMaxBytes) {
    ListingCut_ = 1;
    return;
  }
  ListingKeptBytes += bytes;
  RemoteFileList& to = entry.isFolder ? NewFolders : NewFiles;
  to.Add(std::move(entry.name), std::move(entry.attributes), std::move(entry.date), std::move(entry.size),
         std::move(entry.link), std::move(entry.owner), std::move(entry.group), std::string());
  DoFtpInfo(ftpListingParsed, entry.isFolder ? QStringLiteral("Folder") : QStringLiteral("File"));
}

void FtpClient::TakeNewLists() {
  Files = std::move(NewFiles);
  Folders = std::move(NewFolders);
  NewFiles.Clear();
  NewFolders.Clear();
  Files.ClearPart(kPartDateValue);
  Folders.ClearPart(kPartDateValue);
}

void FtpClient::BuildFileList(const QByteArray& start) {
  if (!Admit(ftplaSearch)) return;
  Searching = true;
  SearchAborted = false;
  SearchTruncated = false;
  SearchQueue.clear();
  SearchedFolders.clear();
  SearchHome = Directory_;
  if (!SearchHome.startsWith('/') && !SearchHome.startsWith('\\')) SearchHome.prepend('/');
  const bool here = start.isEmpty() || start == Directory_;
  SearchFirstHere = here;
  SearchQueue.push_back({here ? Directory_ : start, 0});
  SearchNext();
}

void FtpClient::SearchNext() {
  if (SearchAborted || SearchQueue.empty() || !IsConnected) {
    Proceed("CWD " + SearchHome, Step(&FtpClient::fpSearchHome));
    return;
  }
  SearchCurrent = SearchQueue.front();
  SearchQueue.pop_front();
  if (SearchFirstHere) {
    SearchFirstHere = false;
    fpSearchCwd("250 here");
    return;
  }
  Proceed("CWD " + SearchCurrent.Path, Step(&FtpClient::fpSearchCwd));
}

void FtpClient::fpSearchCwd(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
    // The start folder that cannot be entered ends the search; a sub-folder is skipped.
    if (SearchCurrent.Depth == 0) SearchQueue.clear();
    SearchNext();
    return;
  }
  // Folders are entered by full path: that path is where the client is now.
  Directory_ = SearchCurrent.Path;
  if (SearchedFolders.contains(Directory_)) {
    SearchNext();
    return;
  }
  if (SearchedFolders.size() >= SearchMaxFolders) {
    SearchTruncated = true;
    SearchQueue.clear();
    SearchNext();
    return;
  }
  SearchedFolders.append(Directory_);
  StartListing();
}

void FtpClient::SearchListed(bool ok) {
  if (!ok || SearchAborted) {
    SearchQueue.clear();
    SearchNext();
    return;
  }
  TakeNewLists();
  const QString location = GetUrl();
  QByteArray base = Directory_;
  if (!base.startsWith('/') && !base.startsWith('\\')) base.prepend('/');
  if (base.endsWith('/')) base.chop(1);
  std::vector<SearchFolder> below;
  for (int i = 0; i < Folders.Count(); ++i) {
    const RemoteFileInfo entry = Folders.Get(i);
    if (OnFileFound) {
      const FtpFileFoundEvent handler = OnFileFound;
      handler(this, entry, location, true);
    }
    if (SearchCurrent.Depth < SearchMaxDepth) {
      below.push_back({base + '/' + QByteArray::fromStdString(entry.FileName), SearchCurrent.Depth + 1});
    } else {
      SearchTruncated = true;
    }
  }
  for (int i = 0; i < Files.Count(); ++i) {
    if (!OnFileFound) break;
    const FtpFileFoundEvent handler = OnFileFound;
    handler(this, Files.Get(i), location, false);
  }
  // Depth first: this folder's sub-folders come before the folders still waiting.
  SearchQueue.insert(SearchQueue.begin(), below.begin(), below.end());
  SearchNext();
}

void FtpClient::fpSearchHome(const QByteArray& reply) {
  if (reply.startsWith('2')) Directory_ = SearchHome;
  Searching = false;
  SearchQueue.clear();
  SearchedFolders.clear();
  if (SearchAborted) {
    AbortPending = true;
    OperationOk = false;
  }
  if (SearchTruncated) OperationOk = false;
  if (!OperationOk) DoFtpInfo(ftpSearchStopped, QString());
  Ready();
}

}  // namespace kovra
