/*
 * Prepares a print job and passes page filling, drawing, printing and the job file on to helper
 * classes that work on this same object. FillPrintTemplates turns the records' label locations
 * into label copies with print settings, or makes one label for an external PDF, and leaves them
 * in PrintTemplates, which the settings checks further down go through. Records may arrive in
 * batches: ReadNextRecords appends them to PrintData with the location that the earlier records
 * carry. Most failures come back as text, an empty text meaning success. Pages refer to templates,
 * so pages are freed first.
 */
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
#include "model/settings/JsonFile.h"
#include "print/job/PageDrawer.h"
#include "print/job/PageFiller.h"
#include "print/job/PrintJobRunner.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/OutputJob.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsDevice.h"
#include "printdata/PrintDataBatches.h"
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

// GetUniqueSaveToFilePathForPage tries the numbers 2 to 10002, so the search ends even when the
// paths keep clashing.
constexpr int kMaxUniqueNameTries = 10001;
constexpr int kPdfLocationLength = 100;

// The folder (with its separator), the file name and its extension (with the dot) of a path
// written with either separator.
struct TPathParts {
  QString folder;
  QString name;
  QString extension;
};

// Looks for the dot in the name alone, so "out.d/label" has no extension. The name keeps its
// extension: "out/a.b.pdf" gives "out/", "a.b.pdf" and ".pdf". Without a separator the index is -1
// and the folder comes out empty.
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

}  // namespace

bool HasOldPrintJobData(const TVisualLabel* label) {
  return label != nullptr && !label->OldPrintJobFormat_PrintData().isEmpty();
}

TPrintObject::TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate)
    : TPrintObject(printData, readyLabelTemplate, nullptr) {}

TPrintObject::TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate,
                           std::unique_ptr<Poppler::Document> externalPdf)
    : PrintData(printData),
      ReadyLabelTemplate(readyLabelTemplate),
      ExternalPdf(std::move(externalPdf)) {
  // PrintData points to a list from here on, which lets the other methods use it without a null
  // test.
  if (PrintData == nullptr) {
    ownPrintData_ = std::make_unique<TDataRecords>();
    PrintData = ownPrintData_.get();
  }
}

TPrintObject::~TPrintObject() {
  // The pages' copies refer to the templates, the templates to nothing the job frees earlier.
  PrintPages.clear();
  PrintTemplates.clear();
}

void TPrintObject::TakeOverPrintData(std::unique_ptr<TDataRecords> printData) {
  // A null argument leaves the present list in place, since the methods count on PrintData
  // pointing to one.
  if (!printData) return;
  ownPrintData_ = std::move(printData);
  PrintData = ownPrintData_.get();
}

int TPrintObject::TotalRecordCount() const {
  // The batches' records let go of are counted still.
  return PrintDataBatches ? PrintDataBatches->Total() : PrintData->Count();
}

QString TPrintObject::ReadNextRecords() {
  if (!PrintDataBatches || PrintDataBatches->AtEnd()) return {};
  TFieldProps* labelField = AllFieldsMain() ? AllFieldsMain()->label : nullptr;
  // The records of the batches name no label: FillPrintTemplates gave each the same location.
  if (!PrintData->Items.empty())
    batchLocation_ = RecordText(PrintData->Items.front().get(), labelField);
  // Records from this index on are the new ones: with 500 held and 200 read, indexes 500 to 699
  // get the location and the rest stay as they are. When PrintData was empty, batchLocation_ still
  // holds what an earlier call saved.
  const std::size_t before = PrintData->Items.size();
  const QString error = PrintDataBatches->ReadNext(*PrintData);
  if (!error.isEmpty()) return error;
  if (labelField)
    for (std::size_t i = before; i < PrintData->Items.size(); ++i)
      PrintData->Items[i]->SetValue(labelField, batchLocation_);
  return {};
}

QString TPrintObject::ReadAllRecords() {
  while (PrintDataBatches && !PrintDataBatches->AtEnd()) {
    const QString error = ReadNextRecords();
    if (!error.isEmpty()) return error;
  }
  // Without the batches TotalRecordCount counts PrintData itself. An error above returns earlier
  // and keeps them.
  PrintDataBatches.reset();
  return {};
}

// Unlike TakeOverPrintData this accepts null, which leaves the job with no ready label.
void TPrintObject::TakeOverReadyLabelTemplate(std::unique_ptr<TVisualLabel> label) {
  ownReadyLabel_ = std::move(label);
  ReadyLabelTemplate = ownReadyLabel_.get();
}

TResult TPrintObject::FillPrintPages(bool setTemplatePrinter, bool dontAbortOnFormulaErrors,
                                     int copiesPerLabel,
                                     const std::vector<int>* copiesPerSerialNumberList,
                                     bool isPreview, const QString& previewSelectedPrinterName,
                                     TVisualLabel* previewSelectedLabel) {
  TPageFiller filler(*this, setTemplatePrinter, dontAbortOnFormulaErrors, copiesPerLabel,
                     copiesPerSerialNumberList, isPreview, previewSelectedPrinterName,
                     previewSelectedLabel);
  return filler.Run();
}

