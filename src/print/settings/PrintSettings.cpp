/*
 * Gathers the settings of one print run from several sources: a JSON file per label, design,
 * printer and user, the label's template, API options or another settings object. Loading a file
 * starts from the defaults of InitParams, while JSON text and API options are laid over the values
 * already present. SetPrinterName keeps the printer type in step with the printer name, and many
 * later choices, such as resolution and file extension, depend on that type. FillDrawParams
 * belongs after the gathering: it empties the problem list and hands the values to the device and
 * layout helpers. Failures of reading, saving and deleting come back as error texts.
 */
#include "print/settings/PrintSettings.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "print/settings/DefaultPrinterName.h"
#include "print/settings/PrintSettingsCache.h"
#include "print/settings/PrintSettingsDevice.h"
#include "print/settings/PrintSettingsLayout.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelFileReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kp {

namespace {

// The lowest file version whose orientation is read from "landscape". Older files, and files
// without a readable version, are read from "orientationIsLandscape" instead.
constexpr int kLandscapeKeyVersion = 1517;

struct TBuiltInPrinter {
  TAPIPrinterType type;
  // Refers to the name constant and does not copy it, so the constant must live as long as the
  // table.
  const QString& name;
};
// Searched both from name to type and from type to name. A name without a row here is taken for a
// real printer. A new row also needs a case in GetBuiltInPrinterNameForShow, or its shown name is
// empty.
const TBuiltInPrinter kBuiltInPrinters[] = {
    {printPDF, kBuiltInPrinterPDF},
    {printExcel, kBuiltInPrinterExcel},
    {printImages, kBuiltInPrinterImages},
};

// A JSON number that reads back as the same Single: whole values as integers, others in the
// shortest text of the Single.
Json SingleJson(float value) {
  // The bound keeps the cast within 64 bits, and NaN and infinity fail the first test. 210.0f is
  // written as 210.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15f)
    return Json(static_cast<std::int64_t>(value));
  // Widening the Single directly would expose its binary rounding: 215.9f would appear as about
  // 215.899994. Its shortest text is "215.9", and that text read as a double is written as 215.9
  // again.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  double shortest = value;
  std::from_chars(text, end, shortest);
  return Json(shortest);
}

// Readers of one JSON object: a missing key leaves the field alone.
class TJsonFields {
 public:
  explicit TJsonFields(const Json& obj) : obj_(obj) {}

  const Json* Object(const char* key) const { return JSONObjectMember(obj_, key); }
  bool Text(const char* key, QString& value) const { return LenientJSONText(obj_, key, value); }
  void StrictInt(const char* key, int& value) const { StrictJSONInt(obj_, key, value); }
  bool LenientInt(const char* key, int& value) const {
    return LenientJSONInt(obj_, key, value, jvrText);
  }
  void LenientInt(const char* key, qint16& value) const {
    // Read into a wider integer first, then clamped, so that a large number does not wrap to a
    // negative one: 40000 is stored as 32767. When the read fails the field is not assigned.
    int v = value;
    if (LenientInt(key, v))
      value = static_cast<qint16>(std::clamp(v, int(std::numeric_limits<qint16>::min()),
                                             int(std::numeric_limits<qint16>::max())));
  }
  bool Bool(const char* key, bool& value) const {
    return LenientJSONBool(obj_, key, value, jvrText);
  }
  void Single(const char* key, float& value) const {
    if (double v = 0; LenientJSONDouble(obj_, key, v, jvrText)) value = static_cast<float>(v);
  }
  // An unreadable value keeps the field.
  void SingleOrKeep(const char* key, float& value) const {
    QString text;
    if (!Text(key, text)) return;
    // The exception is caught for this one key; let through, it would end FromJSON with all later
    // keys unread.
    try {
      value = static_cast<float>(StrToFloatLenient(text, true));
    } catch (...) {
      AddToLog(QStringLiteral("Error reading print settings \"%1\": %2")
                   .arg(QLatin1String(key), CurrentExceptionMessage()),
               lmtError);
    }
  }

 private:
  // Held by reference, so the JSON object must outlive the reader.
  const Json& obj_;
};

}  // namespace

// InitParams leaves the page formats and the shown printer names alone, so filling them once here
// is enough for later loads, which call InitParams again.
TPrintSettings::TPrintSettings(TVisualLabel* owner) : TPrintTargetSettings(owner) {
  TPrintSettingsDevice(*this).FillStandartPageFormats();
  BuiltInPrintersForShow = GetBuiltInPrintersForShow();
  InitParams();
}

TPrintSettings::~TPrintSettings() = default;

// Sets the name and derives PrinterType from it. An equal name returns early, so a type that was
// assigned directly stays until FillDrawParams derives it anew.
void TPrintSettings::SetPrinterName(const QString& value) {
  if (value == printerName_) return;
  printerName_ = value;
  PrinterType = GetPrinterType(value);
}

// Resets what a file or template describes. The printer and design names, the printer type, the
// page range, the copies with their options and the page format lists are left as they are, so
// they carry over into the next load unless it supplies them.
void TPrintSettings::InitParams() {
  orientationIsLandscape_ = false;
  LabelSizeX = 0;
  LabelSizeY = 0;
  DrawParams = TDrawParams();
  PageSize = {};
  AutoPageMargins = true;
  PageMargins = {};
  Layout_AutoPlacement = true;
  Layout_Count = {};
  Layout_Gap = {};
  Layout_StartPrintingWith = {1, 1};
  LabelRadius = {};
  LayoutLocation.clear();
  PrintDirection = pdLeftToRightAndTopToBottom;
  PrinterSelectMethod = psmLastUsed;
  SelectedPrinter.clear();
  PrintOffsetLeft = 0;
  PrintOffsetTop = 0;
  UsePrintOptionsFromTemplate = true;
  RotateLabel180 = false;
  DevModeFieldsSupported = 0;
  Printer_DefaultSource = 0;
  Printer_PrintQuality = 0;
  Printer_YResolution = 0;
  Printer_Duplex = 0;
  Printer_Color = 0;
  SaveAsImages_DPI_Auto = true;
  // For a real printer this reads DrawParams, so it must come after the reset above; otherwise the
  // resolution of the former printer would carry over.
  SaveAsImages_DPI = GetDefaultImagesDPI();
  SaveAsImages_Format = saifPNG;
  SaveAsImages_EachLabelInASeparateImage = true;
  PrintToFile_NameFormula = ContentTypeMarker(ctFormula);
  PDFPagesAsImages = false;
  PrintToPrnFile = false;
  GroupByLabelTemplate = true;
  BleedOffset = {};
}

