// The print dialog's rules without its widgets: what it loads from the selected template's print
// settings, what each edit changes and checks, what it writes back, the marks and control states,
// the caption and when the pages are laid out again. The tabs show it; a test drives it alone.
#pragma once

#include "foundation/Result.h"
#include "model/settings/PageFormat.h"
#include "model/settings/PaperSource.h"
#include "print/settings/PrintSettings.h"
#include "template/TemplateTypes.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kp {

class TCupsQueue;
struct TDevMode;
class TPrintObject;
class TVisualLabel;
class TDrawParams;

// What the next apply step must compute again.
enum TWhatChanged : std::uint8_t {
  wchPageSize = 1,
  wchPrinter = 2,
  wchUseLabelsLayoutFromTemplate = 4,
  wchSaveAsImages_EachLabelInASeparateImage = 8,
};
using TWhatChangedSet = std::uint8_t;

// The settings fields that one control each shows, in the order of the tabs.
enum class TPrintDialogField : std::uint8_t {
  // "General", group "Printer"
  PDFPagesAsImages,
  PrintToPrnFile,
  PrintDifferentTemplatesOnDifferentPrinters,
  // "Page"
  PaperOrientation,
  PaperWidth,
  PaperHeight,
  Duplex,
  PrintBlackAndWhite,
  MarginLeft,
  MarginRight,
  MarginTop,
  MarginBottom,
  AutoPageMargins,
  // "Label arrangement"
  AutoPlacement,
  CountAcross,
  CountDown,
  GapAcross,
  GapDown,
  PrintDirection,
  StartRow,
  StartColumn,
  OffsetLeft,
  OffsetTop,
  LabelWidth,
  LabelHeight,
  RadiusAcross,
  RadiusDown,
  EqualRounding,
  Rotate180,
  // "Bleed"
  BleedLeft,
  BleedRight,
  BleedTop,
  BleedBottom,
  BleedSameOnAllSides,
  // below the inner tabs of "Print settings"
  UseLabelPrintSettings,
  // "Other"
  ImageFormat,
  EachLabelInASeparateImage,
  DPIAuto,
  DPI,
};
inline constexpr int kPrintDialogFieldCount = static_cast<int>(TPrintDialogField::DPI) + 1;

// A flag is a check box, a choice the item of a list, a whole number and a length spin boxes;
// lengths are held in the user's unit of length, rounded as their fields show them.
enum class TPrintDialogFieldKind : std::uint8_t { Flag, Choice, Whole, Length };

enum class TPrintDialogMarkKind : std::uint8_t { None, Warning, Error };

// An error or warning mark beside a field: shown unless None, with its hint.
struct TPrintDialogMark {
  TPrintDialogMarkKind kind = TPrintDialogMarkKind::None;
  QString hint;
  bool Shown() const { return kind != TPrintDialogMarkKind::None; }
};

// How the printer's name stands in the printer list.
enum class TPrinterEntryState : std::uint8_t { Listed, Unlisted, Offline };

// The tab that first activation opens for the problems of the selected settings.
enum class TPrintDialogStartTab : std::uint8_t { General, Page, LabelArrangement };

// Which controls show and take input for the current printer, template and settings.
struct TPrintDialogStates {
  bool mayChangeSettings = true;  // the tabs but "General", and its groups "Label" and "Printer"
  bool normalTemplate = true;     // the page box and the zoom; else the printer-language text
  bool paperTabShown = true;
  bool parametersTabShown = true;
  bool writesFiles = false;  // PDF, Excel, images: file name formula, file path and DPI
  bool imageOptionsShown = false;
  bool pdfPagesAsImagesShown = false;
  bool printToPrnFileShown = false;
  bool printDifferentTemplatesShown = false;
  bool legendShown = false;
  bool legendNonPrintableShown = false;
  bool legendMarginsShown = false;
  // None: the list keeps its state (image output).
  std::optional<bool> printerListEnabled;
  bool duplexShown = false;
  bool blackAndWhiteShown = false;
  // A saved print job: no label print settings, no own printer per label, no copies per label.
  bool printJob = false;
  bool collateEnabled = false;
  bool copiesPerLabelEnabled = false;
  bool radiusDownEnabled = false;
  bool bleedSidesEnabled = false;
  bool rangeValid = false;
  TPrintDialogMarkKind paperTabMark = TPrintDialogMarkKind::None;
  TPrintDialogMarkKind pageTabMark = TPrintDialogMarkKind::None;
  TPrintDialogMarkKind arrangementTabMark = TPrintDialogMarkKind::None;
  // The problems a marked tab holds, for its hint.
  QString paperTabHint, pageTabHint, arrangementTabHint;
  TPrintDialogMark rangeMark, countMark, marginsMark, labelSizeMark, pageSizeMark;
  // An error mark stands: "Print" waits until it goes.
  bool errorMarkShown = false;
  // What the marks say, errors first, each once: the line beside "Print".
  QStringList problems;
};