QString TPrintObject::ToJSON() const {
  Json json = Json::object();
  ToJSON(json);
  return JSONCompactText(json);
}

TPrintResult TPrintObject::Print(TWindowHandle parentWindow) {
  return TPrintJobRunner(*this, parentWindow).Print();
}

QString TPrintObject::PrintPagesTo(TAPIPrinterType kind, const QList<int>& pageNumberList,
                                   QStringList& savedFilePathList) {
  return TPrintJobRunner::PrintPagesTo(*this, kind, pageNumberList, savedFilePathList);
}

void TPrintObject::DrawPage(QPainter& graphics, bool isPreview, int page, int& printedLabelsCount,
                            float scale, float offsetX, float offsetY, TColor /*backColor*/,
                            bool isDrawImagesAsGDI, bool showNonPrintedArea, bool showMargins) {
  TPageDrawer(*this).DrawPage(graphics, isPreview, page, printedLabelsCount, scale, offsetX,
                              offsetY, isDrawImagesAsGDI, showNonPrintedArea, showMargins);
}

// Builds the single template of a PDF job from an empty label, so that later steps can treat the
// document like a label. The location comes from the name of the opened file, else from
// APIPDFFileBase64.
QString TPrintObject::FillPdfTemplate() {
  PrintTemplates.clear();
  auto label = std::make_unique<TVisualLabel>();
  QString location = ExternalPdfFileName;
  if (location.isEmpty() && !APIPDFFileBase64.isEmpty()) {
    const QString& text = APIPDFFileBase64;
    // The text may hold a URL or a path in place of the document, and then the part after the last
    // separator names the label: "/in/a.pdf" gives "a.pdf". Other text is used itself, cut to 100
    // characters.
    const bool named = IsURL(text) || IsAbsoluteFilePath(text);
    location = (named ? SplitPath(text).name : text).left(kPdfLocationLength);
  }
  label->SetLocation(location);
  label->SetGuid(label->GetGuidOrHashOfNameIfNoGuid());
  TPrintSettings& ps = GetPrintSettingsForPrint(*label);
  // The printer is chosen after the merge, so APIPrinter has the last word.
  if (APIPrintOptions) ps.MergeWithAPIPrintOptions(*APIPrintOptions);
  if (!APIPrinter.isEmpty())
    ps.SetPrinterName(APIPrinter);
  else if (ps.PrinterName().isEmpty())
    ps.SetPrinterNameOrDefaultPrinterName();
  if (ExternalPdf && ExternalPdf->numPages() > 0) {
    std::unique_ptr<Poppler::Page> page = ExternalPdf->page(0);
    if (page) {
      const QSizeF points = page->pageSizeF();
      // PDF sizes are in points of 1/72 inch: 612 by 792 points are 8.5 by 11 inches, that is
      // 215.9 by 279.4 mm.
      const auto mm = [](double pt) { return static_cast<float>(pt / 72 * 25.4); };
      TLabelPrintSettings& s = label->GetDesign()->Source->ActualPrintSettings();
      s.SetWidth(mm(points.width()));
      s.SetHeight(mm(points.height()));
      // The paper takes the label's size and holds one label across and one down, so each fills a
      // page of its own. The document's first page alone is measured.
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

// Each record's location is resolved, written back and handed to AddTemplatesForLocation, which
// skips one whose template exists already. The first error in that loop ends the filling and
// leaves the templates made so far in the list. Exceptions become the returned text.
QString TPrintObject::FillPrintTemplates() {
  try {
    const TProgramLock lock(ProgramCriticalSection());
    // These entries hold bare pointers to the templates that are freed below, so they go first.
    CopiedFromMasters.clear();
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
          // A location that does not lead to an existing file does not stop the job: the record
          // prints with the default label.
          location = !resolved.isEmpty() && QFileInfo(resolved).isFile()
                         ? ExpandFolderMacros(resolved)
                         : defaultLocation;
        } else {
          location = defaultLocation;
        }
        // The record now carries the location its template was made from, which ReadNextRecords
        // and GetTemplateIDForPrintEngine can read from it later.
        if (labelField) record->SetValue(labelField, location);
        const QString error = AddTemplatesForLocation(location, record.get());
        if (!error.isEmpty()) return error;
      }
      if (!PrintTemplates.empty()) {
        const auto it = std::find_if(PrintTemplates.begin(), PrintTemplates.end(),
                                     [&](const std::unique_ptr<TVisualLabel>& t) {
                                       return t->Location() == defaultLocation;
                                     });
        // The default label's template moves to the front. This happens after the loop, so a
        // printer that SetTemplatePrinter copied from the front came from the template made first.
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

// Adds the templates of one location: finds the label, refuses one that is missing, unreadable or
// without a design, then makes one copy for the designs with common settings and one for each of
// the others. Printers and settings go into the copies, not into the label they are taken from.
QString TPrintObject::AddTemplatesForLocation(const QString& location, const TDataRec* DR) {
  TVisualLabel* label = nullptr;
  QString readError;
  std::shared_ptr<TMasterLabelText> masterText;
  if (HasOldPrintJobData(ReadyLabelTemplate)) {
    label = ReadyLabelTemplate;
  } else {
    for (const auto& t : PrintTemplates) {
      const QString own = GetTemplateIDForPrintEngine(t.get(), nullptr, QString(), -1);
      // The template's own design index goes into the question, since a record may name a printer
      // per design. A match means that an earlier record brought the same label, printer and file,
      // so a thousand equal records make one set of templates.
      const QString asked = GetTemplateIDForPrintEngine(nullptr, DR, location, t->DesignIndex());
      if (own.compare(asked, Qt::CaseInsensitive) == 0) return {};
    }
    if (TTemplateCache* cache = TemplateCache()) {
      label =
          cache->GetTemplate(location, ReadyLabelTemplate, &readError, ReadyLabelMasterText.get());
      const TCachedTemplate* entry = label ? cache->FindCachedTemplate(location) : nullptr;
      // The text is kept only when the label is the cached master itself and unmodified; otherwise
      // it would not describe the copy.
      if (entry && entry->MasterText && entry->MasterText->Master == label && !label->Modified())
        masterText = entry->MasterText;
    }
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

  // A record that names several printers or files has them picked by design index, so designs that
  // would share one template are split to let each have its own.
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
    if (masterText) CopiedFromMasters.emplace_back(copy.get(), masterText);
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
  // With designs 0 and 2 on common settings, 1 a form and 3 on its own, the list gets a copy for 0
  // and 2 and then one for 3. The shared copy is made at the first design that qualifies, so there
  // is none when no design does.
  for (int j = 0; j < designs.Count() && !separateDesigns; ++j) {
    const TDesign& design = *designs.Items(j);
    if (design.DesignType() == dtForm || !design.UseCommonPrintSettings() || skipForSelection(j))
      continue;
    if (!common) common = newCopy(j);
    common->PrintDesignIndexes.push_back(j);
    applyDesignSettings(*common, design);
  }
  // Added after its settings are applied: SetTemplatePrinter takes the printer of the list's
  // front, which must not yet be the copy at hand.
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

// Picks the printer by rank: the record's for this design, then APIPrinter, then the first
// template's unless the user prints different templates on different printers, then the copy's
// own, and last the default printer.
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
      // GetTemplateIDForPrintEngine puts these two into a label's key, so a later record with the
      // same printer and file finds this copy.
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
      // Caught per template, so a printer that cannot be read is logged and the others still get
      // their formats.
      try {
        TPrintSettingsDevice(*ps).FillStandartPageFormats();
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

// The given path is tested against the pages' paths alone, the numbered ones against the exclude
// list too. With "a.pdf" and "a{2}.pdf" taken, the answer is "a{3}.pdf". When every number up to
// the limit is taken, the given path comes back.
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

// "out/label.pdf" with 2 becomes "out/label{2}.pdf", or "out/label[2].pdf" for a print copy;
// "out/label" becomes "out/label{2}".
QString TPrintObject::NumberedPath(const QString& path, int n, bool isItAPrintCopy) {
  const TPathParts parts = SplitPath(path);
  QString name = parts.name;
  if (!parts.extension.isEmpty())
    name.remove(name.indexOf(parts.extension), parts.extension.size());
  const QChar open = isItAPrintCopy ? u'[' : u'{';
  const QChar close = isItAPrintCopy ? u']' : u'}';
  return parts.folder + name + open + QString::number(n) + close + parts.extension;
}

QString TPrintObject::GetSaveAsFileMessage(const QString& fileType) {
  return FormatLangText(GetLangConst(QStringLiteral("cMsg744")), {fileType});
}

// A label gives its key from its own members and the record is ignored; without a label the key is
// built from the location and the record. Both ways must join the same parts in the same order, or
// AddTemplatesForLocation would not recognise its own templates.
QString TPrintObject::GetTemplateIDForPrintEngine(const TVisualLabel* visualLabel,
                                                  const TDataRec* DR, const QString& location,
                                                  int designIndex, TLocationKeyMemo* memo) {
  // Two labels of one name in two folders are two templates: the key is the whole location.
  const auto identity = [memo](const QString& path) {
    // The memo holds the location's part of the key without printer and file, so records that
    // differ only in those still share it.
    if (memo && memo->Made && memo->Location == path) return memo->Key;
    const QString expanded = ExpandFolderMacros(path.trimmed());
    QString key = expanded.isEmpty() ? QString() : QDir::cleanPath(expanded);
    if (memo) *memo = {true, path, key};
    return key;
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

// A template gets its quoted name as a heading even when it has no errors, and a blank line parts
// the blocks.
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

// esetWarning is also the answer when nothing was recorded, so it does not tell whether there is a
// problem at all.
TErrorUnitType TPrintObject::GetPrintSettingsMaxErrorType() const {
  for (const auto& t : PrintTemplates)
    if (const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint()))
      if (ps->ErrorUnitStorage.GetSeverity(kAnyErrorGroup) == esetError) return esetError;
  return esetWarning;
}

}  // namespace kp