// Chooses the full copy when the object behind the base reference is a TPrintSettings; any other
// kind supplies the base values only.
void TPrintSettings::Assign(const TPrintTargetSettings& source) {
  if (const auto* settings = dynamic_cast<const TPrintSettings*>(&source))
    Assign(settings, false);
  else
    TPrintTargetSettings::Assign(source);
}

// A null source and the object itself are ignored. With keepPageFormats this object's own
// PageFormats stay, while the paper sources are still copied.
void TPrintSettings::Assign(const TPrintSettings* source, bool keepPageFormats) {
  if (source == nullptr || source == this) return;
  TPrintTargetSettings::Assign(*source);
  DrawParams.Assign(source->DrawParams, false);
  SetPrinterName(source->PrinterName());
  SetDesignName(source->DesignName());
  orientationIsLandscape_ = source->orientationIsLandscape_;
  // Must follow SetPrinterName, which derives a type from the name; the copy then restores a type
  // the source held apart from its name.
  PrinterType = source->PrinterType;
  PageSize = source->PageSize;
  AutoPageMargins = source->AutoPageMargins;
  PageMargins = source->PageMargins;
  Layout_AutoPlacement = source->Layout_AutoPlacement;
  Layout_Count = source->Layout_Count;
  Layout_Gap = source->Layout_Gap;
  Layout_StartPrintingWith = source->Layout_StartPrintingWith;
  LabelRadius = source->LabelRadius;
  LayoutLocation = source->LayoutLocation;
  PrintDirection = source->PrintDirection;
  PrinterSelectMethod = source->PrinterSelectMethod;
  SelectedPrinter = source->SelectedPrinter;
  UsePrintOptionsFromTemplate = source->UsePrintOptionsFromTemplate;
  RotateLabel180 = source->RotateLabel180;
  DevModeFieldsSupported = source->DevModeFieldsSupported;
  Printer_DefaultSource = source->Printer_DefaultSource;
  Printer_PrintQuality = source->Printer_PrintQuality;
  Printer_YResolution = source->Printer_YResolution;
  Printer_Duplex = source->Printer_Duplex;
  Printer_Color = source->Printer_Color;
  if (!keepPageFormats) PageFormats.Assign(source->PageFormats);
  PaperSources.Assign(source->PaperSources);
  SaveAsImages_DPI_Auto = source->SaveAsImages_DPI_Auto;
  SaveAsImages_Format = source->SaveAsImages_Format;
  SaveAsImages_EachLabelInASeparateImage = source->SaveAsImages_EachLabelInASeparateImage;
  PrintToFile_NameFormula = source->PrintToFile_NameFormula;
  PDFPagesAsImages = source->PDFPagesAsImages;
  PrintToPrnFile = source->PrintToPrnFile;
  GroupByLabelTemplate = source->GroupByLabelTemplate;
  firstPage = source->firstPage;
  lastPage = source->lastPage;
  copies = source->copies;
  collate = source->collate;
  applyCopiesPerLabel = source->applyCopiesPerLabel;
  IsItANetworkPrinter = source->IsItANetworkPrinter;
  IsPrintJob = source->IsPrintJob;
  PrintJobDpi = source->PrintJobDpi;
  ErrorUnitStorage.Assign(source->ErrorUnitStorage);
}

