/*
 * Keeps the state of the print dialog without any widgets and moves it between the print settings
 * and the shown fields. Lengths are fields in the user's unit and millimetres in the settings. An
 * edit changes fields, adds to the set of pending changes and runs a hook; Apply later writes the
 * fields to the settings, computes the draw parameters, lays the pages out and loads the result
 * back. SetJob comes first, then Start, then the choice of a template, which fills the printer
 * list and the fields. States derives all marks and visibility from settings, job and flags.
 */
#include "gui/printing/dialog/PrintDialogModel.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/FieldProps.h"
#include "model/settings/AppSettings.h"
#include "model/settings/StockLayout.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UserSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "print/job/PrintObject.h"
#include "print/job/TemplateCache.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrintLimits.h"
#include "print/settings/PrintSettingsDevice.h"
#include "print/settings/PrintSettingsLayout.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kp {

namespace {

using F = TPrintDialogField;

const QString kInvalidPageRange = QStringLiteral("Invalid page range.");
// The limit counts in the shown unit, as the fields do, not in millimetres.
constexpr int kLengthLimit = 100000;
// The page and label sizes take any number typed, so that one past the printable limits is
// refused with a message instead of being cut to the field's range.
constexpr int kTypedSizeLimit = 1000000000;

// One row per field, in the order of TPrintDialogField: its kind, its range as its control takes
// it, the value the control starts with, and the items of a list (item i stands for the value i
// of the settings' field; duplex: Printer_Duplex - 1).
struct TFieldRow {
  // Kept in the row only so that the check below can compare it with the row's position.
  F field;
  TPrintDialogFieldKind kind;
  int minimum;
  int maximum;
  double start;
  // Unused places are null and end the list, so a choice has at most four items.
  std::array<const char*, 4> choices;
};

constexpr TFieldRow Flag(F field, bool on = false) {
  return {field, TPrintDialogFieldKind::Flag, 0, 1, on ? 1.0 : 0.0, {}};
}
constexpr TFieldRow Length(F field) {
  return {field, TPrintDialogFieldKind::Length, -kLengthLimit, kLengthLimit, 0, {}};
}
// Differs from Length only in the range. Edit then checks the typed side and refuses it with a
// message.
constexpr TFieldRow Size(F field) {
  return {field, TPrintDialogFieldKind::Length, -kTypedSizeLimit, kTypedSizeLimit, 0, {}};
}
constexpr TFieldRow Whole(F field, int maximum) {
  return {field, TPrintDialogFieldKind::Whole, 1, maximum, 1, {}};
}
// The highest value follows from the items before the first null: two items give 0 to 1, four
// items give 0 to 3. The count is tested first, so a full list is not read past its end.
constexpr TFieldRow Choice(F field, std::array<const char*, 4> items) {
  int count = 0;
  while (count < 4 && items[std::size_t(count)]) ++count;
  return {field, TPrintDialogFieldKind::Choice, 0, count - 1, 0, items};
}

// Rows are found by the number of their field, without a search. A new field needs its row at the
// same place as in the enum.
constexpr TFieldRow kFields[] = {
    Flag(F::PDFPagesAsImages),
    Flag(F::PrintToPrnFile),
    Flag(F::PrintDifferentTemplatesOnDifferentPrinters),
    Choice(F::PaperOrientation, {"Portrait", "Landscape"}),
    Size(F::PaperWidth),
    Size(F::PaperHeight),
    Choice(F::Duplex, {"Simplex (one-sided)", "Duplex (long edge)", "Duplex (short edge)"}),
    Flag(F::PrintBlackAndWhite),
    Length(F::MarginLeft),
    Length(F::MarginRight),
    Length(F::MarginTop),
    Length(F::MarginBottom),
    Flag(F::AutoPageMargins),
    Flag(F::AutoPlacement),
    Whole(F::CountAcross, TPrintSettings::kMaxLayoutCount),
    Whole(F::CountDown, TPrintSettings::kMaxLayoutCount),
    Length(F::GapAcross),
    Length(F::GapDown),
    Choice(F::PrintDirection,
           {"From left to right and from top to bottom", "Top to bottom and left to right"}),
    Whole(F::StartRow, 999),
    Whole(F::StartColumn, 999),
    Length(F::OffsetLeft),
    Length(F::OffsetTop),
    Size(F::LabelWidth),
    Size(F::LabelHeight),
    Length(F::RadiusAcross),
    Length(F::RadiusDown),
    Flag(F::EqualRounding, true),
    Flag(F::Rotate180),
    Length(F::BleedLeft),
    Length(F::BleedRight),
    Length(F::BleedTop),
    Length(F::BleedBottom),
    Flag(F::BleedSameOnAllSides, true),
    Flag(F::UseLabelPrintSettings, true),
    Choice(F::ImageFormat, {"PNG", "JPEG", "BMP", "EMF"}),
    Flag(F::EachLabelInASeparateImage),
    Flag(F::DPIAuto),
    Whole(F::DPI, 9999),
};

// Compares each row's field with its position and then the number of rows with the number of
// fields, so a swapped, missing or extra row stops the build.
constexpr bool OneRowPerFieldInOrder() {
  int row = 0;
  for (const TFieldRow& field : kFields)
    if (static_cast<int>(field.field) != row++) return false;
  return row == kPrintDialogFieldCount;
}
static_assert(OneRowPerFieldInOrder(), "kFields has one row per field, in the order of the enum");

// Without a current user nothing is restricted; otherwise either of the two roles is enough.
bool UserMayChangePrintSettings() {
  const TUser* user = CurrentUser();
  return user == nullptr || user->HasRole(urAllRights) || user->HasRole(urPrintSettings);
}

// Shown units per millimetre: with 0.1 for centimetres, 30 mm are shown as 3. A missing user or a
// factor that is not positive gives 1, so Millimetres can divide by it.
double UnitFactor() {
  const TUserSettings* user = CurrentUserSettings();
  return user && user->UnitOfLengthClass.Factor > 0 ? user->UnitOfLengthClass.Factor : 1.0;
}

// The unit the lengths are shown in: the user's, else millimetres (as UnitFactor has it).
TUnitOfLengthClass ShownUnit() {
  const TUserSettings* user = CurrentUserSettings();
  if (user && user->UnitOfLengthClass.Factor > 0) return user->UnitOfLengthClass;
  TUnitOfLengthClass mm;
  mm.SetUnitOfLength(uolMM);
  return mm;
}

// What the refusal of a page or label side calls it.
QString SizeName(F field) {
  switch (field) {
    case F::PaperWidth:
      return QStringLiteral("The page width");
    case F::PaperHeight:
      return QStringLiteral("The page height");
    case F::LabelWidth:
      return QStringLiteral("The label width");
    case F::LabelHeight:
      return QStringLiteral("The label height");
    default:
      // The empty name tells SizeRefusal that the field has no printable limit to check.
      return {};
  }
}

// One message alone; several numbered, one a line.
QString HintOf(const QStringList& messages) {
  if (messages.size() == 1) return messages.front();
  // Two messages become "1. first" and "2. second" on separate lines; an empty list gives an empty
  // hint.
  QStringList lines;
  for (int i = 0; i < messages.size(); ++i)
    lines << QString::number(i + 1) + QStringLiteral(". ") + messages[i];
  return lines.join(QStringLiteral("\r\n"));
}

// The first entry equal to the text but for case, as a list's search for a typed text finds it.
int FindEntry(const QStringList& entries, const QString& text) {
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Null for a missing label and for one without a design, so callers need a single test.
const TDesign* FirstDesign(const TVisualLabel* label) {
  return label ? label->Designs().First() : nullptr;
}

// The design's name is part of what the template cache is asked with; a label without a design
// uses an empty name.
QString DesignName(const TVisualLabel& label) {
  const TDesign* design = label.Designs().First();
  return design ? design->Name() : QString();
}

}  // namespace

TPrintDialogModel::TPrintDialogModel() {
  for (int i = 0; i < kPrintDialogFieldCount; ++i) values_[std::size_t(i)] = kFields[i].start;
}

TPrintDialogModel::~TPrintDialogModel() = default;

// The job is only borrowed. Changes still pending for the job before are dropped, but the lists
// keep their old content until Start and ChooseTemplate fill them.
void TPrintDialogModel::SetJob(TPrintObject* job) {
  job_ = job;
  whatChanged_ = 0;
}

// ---- the fields ----

TPrintDialogFieldKind TPrintDialogModel::Kind(TPrintDialogField field) {
  return kFields[Index(field)].kind;
}

int TPrintDialogModel::Minimum(TPrintDialogField field) { return kFields[Index(field)].minimum; }

int TPrintDialogModel::Maximum(TPrintDialogField field) { return kFields[Index(field)].maximum; }

QStringList TPrintDialogModel::Choices(TPrintDialogField field) {
  QStringList items;
  for (const char* item : kFields[Index(field)].choices)
    if (item) items << QString::fromUtf8(item);
  return items;
}

// The page size keeps three decimals and a step of 1 in every unit.
int TPrintDialogModel::Decimals(TPrintDialogField field) const {
  if (Kind(field) != TPrintDialogFieldKind::Length) return 0;
  return field == F::PaperWidth || field == F::PaperHeight ? 3 : lengthDecimals_;
}

double TPrintDialogModel::Step(TPrintDialogField field) const {
  if (Kind(field) != TPrintDialogFieldKind::Length) return 1;
  return field == F::PaperWidth || field == F::PaperHeight ? 1 : lengthStep_;
}

QString TPrintDialogModel::Suffix(TPrintDialogField field) const {
  return Kind(field) == TPrintDialogFieldKind::Length ? lengthSuffix_ : QString();
}

// Turns a value into one that the field's control can show: a flag becomes 0 or 1, a whole number
// is cut to its range, and a length is rounded to the field's decimals before its range is
// applied.
double TPrintDialogModel::Shown(TPrintDialogField field, double value) const {
  switch (Kind(field)) {
    case TPrintDialogFieldKind::Flag:
      return value != 0 ? 1 : 0;
    case TPrintDialogFieldKind::Choice: {
      const int item = static_cast<int>(value);
      // A value outside the list becomes -1, which means no item. Duplex gives this when the
      // settings hold 0 for it.
      return item >= 0 && item <= Maximum(field) ? item : -1;
    }
    case TPrintDialogFieldKind::Whole:
      return std::clamp(static_cast<int>(value), Minimum(field), Maximum(field));
    case TPrintDialogFieldKind::Length:
      break;
  }
  // Rounds by way of text: 12.346 with two decimals becomes 12.35.
  const double rounded = QString::number(value, 'f', Decimals(field)).toDouble();
  return std::clamp(rounded, double(Minimum(field)), double(Maximum(field)));
}

// Puts a length from the settings into a field, unless both agree closely. The settings hold
// floats, and without the tolerance their rounding noise would replace what the user typed.
void TPrintDialogModel::PutLength(TPrintDialogField field, double mm) {
  const double shown = mm * UnitFactor();
  const double now = Value(field);
  // The difference is relative: 100 against 100.0005 is 0.000005 and is ignored, 100 against
  // 100.01 is 0.0001 and is put. The test for zero comes first because the field's value is the
  // divisor.
  if ((shown == 0 && now == 0) || (now != 0 && std::abs(shown - now) / std::abs(now) < 0.00001))
    return;
  Put(field, shown);
}

// The reverse of the conversion in PutLength.
double TPrintDialogModel::Millimetres(TPrintDialogField field) const {
  return Value(field) / UnitFactor();
}

// ---- the job and its templates ----

TPrintSettings* TPrintDialogModel::Settings(int index) const {
  if (job_ == nullptr) return nullptr;
  // A negative index stands for the selected template, which can itself be -1; the check after it
  // therefore covers both ends.
  if (index < 0) index = templateIndex_;
  const TProgramLock lock(ProgramCriticalSection());
  if (index < 0 || index >= static_cast<int>(job_->PrintTemplates.size())) return nullptr;
  try {
    // The address of the settings themselves, not of a copy: what callers write through it is what
    // the later print steps read.
    return &GetPrintSettingsForPrint(*job_->PrintTemplates[std::size_t(index)]);
  } catch (...) {
    // A failing lookup looks like missing settings, so callers only have to test for null.
    return nullptr;
  }
}

TVisualLabel* TPrintDialogModel::SelectedTemplate() const {
  if (job_ == nullptr || templateIndex_ < 0 ||
      templateIndex_ >= static_cast<int>(job_->PrintTemplates.size()))
    return nullptr;
  return job_->PrintTemplates[std::size_t(templateIndex_)].get();
}

int TPrintDialogModel::PageCount() const {
  return job_ ? static_cast<int>(job_->PrintPages.size()) : 0;
}

// The first label stands for the whole page. Pages without labels and page numbers out of range
// give null.
TVisualLabel* TPrintDialogModel::PageTemplate(int page) const {
  if (page < 0 || page >= PageCount()) return nullptr;
  const TPrintPage& p = *job_->PrintPages[std::size_t(page)];
  if (p.Labels.empty()) return nullptr;
  TVisualLabel* source = p.Labels.front().Source();
  // The source is preferred because it can be compared with the job's templates by address; a
  // placed label without a source stands for itself.
  return source ? source : p.Labels.front().get();
}

TTemplateType TPrintDialogModel::PageTemplateType(int page) const {
  const TVisualLabel* label = PageTemplate(page);
  return label ? label->TemplateType() : ttNormal;
}

const TDrawParams* TPrintDialogModel::PageDrawParams(int page) const {
  TVisualLabel* label = PageTemplate(page);
  if (label == nullptr) return nullptr;
  try {
    const TDrawParams& params = GetPrintSettingsForPrint(*label).DrawParams;
    // Parameters without a resolution or a page width have not been computed yet and count as
    // missing.
    return params.DpiX > 0 && params.PageWidth > 0 ? &params : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Finds a page to show for the selected template: the given page if its first label comes from it,
// else the first page holding such a label, else the given page again. With four pages, page 9 is
// first cut to 3.
int TPrintDialogModel::PageOfSelectedTemplate(int page) const {
  const int pages = PageCount();
  if (pages == 0) return page;
  page = std::clamp(page, 0, pages - 1);
  const TVisualLabel* selected = SelectedTemplate();
  if (selected == nullptr || PageTemplate(page) == selected) return page;
  for (int other = 0; other < pages; ++other)
    for (const TPlacedLabel& label : job_->PrintPages[std::size_t(other)]->Labels)
      if (label.Source() == selected) return other;
  return page;
}

// The opposite question: which template should be selected for a page. The answer -1 means that
// the selection stays as it is.
int TPrintDialogModel::TemplateOfPageToSelect(int page) const {
  const TVisualLabel* pageTemplate = PageTemplate(page);
  const TVisualLabel* selected = SelectedTemplate();
  if (pageTemplate == nullptr || selected == pageTemplate) return -1;
  // A page of several templates may stay with the selected one when it holds it.
  if (!job_->GroupByLabelTemplate && selected)
    for (const TPlacedLabel& label : job_->PrintPages[std::size_t(page)]->Labels)
      if (label.Source() == selected) return -1;
  for (std::size_t i = 0; i < job_->PrintTemplates.size(); ++i)
    if (job_->PrintTemplates[i].get() == pageTemplate) return static_cast<int>(i);
  return -1;
}

QString TPrintDialogModel::GroupingFieldText(int page) const {
  if (page < 0 || page >= PageCount()) return {};
  // The job's own grouping field comes first; only without one is the import setting of the page's
  // template asked.
  const TFieldProps* groupingField = job_->GroupingField.get();
  TVisualLabel* pageTemplate = PageTemplate(page);
  if (groupingField == nullptr && pageTemplate)
    if (const TImportSettings* import = ImportSettingsOf(*pageTemplate))
      groupingField = import->GetField_GroupPrintedPagesByThisField();
  if (groupingField == nullptr) return {};
  return FormatLangText(
      LangConst("cMsg566"),
      {groupingField->TemplateVarName(), job_->PrintPages[std::size_t(page)]->GroupingFieldValue});
}

QString TPrintDialogModel::PathToFileText(int page) const {
  if (page < 0 || page >= PageCount()) return {};
  const QString& path = job_->PrintPages[std::size_t(page)]->PrintToFilePath;
  return path.isEmpty() ? QString() : LangConst("cMsg423") + QStringLiteral(": ") + path;
}

// Evaluates the printer commands of the page's first label with that label's own record.
QString TPrintDialogModel::PrinterLanguageText(int page) const {
  if (page < 0 || page >= PageCount()) return {};
  const TPrintPage& p = *job_->PrintPages[std::size_t(page)];
  if (p.Labels.empty()) return {};
  const TPlacedLabel& first = p.Labels.front();
  const TVisualDesign* design = first.SourceDesign();
  const QString script = design ? design->Source->PrinterScript() : QString();
  // Takes the place of a missing record, so that a script can be evaluated without data.
  TDataRec noRecord;
  TResult evaluation;
  EvaluateContent(script, first.Record() ? first.Record() : &noRecord, nullptr,
                  GetContentTypeOfText(script), nullptr, nullptr, evaluation);
  // A failed evaluation shows its error text where the commands would stand.
  return evaluation.IsOk() ? evaluation.Val.toString() : evaluation.ErrS;
}

// Prepares the model for the job: takes the user's unit and lists the templates, with the first
// one selected. The printer list and the values of the settings are not loaded here; that happens
// in ChooseTemplate.
void TPrintDialogModel::Start() {
  pageFormats_.Clear();
  paperSources_.Clear();
  const TUserSettings* user = CurrentUserSettings();
  // At most three decimals, however many the user's unit asks for, and two without a user.
  lengthDecimals_ = user ? std::min<int>(user->UnitOfLengthClass.Decimal, 3) : 2;
  lengthStep_ =
      user && user->UnitOfLengthClass.Increment > 0 ? user->UnitOfLengthClass.Increment : 1.0;
  lengthSuffix_ = user && !user->UnitOfLengthClass.Name.isEmpty()
                      ? u' ' + user->UnitOfLengthClass.Name
                      : QString();
  for (int i = 0; i < kPrintDialogFieldCount; ++i) {
    const auto field = static_cast<F>(i);
    // Puts each length again now that the decimals are known. The numbers are not converted; Load
    // brings the values in the new unit.
    if (Kind(field) == TPrintDialogFieldKind::Length) Put(field, Value(field));
  }
  FillTemplateList();
  Changed();
}

// Opens the dialog where the problem is. Group 3, the page size, wins over groups 0 to 2, which
// belong to the arrangement; without either the dialog opens on the general tab.
TPrintDialogStartTab TPrintDialogModel::StartTab() const {
  const TPrintSettings* s = Settings();
  if (s == nullptr) return TPrintDialogStartTab::General;
  bool pageProblem = false, layoutProblem = false;
  for (int i = 0; i < s->ErrorUnitStorage.Count(); ++i) {
    const int group = s->ErrorUnitStorage.Items(i).GetGroup();
    pageProblem |= group == 3;
    layoutProblem |= group >= 0 && group <= 2;
  }
  if (pageProblem) return TPrintDialogStartTab::Page;
  return layoutProblem ? TPrintDialogStartTab::LabelArrangement : TPrintDialogStartTab::General;
}

void TPrintDialogModel::FillTemplateList() {
  templateNames_.clear();
  templateIndex_ = -1;
  if (job_ == nullptr) return;
  // Counts how often a name has come up, so that equal names can be told apart in the list.
  QHash<QString, int> seen;
  for (const auto& label : job_->PrintTemplates) {
    QString name = label->GetName();
    const TVisualLabel& l = *label;
    if (l.ActualDesignIndexesToPrint.size() > 1 || l.Designs().Count() > 1) {
      QStringList designs;
      for (int index : l.ActualDesignIndexesToPrint)
        if (index >= 0 && index < l.Designs().Count()) designs << l.Designs().Items(index)->Name();
      if (!designs.isEmpty())
        name += QStringLiteral(" (") + designs.join(QStringLiteral(", ")) + u')';
    }
    // Counted after the design names were added: a second "Box" becomes "Box [2]", while "Box
    // (Front)" and "Box (Back)" keep their names.
    const int count = ++seen[name];
    templateNames_ << (count > 1 ? QStringLiteral("%1 [%2]").arg(name).arg(count) : name);
  }
  templateIndex_ = templateNames_.isEmpty() ? -1 : 0;
}

// The order matters: the printer list reads the settings of the newly selected template, and
// applying the printer needs the text that the list has set. The argument true keeps this from
// counting as a printer change by the user.
void TPrintDialogModel::ChooseTemplate(int index) {
  templateIndex_ = index;
  FillPrinterList();
  ApplyPrinterSelection(true);
  if (hooks_.pageDue) hooks_.pageDue(true);
}

// Follows the page being shown to its template. It does the same steps as ChooseTemplate but asks
// for no page, as the page is where the request came from.
void TPrintDialogModel::TakeTemplateOfPage(int page) {
  const int index = TemplateOfPageToSelect(page);
  if (index < 0) return;
  templateIndex_ = index;
  FillPrinterList();
  ApplyPrinterSelection(true);
}

// ---- the printer ----

void TPrintDialogModel::FillPrinterList() {
  printerNames_.clear();
  const TAppSettings* app = AppSettings();
  // Without application settings every printer is allowed.
  const auto allowed = [app](const QString& name) {
    return app == nullptr || app->IsPrinterAllowed(name);
  };
  // Permission is checked with the internal name, while the list keeps the shown one.
  for (const QString& shown : TPrintSettings::GetBuiltInPrintersForShow())
    if (allowed(TPrintSettings::GetPrinterNameFromNameForShow(shown))) printerNames_ << shown;
  for (const QString& queue : CupsPrinterNames())
    if (allowed(queue)) printerNames_ << queue;
  // A list filled anew selects its first entry until the settings' printer is found.
  printerIndex_ = printerNames_.isEmpty() ? -1 : 0;
  if (const TPrintSettings* s = Settings()) {
    const QString shown = TPrintSettings::GetPrinterNameForShowFromName(s->PrinterName());
    // A printer missing from the list leaves the index at -1 but keeps its name as the text; Load
    // then reports it as unlisted.
    printerIndex_ = FindEntry(printerNames_, shown);
    printerText_ = printerIndex_ < 0 ? shown : printerNames_[printerIndex_];
  } else {
    printerText_ = printerIndex_ < 0 ? QString() : printerNames_[printerIndex_];
  }
}

// Records what the box shows and, for a finished edit, decides whether the printer really changes.
void TPrintDialogModel::EditPrinter(const QString& text, int index, bool changeDue) {
  printerText_ = text;
  printerIndex_ = index;
  if (!changeDue) return;
  // Leaving the list without a change (as its arrow does when it opens the entries) changes
  // nothing, and a list the user emptied shows its printer again: neither is a typed name.
  if (text == oldPrinterName_) return;
  if (text.trimmed().isEmpty()) {
    printerText_ = oldPrinterName_;
    printerIndex_ = FindEntry(printerNames_, printerText_);
    Changed();
    return;
  }
  if (hooks_.printerChangeDue) hooks_.printerChangeDue();
}

// Carries out a due printer change. A name outside the list is asked for once more, and the result
// goes on to ApplyPrinterSelection, which marks the change for Apply.
void TPrintDialogModel::PrinterChanged() {
  const TPrintSettings* s = Settings();
  if (s == nullptr) return;
  // With these two methods the user does not choose the printer, so the change is dropped.
  if (s->PrinterSelectMethod == psmAlwaysDefault || s->PrinterSelectMethod == psmSelected) return;
  if (job_) job_->APIPrinter.clear();
  if (FindEntry(printerNames_, printerText_) < 0) {
    // Cancel or a blank answer returns to the last printer; any other answer is taken as the name
    // without another search of the list.
    QString answer = printerText_;
    if (ShowInputQuestion(QString(), answer, LangConst("cMsg736") + u':', dbYesCancel, 0, 0,
                          dtNoIcon) == mrOk &&
        !answer.trimmed().isEmpty())
      printerText_ = answer;
    else
      printerText_ = oldPrinterName_;
  }
  ApplyPrinterSelection(false);
}

// Brings the selected template's settings to the chosen printer. A saved job gets only the name, a
// job with API options also its paper sources, and other jobs take the settings cached for this
// printer, if there are any, and compute their draw parameters. All ways end in Load, and the
// argument decides whether Apply is asked to treat this as a printer change.
void TPrintDialogModel::ApplyPrinterSelection(bool dontMarkPrinterChange) {
  TPrintSettings* s = Settings();
  TVisualLabel* label = SelectedTemplate();
  const QString printer = TPrintSettings::GetPrinterNameFromNameForShow(printerText_.trimmed());
  try {
    if (s && label) {
      if (job_->IsPrintJob) {
        s->SetPrinterName(printer);
      } else if (job_->APIPrintOptions) {
        job_->APIPrinter = printer;
        s->SetPrinterName(printer);
        s->GetPaperSources(s->PaperSources);
      } else {
        TPrintSettings* cached = nullptr;
        {
          // The lock covers the cache lookup alone; filling the draw parameters may wait for the
          // printer and runs outside it.
          const TProgramLock lock(ProgramCriticalSection());
          if (TTemplateCache* cache = TemplateCache()) {
            try {
              cached = cache->GetPrintSettings(label->Location(), DesignName(*label), printer);
            } catch (...) {
              cached = nullptr;
            }
          }
        }
        // The cache can hand back the very settings in use, and these must not be assigned to
        // themselves.
        if (cached && cached != s) {
          s->Assign(cached, false);
          s->GetPageFormats(s->PageFormats);
          s->GetPaperSources(s->PaperSources);
        } else if (s->PrinterName() != printer && !printer.isEmpty()) {
          // Nothing cached for this printer: the present settings go on with the new name. An
          // empty name is not taken over.
          s->SetPrinterName(printer);
        }
        // Filling the draw parameters opens the printer and may wait for it.
        if (hooks_.busy) hooks_.busy(true, true);
        // Caught here and not by the outer handler, so that the busy state is ended after a
        // failure too.
        try {
          s->FillDrawParams();
        } catch (...) {
          AddToLog(CurrentExceptionMessage(), lmtError);
        }
        if (hooks_.busy) hooks_.busy(false, true);
      }
      // Looked up after the draw parameters were filled, as that step contacts the printer. Load
      // shows names in this list as offline.
      if (!printersOffline_.contains(printer)) {
        const TProgramLock lock(ProgramCriticalSection());
        if (TDrawParamsCache* cache = DrawParamsCache(); cache && cache->IsOffline(printer))
          printersOffline_ << printer;
      }
    }
  } catch (...) {
    AddToLog(CurrentExceptionMessage(), lmtError);
  }
  // Without settings the kind of printer is worked out from its name alone.
  currentPrintType_ = s ? s->PrinterType : TPrintSettings::GetPrinterType(printer);
  Load();
  if (job_ && job_->IsPrintJob) {
    // A saved job is not laid out again: its templates only learn the printer's metrics.
    for (int i = 0; i < static_cast<int>(job_->PrintTemplates.size()); ++i) {
      TPrintSettings* t = Settings(i);
      if (t == nullptr) continue;
      // With several labels on a page, the option for one image per label is switched off.
      if (t->Layout_Count.X > 1 || t->Layout_Count.Y > 1)
        t->SaveAsImages_EachLabelInASeparateImage = false;
      try {
        t->FillDrawParams();
      } catch (...) {
        AddToLog(CurrentExceptionMessage(), lmtError);
      }
    }
    if (s) {
      s->GetPageFormats(s->PageFormats);
      s->GetPaperSources(s->PaperSources);
    }
    Load();
  }
  if (!dontMarkPrinterChange) Schedule(wchPrinter);
  // Becomes the text that EditPrinter compares with, so the same name is not applied twice.
  oldPrinterName_ = printerText_;
  Changed();
}

// ---- settings and fields ----

void TPrintDialogModel::FillPaperSources(int bin) {
  const TPrintSettings* s = Settings();
  // The value -1 asks for the source that the settings hold.
  if (bin == -1 && s) bin = s->Printer_DefaultSource;
  // Row 0 is the entry for bin 0; names and bins grow together, so that a row finds its bin.
  paperSourceNames_ = QStringList{LangConst("cMsg120")};
  paperSourceBins_ = QList<int>{0};
  paperSourceIndex_ = bin <= 0 ? 0 : -1;
  for (const auto& source : paperSources_.Items) {
    paperSourceNames_ << QStringLiteral("%1 [%2]").arg(source->Name).arg(source->ID);
    paperSourceBins_ << source->ID;
    if (source->ID == bin && bin > 0)
      paperSourceIndex_ = static_cast<int>(paperSourceNames_.size()) - 1;
  }
  // A bin that no entry has is shown as its number, such as "7", with no row selected. WriteBack
  // reads that text as a number again.
  paperSourceText_ =
      paperSourceIndex_ < 0 ? QString::number(bin) : paperSourceNames_[paperSourceIndex_];
}

// Copies the settings into the fields and lists and reports the change. It has to run after
// anything that changes the settings directly, because the next WriteBack would otherwise put the
// old field values back.
void TPrintDialogModel::Load() {
  TPrintSettings* s = Settings();
  if (s == nullptr || job_ == nullptr) {
    Changed();
    return;
  }
  Put(F::PaperOrientation, s->OrientationIsLandscape() ? 1 : 0);
  Put(F::AutoPageMargins, s->AutoPageMargins);
  PutLength(F::MarginLeft, s->PageMargins.Left);
  PutLength(F::MarginTop, s->PageMargins.Top);
  PutLength(F::MarginRight, s->PageMargins.Right);
  PutLength(F::MarginBottom, s->PageMargins.Bottom);
  PutLength(F::OffsetLeft, s->PrintOffsetLeft);
  PutLength(F::OffsetTop, s->PrintOffsetTop);
  Put(F::UseLabelPrintSettings, s->UsePrintOptionsFromTemplate);
  Put(F::AutoPlacement, s->Layout_AutoPlacement);
  PutLength(F::LabelWidth, s->LabelSizeX);
  PutLength(F::LabelHeight, s->LabelSizeY);
  PutLength(F::RadiusAcross, s->LabelRadius.X);
  PutLength(F::RadiusDown, s->LabelRadius.Y);
  // The layout the page filling used: the draw parameters' count once computed.
  const TPoint count = s->DrawParams.LabelCount.X > 0 && s->Layout_AutoPlacement
                           ? s->DrawParams.LabelCount
                           : s->Layout_Count;
  // The fields begin at 1, so a count not yet known is shown as 1.
  Put(F::CountAcross, std::max(count.X, 1));
  Put(F::CountDown, std::max(count.Y, 1));
  PutLength(F::GapAcross, s->Layout_Gap.X);
  PutLength(F::GapDown, s->Layout_Gap.Y);
  Put(F::StartColumn, s->Layout_StartPrintingWith.X);
  Put(F::StartRow, s->Layout_StartPrintingWith.Y);
  Put(F::PrintDirection, static_cast<int>(s->PrintDirection));
  // The settings count from 1 and the list from 0: 2 selects the item "Duplex (long edge)". The
  // value 0 means that duplex is not offered and selects nothing.
  Put(F::Duplex, s->Printer_Duplex > 0 ? s->Printer_Duplex - 1 : -1);
  // 0 means that the printer has no such choice, and the field keeps its value; 1 is black and
  // white.
  if (s->Printer_Color != 0) Put(F::PrintBlackAndWhite, s->Printer_Color == 1);

  if (s->PageFormats.Items.empty()) s->GetPageFormats(s->PageFormats);
  // The list is copied only when it differs; the search below returns a pointer into this copy.
  if (!pageFormats_.IsTheSame(s->PageFormats)) pageFormats_.Assign(s->PageFormats);
  pageFormatNames_.clear();
  for (const auto& format : pageFormats_.Items)
    pageFormatNames_ << (format->Caption.isEmpty() ? format->Name : format->Caption);
  const TPageFormat* match =
      pageFormats_.FindPageFormatBySize(QPointF(s->PageSize.X, s->PageSize.Y), false, true);
  pageFormatIndex_ = -1;
  // The match is found again by its address to get its row.
  for (std::size_t i = 0; i < pageFormats_.Items.size(); ++i)
    if (pageFormats_.Items[i].get() == match) pageFormatIndex_ = static_cast<int>(i);
  // A size that fits no format gets an extra last row. With five formats it is row 5, one past the
  // formats, by which ChoosePageFormat can tell it from them.
  if (pageFormatIndex_ < 0) {
    pageFormatNames_ << LangConst("cMsg205");
    pageFormatIndex_ = static_cast<int>(pageFormatNames_.size()) - 1;
  }
  paperSources_.Assign(s->PaperSources);
  FillPaperSources(-1);

  Put(F::DPIAuto, s->SaveAsImages_DPI_Auto);
  Put(F::DPI, s->SaveAsImages_DPI);
  Put(F::ImageFormat, static_cast<int>(s->SaveAsImages_Format));
  Put(F::EachLabelInASeparateImage, s->SaveAsImages_EachLabelInASeparateImage);
  fileNameFormula_ = s->PrintToFile_NameFormula;
  Put(F::PDFPagesAsImages, s->PDFPagesAsImages);
  // A page size of 0 by 0 is not known yet and leaves the fields alone.
  if (s->PageSize.X != 0 || s->PageSize.Y != 0) {
    PutLength(F::PaperWidth, s->PageSize.X);
    PutLength(F::PaperHeight, s->PageSize.Y);
  }
  if (const TUserSettings* user = CurrentUserSettings())
    Put(F::PrintDifferentTemplatesOnDifferentPrinters,
        user->IsPrintDifferentTemplatesOnDifferentPrinters);
  Put(F::PrintToPrnFile, s->PrintToPrnFile);
  Put(F::Rotate180, s->RotateLabel180);
  PutLength(F::BleedLeft, s->BleedOffset.Left);
  PutLength(F::BleedTop, s->BleedOffset.Top);
  PutLength(F::BleedRight, s->BleedOffset.Right);
  PutLength(F::BleedBottom, s->BleedOffset.Bottom);
  // The check box follows the settings; the fields it locks do not (see Edit).
  Put(F::BleedSameOnAllSides, s->BleedOffset.Left == s->BleedOffset.Right &&
                                  s->BleedOffset.Left == s->BleedOffset.Top &&
                                  s->BleedOffset.Left == s->BleedOffset.Bottom);
  // The page count may be another one now, so a job that prints all pages gets its range again.
  NormalizeRange();
  // Unlisted is tested first: a printer that is neither in the list nor reachable counts as
  // unlisted.
  printerEntryState_ = printerIndex_ < 0                             ? TPrinterEntryState::Unlisted
                       : printersOffline_.contains(s->PrinterName()) ? TPrinterEntryState::Offline
                                                                     : TPrinterEntryState::Listed;
  Changed();
}

// Copies the fields into the settings, with lengths turned back into millimetres. How much is
// written depends on the user's rights and on whether the job is a saved one.
void TPrintDialogModel::WriteBack() {
  TPrintSettings* s = Settings();
  if (s == nullptr) return;
  const QString shown = printerText_.trimmed();
  // A built-in printer is shown under another name than the settings use, so it is translated
  // back; a real printer's name is taken as typed.
  s->SetPrinterName(TPrintSettings::GetPrinterTypeByPrinterNameForShow(shown) != printPrinter
                        ? TPrintSettings::GetPrinterNameFromNameForShow(shown)
                        : shown);
  // The printer has been written by now: a user without this right may still change it, and
  // nothing else.
  if (!CurrentUserMayOverrideLabelPrintSettings()) return;
  const auto mm = [this](F field) { return float(Millimetres(field)); };
  // A saved job keeps the layout it was saved with. Only offsets, bleed, paper source and the
  // output options after this block are written for it.
  if (!job_->IsPrintJob) {
    s->SetOrientationIsLandscape(Whole(F::PaperOrientation) == 1);
    s->PageMargins = {mm(F::MarginLeft), mm(F::MarginTop), mm(F::MarginRight), mm(F::MarginBottom)};
    s->AutoPageMargins = Flag(F::AutoPageMargins);
    s->Layout_AutoPlacement = Flag(F::AutoPlacement);
    s->Layout_Gap = {mm(F::GapAcross), mm(F::GapDown)};
    s->Layout_Count = {Whole(F::CountAcross), Whole(F::CountDown)};
    s->Layout_StartPrintingWith = {Whole(F::StartColumn), Whole(F::StartRow)};
    // No selection is -1 and is written as the first direction.
    s->PrintDirection = static_cast<TPrintDirection>(std::max(Whole(F::PrintDirection), 0));
    s->UsePrintOptionsFromTemplate = Flag(F::UseLabelPrintSettings);
    // While the label's own settings are in use, its size and radii are not overwritten with the
    // fields.
    if (!s->UsePrintOptionsFromTemplate) {
      s->LabelSizeX = mm(F::LabelWidth);
      s->LabelSizeY = mm(F::LabelHeight);
      s->LabelRadius = {mm(F::RadiusAcross), mm(F::RadiusDown)};
    }
    s->PageSize = {mm(F::PaperWidth), mm(F::PaperHeight)};
    s->PrintToFile_NameFormula = fileNameFormula_;
    s->SaveAsImages_EachLabelInASeparateImage = Flag(F::EachLabelInASeparateImage);
    s->RotateLabel180 = Flag(F::Rotate180);
  }
  s->PrintOffsetLeft = mm(F::OffsetLeft);
  s->PrintOffsetTop = mm(F::OffsetTop);
  // 0 stays 0, as the printer offers no duplex, and without a selected item the present value is
  // kept.
  if (s->Printer_Duplex != 0 && Whole(F::Duplex) >= 0)
    s->Printer_Duplex = qint16(Whole(F::Duplex) + 1);
  if (s->Printer_Color != 0) s->Printer_Color = Flag(F::PrintBlackAndWhite) ? 1 : 2;
  s->SaveAsImages_DPI_Auto = Flag(F::DPIAuto);
  s->SaveAsImages_DPI = Whole(F::DPI);
  s->SaveAsImages_Format = static_cast<TSaveAsImagesFormat>(std::max(Whole(F::ImageFormat), 0));
  s->PDFPagesAsImages = Flag(F::PDFPagesAsImages);
  s->BleedOffset = {mm(F::BleedLeft), mm(F::BleedTop), mm(F::BleedRight), mm(F::BleedBottom)};
  const int source = paperSourceIndex_;
  if (source == 0)
    s->Printer_DefaultSource = 0;
  else if (source > 0 && source < paperSourceNames_.size() &&
           paperSourceText_ == paperSourceNames_[source])
    s->Printer_DefaultSource = qint16(paperSourceBins_[source]);
  else
    s->Printer_DefaultSource = qint16(StrToIntLenient(paperSourceText_.trimmed()));
}

// Works out the second side from the design's proportions: for a design of 100 x 50, a width of 80
// gives a height of 40. Without a design, or with a side that is not positive, there is no answer.
std::optional<double> TPrintDialogModel::OtherLabelSide(TPrintDialogField field,
                                                        double value) const {
  const TDesign* design = FirstDesign(SelectedTemplate());
  if (design == nullptr || (field != F::LabelWidth && field != F::LabelHeight)) return {};
  const double w = design->ActualPrintSettings().Width();
  const double h = design->ActualPrintSettings().Height();
  if (w <= 0 || h <= 0) return {};
  return field == F::LabelWidth ? value * h / w : value * w / h;
}

// An empty result means that the side may be taken. The typed value is in the shown unit and is
// converted before the check.
QString TPrintDialogModel::SizeRefusal(TPrintDialogField field, double value,
                                       bool keepLabelAspectRatio) const {
  const QString name = SizeName(field);
  if (name.isEmpty()) return {};
  const TUnitOfLengthClass unit = ShownUnit();
  const QString refusal = PrintLengthRefusal(name, value / UnitFactor(), unit);
  if (!refusal.isEmpty() || !keepLabelAspectRatio) return refusal;
  // The other side follows the design's aspect ratio: it must be printable too.
  const std::optional<double> other = OtherLabelSide(field, value);
  if (!other) return {};
  const F otherField = field == F::LabelWidth ? F::LabelHeight : F::LabelWidth;
  return PrintLengthRefusal(SizeName(otherField), *other / UnitFactor(), unit);
}

// The rules of the edits; which ones switch "Use label print settings" off and what each asks the
// apply step to compute again.
void TPrintDialogModel::Edit(TPrintDialogField field, double value, bool keepLabelAspectRatio) {
  // A side that cannot be printed is refused; the field shows the side it had.
  if (const QString refusal = SizeRefusal(field, value, keepLabelAspectRatio); !refusal.isEmpty()) {
    ShowQuestion(QString(), refusal, QString(), dbYes, 0, 0, dtError);
    Changed();
    return;
  }
  // Put before the switch, since the cases below read the new value back from the field.
  Put(field, value);
  TPrintSettings* s = Settings();
  switch (field) {
    case F::PDFPagesAsImages:
    case F::ImageFormat:
    case F::DPIAuto:
    case F::OffsetLeft:
    case F::OffsetTop:
    case F::BleedRight:
    case F::BleedTop:
    case F::BleedBottom:
      WriteBackForSavedJobAndSchedule();
      break;
    case F::DPI:
      // A typed resolution ends the automatic one, which would otherwise replace it.
      At(F::DPIAuto) = 0;
      WriteBackForSavedJobAndSchedule();
      break;
    case F::PrintToPrnFile:
      if (s) s->PrintToPrnFile = Flag(field);
      Schedule();
      break;
    case F::PrintDifferentTemplatesOnDifferentPrinters:
      if (TUserSettings* user = CurrentUserSettings())
        user->IsPrintDifferentTemplatesOnDifferentPrinters = Flag(field);
      // With this flag off, Apply records a changed printer for all templates, so switching it off
      // asks for a printer change.
      if (!Flag(field) && hooks_.printerChangeDue) hooks_.printerChangeDue();
      break;
    case F::PaperOrientation: {
      // The design's own orientation puts its print settings back; else a portrait layout
      // turned to landscape turns the label with it.
      At(F::UseLabelPrintSettings) = 0;
      const TDesign* design = FirstDesign(SelectedTemplate());
      // The chosen orientation is the design's own, so the label's settings apply again.
      if (design && design->ActualPrintSettings().LandscapeOrientation() == (Whole(field) == 1)) {
        At(F::UseLabelPrintSettings) = 1;
      } else if (s && !s->OrientationIsLandscape()) {
        // The settings still hold the orientation from before the edit, as nothing was written
        // back yet. That limits the swap to turning from portrait to landscape: 100 x 60 becomes
        // 60 x 100.
        std::swap(At(F::LabelWidth), At(F::LabelHeight));
        std::swap(At(F::RadiusAcross), At(F::RadiusDown));
      }
      Schedule();
      break;
    }
    case F::PaperWidth:
    case F::PaperHeight:
      ToggleOffAndSchedule(wchPageSize);
      break;
    case F::Duplex:
    case F::PrintBlackAndWhite:
      Schedule();
      break;
    case F::MarginLeft:
    case F::MarginRight:
    case F::MarginTop:
    case F::MarginBottom:
      // A typed margin would be replaced by the automatic one if this stayed on.
      At(F::AutoPageMargins) = 0;
      ToggleOffAndSchedule();
      break;
    case F::CountAcross:
    case F::CountDown:
      // With automatic placement on, Load would show the computed count again and not the typed
      // one.
      At(F::AutoPlacement) = 0;
      ToggleOffAndSchedule();
      break;
    case F::AutoPageMargins:
    case F::AutoPlacement:
    case F::GapAcross:
    case F::GapDown:
    case F::PrintDirection:
    case F::Rotate180:
      ToggleOffAndSchedule();
      break;
    case F::StartRow:
    case F::StartColumn:
      // The first cell must lie within the grid: column 5 with 3 labels across becomes 3.
      Put(F::StartColumn, std::min(Whole(F::StartColumn), Whole(F::CountAcross)));
      Put(F::StartRow, std::min(Whole(F::StartRow), Whole(F::CountDown)));
      Schedule();
      break;
    case F::LabelWidth:
    case F::LabelHeight:
      if (keepLabelAspectRatio)
        if (const std::optional<double> other = OtherLabelSide(field, Value(field)))
          Put(field == F::LabelWidth ? F::LabelHeight : F::LabelWidth, *other);
      ToggleOffAndSchedule();
      break;
    case F::RadiusAcross:
    case F::RadiusDown:
      // The radius across wins whichever of the two was edited.
      if (Flag(F::EqualRounding)) At(F::RadiusDown) = Value(F::RadiusAcross);
      ToggleOffAndSchedule();
      break;
    case F::EqualRounding:
      // Nothing is scheduled: the flag only frees or locks the second radius, which takes the
      // first one's value at the next radius edit.
      break;
    case F::BleedLeft:
      if (Flag(F::BleedSameOnAllSides))
        for (F side : {F::BleedRight, F::BleedTop, F::BleedBottom}) At(side) = Value(F::BleedLeft);
      WriteBackForSavedJobAndSchedule();
      break;
    case F::BleedSameOnAllSides:
      // Takes effect with the next apply.
      bleedSidesEnabled_ = !Flag(field);
      if (Flag(field))
        for (F side : {F::BleedRight, F::BleedTop, F::BleedBottom}) At(side) = Value(F::BleedLeft);
      break;
    case F::UseLabelPrintSettings:
      if (s) s->UsePrintOptionsFromTemplate = Flag(field);
      Schedule(wchUseLabelsLayoutFromTemplate);
      break;
    case F::EachLabelInASeparateImage:
      // The flag in the set makes Apply read the parameters from the template again before the
      // layout.
      Schedule(wchSaveAsImages_EachLabelInASeparateImage);
      break;
  }
  Changed();
}

// Takes the size of the chosen format. The extra last row for other sizes is out of the formats'
// range, so it keeps the present size.
void TPrintDialogModel::ChoosePageFormat(int index) {
  pageFormatIndex_ = index;
  if (index >= 0 && index < static_cast<int>(pageFormats_.Items.size())) {
    const TPageFormat& format = *pageFormats_.Items[std::size_t(index)];
    At(F::UseLabelPrintSettings) = 0;
    PutLength(F::PaperWidth, format.SizeMMX);
    PutLength(F::PaperHeight, format.SizeMMY);
  }
  Schedule(wchPageSize);
  Changed();
}

QString TPrintDialogModel::ApplyStockLayoutFile(const QString& location) {
  TPrintSettings* s = Settings();
  if (s == nullptr) return {};
  TStockLayout check;
  // The file is read into a layout of its own first, so an unreadable one is reported before the
  // settings are touched.
  if (QString error = check.LoadFromFile(location); !error.isEmpty()) return error;
  s->LayoutLocation = location;
  ApplyStockLayout(location, *s);
  // Apply starts by writing the fields back, so they have to show the new layout before it runs.
  Load();
  // Marks from earlier edits could make Apply read the template again over the layout just set, so
  // only the page size remains marked.
  whatChanged_ = 0;
  Schedule(wchPageSize);
  Changed();
  return {};
}

// Sets one label without margins, gaps or offset on each page. Without a given page size the page
// is as large as the label.
void TPrintDialogModel::SetUpOneLabelPerPage(std::optional<QSizeF> pageSizeMm) {
  TPrintSettings* s = Settings();
  if (s == nullptr) return;
  const TDesign* design = FirstDesign(SelectedTemplate());
  const QSizeF label =
      design ? QSizeF(design->ActualPrintSettings().Width(), design->ActualPrintSettings().Height())
             : QSizeF(s->LabelSizeX, s->LabelSizeY);
  const QSizeF page = pageSizeMm.value_or(label);
  s->LayoutLocation.clear();
  // Must be off, or WriteBack would leave the label size out and Apply could go back to the
  // label's own settings.
  s->UsePrintOptionsFromTemplate = false;
  s->Layout_AutoPlacement = false;
  s->SetOrientationIsLandscape(false);
  s->Layout_Count = {1, 1};
  s->Layout_Gap = {0, 0};
  s->PageMargins = {0, 0, 0, 0};
  s->AutoPageMargins = false;
  s->PageSize = {float(page.width()), float(page.height())};
  s->LabelSizeX = float(label.width());
  s->LabelSizeY = float(label.height());
  s->PrintOffsetLeft = 0;
  s->PrintOffsetTop = 0;
  s->Layout_StartPrintingWith = {1, 1};
  // Same order as for a stock layout: load the fields, drop older marks, then schedule.
  Load();
  whatChanged_ = 0;
  Schedule(wchPageSize);
  Changed();
}

QString TPrintDialogModel::LayoutLocation() const {
  const TPrintSettings* s = Settings();
  return s ? s->LayoutLocation : QString();
}

// Asks through temporary settings with the printer named in the box, so the list can be read
// without changing the template's settings.
TPageFormats TPrintDialogModel::PrinterPageFormats() const {
  TPrintSettings temporary;
  temporary.PrinterType = printPrinter;
  TPrintSettingsDevice(temporary).FillStandartPageFormats();
  temporary.SetPrinterName(printerText_.trimmed());
  TPageFormats formats;
  temporary.GetPageFormats(formats);
  return formats;
}

void TPrintDialogModel::EditPaperSource(int index, const QString& text, bool chosen) {
  paperSourceIndex_ = index;
  paperSourceText_ = text;
  // Text still being typed is only kept; a chosen source also triggers the apply step.
  if (!chosen) return;
  ToggleOffAndSchedule();
  Changed();
}

void TPrintDialogModel::EditFileNameFormula(const QString& text) {
  fileNameFormula_ = text;
  Schedule();
  Changed();
}

// Reads the size and radii from the design and switches the label's own settings off, since
// WriteBack writes these four fields only in that case.
void TPrintDialogModel::ApplyLabelSizeFromLabel() {
  const TDesign* design = FirstDesign(SelectedTemplate());
  if (design == nullptr) return;
  const TLabelPrintSettings& label = design->ActualPrintSettings();
  PutLength(F::LabelWidth, label.Width());
  PutLength(F::LabelHeight, label.Height());
  PutLength(F::RadiusAcross, label.HorizontalRadius());
  PutLength(F::RadiusDown, label.VerticalRadius());
  ToggleOffAndSchedule();
  Changed();
}

// Computes the label size from the last draw parameters and the counts in the fields. A side that
// comes out as 0 or less keeps its field.
void TPrintDialogModel::FitLabelSizeToPage() {
  const TPrintSettings* s = Settings();
  if (s == nullptr) return;
  int across = std::max(1, Whole(F::CountAcross));
  int down = std::max(1, Whole(F::CountDown));
  // The counts are exchanged for a landscape page: 3 across and 2 down go into the calculation as
  // 2 and 3.
  if (Whole(F::PaperOrientation) == 1) std::swap(across, down);
  const TPointF size =
      TPrintSettingsLayout::CalcLabelSize(s->DrawParams, TPoint{across, down}, true);
  if (size.X > 0) PutLength(F::LabelWidth, size.X);
  if (size.Y > 0) PutLength(F::LabelHeight, size.Y);
  ToggleOffAndSchedule();
  Changed();
}

namespace {

// The insufficient-rights report, shown and logged; nothing more to show.
QString InsufficientRights() {
  TResult result;
  ReportInsufficientRights(false, result);
  return {};
}

}  // namespace

// The order is that of the rows in ApplyBleedPreset; both have to change together.
QStringList TPrintDialogModel::BleedPresetNames() {
  return {GetLangConst(QStringLiteral("cMsg640")),
          GetLangConst(QStringLiteral("cBleedPreset_Standard")),
          GetLangConst(QStringLiteral("cBleedPreset_Large"))};
}

void TPrintDialogModel::ApplyBleedPreset(int preset) {
  if (preset < 0 || preset > 2) return;
  // Round values in each unit: 3 mm or 0.125 in (0.3 cm), 5 mm or 0.25 in (0.5 cm).
  static const double kValues[3][3] = {{0, 0, 0}, {3, 0.125, 0.3}, {5, 0.25, 0.5}};
  const TUnitOfLength unit = ShownUnit().UnitOfLength();
  // The columns are millimetres, inches and centimetres. Any other unit uses the first column.
  const int column = unit == uolInch ? 1 : unit == uolCM ? 2 : 0;
  // The values are already in the shown unit, so they are put without conversion. All four sides
  // get the same one.
  for (F side : {F::BleedLeft, F::BleedRight, F::BleedTop, F::BleedBottom})
    Put(side, kValues[preset][column]);
  WriteBackForSavedJobAndSchedule();
  Changed();
}

// Saves the present settings for another printer. A copy is saved, so the template goes on with
// its own printer, and the result is the error text or empty.
QString TPrintDialogModel::ApplySettingsToPrinter(const QString& shownName) {
  if (!UserMayChangePrintSettings()) return InsufficientRights();
  const TPrintSettings* s = Settings();
  TVisualLabel* label = SelectedTemplate();
  if (s == nullptr || label == nullptr || shownName.isEmpty()) return {};
  TPrintSettings copy(label);
  copy.Assign(s, true);
  return copy.SaveToFile(TPrintSettings::GetPrinterNameFromNameForShow(shownName), QString(),
                         DesignName(*label), true);
}

// Removes the saved settings of this printer from the disk and the cache and starts again from the
// label's own. Both have to go, or the cache would bring the deleted settings back at the next
// printer selection.
QString TPrintDialogModel::DeleteCurrentPrintSettings() {
  if (!UserMayChangePrintSettings()) return InsufficientRights();
  TPrintSettings* s = Settings();
  TVisualLabel* label = SelectedTemplate();
  if (s == nullptr || label == nullptr) return {};
  const QString designName = DesignName(*label);
  QString error;
  try {
    const TProgramLock lock(ProgramCriticalSection());
    error = s->DeleteSettingsFile(s->PrinterName(), QString(), designName);
    if (TTemplateCache* cache = TemplateCache())
      cache->DeletePrintSettings(label->Location(), designName, s->PrinterName());
    s->UsePrintOptionsFromTemplate = true;
    const QString read = s->ReadParamsFromTemplate(designName);
    // The first error is the one reported; a later one does not replace it.
    if (error.isEmpty()) error = read;
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Runs after a failure too, so the fields show what the settings really hold by then.
  Load();
  Schedule(wchUseLabelsLayoutFromTemplate);
  Changed();
  return error;
}

// Lets the caller edit the printer's own settings block and reads the result back. The present
// settings are written into it first, then comes the edit, then the check, and only a block that
// passed the check reaches the settings.
QString TPrintDialogModel::EditPrinterProperties(const TDevModeEdit& edit) {
  TPrintSettings* s = Settings();
  if (s == nullptr || job_ == nullptr) return {};
  const QString printer = TPrintSettings::GetPrinterNameFromNameForShow(printerText_.trimmed());
  std::unique_ptr<TCupsQueue> queue;
  if (!TPrintSettingsDevice::Printer_GetPrinterHandle(printer, queue).isEmpty() || !queue)
    return GetLangConst(QStringLiteral("cMsg641"));
  std::unique_ptr<TDevMode> devMode;
  QString error = TPrintSettingsDevice::GetACopyOfUserDevMode(*queue, devMode);
  if (!error.isEmpty()) return error;
  if (!devMode) return QStringLiteral("DeviceModeIn is nil.");
  TPrintSettingsDevice device(*s);
  device.SetDevModeFieldsSupported(*queue);
  device.SaveParamsToDevMode(*devMode, 0);
  // A false result means that the edit was given up; the settings stay as they were and nothing is
  // scheduled.
  if (!edit(*queue, *devMode)) return {};
  error = TPrintSettingsDevice::ValidateDevMode(*queue, devMode);
  if (!error.isEmpty()) return error;
  device.ReadParamsFromDevMode(devMode.get(), 0, job_->IsPrintJob);
  // A saved job is not computed again. Other jobs stop following the label's own settings, since
  // the printer's dialog may have changed paper and orientation.
  if (!job_->IsPrintJob) {
    s->GetPageFormats(s->PageFormats);
    s->UsePrintOptionsFromTemplate = false;
    try {
      s->FillDrawParams();
    } catch (...) {
      AddToLog(CurrentExceptionMessage(), lmtError);
    }
    Load();
  }
  Schedule(wchPageSize);
  Changed();
  return {};
}

// For edits of the layout: once one is changed by hand, the label's own settings no longer apply.
void TPrintDialogModel::ToggleOffAndSchedule(TWhatChangedSet add) {
  At(F::UseLabelPrintSettings) = 0;
  Schedule(add);
}

void TPrintDialogModel::WriteBackForSavedJobAndSchedule() {
  // Apply only loads a saved job's settings and writes nothing back, so without this step the edit
  // would be undone by that load.
  if (job_ && job_->IsPrintJob) WriteBack();
  Schedule();
}

// ---- range and copies ----

void TPrintDialogModel::NormalizeRange() {
  if (job_ == nullptr || job_->IsPrintingOfPagesRange) return;
  job_->FirstPage = 1;
  // At least 1, also without pages. RangeValid then fails because page 1 is past a count of 0.
  job_->LastPage = std::max(PageCount(), 1);
}

void TPrintDialogModel::RangeChanged() {
  NormalizeRange();
  Changed();
}

void TPrintDialogModel::SetPrintPageRange(bool on) {
  if (job_ == nullptr) return;
  job_->IsPrintingOfPagesRange = on;
  RangeChanged();
}

void TPrintDialogModel::SetFirstPage(int page) {
  if (job_ == nullptr) return;
  // Set before RangeChanged, which would otherwise set the typed page back to the full range.
  job_->IsPrintingOfPagesRange = true;
  job_->FirstPage = page;
  RangeChanged();
}

void TPrintDialogModel::SetLastPage(int page) {
  if (job_ == nullptr) return;
  job_->IsPrintingOfPagesRange = true;
  job_->LastPage = page;
  RangeChanged();
}

void TPrintDialogModel::SetCopies(int copies) {
  if (job_ == nullptr) return;
  job_->Copies = copies;
  RangeChanged();
  // The copies become part of the pages only in this mode; otherwise the number is enough and the
  // pages stay.
  if (job_->ApplyCopiesPerLabel) LayOutCopiesPerLabel();
}

void TPrintDialogModel::SetCollate(bool on) {
  if (job_ == nullptr) return;
  job_->Collate = on;
  RangeChanged();
}

// Lays out after switching on and off alike, because both change how many labels the pages hold.
void TPrintDialogModel::SetApplyCopiesPerLabel(bool on) {
  if (job_ == nullptr) return;
  job_->ApplyCopiesPerLabel = on;
  LayOutCopiesPerLabel();
}

void TPrintDialogModel::SetSimulatePrint(bool on) {
  if (job_) job_->SimulatePrint = on;
}

bool TPrintDialogModel::SimulatePrint() const { return job_ && job_->SimulatePrint; }

bool TPrintDialogModel::RangeValid() const {
  if (job_ == nullptr) return false;
  // With 5 pages, 2 to 5 is valid, while 4 to 2 and 3 to 6 are not.
  return job_->FirstPage >= 1 && job_->LastPage <= PageCount() && job_->LastPage >= job_->FirstPage;
}

// Runs at once and not through the scheduled apply, as the settings do not change. The job must be
// set; both callers check it.
void TPrintDialogModel::LayOutCopiesPerLabel() {
  // The copies as their field shows them.
  job_->Copies = std::clamp(job_->Copies, 1, kMaxCopies);
  const TResult filled = LayOut(true, true);
  if (!filled.ErrS.isEmpty()) ShowResultQuestion(QString(), filled);
  NormalizeRange();
  Changed();
  if (hooks_.pageDue) hooks_.pageDue(false);
}

// ---- the change-and-apply cycle ----

void TPrintDialogModel::Schedule(TWhatChangedSet add) {
  // Marks add up over several edits until Apply clears them, so one apply serves them all.
  whatChanged_ |= add;
  // Asks a layout still running to stop, since its result is out of date; Apply clears the request
  // before it starts its own.
  if (job_) job_->CancelFillingPrintPages = true;
  if (hooks_.applyScheduled) hooks_.applyScheduled();
}

void TPrintDialogModel::ScheduleApply() {
  Schedule();
  Changed();
}

void TPrintDialogModel::Changed() {
  if (hooks_.changed) hooks_.changed();
}

// Fills the job's pages and turns an exception into the error text of the result, so callers
// handle one kind of failure. The job must be set.
TResult TPrintDialogModel::LayOut(bool setTemplatePrinter, bool isPreview,
                                  const QString& printerName, TVisualLabel* selected) {
  TResult filled;
  try {
    // Counted before the attempt, so failed runs are included.
    ++layoutRuns_;
    filled = job_->FillPrintPages(setTemplatePrinter, false, job_->CopiesPerLabel(), nullptr,
                                  isPreview, printerName, selected);
  } catch (...) {
    filled.ErrS = CurrentExceptionMessage();
  }
  return filled;
}

// No result means that the pages need no new layout before printing. Counters with a saved start
// number are the exception, and their pages are filled again, this time not as a preview.
std::optional<TResult> TPrintDialogModel::LayOutForPrint() {
  if (job_ == nullptr || !job_->CounterPool.HasCounterWithSavedStartNumber()) return {};
  return LayOut(true, false);
}

// Turns the pending changes into new pages: write the fields back, read the template if asked,
// compute, save, lay out, load. The order is needed, as the layout uses the computed parameters
// and the fields must end up showing its result. Pending marks are cleared only after their last
// use.
void TPrintDialogModel::Apply() {
  if (job_ == nullptr) return;
  if (job_->IsPrintJob) {
    Load();
    whatChanged_ = 0;
    if (hooks_.pageDue) hooks_.pageDue(true);
    return;
  }
  TPrintSettings* s = Settings();
  TVisualLabel* label = SelectedTemplate();
  if (s == nullptr || label == nullptr) return;
  if (hooks_.busy) hooks_.busy(true, false);
  const QString designName = DesignName(*label);
  // The comparison is meant for the whole set: without the right, a printer change passes only if
  // nothing else is pending with it.
  if (CurrentUserMayOverrideLabelPrintSettings() || whatChanged_ == wchPrinter) {
    WriteBack();
    if (whatChanged_ & wchPrinter) {
      try {
        const TProgramLock lock(ProgramCriticalSection());
        if (TTemplateCache* cache = TemplateCache()) {
          const TUserSettings* user = CurrentUserSettings();
          // Either each template remembers its own printer, or the new one is recorded for all
          // templates of the job.
          if (user && user->IsPrintDifferentTemplatesOnDifferentPrinters) {
            cache->SetLastUsedPrinter(label->Location(), designName, s->PrinterName());
          } else {
            for (const auto& t : job_->PrintTemplates)
              cache->SetLastUsedPrinter(t->Location(), DesignName(*t), s->PrinterName());
          }
        }
      } catch (...) {
        AddToLog(CurrentExceptionMessage(), lmtError);
      }
    }
    try {
      // Asks the settings and not the mark alone: the mark is also set when the user switches the
      // label's settings off, and then nothing must be read.
      if ((whatChanged_ & wchUseLabelsLayoutFromTemplate) && s->UsePrintOptionsFromTemplate)
        s->ReadParamsFromTemplate(designName);
      if (whatChanged_ & wchSaveAsImages_EachLabelInASeparateImage)
        s->ReadParamsFromTemplate(designName);
      // Comes after the template was read, so that the parameters fit what was just loaded.
      s->FillDrawParams();
    } catch (...) {
      AddToLog(CurrentExceptionMessage(), lmtError);
    }
    SaveCurrentPrintSettings();
    QString printerName;
    if (whatChanged_ & wchPrinter) {
      // Copied before the templates are filled again. From there on, the settings and the template
      // are fetched anew and the pointers from above are not used.
      printerName = s->PrinterName();
      const QString error = job_->FillPrintTemplates();
      if (!error.isEmpty()) AddToLog(error, lmtError);
    }
    // Schedule has set this to stop an older layout; left on, it would stop this one too.
    job_->CancelFillingPrintPages = false;
    const TResult filled = LayOut((whatChanged_ & wchPrinter) || job_->AnyPrintSettingsErrors(),
                                  true, printerName, SelectedTemplate());
    if (!filled.ErrS.isEmpty()) ShowResultQuestion(QString(), filled);
    if (whatChanged_ & wchPrinter) {
      if (TPrintSettings* now = Settings()) now->SetPrinterName(printerName);
      // Page formats and paper sources belong to a printer, so those of the former one are dropped
      // before Load fills them again.
      pageFormats_.Clear();
      paperSources_.Clear();
    }
    Load();
    whatChanged_ = 0;
    if (hooks_.pageDue) hooks_.pageDue(true);
  } else {
    // Only the printer may change for this user: the label's own settings come back.
    At(F::UseLabelPrintSettings) = 1;
    s->UsePrintOptionsFromTemplate = true;
    Load();
    ShowQuestion(QString(), LangConst("cMsg032"), QString(), dbYes, 0, 0, dtWarn);
    whatChanged_ = 0;
  }
  // Both branches end here, and the early returns lie before the busy state begins, so each start
  // has its end.
  if (hooks_.busy) hooks_.busy(false, false);
}

// Stores the settings in the cache and on disk under one lock. A failed write is only logged, and
// the dialog goes on with the settings in memory.
void TPrintDialogModel::SaveCurrentPrintSettings() {
  TPrintSettings* s = Settings();
  TVisualLabel* label = SelectedTemplate();
  if (s == nullptr || label == nullptr) return;
  const TProgramLock lock(ProgramCriticalSection());
  if (TTemplateCache* cache = TemplateCache())
    cache->SavePrintSettings(label->Location(), DesignName(*label), *s, s->PrinterName());
  const QString error = s->SaveToFile();
  if (!error.isEmpty()) AddToLog(error, lmtError);
}

// ---- what the window shows ----

TPrintDialogStates TPrintDialogModel::States(TTemplateType templateType) const {
  using Mark = TPrintDialogMarkKind;
  TPrintDialogStates states;
  states.mayChangeSettings = UserMayChangePrintSettings();
  const TPrintSettings* s = Settings();
  const TAPIPrinterType kind = currentPrintType_;
  const bool normal = templateType == ttNormal;
  states.normalTemplate = normal;
  // One image per label has no page to set up, so the tab is hidden for it.
  states.paperTabShown =
      normal && !(kind == printImages && s && s->SaveAsImages_EachLabelInASeparateImage);
  states.parametersTabShown = normal;

  const bool toFile = kind == printPDF || kind == printExcel || kind == printImages;
  states.writesFiles = toFile;
  states.imageOptionsShown = kind == printImages;
  states.pdfPagesAsImagesShown = kind == printPDF;
  states.printDifferentTemplatesShown = job_ && job_->PrintTemplates.size() > 1;
  states.printToPrnFileShown = kind == printPrinter;
  states.legendNonPrintableShown = kind == printPrinter;
  states.legendMarginsShown = kind == printPrinter || kind == printPDF || kind == printExcel;
  // Files count here except images, which leaves the printer, PDF and Excel.
  states.legendShown = normal && (kind == printPrinter || toFile) && kind != printImages;
  // Left unset for images and without settings; the general tab then does not touch the printer
  // list.
  if (kind != printImages && s)
    states.printerListEnabled = s->PrinterSelectMethod == psmLastUsed && states.mayChangeSettings;
  states.duplexShown = s && s->Printer_Duplex != 0;
  states.blackAndWhiteShown = s && s->Printer_Color != 0;
  states.printJob = job_ && job_->IsPrintJob;
  // Collating needs at least two copies, and it has no meaning when the copies are laid out label
  // by label.
  states.collateEnabled = job_ && job_->Copies >= 2 && !job_->ApplyCopiesPerLabel;
  states.copiesPerLabelEnabled = job_ && job_->Copies > 1 && !job_->IsPrintJob;
  states.radiusDownEnabled = !Flag(F::EqualRounding);
  states.bleedSidesEnabled = bleedSidesEnabled_;
  states.rangeValid = RangeValid();
  // The hint is filled in even for a valid range; the kind alone decides whether the mark shows.
  states.rangeMark = {states.rangeValid ? Mark::None : Mark::Error, kInvalidPageRange};

  // The problems of the settings by group: 0 count, 1 label size, 2 margins, 3 page size. Only
  // errors are listed for the first three; code 4 (a scaled label) is a warning of group 1.
  QStringList groups[4];
  bool groupError[4] = {false, false, false, false};
  bool anyError = false;
  QString scaledLabel;
  if (s) {
    for (int i = 0; i < s->ErrorUnitStorage.Count(); ++i) {
      const TErrorUnit& unit = s->ErrorUnitStorage.Items(i);
      const int group = unit.GetGroup();
      const bool error = unit.GetSeverity() == esetError;
      anyError |= error;
      // Kept apart from the groups, because a scaled label is shown only where group 1 has no
      // error.
      if (unit.Code == 4) scaledLabel = unit.GetMessage();
      if (group < 0 || group > 3) continue;
      // Group 3 takes its warnings into the list too, while those of the other groups are passed
      // over.
      if (error || group == 3) groups[group] << unit.GetMessage();
      groupError[group] |= error;
    }
  }
  const bool anyProblem = s && s->ErrorUnitStorage.HasAny();
  states.paperTabMark = !anyProblem ? Mark::None : anyError ? Mark::Error : Mark::Warning;
  states.pageTabMark = groups[3].isEmpty() ? Mark::None : Mark::Warning;
  const bool layoutProblem = !groups[0].isEmpty() || !groups[1].isEmpty() || !groups[2].isEmpty() ||
                             !scaledLabel.isEmpty();
  states.arrangementTabMark = !layoutProblem                                      ? Mark::None
                              : (groupError[0] || groupError[1] || groupError[2]) ? Mark::Error
                                                                                  : Mark::Warning;
  states.countMark = {groups[0].isEmpty() ? Mark::None : Mark::Error, HintOf(groups[0])};
  states.marginsMark = {groups[2].isEmpty() ? Mark::None : Mark::Error, HintOf(groups[2])};
  // An error of the size hides the note about scaling, as the field has room for one mark.
  if (groupError[1])
    states.labelSizeMark = {Mark::Error, HintOf(groups[1])};
  else if (!scaledLabel.isEmpty())
    states.labelSizeMark = {Mark::Warning, scaledLabel};
  states.pageSizeMark = {groups[3].isEmpty() ? Mark::None : Mark::Warning, HintOf(groups[3])};

  // The marks' messages, errors first and each once, for the line beside "Print". Those of a
  // hidden "Print settings" tab concern no page that prints (a picture per label is the label).
  QStringList errors = states.rangeValid ? QStringList() : QStringList{kInvalidPageRange};
  QStringList warnings;
  if (states.paperTabShown) {
    errors << groups[0] << groups[1] << groups[2];
    warnings = groups[3];
    // The same preference as for the mark, so the line beside "Print" and the field do not
    // disagree.
    if (!groupError[1] && !scaledLabel.isEmpty()) warnings.prepend(scaledLabel);
  }
  states.errorMarkShown = !errors.isEmpty();
  for (const QString& message : errors + warnings)
    if (!states.problems.contains(message)) states.problems << message;
  // Joins the hints of the marks that show, each text once, so a tab's hint repeats what its
  // fields say.
  const auto hintOf = [](std::initializer_list<const TPrintDialogMark*> tabMarks) {
    QStringList hints;
    for (const TPrintDialogMark* mark : tabMarks)
      if (mark->Shown() && !hints.contains(mark->hint)) hints << mark->hint;
    return hints.join(QStringLiteral("\r\n"));
  };
  states.pageTabHint = hintOf({&states.pageSizeMark});
  states.arrangementTabHint =
      hintOf({&states.countMark, &states.labelSizeMark, &states.marginsMark});
  states.paperTabHint =
      hintOf({&states.countMark, &states.labelSizeMark, &states.marginsMark, &states.pageSizeMark});
  return states;
}

QString TPrintDialogModel::Caption(int currentPage) const {
  QString text = LangConst("cMsg304");
  if (job_ && job_->IsPrintJob) text += QStringLiteral(" (") + LangConst("cMsg106") + u')';
  const QString name = templateIndex_ >= 0 && templateIndex_ < templateNames_.size()
                           ? templateNames_[templateIndex_]
                           : QString();
  // Pages count from 0 inside and from 1 for the user: page 1 of 5 pages ends the caption with "2
  // / 5".
  return text + QStringLiteral(" \u00b7 ") + name + QStringLiteral(" \u00b7 ") +
         QString::number(currentPage + 1) + QStringLiteral(" / ") + QString::number(PageCount());
}

// ---- print job files ----

QString TPrintDialogModel::ProposedPrintJobName() const {
  // Slashes become hyphens and the other characters not allowed in file names go: "A/B" and "C:1"
  // give "A-B__C1".
  QString proposed = templateNames_.join(QStringLiteral("__"));
  proposed.replace(u'/', u'-').replace(u'\\', u'-');
  for (const QChar bad : QStringLiteral(":*?\"<>|")) proposed.remove(bad);
  return proposed;
}

// Prepares every placed label for drawing and then writes the job, so the file holds labels with
// their data filled in. The result is the error text, or what the job's own saving returns.
QString TPrintDialogModel::SavePrintJob(const QString& fileName) {
  if (job_ == nullptr) return QStringLiteral("No print job.");
  try {
    for (const auto& page : job_->PrintPages)
      for (TPlacedLabel& placed : page->Labels) {
        TVisualLabel* label = placed.get();
        if (label == nullptr) continue;
        label->SetShowDynamicData(true);
        // Used when the settings have no resolution yet or cannot be read.
        TDpi dpi(300, 300);
        try {
          const TDrawParams& params = GetPrintSettingsForPrint(*label).DrawParams;
          if (params.DpiX > 0) dpi = TDpi(params.DpiX, params.DpiY);
        } catch (...) {
          // A ready label of a print job file keeps its own resolution.
        }
        // Raises a resolution of 72 to 720 before the label is prepared.
        if (dpi.x() == 72) dpi *= 10;
        label->PrepareForRender(false, dpi);
      }
    return job_->SaveToFile(fileName);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

}  // namespace kp
