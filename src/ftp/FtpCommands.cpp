// Folder and file commands of FtpClient that need no data connection, their batches, and what
// completions do before their events fire.
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include "ftp/FtpAddress.h"
#include "ftp/IndexFile.h"
#include "ftp/ListingCache.h"
#include "ftp/RemoteText.h"
#include "ftp/TempFileName.h"

#include <QFile>

namespace kovra {

namespace {

// An entry of a folder list that is a symbolic link worth entering.
bool IsLink(const RemoteFileList& folders, int i) {
  const std::string& name = folders.gsFilename(i);
  std::string link = folders.gsSymbolLink(i);
  if (link.empty() || name == "." || name == "..") return false;
  // A listing may write the target as "-> ..", so the arrow goes first; otherwise the test below
  // would let a link to the parent folder through.
  if (link.rfind("-> ", 0) == 0) link.erase(0, 3);
  return link != "." && link != "..";
}

}  // namespace

// The gate each command here passes before it sends anything. A refusal leaves LastAction_ and
// Operation as they were, which is why callers test their own arguments before calling it.
bool FtpClient::Admit(FtpLastAction action) {
  if (!CheckStatus()) return false;
  LastAction_ = action;
  Admitted = true;
  Operation = action;
  SkipNotify = false;
  return true;
}

// Runs a list command one item at a time: each call of BatchStep starts the next item, and the
// call that finds none left ends the whole batch through Ready(). With three items, calls one to
// three start items 0, 1 and 2 and the fourth ends it; with a count of 0 the first call already
// does.
void FtpClient::RunBatch(FtpLastAction action, int count, std::function<void(int)> item) {
  if (!Admit(action)) return;
  EndOnReady = false;
  // The counter is shared because the closure gets copied: every copy of BatchStep must advance
  // the same position.
  auto next = std::make_shared<int>(0);
  BatchStep = [this, count, item, next] {
    // An abort set EndOnReady: the item that just ended was the last one. A lost
    // connection ends the batch too: no item could start.
    if (*next < count && !EndOnReady && ControlConnected_) {
      ItemPending = true;
      // The position moves on before the item runs, so a step taken from inside the item starts
      // the following one, not the same one again.
      item((*next)++);
      return;
    }
    EndOnReady = true;
    Ready();
  };
  // Called through a copy, which keeps the closure and its captures alive even if BatchStep is
  // replaced or cleared while the first item runs.
  const std::function<void()> first = BatchStep;
  first();
}

void FtpClient::BeforeCompletion(FtpLastAction action) {
  switch (action) {
    case ftplaLIST:
      // A listing from the cache is already in Folders and Files. Taking the new lists then would
      // overwrite it with NewFolders and NewFiles, which Refresh() does not fill on that path.
      if (!FromCache) TakeNewLists();
      break;
    case ftplaGETIndexFile:
      if (OperationOk) {
        // The download alone is not success: an index file that arrives but does not parse turns
        // the operation into a failed one.
        OperationOk = ParseIndexFile(QFile::encodeName(IndexFileName).toStdString(), Folders, Files);
        Succeeded_ = OperationOk;
      }
      // The temporary file goes whether the download or the parsing worked or not.
      QFile::remove(IndexFileName);
      break;
    default:
      break;
  }
}

void FtpClient::ChangeDirectory(const QByteArray& folder) {
  if (!Admit(ftplaCWD)) return;
  Proceed("CWD " + folder, Step(&FtpClient::fpCWD));
}

void FtpClient::ChangeToParentDirectory() {
  if (!Admit(ftplaCDUP)) return;
  Proceed("CDUP", Step(&FtpClient::fpCWD));
}

// Handles the reply to both CWD and CDUP. If a positive reply quotes the new path, as in 250
// "/pub", that path is used; only without quotes is PWD sent to ask for it.
void FtpClient::fpCWD(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    Directory_.clear();
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
    Ready();
    return;
  }
  if (reply.contains('"')) {
    Directory_ = QuotedFolder(reply);
    Ready();
    return;
  }
  Proceed("PWD", Step(&FtpClient::fpCWD2));
}