void TPrintSettings::ToJSON(Json& json) const {
  const TAppSettings* settings = AppSettings();
  // FromJSON picks the orientation key by this number, so it has to be written. The program's own
  // version number is used when there are no settings or they hold none.
  json["version"] =
      settings && settings->ProgramVersion > 0 ? settings->ProgramVersion : ProgramVersionNumber();
  json["printerName"] = printerName_.toStdString();
  json["firstPage"] = firstPage;
  json["lastPage"] = lastPage;
  json["copies"] = copies;
  json["collate"] = collate;
  json["applyCopiesPerLabel"] = applyCopiesPerLabel;
  json["landscape"] = orientationIsLandscape_;
  json["pageSize"] = {{"width", SingleJson(PageSize.X)}, {"height", SingleJson(PageSize.Y)}};
  json["pageMargins"] = {{"left", SingleJson(PageMargins.Left)},
                         {"right", SingleJson(PageMargins.Right)},
                         {"top", SingleJson(PageMargins.Top)},
                         {"bottom", SingleJson(PageMargins.Bottom)}};
  json["bleed"] = {{"left", SingleJson(BleedOffset.Left)},
                   {"right", SingleJson(BleedOffset.Right)},
                   {"top", SingleJson(BleedOffset.Top)},
                   {"bottom", SingleJson(BleedOffset.Bottom)}};
  // For any other direction no key is written, and a reader then keeps the direction it has.
  if (PrintDirection == pdLeftToRightAndTopToBottom)
    json["printingDirection"] = "leftToRight";
  else if (PrintDirection == pdTopToBottomAndLeftToRight)
    json["printingDirection"] = "topToBottom";
  json["labelsLayout"] = {{"horizontalCount", Layout_Count.X},
                          {"verticalCount", Layout_Count.Y},
                          {"horizontalGap", SingleJson(Layout_Gap.X)},
                          {"verticalGap", SingleJson(Layout_Gap.Y)},
                          {"startPrintingWithColumn", Layout_StartPrintingWith.X},
                          {"startPrintingWithRow", Layout_StartPrintingWith.Y}};
  json["labelSize"] = {{"width", SingleJson(LabelSizeX)},
                       {"height", SingleJson(LabelSizeY)},
                       {"horizontalRadius", SingleJson(LabelRadius.X)},
                       {"verticalRadius", SingleJson(LabelRadius.Y)},
                       {"offsetLeft", SingleJson(PrintOffsetLeft)},
                       {"offsetTop", SingleJson(PrintOffsetTop)}};
  // groupByLabelTemplate is read, so it is written too: a saved file keeps the choice.
  json["other"] = {{"dpi", SaveAsImages_DPI},
                   {"imageFormat", GetStrFromImageFormat(SaveAsImages_Format).toStdString()},
                   {"oneImagePerLabel", SaveAsImages_EachLabelInASeparateImage},
                   {"labelsAsImagesInPdf", PDFPagesAsImages},
                   {"printToPrnFile", PrintToPrnFile},
                   {"duplexMode", Printer_Duplex},
                   {"colorMode", Printer_Color},
                   {"rotateLabel180", RotateLabel180},
                   {"groupByLabelTemplate", GroupByLabelTemplate}};
  json["usePrintOptionsFromTemplate"] = UsePrintOptionsFromTemplate;
  json["printerDefaultSource"] = Printer_DefaultSource;
  json["printerQuality"] = Printer_PrintQuality;
  json["printerYResolution"] = Printer_YResolution;
  // FromJSON switches both automatic modes off when it meets the margins and layout objects, which
  // are written above in every case. These two keys bring the real choice back.
  json["autoPageMargins"] = AutoPageMargins;
  json["autoLabelArrangement"] = Layout_AutoPlacement;
  // FromJSON expands the folder macros again, so the field holds a full path in memory and the
  // collapsed form in the file.
  json["layoutLocation"] = CollapseFolderMacros(LayoutLocation).toStdString();
  json["fileNameFormula"] = PrintToFile_NameFormula.toStdString();
}

QString TPrintSettings::ToJSON() const {
  Json json = Json::object();
  ToJSON(json);
  return JSONCompactText(json);
}

// Lays the keys over the present values without resetting first; LoadFromFile does the reset
// itself. If a step throws, the keys read before it stay applied and the error text is returned.
QString TPrintSettings::FromJSON(const Json& json) {
  try {
    const TJsonFields r(json);
    int version = -1;
    // A version that is missing or no integer becomes -1, which counts as older than
    // kLandscapeKeyVersion. The assignment also covers whatever a failed conversion left in the
    // variable.
    if (QString text; !r.Text("version", text) || !TryStrToInt(text, version)) version = -1;
    r.StrictInt("firstPage", firstPage);
    r.StrictInt("lastPage", lastPage);
    r.StrictInt("copies", copies);
    r.Bool("collate", collate);
    r.Bool("applyCopiesPerLabel", applyCopiesPerLabel);
    if (const Json* page = r.Object("pageSize")) {
      const TJsonFields p(*page);
      p.Single("width", PageSize.X);
      p.Single("height", PageSize.Y);
      // The sides give a first answer, 297 x 210 being landscape and 210 x 297 or a square not.
      // The explicit key is read afterwards so that it wins when present.
      orientationIsLandscape_ = PageSize.X > PageSize.Y;
    }
    r.Bool(version >= kLandscapeKeyVersion ? "landscape" : "orientationIsLandscape",
           orientationIsLandscape_);
    if (const Json* margins = r.Object("pageMargins")) {
      // Margins given in the JSON imply that they are meant to be used, so the automatic mode ends
      // here. "autoPageMargins" is read further down and can turn it on again, which is why that
      // key must stay after this block.
      AutoPageMargins = false;
      const TJsonFields m(*margins);
      m.Single("left", PageMargins.Left);
      m.Single("right", PageMargins.Right);
      m.Single("top", PageMargins.Top);
      m.Single("bottom", PageMargins.Bottom);
    }
    if (const Json* bleed = r.Object("bleed")) {
      const TJsonFields b(*bleed);
      b.SingleOrKeep("left", BleedOffset.Left);
      b.SingleOrKeep("right", BleedOffset.Right);
      b.SingleOrKeep("top", BleedOffset.Top);
      b.SingleOrKeep("bottom", BleedOffset.Bottom);
    }
    if (QString direction; r.Text("printingDirection", direction)) {
      // An unknown text matches neither branch and leaves the direction unchanged.
      if (direction == QLatin1String("leftToRight"))
        PrintDirection = pdLeftToRightAndTopToBottom;
      else if (direction == QLatin1String("topToBottom"))
        PrintDirection = pdTopToBottomAndLeftToRight;
    }
    if (const Json* layout = r.Object("labelsLayout")) {
      // The same rule as for the margins: a given layout ends automatic placement unless
      // "autoLabelArrangement", read later, says otherwise.
      Layout_AutoPlacement = false;
      const TJsonFields l(*layout);
      l.LenientInt("horizontalCount", Layout_Count.X);
      l.LenientInt("verticalCount", Layout_Count.Y);
      l.Single("horizontalGap", Layout_Gap.X);
      l.Single("verticalGap", Layout_Gap.Y);
      l.LenientInt("startPrintingWithColumn", Layout_StartPrintingWith.X);
      l.LenientInt("startPrintingWithRow", Layout_StartPrintingWith.Y);
    }
    if (const Json* size = r.Object("labelSize")) {
      const TJsonFields s(*size);
      s.Single("width", LabelSizeX);
      s.Single("height", LabelSizeY);
      s.Single("horizontalRadius", LabelRadius.X);
      s.Single("verticalRadius", LabelRadius.Y);
      s.Single("offsetLeft", PrintOffsetLeft);
      s.Single("offsetTop", PrintOffsetTop);
    }
    if (const Json* other = r.Object("other")) {
      const TJsonFields o(*other);
      // Without ending the automatic mode, FillDrawParams would replace the given resolution with
      // the default one.
      if (o.LenientInt("dpi", SaveAsImages_DPI)) SaveAsImages_DPI_Auto = false;
      QString text;
      // Here and in the two pairs below, the second key is tried only when the first yields no
      // value; ToJSON writes the first. A format text that is not recognised gives PNG.
      if (o.Text("imageFormat", text) || o.Text("saveAsImagesFormat", text))
        SaveAsImages_Format = GetImageFormatFromStr(text);
      if (!o.Bool("oneImagePerLabel", SaveAsImages_EachLabelInASeparateImage))
        o.Bool("eachLabelInASeparateImage", SaveAsImages_EachLabelInASeparateImage);
      if (!o.Bool("labelsAsImagesInPdf", PDFPagesAsImages))
        o.Bool("pdfPagesAsImages", PDFPagesAsImages);
      o.Bool("printToPrnFile", PrintToPrnFile);
      o.Bool("groupByLabelTemplate", GroupByLabelTemplate);
      o.LenientInt("duplexMode", Printer_Duplex);
      // The reader can deliver anything up to 32767, so numbers above the accepted range return to
      // 0, the value InitParams sets: 3 stays, 7 becomes 0. The colour mode is treated likewise
      // with 2 as its limit.
      if (Printer_Duplex > 3) Printer_Duplex = 0;
      o.LenientInt("colorMode", Printer_Color);
      if (Printer_Color > 2) Printer_Color = 0;
      o.Bool("rotateLabel180", RotateLabel180);
      // "printerDefaultSource" at the top level is read later and wins when both keys are present.
      o.LenientInt("defaultSource", Printer_DefaultSource);
    }
    // Goes through the setter so that PrinterType follows the name.
    if (QString name; r.Text("printerName", name)) SetPrinterName(name);
    // Here a missing key means false, whereas InitParams sets true; for most other keys a missing
    // one leaves the field alone.
    UsePrintOptionsFromTemplate = false;
    r.Bool("usePrintOptionsFromTemplate", UsePrintOptionsFromTemplate);
    r.LenientInt("printerDefaultSource", Printer_DefaultSource);
    r.LenientInt("printerQuality", Printer_PrintQuality);
    r.LenientInt("printerYResolution", Printer_YResolution);
    r.Bool("autoPageMargins", AutoPageMargins);
    r.Bool("autoLabelArrangement", Layout_AutoPlacement);
    if (QString location; r.Text("layoutLocation", location))
      LayoutLocation = ExpandFolderMacros(location);
    r.Text("fileNameFormula", PrintToFile_NameFormula);
  } catch (...) {
    return QStringLiteral("Error reading print settings: ") + CurrentExceptionMessage();
  }
  return {};
}

