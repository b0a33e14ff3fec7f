#pragma once
// The site management tab: the site tree and the selected site's fields, adding, editing and
// deleting sites. Selecting a node makes its site the current one (ui/main/CurrentSite.h).
#include <QStringList>
#include <QWidget>
#include <string>

#include "engine/SiteRecords.h"
#include "ui/sites/SiteFtpFields.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

class LinkLabel;
class TabFrame;

class SiteTab : public QWidget {
  Q_OBJECT

 public:
  SiteTab(TabFrame& frame, QWidget* parent);

  void LoadSiteList();
  bool SiteListLoaded() const { return siteListLoaded_; }
  // The window is on screen: with no site stored, the user is asked for one.
  void WindowShown();
  void TreeViewWebsChange(QTreeWidgetItem* node);
  void TreeViewWebsClick();
  void ShowSiteInfo(const WebService& site);
  // The FTP password: the label shows it masked, the windows that need it read it here.
  void SetFtpPasswordLabel(const std::string& password);
  const std::string& FtpPasswordLabel() const { return ftpPassword_; }
  // The FTP fields as the tab shows them, trimmed (the password unmasked, the direction marks
  // as the site holds them).
  FtpFields ShownFtpFields() const;
  void AddSiteNode(const WebService& site);
  void ClearSiteFields();
  bool ValidateSiteFields();
  bool IsSiteUnique();
  void AddWebClick();
  void editinfoClick();
  void BitBtnDelFunClick();
  void Label4Click();
  // Selects node i and makes its site current; false when there is none.
  bool SelectSite(int index);
  // The record of the selected site node, or of node i; null when there is none.
  WebService* SelectedSite() const;
  WebService* SiteAt(int index) const;
  int SiteCount() const;
  int SelectedIndex() const;
  // The sites' names as the site boxes show them, with their direction marks written out.
  QStringList SiteNames() const;
  // The site dialog has stored a new site, or the selected one changed: the tree follows.
  void SiteAdded(const WebService& site);
  void SelectedSiteSaved(const WebService& site);
  // The site dialog's saved fields are shown as they were typed.
  void ShowSavedFields(const QString& domain, const QString& name, const QString& user, const std::string& password,
                       const QString& portText, const QString& server);
  // While an analysis runs the site stays the one it started with.
  void SetSiteSwitchEnabled(bool enabled);
  // Empties the tree, freeing its records: the program ends.
  void ClearSites();

  char SiteEditMode = 0;  // 'i' while a new site is entered, else 'u'
  std::string SiteDocviewExt;

 private:
  // The site's texts as stored or typed. The labels show them with their direction marks written
  // out, so the windows that take them read them here.
  struct ShownSite {
    std::string domain, name, server, user, port;
  };
  void ShowFields(ShownSite site, const std::string& password);
  // The tab's part of a site deletion, once its rows are gone.
  void SiteRowsDeleted(int index, const std::string& reportFolder, const std::string& logFolder,
                       const std::string& note);

  TabFrame& frame_;
  QTreeWidget* TreeViewWebs;
  QMenu* PopupMenu3;
  QAction* N12;
  QAction* N14;
  QAction* N16;
  QPushButton* SpeedButton2;
  QPushButton* editinfo;
  QPushButton* BitBtnDelFun;
  QLabel* ym;
  QLabel* webname;
  QLabel* ftpserver;
  QLabel* ftpuser;
  QLabel* ftppwd;
  QLabel* port;
  LinkLabel* Label4;

  ShownSite shown_;
  std::string ftpPassword_;
  bool siteListLoaded_ = false;
  bool addSiteOnShow_ = false;
  bool loadingSites_ = false;
};

}  // namespace kovra
