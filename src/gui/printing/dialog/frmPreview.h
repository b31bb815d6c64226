// The print dialog with its live page preview: it holds one print job, edits the print settings
// of the job's templates, lays the pages out again after a pause in the edits, draws the current
// page on demand and prints the job or saves it as a print job file.
#pragma once

#include "foundation/UserInteraction.h"
#include "print/job/PrintResult.h"
#include "print/settings/PrintSettings.h"
#include "template/TemplateTypes.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kp {

class TPrintObject;
class TVisualLabel;

enum TWhatChanged : std::uint8_t {
  wchPageSize = 1,
  wchPrinter = 2,
  wchUseLabelsLayoutFromTemplate = 4,
  wchSaveAsImages_EachLabelInASeparateImage = 8,
};
using TWhatChangedSet = std::uint8_t;

class TPreviewPageBox;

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
  TPrintObject* PrintObject() const { return fPrintObject.get(); }
  void ProcessFirstActivate();
  double Zoom() const { return fZoom; }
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
  // Runs a pending apply at once (tests and the bench wait for the timer otherwise).
  bool ApplyPending() const;
  void UpdateCaption();
  void UpdateControlStates();

  // "Print": hands the job to printing; the result is kept in PrintResult.
  void PrintFromDialog();
  // "Save as Kestrelpad print job": asks for the file through the user-interaction seam.
  void SaveAsPrintJob();
  // The job as a print job file at that path; error text.
  QString SavePrintJobTo(const QString& fileName);

  bool FirstActivate = false;
  QPoint PreviewLastCursor{-1, -1};
  TPrintResult PrintResult;

  // What tests and the bench look at.
  int CurrentPage = 0;
  int PageLayoutRuns() const { return fPageLayoutRuns; }
  int PageDrawings() const { return fPageDrawings; }
  TTemplateType TemplateType = ttNormal;
  TAPIPrinterType CurrentPrintType = printUnknown;
  QString CaptionText() const { return fCaption; }

  // The controls, named as the design names them.
  QTabWidget* pcMain = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsPaper = nullptr;
  QWidget* tsParameters = nullptr;
  QTabWidget* pcPrintOpt = nullptr;
  QComboBox* cboxTemplate = nullptr;
  QCheckBox* chbIsPrintDifferentTemplatesOnDifferentPrinters = nullptr;
  QGroupBox* gbLabel = nullptr;
  QGroupBox* gbPrinter = nullptr;
  QComboBox* cboxPrinter = nullptr;
  QCheckBox* chbPDFPagesAsImages = nullptr;
  QCheckBox* chbPrintToPrnFile = nullptr;
  QRadioButton* rbPrintAll = nullptr;
  QRadioButton* rbPrintPages = nullptr;
  QSpinBox* sedFirstPage = nullptr;
  QSpinBox* sedLastPage = nullptr;
  QToolButton* btnRange_Error = nullptr;
  QSpinBox* sedCopies = nullptr;
  QCheckBox* chboxCollate = nullptr;
  QCheckBox* chbApplyCopiesPerLabel = nullptr;

  QComboBox* cboxLayout_PaperOrientation = nullptr;
  QComboBox* edLayout_PaperSize = nullptr;
  QDoubleSpinBox* sedLayout_PaperSize_Width = nullptr;
  QDoubleSpinBox* sedLayout_PaperSize_Height = nullptr;
  QToolButton* btnPageSize_Error = nullptr;
  QComboBox* cboxPaperSource = nullptr;
  QComboBox* cboxLayout_Duplex = nullptr;
  QCheckBox* chbPrintBlackAndWhite = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Left = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Right = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Top = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Bottom = nullptr;
  QCheckBox* chboxAutoPageMargins = nullptr;
  QToolButton* btnMargins_Error = nullptr;

  QCheckBox* chboxLabelLayout_Auto = nullptr;
  QSpinBox* sedLabelLayout_HCount = nullptr;
  QSpinBox* sedLabelLayout_VCount = nullptr;
  QToolButton* btnLabelCount_Error = nullptr;
  QDoubleSpinBox* sedLabelLayout_HGap = nullptr;
  QDoubleSpinBox* sedLabelLayout_VGap = nullptr;
  QComboBox* cboxPrintDirection = nullptr;
  QSpinBox* sedLabelLayout_StartPrintingWith_Row = nullptr;
  QSpinBox* sedLabelLayout_StartPrintingWith_Column = nullptr;
  QDoubleSpinBox* sedPrintOffsetLeft = nullptr;
  QDoubleSpinBox* sedPrintOffsetTop = nullptr;
  QDoubleSpinBox* sedTemplateSizeX = nullptr;
  QDoubleSpinBox* sedTemplateSizeY = nullptr;
  QToolButton* btnLabelSize_Warning = nullptr;
  QDoubleSpinBox* sedLabelLayout_HRadius = nullptr;
  QDoubleSpinBox* sedLabelLayout_VRadius = nullptr;
  QCheckBox* chbEqualRounding = nullptr;
  QCheckBox* chbRotate180 = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Left = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Right = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Top = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Bottom = nullptr;
  QCheckBox* chbBleed_SameOnAllSides = nullptr;
  QCheckBox* toggleswitchUseLabelsLayoutFromTemplate = nullptr;

  QWidget* panFileNameFormula = nullptr;
  QLineEdit* edFileNameFormula = nullptr;
  QWidget* panSaveAsImages = nullptr;
  QComboBox* cboxSaveAsImages_Format = nullptr;
  QCheckBox* chboxSaveAsImages_EachLabelInASeparateImage = nullptr;
  QCheckBox* chboxSaveAsImages_DPI_Auto = nullptr;
  QSpinBox* sedSaveAsImages_DPI = nullptr;

  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnActions = nullptr;
  QAction* actSaveAsPrintJob = nullptr;
  QAction* actSimulatePrint = nullptr;
  QPushButton* btnPrint = nullptr;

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
  QWidget* BuildGeneralTab();
  QWidget* BuildPaperTab();
  QWidget* BuildParametersTab();
  QWidget* BuildPreviewArea();
  void ConnectHandlers();

  // Settings of the template at the index; -1: the one selected. None past the end.
  TPrintSettings* GetTemplatePrintSettings(int index = -1) const;
  TVisualLabel* CurrentTemplate() const;
  TTemplateType PageTemplateType(int page) const;
  TVisualLabel* PageTemplate(int page) const;
  const TDrawParams* PageDrawParams(int page) const;

  void SuspendControlEvents();
  void ResumeControlEvents();
  void FillTemplateList();
  void TemplateChanged();
  void FillPrinterList();
  void PrinterChanged();
  void ApplyPrinterSelection(bool dontMarkPrinterChange);
  void FillPaperSources(int bin);
  void SettingsToControls();
  void ControlsToSettings();
  void ApplyChanges();
  void FollowSelectedTemplate();
  void SaveCurrentPrintSettings();
  void UpdateRangeAndCopies();
  void ApplyCopiesPerLabelChanged();
  void PlacePreviewPage();
  void ScrollPreview();
  void SetLength(QDoubleSpinBox* box, double mm);
  double Length(const QDoubleSpinBox* box) const;
  // For the settings controls: the toggle goes off (without its handler), then the change
  // schedules an apply.
  void ToggleOffAndSchedule(TWhatChangedSet add = 0);
  void ShowMarkHint(QToolButton* mark, TDlgType type);
  bool IsRangeValid() const;
  int PageCount() const;

  std::unique_ptr<TPrintObject> fPrintObject;
  TWhatChangedSet WhatChanged = 0;
  int fSuspended = 0;
  bool fIsCloseOnPrintButton = false;
  bool fIsShowingCurrentPage = false;
  double fZoom = -1;
  QPointF fPreviewPageSize;
  QPointF fPreviewPageOffset;
  QString OldPrinterName;
  QString FileNameFormula;
  QStringList PrintersOffline;
  TPageFormats PageFormats;
  TPaperSources PaperSources;
  int fPageLayoutRuns = 0;
  int fPageDrawings = 0;
  QString fCaption;
};

}  // namespace kp