QString TPrintSettings::FromJSON(const QString& jsonData) {
  Json json;
  QString error;
  // Text that does not hold a JSON object is refused before a single field changes.
  if (!ParseJSONText(jsonData, json, error) || !json.is_object())
    return QStringLiteral("Error reading print settings: Error parsing JSON");
  return FromJSON(json);
}

// Builds label_design_printer plus the user's suffix and ".json"; label "abc", design "Front" and
// printer "Office" give abc_Front_Office.json for a user without a suffix. Each empty argument
// falls back to the object's own value. Without an owner the result is empty, and the callers
// treat that differently: loading takes the printer's defaults, saving fails and deleting does
// nothing.
QString TPrintSettings::GetFileName(const QString& printerName, const QString& templateGuid,
                                    const QString& designName) const {
  if (Owner() == nullptr) return {};
  const QString printer = SanitizeFileName(printerName.isEmpty() ? printerName_ : printerName,
                                           QStringLiteral("@"), true);
  // Every part is a plain name, so no key, design or printer can lead out of the folder.
  QString name = SanitizeFileName(
      templateGuid.isEmpty() ? Owner()->GetGuidOrHashOfNameIfNoGuid() : templateGuid,
      QStringLiteral("-"), true);
  const QString design = designName.isEmpty() ? designName_ : designName;
  if (!design.isEmpty()) name += u'_' + SanitizeFileName(design, QStringLiteral("-"), true);
  name += u'_' + printer;
  if (const TUser* user = CurrentUser()) name += user->GetFileNameSuffixIfIndependent();
  name += QStringLiteral(".json");
  const QString folder = Folders().PrintSettings;
  return IncludeTrailingDelimiter(ExpandFolderMacros(folder)) + name;
}

// Resets the fields, then reads the file, or the printer's default parameters when there is no
// file. An error text returned by FromJSON is passed on as it is; the logging below concerns
// exceptions.
QString TPrintSettings::LoadFromFile(const QString& printerName, const QString& templateGuid,
                                     const QString& designName) {
  InitParams();
  QString result;
  try {
    const QString fileName = GetFileName(printerName, templateGuid, designName);
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
      QString text;
      const QString error = ReadUtf8File(fileName, text);
      // Raised so that an unreadable file takes the same way as other exceptions: the text is
      // returned and, except on the first run, logged.
      if (!error.isEmpty()) throw TException(error);
      result = FromJSON(text);
    } else {
      result = TPrintSettingsDevice(*this).Printer_ReadDefaultParams();
    }
  } catch (...) {
    result = CurrentExceptionMessage();
    const TUserSettings* user = CurrentUserSettings();
    if (!(user && user->FirstRun))
      AddToLog(QStringLiteral("Error to load print settings: ") + result, lmtError);
  }
  // Covers a load that failed after the reset had set the page to zero as well as a file without a
  // usable page size. The outcome of this second call is dropped, so the caller still gets the
  // first error.
  if (PageSize.X < 1 || PageSize.Y < 1) TPrintSettingsDevice(*this).Printer_ReadDefaultParams();
  return result;
}

