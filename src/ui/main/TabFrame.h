#pragma once
// What a tab of the main window may ask of the window around it. The tabs do not know each
// other: what one does that the others must follow (the site switched, a run or a deletion
// under way) goes through the frame, which tells them.
#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace kovra {

class Database;
struct CompactionOutcome;
struct WebService;

class TabFrame {
 public:
  // The status bar's one text.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual std::string StatusText() const = 0;

  // The site box: its entries are the site tree's, in its order.
  virtual QStringList SiteNames() const = 0;
  virtual int SiteIndex() const = 0;
  // The record of the site with this id, null when there is none.
  virtual const WebService* SiteById(const std::string& centerId) const = 0;
  // The site tree's entries or its selection changed: the site box follows.
  virtual void SitesChanged() = 0;
  // The site switch sequence for entry i; false while an analysis runs.
  virtual bool SwitchSite(int index) = 0;
  // The current site's analysed days changed: the lists of them are read again.
  virtual void Reload() = 0;
  // The last site is gone: what showed a site's data is emptied.
  virtual void NoSiteLeft() = 0;

  // While `tab` works alone the other tabs are hidden and the program cannot be left.
  virtual void KeepToTab(QWidget* tab, bool alone) = 0;
  virtual bool RunInProgress() const = 0;
  // While an analysis runs the site stays: the site box and the site tree are disabled.
  virtual void HoldSite(bool hold) = 0;

  // Runs a deletion and the compaction of the database file after it on a thread of their
  // own, what writes disabled meanwhile; then calls `then` with the outcome.
  virtual void DeleteThenCompact(std::function<bool(Database&)> deletion,
                                 std::function<void(const CompactionOutcome&)> then) = 0;
  virtual bool Compacting() const = 0;

 protected:
  ~TabFrame() = default;
};

}  // namespace kovra
