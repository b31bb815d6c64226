#include "print/job/PrintObject.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PreparedPage.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputs.h"
#include "print/outputs/PrintSpooler.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/TemplateServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <poppler-qt6.h>

#include <algorithm>

namespace kp {

namespace {

constexpr int kMaxUniqueNameTries = 10001;
// The values that page filling gives a placed label's record: its label's common values and
// the job's counting fields.
constexpr std::size_t kPlacedLabelValues = 24;
constexpr int kPdfLocationLength = 100;

// The folder (with its separator), the file name and its extension (with the dot) of a path
// written with either separator.
struct TPathParts {
  QString folder;
  QString name;
  QString extension;
};

TPathParts SplitPath(const QString& path) {
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  TPathParts parts;
  parts.folder = path.left(slash + 1);
  parts.name = path.mid(slash + 1);
  const qsizetype dot = parts.name.lastIndexOf(u'.');
  if (dot >= 0) parts.extension = parts.name.mid(dot);
  return parts;
}

QString RecordText(const TDataRec* DR, const TFieldProps* field) {
  if (DR == nullptr || field == nullptr || !DR->IsValFilled(field)) return {};
  return DR->GetValue(field).toString();
}

// The job as its outputs see it.
class TOutputJob : public IOutputJob {
 public:
  explicit TOutputJob(TPrintObject& job) : job(job) {}

  int PageCount() const override { return static_cast<int>(job.PrintPages.size()); }
  TPrintPage& Page(int index) override { return *job.PrintPages.at(std::size_t(index)); }
  void DrawPage(QPainter& painter, int page, int& labelsDrawn, float scale, float offsetX,
                float offsetY, bool isDrawImagesAsGDI) override {
    job.DrawPage(painter, false, page, labelsDrawn, scale, offsetX, offsetY, 0xFFFFFF,
                 isDrawImagesAsGDI, true, false);
  }
  std::unique_ptr<TPreparedPage> PreparePage(int page, int& labelsDrawn, float scale, float offsetX,
                                             float offsetY, bool isDrawImagesAsGDI,
                                             const QPointF& surfaceDpi) override {
    return job.PreparePage(page, labelsDrawn, scale, offsetX, offsetY, isDrawImagesAsGDI,
                           surfaceDpi);
  }
  void PageDrawn(int page) override { job.ReleasePageLabels(page); }
  bool CanPreparePages() const override { return !job.ExternalPdf; }
  void BeginOutput() override { job.CurrentLabelLocationOld.clear(); }
  void ClearPageCancel() override { job.CancelDrawPage = false; }
  bool PageCancelled() const override { return job.CancelDrawPage; }
  bool EnableUI() const override { return job.EnableUI; }
  bool SimulatePrint() const override { return job.SimulatePrint; }
  QString APIOutputFile() const override { return job.APIOutputFile; }
  IPrintSpooler& Spooler() override { return job.Spooler ? *job.Spooler : CupsSpooler(); }
  QString UniqueOutputPath(const QString& path, const QStringList& taken,
                           bool isItAPrintCopy) const override {
    return job.GetUniqueSaveToFilePathForPage(path, true, &taken, isItAPrintCopy);
  }
  bool GoesOnInNextJob() const override { return job.GoesOnInNextJob; }
  std::unique_ptr<IOpenOutputFile>& OpenFile() override { return job.OpenOutputFile; }