QString TPrintSettings::SaveToFile(const QString& printerName, const QString& templateGuid,
                                   const QString& designName, bool refreshCache) {
  // The name and type are replaced for a moment while the JSON is built, so they are remembered
  // here and put back on success and in the catch block alike. Saving for another printer thus
  // leaves this object on its own printer.
  const QString ownPrinter = printerName_;
  const TAPIPrinterType ownType = PrinterType;
  QString result;
  try {
    const QString fileName = GetFileName(printerName, templateGuid, designName);
    if (fileName.isEmpty())
      throw TException(QStringLiteral("The print settings belong to no label."));
    // The file names the printer it is for.
    if (!printerName.isEmpty()) SetPrinterName(printerName);
    Json json = Json::object();
    ToJSON(json);
    // Assigned directly, because SetPrinterName would derive the type from the name and lose a
    // type that was set separately. It happens before the file is written, since the JSON is
    // already complete.
    printerName_ = ownPrinter;
    PrinterType = ownType;
    const QString error = SaveJSONFile(fileName, json, jffCompactLine);
    if (!error.isEmpty()) throw TException(error);
    // The file is on disk by now, so a text returned from this step tells of the cache and not of
    // the file. The lock spans both fetching the cache and using it. Owner() is not null here,
    // because GetFileName gave a name.
    if (refreshCache) {
      const TProgramLock lock(ProgramCriticalSection());
      // The cache logs its own failure.
      if (IPrintSettingsCache* cache = PrintSettingsCache())
        result = cache->SavePrintSettings(Owner()->Location(),
                                          designName.isEmpty() ? designName_ : designName, *this,
                                          printerName.isEmpty() ? printerName_ : printerName);
    }
  } catch (...) {
    printerName_ = ownPrinter;
    PrinterType = ownType;
    result = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save print settings: ") + result, lmtError);
  }
  return result;
}

// A file that does not exist, or an object without an owner, counts as success and gives an empty
// text. The lock is held from building the name to removing the file.
QString TPrintSettings::DeleteSettingsFile(const QString& printerName, const QString& templateGuid,
                                           const QString& designName) {
  try {
    const TProgramLock lock(ProgramCriticalSection());
    const QString fileName = GetFileName(printerName, templateGuid, designName);
    QFile file(fileName);
    if (!fileName.isEmpty() && file.exists() && !file.remove())
      throw TException(file.errorString());
  } catch (...) {
    const QString result = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to delete print settings: ") + result, lmtError);
    return result;
  }
  return {};
}

// Null as soon as a link is missing: no owner, no current design or a design without a source. The
// result points into the design's source, so the caller does not own it and must not keep it
// beyond that source.
const TLabelPrintSettings* TPrintSettings::CurrentDesignPrintSettings() const {
  if (Owner() == nullptr) return nullptr;
  const TVisualDesign* design = Owner()->GetDesign();
  return design && design->Source ? &design->Source->ActualPrintSettings() : nullptr;
}

// Copies the print settings of the named design into the fields. Without an owner, or when the
// design or its source is missing, nothing changes and the empty result is the same as on success.
QString TPrintSettings::ReadParamsFromTemplate(const QString& designName) {
  if (Owner() == nullptr) return {};
  const TVisualDesign* design = Owner()->GetDesignByName(designName);
  if (design == nullptr || design->Source == nullptr) return {};
  const TLabelPrintSettings& s = design->Source->ActualPrintSettings();
  const bool landscape = s.LandscapeOrientation();
  SetOrientationIsLandscape(landscape);
  // Landscape exchanges the stored paper sides: 210 wide and 297 high becomes X 297 and Y 210. The
  // size of the label itself is taken over without an exchange.
  PageSize = landscape ? TPointF{s.PaperHeight(), s.PaperWidth()}
                       : TPointF{s.PaperWidth(), s.PaperHeight()};
  PrintDirection = s.PrintDirection();
  LabelSizeX = s.Width();
  LabelSizeY = s.Height();
  LabelRadius = {s.HorizontalRadius(), s.VerticalRadius()};
  const TUserSettings* user = CurrentUserSettings();
  // The label decides about the printer unless the user's settings say otherwise. When the user
  // decides, Printer_DefaultSource keeps its value, as the paper source is taken only along with
  // the label's printer.
  if (user == nullptr || user->UsePrinterSelectMethodFromLabel) {
    PrinterSelectMethod = s.PrinterSelectionMethod();
    SelectedPrinter = s.SelectedPrinter();
    Printer_DefaultSource = s.PrinterDefaultSource();
  } else {
    // A stored number above psmSelected is treated as psmSelected.
    PrinterSelectMethod =
        static_cast<TPrinterSelectMethod>(std::min<int>(user->PrinterSelectMethod, psmSelected));
    SelectedPrinter = user->SelectedPrinter;
  }
  if (landscape) {
    // The braces fill left, top, right, bottom, and the exchange of axes must match that of the
    // page. Stored margins of left 5, top 10, right 6 and bottom 12 become left 10, top 5, right
    // 12 and bottom 6; a grid of 2 across and 5 down becomes 5 across and 2 down.
    PageMargins = {s.MarginsTop(), s.MarginsLeft(), s.MarginsBottom(), s.MarginsRight()};
    Layout_Count = {s.VerticalCount(), s.HorizontalCount()};
    Layout_Gap = {s.VerticalGap(), s.HorizontalGap()};
  } else {
    PageMargins = {s.MarginsLeft(), s.MarginsTop(), s.MarginsRight(), s.MarginsBottom()};
    Layout_Count = {s.HorizontalCount(), s.VerticalCount()};
    Layout_Gap = {s.HorizontalGap(), s.VerticalGap()};
  }
  LayoutLocation = s.SourceLayoutLocation();
  // One switch of the template governs both the margins and the placement. With automatic
  // placement the gaps just copied are dropped.
  AutoPageMargins = s.AutoPlacement();
  Layout_AutoPlacement = s.AutoPlacement();
  if (Layout_AutoPlacement) Layout_Gap = {};
  // One side below 1 is enough to replace both sides.
  if (PageSize.X < 1 || PageSize.Y < 1) PageSize = DefaultPaperSize();
  return {};
}