// Main thread only. The job is the dialog's; the model only edits it.
class TPrintDialogModel {
 public:
  // What the model asks of the window that shows it; each may be empty.
  struct THooks {
    std::function<void()> changed;           // values, states and caption to show again
    std::function<void()> applyScheduled;    // an edit restarts the pause before the apply
    std::function<void()> printerChangeDue;  // the printer list's own short pause
    std::function<void(bool followSelectedTemplate)> pageDue;  // the current page to show
    std::function<void(bool on, bool blockInput)> busy;        // the print layer works
  };

  TPrintDialogModel();
  ~TPrintDialogModel();
  TPrintDialogModel(const TPrintDialogModel&) = delete;
  TPrintDialogModel& operator=(const TPrintDialogModel&) = delete;

  void SetHooks(THooks hooks) { hooks_ = std::move(hooks); }
  // A new job (not owned): nothing pending for it.
  void SetJob(TPrintObject* job);
  TPrintObject* Job() const { return job_; }

  // First activation: the template list, the printer's lists emptied, the length fields in the
  // user's unit; then the first template with its printer, as choosing it does.
  void Start();
  TPrintDialogStartTab StartTab() const;

  // The settings of the template at the index; -1: the one selected. None past the end.
  TPrintSettings* Settings(int index = -1) const;
  TVisualLabel* SelectedTemplate() const;
  const QStringList& TemplateNames() const { return templateNames_; }
  int TemplateIndex() const { return templateIndex_; }
  // The user chose a template: its printer is taken and its page shown.
  void ChooseTemplate(int index);
  // The page shown belongs to another template, which the list selects; the page stays.
  void TakeTemplateOfPage(int page);

  int PageCount() const;
  TVisualLabel* PageTemplate(int page) const;
  TTemplateType PageTemplateType(int page) const;
  const TDrawParams* PageDrawParams(int page) const;
  // The page to show so that it holds the selected template: the page itself when its first
  // label is of that template, else the first page with a label of it, else the page.
  int PageOfSelectedTemplate(int page) const;
  // The template of the page when the list should select it instead of the selected one; -1.
  int TemplateOfPageToSelect(int page) const;
  QString GroupingFieldText(int page) const;
  QString PathToFileText(int page) const;
  // The printer-language commands of the page's first label, or the error of evaluating them.
  QString PrinterLanguageText(int page) const;

  // The printer list: its entries, the text shown and the entry selected (-1 for none).
  const QStringList& PrinterNames() const { return printerNames_; }
  const QString& PrinterText() const { return printerText_; }
  int PrinterIndex() const { return printerIndex_; }
  TPrinterEntryState PrinterEntryState() const { return printerEntryState_; }
  // The list's text or entry changed; changeDue when the user chose or finished typing. A text
  // as it was, or an emptied one, is no change (the emptied list shows its printer again).
  void EditPrinter(const QString& text, int index, bool changeDue);
  // After the printer list's pause: a typed name not in the list is asked for, then the
  // printer is taken into the settings and the pages are due again.
  void PrinterChanged();
  TAPIPrinterType CurrentPrintType() const { return currentPrintType_; }
  void ForgetOfflinePrinters() { printersOffline_.clear(); }

