// The print history window ("Print history"): the jobs of printlog.db filtered by kind, period
// and text, searched, opened again in the print dialog, and the whole history cleared.
#pragma once

#include "foundation/UserInteraction.h"
#include "gui/printservermanager/PrintLogModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kp {

class TLogPeriodFilter;

class TfrmPrintLog : public QDialog {
 public:
  // host: the window that owns the dialog; none for the dialog parent.
  explicit TfrmPrintLog(TWindowHandle host = 0);
  ~TfrmPrintLog() override;

  // The insufficient-rights text for a user without all rights; else shows the window modally
  // and returns an empty text.
  static QString Execute(TWindowHandle host);

  // Reads the rows for the filters, keeping the focus on the same job. Error text.
  QString FillLog();
  // Opens the focused row's job in the print dialog.
  void OpenLoggedJob();
  // Asks, then deletes every row.
  void ClearHistory();

  TPrintLogModel& Model() { return *model_; }

 private:
  void FilterChanged();
  void UpdatePreviewEnabled();

  TWindowHandle host_ = 0;
  TPrintLogModel* model_ = nullptr;
  QLabel* lblNotice_ = nullptr;
  QCheckBox* chbInformation_ = nullptr;
  QCheckBox* chbError_ = nullptr;
  TLogPeriodFilter* period_ = nullptr;
  QLineEdit* edText_ = nullptr;
  QLineEdit* edSearch_ = nullptr;
  QPushButton* btnPreview_ = nullptr;
  QTableView* grid_ = nullptr;
  QTimer* logTimer_ = nullptr;
};

// The window opened by the main menu's Print history; installed by the program.
void InstallPrintLogWindow();

}  // namespace kp