// Overwrites just the fields whose option carries a value, so everything else keeps what the file
// or template gave. Unlike in FromJSON, given margins, counts or a resolution do not end the
// automatic modes; these have options of their own and must be sent along.
void TPrintSettings::MergeWithAPIPrintOptions(const TAPIPrintOptions& o) {
  const auto take = [](const auto& option, auto& field) {
    if (option.HasValue) field = option.Value;
  };
  take(o.FirstPage, firstPage);
  take(o.LastPage, lastPage);
  take(o.Copies, copies);
  take(o.Collate, collate);
  take(o.ApplyCopiesPerLabel, applyCopiesPerLabel);
  take(o.PageSize.Width, PageSize.X);
  take(o.PageSize.Height, PageSize.Y);
  take(o.PageMargins.Auto, AutoPageMargins);
  take(o.PageMargins.Left, PageMargins.Left);
  take(o.PageMargins.Right, PageMargins.Right);
  take(o.PageMargins.Top, PageMargins.Top);
  take(o.PageMargins.Bottom, PageMargins.Bottom);
  // Only 1 selects top to bottom; every other number means left to right.
  if (o.PrintingDirection.HasValue)
    PrintDirection =
        o.PrintingDirection.Value == 1 ? pdTopToBottomAndLeftToRight : pdLeftToRightAndTopToBottom;
  take(o.LabelsLayout.AutoPlacement, Layout_AutoPlacement);
  take(o.LabelsLayout.HorizontalCount, Layout_Count.X);
  take(o.LabelsLayout.VerticalCount, Layout_Count.Y);
  take(o.LabelsLayout.HorizontalGap, Layout_Gap.X);
  take(o.LabelsLayout.VerticalGap, Layout_Gap.Y);
  take(o.LabelsLayout.StartPrintingWithColumn, Layout_StartPrintingWith.X);
  take(o.LabelsLayout.StartPrintingWithRow, Layout_StartPrintingWith.Y);
  take(o.LabelSize.Width, LabelSizeX);
  take(o.LabelSize.Height, LabelSizeY);
  take(o.LabelSize.HorizontalRadius, LabelRadius.X);
  take(o.LabelSize.VerticalRadius, LabelRadius.Y);
  take(o.LabelSize.OffsetLeft, PrintOffsetLeft);
  take(o.LabelSize.OffsetTop, PrintOffsetTop);
  take(o.Other.DPI, SaveAsImages_DPI);
  take(o.DPIAuto, SaveAsImages_DPI_Auto);
  if (o.Other.ImageFormat.HasValue)
    SaveAsImages_Format = GetImageFormatFromStr(o.Other.ImageFormat.Value);
  take(o.Other.OneImagePerLabel, SaveAsImages_EachLabelInASeparateImage);
  take(o.Other.PDFPagesAsImages, PDFPagesAsImages);
  take(o.Other.PrintToPrnFile, PrintToPrnFile);
  take(o.Other.GroupByLabelTemplate, GroupByLabelTemplate);
  take(o.Other.RotateLabel180, RotateLabel180);
  if (o.Other.DuplexMode.HasValue) Printer_Duplex = static_cast<qint16>(o.Other.DuplexMode.Value);
  if (o.Other.ColorMode.HasValue) Printer_Color = static_cast<qint16>(o.Other.ColorMode.Value);
  if (o.Other.DefaultSource.HasValue)
    Printer_DefaultSource = static_cast<qint16>(o.Other.DefaultSource.Value);
  // The setters are used for the orientation and the printer name; for the name this brings
  // PrinterType up to date as well.
  if (o.Landscape.HasValue) SetOrientationIsLandscape(o.Landscape.Value);
  if (o.PrinterName.HasValue) SetPrinterName(o.PrinterName.Value);
}

// Sizes are in millimetres: users working in inches get 8.5 x 11 inches, which is 215.9 x 279.4,
// and everyone else, also when there are no user settings, gets A4.
TPointF TPrintSettings::DefaultPaperSize() {
  const TUserSettings* user = CurrentUserSettings();
  if (user && user->UnitOfLengthClass.UnitOfLength() == uolInch) return {215.9f, 279.4f};
  return {210, 297};
}

// A registered lookup has the last word, even if its name is empty; CUPS is asked only when none
// is registered.
QString TPrintSettings::GetDefaultPrinterName() {
  if (const TGetDefaultPrinterName* lookup = DefaultPrinterNameLookup())
    return lookup->PrinterName();
  return CupsDefaultPrinterName();
}

