#pragma once
// The remote log browser. The site dialog's FTP test and the log source dialog set the
// server, the login, the initial remote folder and the local log folder before showing it
// modally; a completed download ends it with the OK result and DownloadedFile.
#include <QDialog>
#include <string>

namespace kovra {

class TDownLogfileFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TDownLogfileFrm(QWidget* parent = nullptr);

  std::string FtpHost;
  int FtpPort = 21;
  std::string FtpUser;
  std::string FtpPassword;
  // Local path of the last downloaded log.
  std::string DownloadedFile;

  // The remote folder the FTP client starts in.
  void SetInitialDirectory(const std::string& folder) { initialDirectory_ = folder; }
  const std::string& InitialDirectory() const { return initialDirectory_; }
  // Start folder of the open and save dialogs (the site's log folder).
  void SetLogFolder(const std::string& folder) { logFolder_ = folder; }
  const std::string& LogFolder() const { return logFolder_; }
  void SetSaveFileName(const std::string& name) { saveFileName_ = name; }
  const std::string& SaveFileName() const { return saveFileName_; }

 private:
  std::string initialDirectory_;
  std::string logFolder_;
  std::string saveFileName_;
};

extern TDownLogfileFrm* DownLogfileFrm;

}  // namespace kovra