  // The fields.
  static TPrintDialogFieldKind Kind(TPrintDialogField field);
  static int Minimum(TPrintDialogField field);
  static int Maximum(TPrintDialogField field);
  static QStringList Choices(TPrintDialogField field);
  int Decimals(TPrintDialogField field) const;
  double Step(TPrintDialogField field) const;
  // " mm", " inch" ... after a length in the user's unit; empty for other fields.
  QString Suffix(TPrintDialogField field) const;
  double Value(TPrintDialogField field) const { return values_[Index(field)]; }
  bool Flag(TPrintDialogField field) const { return Value(field) != 0; }
  int Whole(TPrintDialogField field) const { return static_cast<int>(Value(field)); }
  // The user set the field; keepLabelAspectRatio for the label size (Shift not held). A page or
  // label side that cannot be printed is refused with a message naming the limits.
  void Edit(TPrintDialogField field, double value, bool keepLabelAspectRatio = true);
  // The page and label sides, which are checked against the printable limits when typed.
  static bool IsPrintedSide(TPrintDialogField field) {
    return field == TPrintDialogField::PaperWidth || field == TPrintDialogField::PaperHeight ||
           field == TPrintDialogField::LabelWidth || field == TPrintDialogField::LabelHeight;
  }

  // The page size list: the printer's formats and "Custom size" when none matches.
  const QStringList& PageFormatNames() const { return pageFormatNames_; }
  int PageFormatIndex() const { return pageFormatIndex_; }
  // The printer's formats alone (the names before "Custom size"), and the one that matches the
  // page size; -1 when none does.
  int PageFormatCount() const { return static_cast<int>(pageFormats_.Items.size()); }
  int MatchingPageFormat() const {
    return pageFormatIndex_ < PageFormatCount() ? pageFormatIndex_ : -1;
  }
  void ChoosePageFormat(int index);

  // "Set up sheet labels" with a chosen layout file: the settings take the layout (sheet size,
  // orientation, counts, gaps, label size, radii and margins, in millimetres) and keep the file
  // as their LayoutLocation; the page size is due. Error text of a layout file that cannot be
  // read, which changes nothing.
  QString ApplyStockLayoutFile(const QString& location);
  // "Set up roll labels": one label of the design's size on a page of the given size (none:
  // the design's size), portrait, without gaps, margins or offsets; the page size is due.
  void SetUpOneLabelPerPage(std::optional<QSizeF> pageSizeMm);
  // The stock layout the settings came from last; empty.
  QString LayoutLocation() const;
  // The page formats of the printer named in the printer list.
  TPageFormats PrinterPageFormats() const;
  // The paper source list: "Default" and the printer's sources; a bin can also be typed.
  const QStringList& PaperSourceNames() const { return paperSourceNames_; }
  int PaperSourceIndex() const { return paperSourceIndex_; }
  const QString& PaperSourceText() const { return paperSourceText_; }
  // chosen: an entry was chosen (an apply is due); else the text was typed.
  void EditPaperSource(int index, const QString& text, bool chosen);
  const QString& FileNameFormula() const { return fileNameFormula_; }
  void EditFileNameFormula(const QString& text);

  // Range and copies, kept on the job; "all pages" spans the job's pages.
  static constexpr int kMaxPage = 9999;
  static constexpr int kMaxCopies = 9999;
  void SetPrintPageRange(bool on);
  void SetFirstPage(int page);
  void SetLastPage(int page);
  void SetCopies(int copies);
  void SetCollate(bool on);
  void SetApplyCopiesPerLabel(bool on);
  void SetSimulatePrint(bool on);
  bool SimulatePrint() const;
  bool RangeValid() const;

  // "Apply from label": the label design's size and corner radii, "Use label print settings"
  // off.
  void ApplyLabelSizeFromLabel();
  // "Fit to page": the label size that fills the printable page with the counts across and
  // down and the gaps.
  void FitLabelSizeToPage();
  // "Presets..." of the bleed: the names offered, and the choice (0 none, 1 standard, 2 large)
  // put into all four sides in the user's unit.
  static QStringList BleedPresetNames();
  void ApplyBleedPreset(int preset);
  // The names "Apply current print settings to another printer..." offers: the built-in
  // printers, then the system's.
  QStringList PrinterNamesToApplyTo() const { return printerNames_; }
  // Saves the current settings as those of the printer (a name as listed); the dialog's own
  // settings stay. Error text.
  QString ApplySettingsToPrinter(const QString& shownName);
  // "Delete current print settings": the settings' file and cached copy go, and the settings
  // are read again from the label design. Error text.
  QString DeleteCurrentPrintSettings();

