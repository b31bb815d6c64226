// The print dialog with its live page preview: it holds one print job, shows its model
// (PrintDialogModel.h) in one tab class per tab, lays the pages out again after a pause in the
// edits, draws the current page on demand and prints the job or saves it as a print job file.
#pragma once

#include "foundation/UserInteraction.h"
#include "gui/printing/dialog/PrintDialogModel.h"
#include "print/job/PrintResult.h"
#include "template/TemplateTypes.h"

#include <QDialog>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kp {

class TPreviewPageBox;
class TPrintDialogGeneralTab;
class TPrintDialogPaperTab;
class TPrintDialogParametersTab;
class TPrintObject;

// Lives in form slot 3. Main thread only; the job is freed under the program-wide critical
// section.
class TfrmPreview : public QDialog {
 public:
  explicit TfrmPreview(QWidget* parent = nullptr);
  ~TfrmPreview() override;

  // The dialog of slot 3, made when there is none.
  static TfrmPreview* Instance();
  // Loads a print job file (or a label file of the older form) and shows it in the dialog,
  // modally; error text, empty on success or when the dialog was closed.
  static QString OpenPrintJob(const QString& Location, TWindowHandle HostWindowHandle = 0);

  // Takes the job over (freeing the one held) and marks the next activation as the first.
  void SetPrintObject(std::unique_ptr<TPrintObject> job);
  TPrintObject* PrintObject() const { return printObject_.get(); }
  const TPrintDialogModel& Model() const { return model_; }
  void ProcessFirstActivate();
  double Zoom() const { return zoom_; }
  void SetZoom(double value);
  double EffectiveZoom() const;
  QString ShowFillingPrintPagesErrors(bool DontShowMessage);

  void ShowCurrentPage();
  void DrawCurrentPage();
  void GoToPage(int page);
  void NextPage();
  void PreviousPage();
  // Schedules the apply step, as every settings control does.
  void ScheduleApplyChanges();
  // An apply waits for its pause (tests and the bench wait for it).
  bool ApplyPending() const;
  void UpdateCaption();
  void UpdateControlStates();

  // "Print": hands the job to printing, which asks the user as the designer does; the result is
  // kept in PrintResult, and the files written are named in a message. Without a printer the
  // dialog says so and stays.
  void PrintFromDialog();
  // "Written: <path>", one line per file the print wrote; empty for none or a simulation.
  static QString WrittenFilesText(const TPrintResult& result);
  // "Save as Kestrelpad print job": asks for the file through the user-interaction seam.
  void SaveAsPrintJob();
  // The job as a print job file at that path; error text.
  QString SavePrintJobTo(const QString& fileName);

  bool FirstActivate = false;
  QPoint PreviewLastCursor{-1, -1};
  TPrintResult PrintResult;

  // What tests and the bench look at.
  int CurrentPage = 0;
  int PageLayoutRuns() const { return model_.LayoutRuns(); }
  int PageDrawings() const { return pageDrawings_; }
  TTemplateType TemplateType = ttNormal;
  QString CaptionText() const { return caption_; }

  // The controls, named as the design names them; each tab holds its own.
  QTabWidget* pcMain = nullptr;
  TPrintDialogGeneralTab* tsGeneral = nullptr;
  TPrintDialogPaperTab* tsPaper = nullptr;
  TPrintDialogParametersTab* tsParameters = nullptr;

  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnActions = nullptr;
  QAction* actSaveAsPrintJob = nullptr;
  QAction* actSimulatePrint = nullptr;
  QAction* actApplySettingsToAnotherPrinter = nullptr;
  QAction* actDeletePrintSettings = nullptr;
  QPushButton* btnPrint = nullptr;
  QLabel* lblProblems = nullptr;

  QWidget* panPreviewBox = nullptr;
  TPreviewPageBox* pboxPreview = nullptr;
  QScrollBar* sbScrollPreviewHor = nullptr;
  QScrollBar* sbScrollPreviewVer = nullptr;
  QPlainTextEdit* memoTemplatePreview = nullptr;
  QLineEdit* edNowPage = nullptr;
  QLabel* lblNowPage = nullptr;
  QToolButton* btnPreviousPage = nullptr;
  QToolButton* btnNextPage = nullptr;
  QWidget* panZoom = nullptr;
  QToolButton* btnZoomOut = nullptr;
  QToolButton* btnZoomFit = nullptr;
  QToolButton* btnZoomIn = nullptr;
  QToolButton* lblZoom = nullptr;
  QWidget* panLegend = nullptr;
  QCheckBox* chbLegendNonPrintable = nullptr;
  QCheckBox* chbLegendMargins = nullptr;
  QLabel* lblGroupingField = nullptr;
  QLabel* lblPathToFile = nullptr;

  QTimer* timerApplyChanges = nullptr;
  QTimer* timerShowCurrentPage = nullptr;
  QTimer* timerPrinterChange = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildPreviewArea();
  void ConnectHandlers();
  void HookModel();
  // The model's values, states and caption in the window.
  void ShowModel();
  void ApplyChanges();
  // Why the job cannot print: a template without a printer; empty when it can.
  QString MissingPrinterText() const;
  void PlacePreviewPage();
  void ScrollPreview();

  TPrintDialogModel model_;
  std::unique_ptr<TPrintObject> printObject_;
  bool isCloseOnPrintButton_ = false;
  bool isShowingCurrentPage_ = false;
  double zoom_ = -1;
  QPointF previewPageSize_;
  QPointF previewPageOffset_;
  int pageDrawings_ = 0;
  QString caption_;
};

}  // namespace kp
