#pragma once
// The report query tab: the report tree, the year, month and day lists of the current site's
// analysed days, the day, month and period queries with the hand-over to the report window,
// and the deletion of the analysed data of a day, a month or a period.
#include <QWidget>
#include <string>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kovra {

class TabFrame;

class QueryTab : public QWidget {
  Q_OBJECT

 public:
  QueryTab(TabFrame& frame, QWidget* parent);

  // Reads the current site's analysed years, months and days again.
  void LoadDateCombos();
  void TreeView1Change();
  void SpeedButton1Click();
  void SpeedButton4Click();
  void SpeedButton8Click();
  void ComboBox2Change();
  void ComboBox3Change();
  void ComboBox5Change();
  void ShowReportView();
  // The report index of TreeView1's selected node; -1 without one.
  int SelectedReportIndex() const;

  // Deleting the current site's analysed data.
  void SpeedButton3Click();
  void SpeedButton9Click();
  void SpeedButton10Click();
  void DeleteAnalysedData(const std::string& centerId, const std::string& start, const std::string& end);
  // No deletion starts while one runs.
  void SetDeletionEnabled(bool enabled);

 private:
  void FillDays(const std::string& year, const std::string& month);
  bool ChooseReport();

  TabFrame& frame_;
  QLabel* bb;
  QTreeWidget* TreeView1;
  QComboBox* ComboBox2;  // day group: year, month, day
  QComboBox* ComboBox3;
  QComboBox* ComboBox4;
  QComboBox* ComboBox5;  // month group: year, month
  QComboBox* ComboBox6;
  QDateEdit* DateTimePicker4;
  QDateEdit* DateTimePicker5;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton3;
  QPushButton* SpeedButton4;
  QPushButton* SpeedButton9;
  QPushButton* SpeedButton8;
  QPushButton* SpeedButton10;
};

}  // namespace kovra