 private:
  TPrintObject& job;
};

}  // namespace

bool HasOldPrintJobData(const TVisualLabel* label) {
  return label != nullptr && !label->OldPrintJobFormat_PrintData().isEmpty();
}

TPrintPage::TPrintPage() = default;
TPrintPage::~TPrintPage() = default;

TPlacedLabel::TPlacedLabel(std::unique_ptr<TVisualLabel> ready) : fLabel(std::move(ready)) {}

TPlacedLabel::TPlacedLabel(TVisualLabel* source, int designIndex, std::unique_ptr<TDataRec> record,
                           int indexInPrintData, int printedCount)
    : fSource(source),
      fDesignIndex(designIndex),
      fRecord(std::move(record)),
      fIndexInPrintData(indexInPrintData),
      fPrintedCount(printedCount),
      fLazy(true) {}

TPlacedLabel::TPlacedLabel(TPlacedLabel&&) noexcept = default;
TPlacedLabel& TPlacedLabel::operator=(TPlacedLabel&&) noexcept = default;
TPlacedLabel::~TPlacedLabel() = default;

TVisualLabel* TPlacedLabel::get() const {
  if (fLabel || !fLazy || fSource == nullptr) return fLabel.get();
  auto copy = std::make_unique<TVisualLabel>();
  copy->Assign(fSource);
  copy->SetDesignIndex(fDesignIndex);
  copy->AdoptDynamicData(std::move(fRecord));
  copy->LabelTemplateSource = fSource;
  copy->DynamicDataSourceIndexInPrintData = fIndexInPrintData;
  if (fDesignIndex >= 0 && fDesignIndex < copy->VisualDesigns->Count())
    copy->VisualDesigns->Items(fDesignIndex)->DesignPrintedCount = fPrintedCount;
  fLabel = std::move(copy);
  return fLabel.get();
}

TVisualLabel* TPlacedLabel::Source() const {
  return fLazy ? fSource : fLabel ? fLabel->LabelTemplateSource : nullptr;
}

int TPlacedLabel::DesignIndex() const { return fLabel ? fLabel->DesignIndex() : fDesignIndex; }

TDataRec* TPlacedLabel::Record() const { return fLabel ? fLabel->DynamicData() : fRecord.get(); }

int TPlacedLabel::PrintedCount() const {
  if (!fLabel) return fPrintedCount;
  const int d = fLabel->DesignIndex();
  return d >= 0 && d < fLabel->VisualDesigns->Count()
             ? fLabel->VisualDesigns->Items(d)->DesignPrintedCount
             : 0;
}

TVisualDesign* TPlacedLabel::SourceDesign() const {
  TVisualLabel* owner = Source() ? Source() : get();
  const int d = DesignIndex();
  if (owner == nullptr || d < 0 || d >= owner->VisualDesigns->Count()) return nullptr;
  return owner->VisualDesigns->Items(d);
}

void TPlacedLabel::Release() {
  if (!fLazy || !fLabel) return;
  fShown = std::make_unique<Json>(ShownElementsToJSON(*fLabel));
  fDesignIndex = fLabel->DesignIndex();
  fPrintedCount = PrintedCount();
  fRecord = fLabel->TakeDynamicData();
  fLabel.reset();
}

TPlacedLabel& TPrintPage::AddToLabelsAsCopy(TVisualLabel* visualLabel, int designIndex,
                                            const TDataRec* dynamicData, int indexInPrintData) {
  int printedCount = 0;
  if (designIndex >= 0 && designIndex < visualLabel->VisualDesigns->Count()) {
    printedCount = visualLabel->VisualDesigns->Items(designIndex)->DesignPrintedCount;
    auto& actual = visualLabel->ActualDesignIndexesToPrint;
    if (std::find(actual.begin(), actual.end(), designIndex) == actual.end())
      actual.push_back(designIndex);
  }
  std::unique_ptr<TDataRec> record;
  if (dynamicData) {
    record = std::make_unique<TDataRec>();
    // Room for the common values and the job's counting values that filling adds.
    record->FieldsValues.reserve(dynamicData->FieldsValues.size() + kPlacedLabelValues);
    record->Assign(dynamicData);
    visualLabel->FillCommonDynamicValuesOf(*record, designIndex);
  }
  Labels.emplace_back(visualLabel, designIndex, std::move(record), indexInPrintData, printedCount);
  return Labels.back();
}

QRectF TPrintPage::GetCoordinate(int index) const {
  QRectF rect = fCoordinates.at(static_cast<std::size_t>(index));
  if (Labels.empty()) return rect;
  // Without making a copy of the first label: its template tells what a copy would.
  const TPlacedLabel& front = Labels.front();
  const TVisualLabel* made = front.Made();
  TVisualLabel* owner = made ? made->LabelTemplateSource : front.Source();
  const bool printJob = made ? made->IsPrintJob : owner && owner->IsPrintJob;
  if (!printJob || owner == nullptr) return rect;
  const TPrintSettings& ps = GetPrintSettingsForPrint(*owner);
  const TDrawParams& p = ps.DrawParams;
  rect.translate(-p.PhysicalOffsetX, -p.PhysicalOffsetY);
  const int jobDpiX = std::max(ps.PrintJobDpi.X, 1);
  const int jobDpiY = std::max(ps.PrintJobDpi.Y, 1);
  if (p.DpiX != jobDpiX || p.DpiY != jobDpiY) {
    const double sx = double(p.DpiX) / jobDpiX;
    const double sy = double(p.DpiY) / jobDpiY;
    rect = QRectF(rect.left() * sx, rect.top() * sy, rect.width() * sx, rect.height() * sy);
  }
  return rect;
}

void TPrintPage::SetCoordinate(int index, const QRectF& value) {
  fCoordinates.at(static_cast<std::size_t>(index)) = value;
}

TPrintObject::TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate)
    : TPrintObject(printData, readyLabelTemplate, nullptr) {}