void FtpClient::fpCWD2(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    Directory_ = QuotedFolder(reply);
    if (ServerType == ftpstNetTerm || ServerType == ftpstServU) {
      Directory_ = QByteArray::fromStdString(DOSName2UnixName(Directory_.toStdString()));
    }
  } else {
    DoFtpError(ftpProtocolError);
  }
  Ready();
}

void FtpClient::CreateDirectory(const QByteArray& folder) {
  if (!Admit(ftplaMKD)) return;
  Proceed("MKD " + folder, Step(&FtpClient::fpProcessGeneral));
}

void FtpClient::CreateDirectory(const QList<QByteArray>& folders) {
  // The closure holds its own copy of the list, since later items start after this method has
  // returned. The other batches do the same.
  RunBatch(ftplaMKDS, folders.size(),
           [this, folders](int i) { Proceed("MKD " + folders[i], Step(&FtpClient::fpProcessGeneral)); });
}

void FtpClient::DeleteDirectory(const QByteArray& folder) {
  if (folder.isEmpty() || !Admit(ftplaRMD)) return;
  // The reply handler receives only the server's answer, so the folder name has to be remembered
  // here for it.
  RemovedDirectory = folder.trimmed();
  Proceed("RMD " + folder, Step(&FtpClient::fpDeleteDirectory));
}

void FtpClient::DeleteDirectory(const QList<QByteArray>& folders) {
  RunBatch(ftplaRMDS, folders.size(), [this, folders](int i) {
    // Set per item, so that each reply clears the cached listing of its own folder.
    RemovedDirectory = folders[i].trimmed();
    Proceed("RMD " + folders[i], Step(&FtpClient::fpDeleteDirectory));
  });
}

void FtpClient::fpDeleteDirectory(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    QByteArray path = RemovedDirectory;
    // Cached listings are looked up by full path: "old" removed while in "/pub" becomes
    // "/pub/old".
    if (!path.startsWith('/')) {
      path = (Directory_.endsWith('/') ? Directory_ : Directory_ + '/') + path;
    }
    // The copies of the removed folder's listing would show it again.
    const ListingCache cache;
    // A listing is cached as two files, one for its folders and one for its files.
    for (const bool folderList : {true, false}) {
      QFile::remove(QString::fromStdString(cache.GetCacheFilename(
          Server().toStdString(), Username.toStdString(), path.toStdString(), Port, folderList)));
    }
  } else {
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
  }
  Ready();
}

void FtpClient::RemoveFile(const QByteArray& file) {
  if (file.isEmpty() || !Admit(ftplaRM)) return;
  Proceed("DELE " + file, Step(&FtpClient::fpProcessGeneral));
}

void FtpClient::DeleteFile(const QList<QByteArray>& files) {
  RunBatch(ftplaRMS, files.size(),
           [this, files](int i) { Proceed("DELE " + files[i], Step(&FtpClient::fpProcessGeneral)); });
}

void FtpClient::RenameFile(const QByteArray& oldName, const QByteArray& newName) {
  // Renaming a name to itself sends nothing and leaves the client's state alone.
  if (oldName.isEmpty() || oldName == newName || !Admit(ftplaREN)) return;
  StartRename(oldName, newName);
}

void FtpClient::RenameFile(const QList<QByteArray>& oldNames, const QList<QByteArray>& newNames) {
  // Names are paired by index, so lists of unequal length are refused whole, before any file is
  // renamed.
  if (oldNames.size() != newNames.size()) return;
  RunBatch(ftplaRENS, oldNames.size(),
           [this, oldNames, newNames](int i) { StartRename(oldNames[i], newNames[i]); });
}

// A rename takes two commands: RNFR names the file and RNTO, sent from fpRename, gives the new
// name. RenameTarget carries that name between them; one field is enough because a batch starts a
// pair only after the previous one ended.
void FtpClient::StartRename(const QByteArray& oldName, const QByteArray& newName) {
  RenameTarget = newName;
  Proceed("RNFR " + oldName, Step(&FtpClient::fpRename));
}