// Picks the printer by the selection method of the label or of the user. If the label should
// decide but has no design settings, no method applies and the present name is kept. Whatever
// happens, a name that is still empty at the end is replaced by the default printer's.
void TPrintSettings::SetPrinterNameOrDefaultPrinterName() {
  const TUserSettings* user = CurrentUserSettings();
  const bool fromLabel = user == nullptr || user->UsePrinterSelectMethodFromLabel;
  const TLabelPrintSettings* label = fromLabel ? CurrentDesignPrintSettings() : nullptr;
  if (!fromLabel || label) {
    // When label is null here, fromLabel is false, which in turn means that user is set; the
    // condition above must keep that guarantee for the uses of user below. The cap brings larger
    // stored numbers to a method the switch handles.
    const TPrinterSelectMethod method = label ? label->PrinterSelectionMethod()
                                              : static_cast<TPrinterSelectMethod>(std::min<int>(
                                                    user->PrinterSelectMethod, psmSelected));
    switch (method) {
      case psmLastUsed:
        try {
          // The lock is taken before the cache pointer is fetched and held through the call, since
          // the cache is used under the program-wide critical section.
          const TProgramLock lock(ProgramCriticalSection());
          IPrintSettingsCache* cache = PrintSettingsCache();
          const TVisualDesign* design = Owner() ? Owner()->GetDesign() : nullptr;
          if (cache && design)
            SetPrinterName(cache->GetLastUsedPrinter(Owner()->Location(), design->Source->Name()));
        } catch (...) {
          // The printer named so far stays.
          AddToLog(
              QStringLiteral("The last used printer cannot be taken: ") + CurrentExceptionMessage(),
              lmtError);
        }
        break;
      case psmAlwaysDefault:
        SetPrinterName(GetDefaultPrinterName());
        break;
      case psmSelected:
        SetPrinterName(label ? label->SelectedPrinter() : user->SelectedPrinter);
        break;
    }
  }
  // Also catches a last used or selected printer whose name came back empty.
  if (printerName_.isEmpty()) SetPrinterName(GetDefaultPrinterName());
}

void TPrintSettings::GetPageFormats(TPageFormats& pageFormats) const {
  TPrintSettingsDevice::GetPageFormats(printerName_, StandartPageFormats, pageFormats);
}

void TPrintSettings::GetPaperSources(TPaperSources& paperSources) const {
  TPrintSettingsDevice::GetPaperSources(printerName_, paperSources);
}

// Derives the values needed for drawing, in a fixed order: type, resolution, device metrics,
// layout. Run it again after changing the printer or the page, since the results are not refreshed
// by the setters shown here.
void TPrintSettings::FillDrawParams() {
  PrinterType = GetPrinterType(printerName_);
  // A real printer works with the automatic resolution, so one given by JSON or the API lasts only
  // for the built-in printers.
  if (PrinterType == printPrinter) SaveAsImages_DPI_Auto = true;
  if (SaveAsImages_DPI_Auto) SaveAsImages_DPI = GetDefaultImagesDPI();
  // Emptied before the early return, so that a label of another template type does not keep the
  // problems of an earlier run.
  ErrorUnitStorage.Clear();
  if (Owner() && Owner()->TemplateType() != ttNormal) return;
  TPrintSettingsDevice(*this).FillMetrics();
  // Repeated because the default for a real printer comes from DrawParams.DpiX, which belongs to
  // the metrics. If it was 0 before and is 600 now, the first call gave 203 and this one gives
  // 600.
  if (SaveAsImages_DPI_Auto) SaveAsImages_DPI = GetDefaultImagesDPI();
  TPrintSettingsLayout(*this).Fill();
}

int TPrintSettings::GetDefaultImagesDPI() const {
  switch (PrinterType) {
    case printPDF:
    case printExcel:
      return 720;
    case printImages:
      return 600;
    default:
      // A DpiX of 0 or 1 is not taken as a resolution; 203 is used instead.
      return DrawParams.DpiX > 1 ? DrawParams.DpiX : 203;
  }
}

bool TPrintSettings::IsPrinterTypeBuiltIn() const {
  return PrinterType == printPDF || PrinterType == printExcel || PrinterType == printImages;
}

// Tests for the exact zeros that InitParams leaves. One value other than zero among the page size,
// label counts and label size makes the settings count as filled; margins, gaps and the printer
// have no say.
bool TPrintSettings::IsSettingsEmpty() const {
  return PageSize.X == 0 && PageSize.Y == 0 && Layout_Count.X == 0 && Layout_Count.Y == 0 &&
         LabelSizeX == 0 && LabelSizeY == 0;
}

QString TPrintSettings::GetFileExtensionForPrinterType(bool withoutDot) const {
  QString extension;
  switch (PrinterType) {
    case printPDF:
      extension = QStringLiteral("pdf");
      break;
    case printExcel:
      extension = QStringLiteral("xlsx");
      break;
    case printImages:
      extension = GetStrFromImageFormat(SaveAsImages_Format);
      break;
    default:
      break;
  }
  // A real printer has no extension, and the test for empty keeps a lone dot from being returned.
  // For PNG images the result is ".png", or "png" with withoutDot.
  return withoutDot || extension.isEmpty() ? extension : u'.' + extension;
}

// Turns "not built in" into a real printer, so every name outside the table, the empty one
// included, gives printPrinter.
TAPIPrinterType TPrintSettings::GetPrinterType(const QString& printerName) {
  const TAPIPrinterType type = GetBuiltInPrinterType(printerName);
  return type == printUnknown ? printPrinter : type;
}

// Spaces around the name are ignored but its case counts; the search by shown name below does the
// opposite.
TAPIPrinterType TPrintSettings::GetBuiltInPrinterType(const QString& printerName) {
  const QString name = printerName.trimmed();
  for (const TBuiltInPrinter& printer : kBuiltInPrinters)
    if (name == printer.name) return printer.type;
  return printUnknown;
}

bool TPrintSettings::IsPrinterBuiltIn(const QString& printerName) {
  return GetBuiltInPrinterType(printerName) != printUnknown;
}

QString TPrintSettings::GetBuiltInPrinterName(TAPIPrinterType printerType) {
  for (const TBuiltInPrinter& printer : kBuiltInPrinters)
    if (printer.type == printerType) return printer.name;
  return {};
}

// These names come from the language texts and are meant for display. GetBuiltInPrinterType
// recognises the fixed names of kBuiltInPrinters, so convert a shown name with
// GetPrinterNameFromNameForShow before using it as a printer name.
QString TPrintSettings::GetBuiltInPrinterNameForShow(TAPIPrinterType printerType) {
  switch (printerType) {
    case printPDF:
      return GetLangConst(QStringLiteral("cMsg247")) + QStringLiteral(" PDF");
    case printExcel:
      return GetLangConst(QStringLiteral("cMsg247")) + QStringLiteral(" Excel");
    case printImages:
      return GetLangConst(QStringLiteral("cMsg274"));
    default:
      return {};
  }
}

