#pragma once
// The frame the about, version and support boxes share: a picture, lines of text, a link
// label and the close button "关闭". The picture and the link open the program's help page.
#include <QDialog>
#include <QStringList>

namespace kovra {

class LinkLabel;

class InfoBox : public QDialog {
  Q_OBJECT

 public:
  InfoBox(const QString& caption, const QStringList& lines, const QString& linkText, const std::string& anchor,
          QWidget* parent = nullptr);

  LinkLabel* link() const { return link_; }
  // Opens the help page (picture or link clicked).
  void OpenHelp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LinkLabel* link_ = nullptr;
  QWidget* picture_ = nullptr;
  std::string anchor_;
};

}  // namespace kovra