void FtpClient::fpRename(const QByteArray& reply) {
  // A 3xx reply means the server is waiting for the second half; any other reply ends the rename
  // here.
  if (reply.startsWith('3')) {
    Proceed("RNTO " + RenameTarget, Step(&FtpClient::fpRename2));
    return;
  }
  PendingFailure = ReplyFailure(FtpFailure::Denied);
  DoFtpError(ftpPermissionDenied);
  Ready();
}

void FtpClient::fpRename2(const QByteArray& reply) { fpProcessGeneral(reply); }

namespace {

// Moving "/a/b.txt" to "/c" gives "/c/b.txt". A path without a slash is used whole, as lastIndexOf
// then returns -1 and the name starts at 0.
QByteArray MovedName(const QByteArray& path, const QByteArray& folder) {
  const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
  return (folder.endsWith('/') ? folder : folder + '/') + name;
}

}  // namespace

void FtpClient::MoveFile(const QByteArray& path, const QByteArray& folder) {
  if (folder.isEmpty()) return;
  RenameFile(path, MovedName(path, folder));
}

void FtpClient::MoveFile(const QList<QByteArray>& paths, const QByteArray& folder) {
  // An empty list stops here, as RunBatch would admit it and complete a command that did nothing.
  if (paths.isEmpty() || folder.isEmpty()) return;
  QList<QByteArray> targets;
  for (const QByteArray& path : paths) targets << MovedName(path, folder);
  RenameFile(paths, targets);
}

// Finds out which links lead to folders by trying to enter each one. Those that refuse move from
// Folders to Files.
void FtpClient::ResolveLinks() {
  if (Folders.Count() == 0 || !Admit(ftplaResolveLinks)) return;
  LinkIndex = 0;
  LinkTried = false;
  LinkBase = Directory_;
  // Each attempt may leave the client in another folder, so the base is made absolute: "pub"
  // becomes "/pub/", and every link is entered from there by full path.
  if (!LinkBase.startsWith('/')) LinkBase.prepend('/');
  if (!LinkBase.endsWith('/')) LinkBase.append('/');
  ResolveNextLink();
}

void FtpClient::ResolveNextLink() {
  while (LinkIndex < Folders.Count() && !IsLink(Folders, LinkIndex)) ++LinkIndex;
  if (LinkIndex < Folders.Count()) {
    LinkTried = true;
    Proceed("CWD " + LinkBase + QByteArray::fromStdString(Folders.gsFilename(LinkIndex)),
            Step(&FtpClient::fpResolveLinks));
    return;
  }
  if (!LinkTried) {
    // No link at all: the command ends without its event.
    LastAction_ = ftplaNone;
    Ready();
    return;
  }
  // The links were tried by entering them: back to the listed folder.
  Proceed("CWD " + LinkBase, Step(&FtpClient::fpResolveLinksBack));
}

void FtpClient::fpResolveLinks(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    ++LinkIndex;
  } else {
    // The entry is copied before it is deleted. Deleting shifts the next entry into LinkIndex, so
    // the index must not advance here or that entry would be skipped.
    Files.Add(Folders.Get(LinkIndex));
    Folders.Delete(LinkIndex);
  }
  ResolveNextLink();
}

void FtpClient::fpResolveLinksBack(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    // Drops the slash added for joining names, but keeps it for the root, where it is the whole
    // path.
    Directory_ = LinkBase.size() > 1 ? LinkBase.chopped(1) : LinkBase;
  } else {
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
  }
  Ready();
}

void FtpClient::LoadIndexFile(const QByteArray& name) {
  if (name.trimmed().isEmpty() || !Admit(ftplaGETIndexFile)) return;
  // The name is kept because BeforeCompletion parses and removes this file once the download has
  // ended.
  IndexFileName = QFile::decodeName(QByteArray::fromStdString(GetTempFilename()));
  StartGet(name, IndexFileName);
}