QStringList TPrintSettings::GetBuiltInPrintersForShow() {
  QStringList names;
  for (const TBuiltInPrinter& printer : kBuiltInPrinters)
    names.append(GetBuiltInPrinterNameForShow(printer.type));
  return names;
}

QString TPrintSettings::GetPrinterNameForShowFromName(const QString& printerName) {
  const TAPIPrinterType type = GetBuiltInPrinterType(printerName);
  return type == printUnknown ? printerName : GetBuiltInPrinterNameForShow(type);
}

// Compares with the names in the language in use at the time of the call, so a name shown earlier
// in another language may be taken for a real printer.
TAPIPrinterType TPrintSettings::GetPrinterTypeByPrinterNameForShow(
    const QString& printerNameForShow) {
  for (const TBuiltInPrinter& printer : kBuiltInPrinters)
    if (printerNameForShow.compare(GetBuiltInPrinterNameForShow(printer.type),
                                   Qt::CaseInsensitive) == 0)
      return printer.type;
  return printPrinter;
}

// The way back from GetPrinterNameForShowFromName. A name that matches no built-in printer is
// returned unchanged.
QString TPrintSettings::GetPrinterNameFromNameForShow(const QString& printerNameForShow) {
  const TAPIPrinterType type = GetPrinterTypeByPrinterNameForShow(printerNameForShow);
  return type == printPrinter ? printerNameForShow : GetBuiltInPrinterName(type);
}

// Case does not matter. Any text outside the three names, "jpg" and the empty text included, gives
// PNG.
TSaveAsImagesFormat TPrintSettings::GetImageFormatFromStr(const QString& text) {
  const QString lower = text.toLower();
  if (lower == QLatin1String("jpeg")) return saifJPEG;
  if (lower == QLatin1String("bmp")) return saifBMP;
  if (lower == QLatin1String("emf")) return saifEMF;
  return saifPNG;
}

QString TPrintSettings::GetStrFromImageFormat(TSaveAsImagesFormat format) {
  switch (format) {
    case saifJPEG:
      return QStringLiteral("jpeg");
    case saifBMP:
      return QStringLiteral("bmp");
    case saifEMF:
      return QStringLiteral("emf");
    default:
      return QStringLiteral("png");
  }
}

// Meeting one of the two tolerances is enough, and a negative tolerance switches its test off.
// With 0.01 relative, 210 and 209 match, as they differ by about 0.0048; 10 and 9.5 differ by
// about 0.053 and match only through an absolute tolerance such as 1. The relative test measures
// against size2 and is skipped when that is zero. Both comparisons are strict.
bool TPrintSettings::IsSizeEqToAnother(double size1, double size2, double relativeMaxDiff,
                                       double absoluteMaxDiff) {
  if (size1 == 0 && size2 == 0) return true;
  if (relativeMaxDiff >= 0 && size2 != 0 && std::abs(size1 / size2 - 1) < relativeMaxDiff)
    return true;
  return absoluteMaxDiff >= 0 && std::abs(size1 - size2) < absoluteMaxDiff;
}

namespace {

QStringList RecordList(const TDataRec* DR, TFieldProps* field, bool printerNames) {
  if (DR == nullptr || field == nullptr || !DR->IsValFilled(field)) return {};
  // Empty parts are kept because the position in the list stands for the design: the output files
  // "a.pdf,,b.pdf" give three entries, the middle one empty.
  QStringList parts = DR->GetValue(field).toString().trimmed().split(u',');
  for (QString& part : parts) {
    part = part.trimmed();
    // Two translations in this order: the API's name to a printer name, then a built-in printer's
    // shown name to its fixed one.
    if (printerNames)
      part = TPrintSettings::GetPrinterNameFromNameForShow(TAPIParams::APINameToPrinterName(part));
  }
  return parts;
}

// A design beyond the end of the list shares the first entry: with "A,B", index 1 gives B and
// index 2 gives A. An empty list or a negative index gives an empty text.
QString EntryForDesign(const QStringList& list, int designIndex) {
  if (list.isEmpty() || designIndex < 0) return {};
  return designIndex < list.size() ? list[designIndex] : list.front();
}

}  // namespace

QStringList TPrintSettings::GetPrinterNamesSpecifiedInDataRecord(const TDataRec* DR) {
  // Without the main fields a null field is passed, for which RecordList returns an empty list.
  return RecordList(DR, AllFieldsMain() ? AllFieldsMain()->printer : nullptr, true);
}

QString TPrintSettings::GetPrinterNameSpecifiedInDataRecord(const TDataRec* DR, int designIndex) {
  return EntryForDesign(GetPrinterNamesSpecifiedInDataRecord(DR), designIndex);
}

QStringList TPrintSettings::GetOutputFilesSpecifiedInDataRecord(const TDataRec* DR) {
  return RecordList(DR, AllFieldsMain() ? AllFieldsMain()->outputFile : nullptr, false);
}

QString TPrintSettings::GetOutputFileSpecifiedInDataRecord(const TDataRec* DR, int designIndex) {
  return EntryForDesign(GetOutputFilesSpecifiedInDataRecord(DR), designIndex);
}

TPrintSettings& GetPrintSettingsForPrint(TVisualLabel& label) {
  // The pointer form of the cast yields null for another kind of settings, so the failure can be
  // raised with a readable text. The reference returned is the label's own object, and changes
  // made through it reach the label.
  auto* settings = dynamic_cast<TPrintSettings*>(&label.PrintSettingsForPrint());
  if (settings == nullptr)
    throw TException(
        QStringLiteral("The label was made before the print settings were registered."));
  return *settings;
}

}  // namespace kp