TPrintObject::TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate,
                           std::unique_ptr<Poppler::Document> externalPdf)
    : PrintData(printData),
      ReadyLabelTemplate(readyLabelTemplate),
      ExternalPdf(std::move(externalPdf)) {
  if (PrintData == nullptr) {
    fOwnPrintData = std::make_unique<TDataRecords>();
    PrintData = fOwnPrintData.get();
  }
}

TPrintObject::~TPrintObject() {
  // The pages' copies refer to the templates, the templates to nothing the job frees earlier.
  PrintPages.clear();
  PrintTemplates.clear();
}

void TPrintObject::TakeOverPrintData(std::unique_ptr<TDataRecords> printData) {
  if (!printData) return;
  fOwnPrintData = std::move(printData);
  PrintData = fOwnPrintData.get();
}

void TPrintObject::TakeOverReadyLabelTemplate(std::unique_ptr<TVisualLabel> label) {
  fOwnReadyLabel = std::move(label);
  ReadyLabelTemplate = fOwnReadyLabel.get();
}

QString TPrintObject::FillPdfTemplate() {
  PrintTemplates.clear();
  auto label = std::make_unique<TVisualLabel>();
  QString location = ExternalPdfFileName;
  if (location.isEmpty() && !APIPDFFileBase64.isEmpty()) {
    const QString& text = APIPDFFileBase64;
    const bool named = IsURL(text) || IsAbsoluteFilePath(text);
    location = (named ? SplitPath(text).name : text).left(kPdfLocationLength);
  }
  label->SetLocation(location);
  label->SetGuid(label->GetGuidOrHashOfNameIfNoGuid());
  TPrintSettings& ps = GetPrintSettingsForPrint(*label);
  if (APIPrintOptions) ps.MergeWithAPIPrintOptions(*APIPrintOptions);
  if (!APIPrinter.isEmpty())
    ps.SetPrinterName(APIPrinter);
  else if (ps.PrinterName().isEmpty())
    ps.SetPrinterNameOrDefaultPrinterName();
  if (ExternalPdf && ExternalPdf->numPages() > 0) {
    std::unique_ptr<Poppler::Page> page = ExternalPdf->page(0);
    if (page) {
      const QSizeF points = page->pageSizeF();
      const auto mm = [](double pt) { return static_cast<float>(pt / 72 * 25.4); };
      TLabelPrintSettings& s = label->GetDesign()->Source->ActualPrintSettings();
      s.SetWidth(mm(points.width()));
      s.SetHeight(mm(points.height()));
      s.SetPaperWidth(mm(points.width()));
      s.SetPaperHeight(mm(points.height()));
      s.SetHorizontalCount(1);
      s.SetVerticalCount(1);
    }
  }
  if (TTemplateCache* cache = TemplateCache()) cache->GetTemplate(location, label.get());
  PrintTemplates.push_back(std::move(label));
  return {};
}