void FtpClient::FileSetAttr(const QByteArray& file, bool r1, bool w1, bool x1, bool r2, bool w2, bool x2,
                        bool r3, bool w3, bool x3) {
  const bool switches[] = {r1, w1, x1, r2, w2, x2, r3, w3, x3};
  // Octal digits written as decimal numbers, so the decimal sum reads as the mode: rw-r--r-- gives
  // 400 + 200 + 40 + 4 = 644.
  static constexpr int kWeights[] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
  int mode = 0;
  for (int i = 0; i < 9; ++i) mode += switches[i] ? kWeights[i] : 0;
  if (!Admit(LastAction_)) return;
  Proceed("SITE CHMOD " + QByteArray::number(mode) + ' ' + file, Step(&FtpClient::fpChmod));
}

void FtpClient::fpChmod(const QByteArray& reply) {
  // Replies 500 to 504 concern the command itself, such as one the server does not know. A 550
  // does not match and is reported as denied access.
  if (reply.startsWith("50")) {
    DoFtpError(ftpProtocolError);
  } else if (!reply.startsWith('2')) {
    DoFtpError(ftpAccessDenied);
  }
  Ready();
}

void FtpClient::Refresh() {
  if (Cache && !busy_ && LoggedIn_) {
    const ListingCache cache;
    const auto file = [&](bool folderList) {
      return cache.GetCacheFilename(Server().toStdString(), Username.toStdString(), Directory_.toStdString(),
                                    Port, folderList);
    };
    // Loaded into local lists first: both halves must load, and if one is absent or expired the
    // lists on show stay untouched while the server is asked.
    RemoteFileList folders;
    RemoteFileList files;
    if (cache.LoadFromCache(file(true), folders, CacheExpire) &&
        cache.LoadFromCache(file(false), files, CacheExpire)) {
      if (!Admit(ftplaLIST)) return;
      Folders = std::move(folders);
      Files = std::move(files);
      // Tells BeforeCompletion to leave the lists just set in place; Ready() then completes the
      // command without any traffic.
      FromCache = true;
      ListingCut_ = 0;
      Ready();
      return;
    }
  }
  if (!Admit(ftplaLIST)) return;
  FromCache = false;
  StartListing();
}

// Makes a local file name from a remote path, cutting at the last slash and then at the last
// backslash: "/pub/x\a.txt" gives "a.txt". An empty result means that no usable name is left.
QString FtpClient::LocalNameOf(const QByteArray& remotePath) {
  QByteArray name = remotePath.mid(remotePath.lastIndexOf('/') + 1);
  name = name.mid(name.lastIndexOf('\\') + 1);
  QByteArray clean;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes are dropped before the dot test, so two dots with such a byte between them are
    // still recognised as "..".
    if (byte < 0x20 || byte == 0x7f) continue;
    clean.append(c);
  }
  if (clean.isEmpty() || clean == "." || clean == "..") return QString();
  QString shown = DisplayName(std::string_view(clean.constData(), static_cast<std::size_t>(clean.size())));
  // Checked again after conversion, because the converted text is what will name the file.
  shown.remove(QLatin1Char('/'));
  if (shown.isEmpty() || shown == QLatin1String(".") || shown == QLatin1String("..")) return QString();
  return shown;
}

QString FtpClient::GetUrl() const {
  const std::string top = BuildFTPTopURL(Server().toStdString(), Port, Username.toStdString(),
                                         Password.toStdString());
  QByteArray path = Directory_;
  if (!path.startsWith('/')) path.prepend('/');
  // Encoded piece by piece so that the slashes stay separators. "/a/b" splits into an empty piece,
  // "a" and "b", and joining restores the leading slash.
  QList<QByteArray> parts = path.split('/');
  for (QByteArray& part : parts) part = QByteArray::fromStdString(PercentEncode(part.toStdString()));
  return QString::fromStdString(top) + QString::fromLatin1(parts.join('/'));
}

QString FtpClient::DisplayText(const QByteArray& bytes) {
  return DisplayName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Looks only in the file list held now: the server is not asked, and a folder of that name does
// not count.
bool FtpClient::FileExists(const QByteArray& name) const { return Files.IndexOf(name.toStdString()) >= 0; }

}  // namespace kovra