  // "Printer properties" and "Manage sizes": the printer's device mode made from the settings,
  // changed by `edit` (false: cancelled) and read back into them. Error text.
  using TDevModeEdit = std::function<bool(const TCupsQueue& queue, TDevMode& devMode)>;
  QString EditPrinterProperties(const TDevModeEdit& edit);

  // The apply cycle: edits schedule it, the window's pause runs it.
  void ScheduleApply();
  TWhatChangedSet WhatChanged() const { return whatChanged_; }
  void Apply();
  int LayoutRuns() const { return layoutRuns_; }
  // A job whose counters keep saved start numbers is laid out again before it prints; the
  // result of that layout, none when none was due.
  std::optional<TResult> LayOutForPrint();

  TPrintDialogStates States(TTemplateType templateType) const;
  QString Caption(int currentPage) const;

  // Print job files: the name proposed from the templates, and the job saved; error text.
  QString ProposedPrintJobName() const;
  QString SavePrintJob(const QString& fileName);

 private:
  static int Index(TPrintDialogField field) { return static_cast<int>(field); }
  double& At(TPrintDialogField field) { return values_[Index(field)]; }
  // What the field shows for the value: clamped, rounded and listed as its control would.
  double Shown(TPrintDialogField field, double value) const;
  void Put(TPrintDialogField field, double value) { At(field) = Shown(field, value); }
  // A length from millimetres; a value the field already holds within 0.001 % stays.
  void PutLength(TPrintDialogField field, double mm);
  double Millimetres(TPrintDialogField field) const;
  // The label side that keeps the design's aspect ratio with the other side at that value.
  std::optional<double> OtherLabelSide(TPrintDialogField field, double value) const;
  // Empty, or why the side cannot take the value (also for the side that follows it).
  QString SizeRefusal(TPrintDialogField field, double value, bool keepLabelAspectRatio) const;

  void Changed();
  void Schedule(TWhatChangedSet add = 0);
  // "Use label print settings" off without writing the settings, then an apply.
  void ToggleOffAndSchedule(TWhatChangedSet add = 0);
  // For a saved job the fields reach the settings at once: its apply step reads none.
  void WriteBackForSavedJobAndSchedule();
  void FillTemplateList();
  void FillPrinterList();
  void ApplyPrinterSelection(bool dontMarkPrinterChange);
  void FillPaperSources(int bin);
  void Load();
  void WriteBack();
  void SaveCurrentPrintSettings();
  void NormalizeRange();
  void RangeChanged();
  void LayOutCopiesPerLabel();
  // The pages laid out again with the job's copies per label; failures in the result.
  TResult LayOut(bool setTemplatePrinter, bool isPreview, const QString& printerName = QString(),
                 TVisualLabel* selected = nullptr);

  THooks hooks_;
  TPrintObject* job_ = nullptr;
  std::array<double, kPrintDialogFieldCount> values_{};
  TWhatChangedSet whatChanged_ = 0;
  int lengthDecimals_ = 2;
  double lengthStep_ = 1;
  QString lengthSuffix_;
  // Follows only the user's clicks on "Same on all sides", not the loaded settings.
  bool bleedSidesEnabled_ = false;
  QStringList templateNames_;
  int templateIndex_ = -1;
  QStringList printerNames_;
  QString printerText_;
  int printerIndex_ = -1;
  TPrinterEntryState printerEntryState_ = TPrinterEntryState::Listed;
  QString oldPrinterName_;
  QStringList printersOffline_;
  TAPIPrinterType currentPrintType_ = printUnknown;
  TPageFormats pageFormats_;
  QStringList pageFormatNames_;
  int pageFormatIndex_ = -1;
  TPaperSources paperSources_;
  QStringList paperSourceNames_;
  QList<int> paperSourceBins_;
  int paperSourceIndex_ = -1;
  QString paperSourceText_;
  QString fileNameFormula_;
  int layoutRuns_ = 0;
};

}  // namespace kp
