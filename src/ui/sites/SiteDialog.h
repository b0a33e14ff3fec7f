#pragma once
// The site dialog: domain, name and FTP parameters of a new or edited site, the page-view
// extensions and the FTP test. Created once and reused; the main window's site mode says
// whether a save inserts or updates.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace kovra {

class SiteDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SiteDialog(QWidget* parent = nullptr);

  QLineEdit* ym;
  QLineEdit* webname;
  QLineEdit* ftpserver;
  QLineEdit* ftpuser;
  QLineEdit* ftppwd;
  QLineEdit* port;
  QPushButton* BitBtn_Try;
  QPushButton* BitBtnPV;
  QPushButton* BitBtnSAVE;
  QPushButton* BitBtn1;
  QStatusBar* StatusBar1;

  void BitBtnSAVEClick();
  void BitBtnPVClick();
  void BitBtn_TryClick();
  std::string StatusText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool SaveNewSite();
  bool SaveEditedSite();
};

extern SiteDialog* siteDialog;

}  // namespace kovra