QString TPrintObject::FillPrintTemplates() {
  try {
    const TProgramLock lock(ProgramCriticalSection());
    if (ExternalPdf) return FillPdfTemplate();

    PrintTemplates.clear();
    if (HasOldPrintJobData(ReadyLabelTemplate)) {
      const QString error = AddTemplatesForLocation(QString(), nullptr);
      if (!error.isEmpty()) return error;
    } else {
      const TUserSettings* user = CurrentUserSettings();
      const QString defaultLocation = ReadyLabelTemplate
                                          ? ReadyLabelTemplate->Location()
                                          : (user ? user->CurrentLabelLocation : QString());
      TFieldProps* labelField = AllFieldsMain() ? AllFieldsMain()->label : nullptr;
      for (const auto& record : PrintData->Items) {
        QString location = RecordText(record.get(), labelField);
        if (!location.isEmpty()) {
          const QString resolved =
              ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
          location = !resolved.isEmpty() && QFileInfo(resolved).isFile()
                         ? ExpandFolderMacros(resolved)
                         : defaultLocation;
        } else {
          location = defaultLocation;
        }
        if (labelField) record->SetValue(labelField, location);
        const QString error = AddTemplatesForLocation(location, record.get());
        if (!error.isEmpty()) return error;
      }
      if (!PrintTemplates.empty()) {
        const auto it = std::find_if(PrintTemplates.begin(), PrintTemplates.end(),
                                     [&](const std::unique_ptr<TVisualLabel>& t) {
                                       return t->Location() == defaultLocation;
                                     });
        if (it != PrintTemplates.end()) std::iter_swap(PrintTemplates.begin(), it);
      } else {
        AddTemplatesForLocation(defaultLocation, nullptr);
      }
    }
    if (PrintTemplates.empty()) return QStringLiteral("The number of templates is zero.");
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TPrintObject::AddTemplatesForLocation(const QString& location, const TDataRec* DR) {
  TVisualLabel* label = nullptr;
  QString readError;
  if (HasOldPrintJobData(ReadyLabelTemplate)) {
    label = ReadyLabelTemplate;
  } else {
    for (const auto& t : PrintTemplates) {
      const QString own = GetTemplateIDForPrintEngine(t.get(), nullptr, QString(), -1);
      const QString asked = GetTemplateIDForPrintEngine(nullptr, DR, location, t->DesignIndex());
      if (own.compare(asked, Qt::CaseInsensitive) == 0) return {};
    }
    if (TTemplateCache* cache = TemplateCache())
      label = cache->GetTemplate(location, ReadyLabelTemplate, &readError);
  }
  if (label && label->IsLabelMissing()) {
    AddToLog(QStringLiteral("PrintObject::Label does not exist::location=\"%1\"").arg(location),
             lmtError);
    return FormatLangText(GetLangConst(QStringLiteral("cMsg646")), {location});
  }
  if (label == nullptr && !readError.isEmpty())
    return QStringLiteral("The label \"%1\" could not be read. %2").arg(location, readError);
  if (label == nullptr) return QStringLiteral("Label \"%1\" is not found.").arg(location);
  // Its one design was made up for a file that held none: it would print blank pages.
  if (label->NoDesignInFile() && label->TemplateType() != ttMeta)
    return QStringLiteral("The label \"%1\" has no design to print.").arg(location);

  const bool separateDesigns =
      TPrintSettings::GetPrinterNamesSpecifiedInDataRecord(DR).size() >= 2 ||
      TPrintSettings::GetOutputFilesSpecifiedInDataRecord(DR).size() >= 2;
  const int selected = label->DesignIndex();
  const auto skipForSelection = [&](int j) { return PrintSelectedDesignOnly && j != selected; };
  const auto newCopy = [&](int j) {
    auto copy = std::make_unique<TVisualLabel>();
    copy->Assign(label);
    copy->PrintDesignIndexes.clear();
    copy->SetDesignIndex(j);
    return copy;
  };
  // A design's own settings of a print job replace the template's options; otherwise the copy
  // gets its printer.
  const auto applyDesignSettings = [&](TVisualLabel& copy, const TDesign& design) {
    if (!design.PrintJobPrintSettings().isEmpty()) {
      TPrintSettings& ps = GetPrintSettingsForPrint(copy);
      ps.FromJSON(design.PrintJobPrintSettings());
      ps.UsePrintOptionsFromTemplate = false;
    } else {
      SetTemplatePrinter(copy, DR);
    }
  };

  const TDesigns& designs = label->Designs();
  std::unique_ptr<TVisualLabel> common;
  for (int j = 0; j < designs.Count() && !separateDesigns; ++j) {
    const TDesign& design = *designs.Items(j);
    if (design.DesignType() == dtForm || !design.UseCommonPrintSettings() || skipForSelection(j))
      continue;
    if (!common) common = newCopy(j);
    common->PrintDesignIndexes.push_back(j);
    applyDesignSettings(*common, design);
  }
  if (common) PrintTemplates.push_back(std::move(common));
  for (int j = 0; j < designs.Count(); ++j) {
    const TDesign& design = *designs.Items(j);
    if (design.DesignType() == dtForm || (design.UseCommonPrintSettings() && !separateDesigns) ||
        skipForSelection(j))
      continue;
    auto copy = newCopy(j);
    copy->PrintDesignIndexes.push_back(j);
    applyDesignSettings(*copy, design);
    PrintTemplates.push_back(std::move(copy));
  }
  return {};
}

void TPrintObject::SetTemplatePrinter(TVisualLabel& copy, const TDataRec* DR) {
  TPrintSettings& ps = GetPrintSettingsForPrint(copy);
  const QString recordPrinter =
      TPrintSettings::GetPrinterNameSpecifiedInDataRecord(DR, copy.DesignIndex());
  const bool named = !APIPrinter.isEmpty() || !recordPrinter.isEmpty();
  const TUserSettings* user = CurrentUserSettings();
  const bool differentPrinters = user && user->IsPrintDifferentTemplatesOnDifferentPrinters;
  if (!PrintTemplates.empty() && !differentPrinters && !named) {
    ps.SetPrinterName(GetPrintSettingsForPrint(*PrintTemplates.front()).PrinterName());
  } else if (named) {
    if (!recordPrinter.isEmpty()) {
      ps.SetPrinterName(recordPrinter);
      copy.PrinterNameSpecifiedInDataRecord = recordPrinter;
      copy.OutputFileSpecifiedInDataRecord =
          TPrintSettings::GetOutputFileSpecifiedInDataRecord(DR, copy.DesignIndex());
    } else {
      ps.SetPrinterName(APIPrinter);
    }
  } else if (ps.PrinterName().isEmpty()) {
    ps.SetPrinterNameOrDefaultPrinterName();
  }
}

void TPrintObject::FillAllPrintSettingsPageFormats() {
  for (const auto& t : PrintTemplates) {
    if (auto* ps = dynamic_cast<TPrintSettings*>(&t->PrintSettingsForPrint())) {
      try {
        ps->FillStandartPageFormats();
      } catch (...) {
        AddToLog(QStringLiteral("The page formats of \"%1\" cannot be read: %2")
                     .arg(ps->PrinterName(), CurrentExceptionMessage()),
                 lmtError);
      }
    }
  }
}

bool TPrintObject::AnyPrintSettingsErrors() const {
  for (const auto& t : PrintTemplates)
    if (const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint()))
      if (ps->ErrorUnitStorage.HasErrors()) return true;
  return false;
}

bool TPrintObject::AnyPrintSettingsErrorsOrWarnings() const {
  for (const auto& t : PrintTemplates)
    if (const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint()))
      if (ps->ErrorUnitStorage.HasAny()) return true;
  return false;
}

