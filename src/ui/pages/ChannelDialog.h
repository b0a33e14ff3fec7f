#pragma once
// The channel dialog of the page management: the name of a new channel, or the new name of
// an existing one. The caller sets the caption and chanelEdit, runs it modally and reads the
// trimmed chanelEdit when the result is kConfirmed.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kovra {

class ChannelDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kConfirmed = 1;
  static constexpr int kCancelled = 2;

  explicit ChannelDialog(QWidget* parent = nullptr);

  // "确认": an empty name is refused and the dialog stays open.
  void BitBtnOK3Click();
  // "退出".
  void BitBtn1Click();

  QLineEdit* chanelEdit;
  QPushButton* BitBtnOK3;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern ChannelDialog* channelDialog;

}  // namespace kovra