QString TPrintObject::GetUniqueSaveToFilePathForPage(const QString& originSaveToFilePath,
                                                     bool genNewIfExists,
                                                     const QStringList* excludeList,
                                                     bool isItAPrintCopy) const {
  if (!genNewIfExists || originSaveToFilePath.isEmpty()) return originSaveToFilePath;
  // A set: a job of one picture per page asks once per page, with every variant taken so far.
  QSet<QString> used;
  used.reserve(static_cast<qsizetype>(PrintPages.size()));
  for (const std::unique_ptr<TPrintPage>& p : PrintPages) used.insert(p->PrintToFilePath);
  const auto usedByPage = [&used](const QString& path) { return used.contains(path); };
  if (!usedByPage(originSaveToFilePath)) return originSaveToFilePath;
  for (int n = 2; n < 2 + kMaxUniqueNameTries; ++n) {
    const QString candidate = NumberedPath(originSaveToFilePath, n, isItAPrintCopy);
    if (!usedByPage(candidate) && !(excludeList && excludeList->contains(candidate)))
      return candidate;
  }
  return originSaveToFilePath;
}

QString TPrintObject::NumberedPath(const QString& path, int n, bool isItAPrintCopy) {
  const TPathParts parts = SplitPath(path);
  QString name = parts.name;
  if (!parts.extension.isEmpty())
    name.remove(name.indexOf(parts.extension), parts.extension.size());
  const QChar open = isItAPrintCopy ? u'[' : u'{';
  const QChar close = isItAPrintCopy ? u']' : u'}';
  return parts.folder + name + open + QString::number(n) + close + parts.extension;
}

QString TPrintObject::PrintPagesTo(TAPIPrinterType kind, const QList<int>& pageNumberList,
                                   QStringList& savedFilePathList) {
  const std::shared_ptr<const IPrintOutput> output = PrintOutput(kind);
  if (!output) return {};
  TOutputJob view(*this);
  return output->Print(view, pageNumberList, savedFilePathList);
}

QString TPrintObject::GetSaveAsFileMessage(const QString& fileType) {
  return FormatLangText(GetLangConst(QStringLiteral("cMsg744")), {fileType});
}

QString TPrintObject::GetTemplateIDForPrintEngine(const TVisualLabel* visualLabel,
                                                  const TDataRec* DR, const QString& location,
                                                  int designIndex) {
  // Two labels of one name in two folders are two templates: the key is the whole location.
  const auto identity = [](const QString& path) {
    const QString expanded = ExpandFolderMacros(path.trimmed());
    return expanded.isEmpty() ? QString() : QDir::cleanPath(expanded);
  };
  if (visualLabel)
    return identity(visualLabel->Location()) + visualLabel->PrinterNameSpecifiedInDataRecord +
           visualLabel->OutputFileSpecifiedInDataRecord;
  QString key = identity(location);
  if (DR == nullptr) return key;
  if (location.isEmpty())
    key = identity(RecordText(DR, AllFieldsMain() ? AllFieldsMain()->label : nullptr));
  return key + TPrintSettings::GetPrinterNameSpecifiedInDataRecord(DR, designIndex) +
         TPrintSettings::GetOutputFileSpecifiedInDataRecord(DR, designIndex);
}

QString TPrintObject::GetPrintSettingsErrorsAsText() const {
  QString text;
  for (const auto& t : PrintTemplates) {
    const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint());
    if (ps == nullptr) continue;
    if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
    text += u'"' + t->GetName() + QStringLiteral("\"\r\n") +
            ps->ErrorUnitStorage.ToText(kAnyErrorGroup, esetError, 0);
  }
  return text;
}

QString TPrintObject::GetFillingPrintPagesErrors() const {
  if (!AnyPrintSettingsErrors()) return {};
  return GetLangConst(QStringLiteral("cMsg114")) + QStringLiteral("\r\n") +
         GetPrintSettingsErrorsAsText();
}

TErrorUnitType TPrintObject::GetPrintSettingsMaxErrorType() const {
  for (const auto& t : PrintTemplates)
    if (const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint()))
      if (ps->ErrorUnitStorage.GetSeverity(kAnyErrorGroup) == esetError) return esetError;
  return esetWarning;
}

}  // namespace kp
