/*
 * Turns a label's JSON into a filled TLabelTemplate. LoadLabelTemplateFromFile picks a loader by
 * extension; the current form goes through ReadLabelFileJSON, clipboard text through
 * ParseJSONText, and both meet in LabelTemplateFromJSON. That function reads the version first,
 * then the root values and the sections through the helpers above it, and ends with the upgrade
 * and the version stamp. Helpers write straight into the template and report a fatal problem by
 * throwing, which the one catch turns into the returned text. The order matters: version and label
 * type steer how later sections are read.
 */
#include "template/LabelFileReader.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "model/settings/FolderMacros.h"
#include "template/LabelElementReader.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"
#include "template/OldLabelFile.h"
#include "template/TemplateUpgrade.h"

#include <QFile>

#include <cctype>

namespace kp {

namespace {

// Up to this version dates were written as UTC and are read without conversion.
constexpr int kLastVersionWithUTCDates = 2624;
// Before this version the print event scripts were kept at the root, for the first design.
constexpr int kFirstVersionWithDesignScripts = 1509;

// The key with its first letter in upper case (the older form's spelling).
QByteArray KeyOf(const char* key, bool capital) {
  // With capital set, "width" becomes "Width"; an empty key is left alone, since name[0] needs a
  // first letter.
  QByteArray name(key);
  if (capital && !name.isEmpty()) name[0] = static_cast<char>(std::toupper(name[0]));
  return name;
}

void ReadDesignBrush(const Json& obj, TDesign& design) {
  // A fill kind outside the five gives no fill.
  design.SetBrushType(ReadEnumOr(obj, "type", ebtGradientRadial, ebtClear));
  design.SetBrushColor1(ReadColor(obj, "color1", design.BrushColor1()));
  ReadIntInto(obj, "opacity", design, &TDesign::BrushOpacity1, &TDesign::SetBrushOpacity1);
}

void ReadLayers(const Json* array, TDesign& design) {
  TLabelLayers& layers = design.Layers();
  // Emptied before the check on the array, so a design without a layers array ends up with none
  // here and ReadDesign gives it the default layer.
  layers.Clear();
  if (!array) return;
  int position = 0;
  for (const Json& entry : *array) {
    // Elements refer to layers by position, so an entry that is no object still takes its place.
    TLabelLayer* layer = position < layers.Count()
                             ? layers.Items(position)
                             : layers.Add(std::make_unique<TLabelLayer>(&design));
    // Declared anew for each entry, so an entry without a name cannot inherit the previous one's;
    // an unnamed third entry becomes layer "3".
    QString name;
    ReadJSONStr(entry, "name", name, true);
    layer->SetName(name.isEmpty() ? QString::number(position + 1) : name);
    ReadBoolInto(entry, "conditionalVisibility", *layer, &TLabelLayer::ConditionalVisibility,
                 &TLabelLayer::SetConditionalVisibility);
    ReadTextInto(entry, "conditionalVisibilityFormula", *layer,
                 &TLabelLayer::ConditionalVisibilityFormula,
                 &TLabelLayer::SetConditionalVisibilityFormula);
    ++position;
  }
}

// Missing elements and malformed ones are treated differently: a missing key may trigger the early
// upgrade, a value that is not an array is passed over, and an entry that is not an object ends
// the whole load.
void ReadElements(const Json& designObj, TDesign& design, TLabelTemplate& label) {
  const Json* found = JSONMember(designObj, "elements");
  if (!found) {
    // A printer-language design without elements is upgraded at once; the version it stamps
    // governs the rest of the read.
    if (label.TemplateType() == ttPrinterLanguage) {
      const QString error = UpgradeLabelTemplate(label);
      if (!error.isEmpty()) throw TException(error);
    }
    return;
  }
  if (!found->is_array()) return;
  for (const Json& entry : *found) {
    if (!entry.is_object()) throw TException(QStringLiteral("No element"));
    // The element gets its design at construction because it is read before it joins the list; if
    // reading throws, the unique_ptr frees it and the design never holds a half-read element.
    auto element = std::make_unique<TLabelElement>(&design);
    ReadLabelElementJSON(entry, *element);
    design.Elements().Add(std::move(element));
  }
}

void ReadDesign(const Json& obj, TDesign& design, TLabelTemplate& label) {
  using D = TDesign;
  ReadEnumInto(obj, "type", dtForm, design, &D::DesignType, &D::SetDesignType);
  ReadTextInto(obj, "name", design, &D::Name, &D::SetName);
  ReadTextInto(obj, "guid", design, &D::Guid, &D::SetGuid);
  ReadTextInto(obj, "description", design, &D::Description, &D::SetDescription);
  ReadBoolInto(obj, "useCommonPrintSettings", design, &D::UseCommonPrintSettings,
               &D::SetUseCommonPrintSettings);
  ReadTextInto(obj, "printJobPrintSettings", design, &D::PrintJobPrintSettings,
               &D::SetPrintJobPrintSettings);
  ReadTextInto(obj, "printerScript", design, &D::PrinterScript, &D::SetPrinterScript);
  ReadTextInto(obj, "onBeforePrintScript", design, &D::OnBeforePrintScript,
               &D::SetOnBeforePrintScript);
  ReadTextInto(obj, "onAfterPrintScript", design, &D::OnAfterPrintScript,
               &D::SetOnAfterPrintScript);
  ReadTextInto(obj, "onBeforeFormShowScript", design, &D::OnBeforeFormShowScript,
               &D::SetOnBeforeFormShowScript);
  if (const Json* brush = JSONObjectMember(obj, "brush")) ReadDesignBrush(*brush, design);
  if (const Json* printSettings = JSONObjectMember(obj, "printSettings"))
    ReadLabelPrintSettings(*printSettings, design.PrintSettings(), false);
  // Layers before elements, so that each element's layer index is checked against them.
  ReadLayers(JSONArrayMember(obj, "layers"), design);
  ReadElements(obj, design, label);
  if (design.Layers().IsEmpty()) design.Layers().CreateDefaultLayer();
}

void ReadDesigns(const Json& root, TLabelTemplate& label) {
  TDesigns& designs = label.Designs();
  designs.Clear(true);
  if (const Json* array = JSONArrayMember(root, "designs")) {
    for (const Json& entry : *array) {
      if (!entry.is_object()) continue;
      // The design joins the list before it is read, so that an upgrade started by ReadElements,
      // which is given the whole label, can reach it.
      TDesign* design = designs.Add(std::make_unique<TDesign>(&label));
      ReadDesign(entry, *design, label);
    }
  }
  // Recorded before the default design is added; one line later the list would no longer be empty
  // and the flag would be lost.
  label.SetNoDesignInFile(designs.IsEmpty());
  if (designs.IsEmpty()) designs.CreateDefaultDesign();
}

void ReadMetaElement(const Json& obj, TMetaLabelStructureElement& entry) {
  using M = TMetaLabelStructureElement;
  entry.Clear();
  QString location;
  if (ReadJSONStr(obj, "labelLocation", location, true))
    entry.SetTemplateLocation(ExpandFolderMacros(location));
  ReadTextInto(obj, "formulaToGetLabelLocation", entry, &M::FormulaToGetTemplateName,
               &M::SetFormulaToGetTemplateName);
  ReadTextInto(obj, "groupFieldName", entry, &M::GroupFieldName, &M::SetGroupFieldName);
  ReadBoolInto(obj, "conditionalPrint", entry, &M::ConditionalPrint, &M::SetConditionalPrint);
  ReadTextInto(obj, "conditionalPrintFormula", entry, &M::ConditionalPrintFormula,
               &M::SetConditionalPrintFormula);
  ReadTextInto(obj, "printQuantityFormula", entry, &M::PrintQuantityFormula,
               &M::SetPrintQuantityFormula);
  // The marker is applied to the stored values after all reads, so it also reaches formulas whose
  // keys were missing; the location above is a path, not a formula, and gets none.
  entry.SetFormulaToGetTemplateName(
      SetContentTypeMarker(entry.FormulaToGetTemplateName(), ctFormula, true));
  entry.SetConditionalPrintFormula(
      SetContentTypeMarker(entry.ConditionalPrintFormula(), ctFormula, true));
  entry.SetPrintQuantityFormula(
      SetContentTypeMarker(entry.PrintQuantityFormula(), ctFormula, true));
}

void ReadMetaStructure(const Json& root, TMetaLabelStructure& meta) {
  // The position in this table is the section's index: "primary" at 2 fills meta.Items(2), so the
  // order must follow the sections of TMetaLabelStructure.
  static const char* const kSectionKeys[TMetaLabelStructure::kSectionCount] = {
      "startJob", "startGroup", "primary", "endGroup", "endJob"};
  meta.Clear();
  const Json* obj = JSONObjectMember(root, "metaStructure");
  if (!obj) return;
  for (int i = 0; i < TMetaLabelStructure::kSectionCount; ++i) {
    const Json* section = JSONArrayMember(*obj, kSectionKeys[i]);
    if (!section) continue;
    for (const Json& entry : *section)
      if (entry.is_object()) ReadMetaElement(entry, *meta.Items(i).AddNew());
  }
  meta.SetStructureType(ReadEnumOr(*obj, "type", mtstScript, mtstNormal));
  ReadTextInto(*obj, "script", meta, &TMetaLabelStructure::Script, &TMetaLabelStructure::SetScript);
  ReadBoolInto(*obj, "groupByLabel", meta, &TMetaLabelStructure::GroupByTemplate,
               &TMetaLabelStructure::SetGroupByTemplate);
}

void ReadDataEntrySettings(const Json& root, TPrintDataEntrySettings& settings) {
  using S = TPrintDataEntrySettings;
  settings.Clear();
  const Json* obj = JSONObjectMember(root, "printDataEntrySettings");
  if (!obj) return;
  ReadTextInto(*obj, "defaultPrintQuantity", settings, &S::DefaultPrintQuantity,
               &S::SetDefaultPrintQuantity);
  ReadBoolInto(*obj, "showPrintQuantityField", settings, &S::ShowPrintQuantityField,
               &S::SetShowPrintQuantityField);
  ReadBoolInto(*obj, "repeatDataEntry", settings, &S::RepeatDataEntry, &S::SetRepeatDataEntry);
  // Starting from "allInLabel" makes a missing key choose mode 0. A text matching none of the
  // three sets nothing and leaves the mode that Clear gave.
  QString mode = QStringLiteral("allInLabel");
  ReadJSONStr(*obj, "fieldDisplayMode", mode, true);
  mode = mode.trimmed();
  // Indexed by the mode's ordinal, so a new mode needs its text here at the same place; the loop
  // runs up to fdUserDefined and would otherwise read past the end.
  static const char* const kModes[] = {"allInLabel", "onlyEmpty", "userDefined"};
  for (int i = 0; i <= fdUserDefined; ++i)
    if (mode.compare(QLatin1String(kModes[i]), Qt::CaseInsensitive) == 0)
      settings.SetFieldDisplayMode(static_cast<TFieldDisplayMode>(i));
  if (const Json* fields = JSONArrayMember(*obj, "userDefinedFields")) {
    for (const Json& entry : *fields) {
      QString name;
      QString defaultValue;
      ReadJSONStr(entry, "name", name, true);
      if (name.isEmpty()) continue;
      ReadJSONStr(entry, "defaultValue", defaultValue, true);
      settings.UserDefinedFields.AddField(name, defaultValue);
    }
  }
}

void ReadRecordsMapping(const Json& root, TRecordsMapping& mapping) {
  mapping.Clear();
  const Json* obj = JSONObjectMember(root, "recordsMapping");
  if (!obj) return;
  mapping.SetMode(ReadEnumOr(*obj, "mode", rmmUnknown, rmmDefault));
  ReadIntInto(*obj, "parts", mapping, &TRecordsMapping::Parts, &TRecordsMapping::SetParts);
  ReadTextInto(*obj, "manualData", mapping, &TRecordsMapping::ManualData,
               &TRecordsMapping::SetManualData);
}

// A text other than "force" or "deny", in whatever letter case, counts as automatic, and so does a
// missing key.
TDataSourceUsage ReadUsage(const Json& obj, const char* key) {
  QString text;
  ReadJSONStr(obj, key, text, true);
  if (text.compare(QLatin1String("force"), Qt::CaseInsensitive) == 0) return dsuForce;
  if (text.compare(QLatin1String("deny"), Qt::CaseInsensitive) == 0) return dsuDeny;
  return dsuAuto;
}

void ReadUsages(const Json& root, TLabelTemplate& label) {
  const Json* obj = JSONObjectMember(root, "printDataSourcesUsage");
  // Stands in for a missing object so the three usages are still set, to dsuAuto, instead of
  // keeping the template's old values. It must live as long as the usage reference below.
  const Json empty = Json::object();
  const Json& usage = obj ? *obj : empty;
  label.SetEmbeddedPrintDataUsage(ReadUsage(usage, "embeddedPrintData"));
  label.SetImportDataUsage(ReadUsage(usage, "importData"));
  label.SetDataEntryUsage(ReadUsage(usage, "dataEntryWindow"));
}

// Unlike the Into readers, this hands a missing date on as empty text, so the caller's setter runs
// and replaces the date the template held.
TDateTime ReadDate(const Json& obj, const char* key, bool keepUTC) {
  QString text;
  ReadJSONStr(obj, key, text, true);
  return TextToDateTime(text, keepUTC);
}

}  // namespace

int ProgramVersionNumber() { return GetFileVersionNumber(); }

void ReadLabelPrintSettings(const Json& obj, TLabelPrintSettings& s, bool olderForm) {
  using P = TLabelPrintSettings;
  const auto key = [olderForm](const char* name) { return KeyOf(name, olderForm); };
  ReadSingleInto(obj, key("width"), s, &P::Width, &P::SetWidth);
  ReadSingleInto(obj, key("height"), s, &P::Height, &P::SetHeight);
  ReadSingleInto(obj, key("horizontalRadius"), s, &P::HorizontalRadius, &P::SetHorizontalRadius);
  ReadSingleInto(obj, key("verticalRadius"), s, &P::VerticalRadius, &P::SetVerticalRadius);
  ReadBoolInto(obj, key("autoPlacement"), s, &P::AutoPlacement, &P::SetAutoPlacement);
  ReadIntInto(obj, key("horizontalCount"), s, &P::HorizontalCount, &P::SetHorizontalCount);
  ReadIntInto(obj, key("verticalCount"), s, &P::VerticalCount, &P::SetVerticalCount);
  ReadSingleInto(obj, key("horizontalGap"), s, &P::HorizontalGap, &P::SetHorizontalGap);
  ReadSingleInto(obj, key("verticalGap"), s, &P::VerticalGap, &P::SetVerticalGap);
  ReadSingleInto(obj, key("marginsLeft"), s, &P::MarginsLeft, &P::SetMarginsLeft);
  ReadSingleInto(obj, key("marginsRight"), s, &P::MarginsRight, &P::SetMarginsRight);
  ReadSingleInto(obj, key("marginsTop"), s, &P::MarginsTop, &P::SetMarginsTop);
  ReadSingleInto(obj, key("marginsBottom"), s, &P::MarginsBottom, &P::SetMarginsBottom);
  ReadSingleInto(obj, key("paperWidth"), s, &P::PaperWidth, &P::SetPaperWidth);
  ReadSingleInto(obj, key("paperHeight"), s, &P::PaperHeight, &P::SetPaperHeight);
  ReadBoolInto(obj, key("landscapeOrientation"), s, &P::LandscapeOrientation,
               &P::SetLandscapeOrientation);
  // These two fall back to their first member when missing or unreadable.
  s.SetPrintDirection(ReadEnumOr(obj, key("printDirection"), pdTopToBottomAndLeftToRight,
                                 pdLeftToRightAndTopToBottom));
  s.SetPrinterSelectionMethod(
      ReadEnumOr(obj, key("printerSelectionMethod"), psmSelected, psmLastUsed));
  ReadTextInto(obj, key("selectedPrinter"), s, &P::SelectedPrinter, &P::SetSelectedPrinter);
  if (!olderForm) {
    // Held as an int until the range is checked: 40000 is refused and the current source stays,
    // where a direct cast to qint16 would give -25536.
    int source = s.PrinterDefaultSource();
    if (ReadJSONInt(obj, "printerDefaultSource", source, true) && source >= -32768 &&
        source <= 32767)
      s.SetPrinterDefaultSource(static_cast<qint16>(source));
    ReadTextInto(obj, "sourceLayoutLocation", s, &P::SourceLayoutLocation,
                 &P::SetSourceLayoutLocation);
  }
  // Run last, because the setters above take width, counts, gaps and margins one at a time and the
  // set is complete only here.
  s.ValidateAndAdjustParameters();
}

QString ReadLabelFileJSON(const QString& fileName, Json& obj) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  // readAll returns what it got even when reading broke off, so the error state is checked before
  // the bytes are used.
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return file.errorString();
  const QString failed = GetLangConst(QStringLiteral("cMsg253")) + u' ';
  int markLength = 0;
  const int marked = DetectByteOrderMark(bytes, markLength);
  // Only the UTF-8 mark is cut off for this test, so a file holding just that mark or white space
  // counts as empty, while a bare UTF-16 mark goes on to the next check.
  if ((marked == 65001 ? bytes.mid(markLength) : bytes).trimmed().isEmpty())
    return failed + QStringLiteral("The file is empty.");
  // JSON text in UTF-8 never holds a NUL byte; UTF-16 text of ASCII characters is full of them.
  if (marked == 1200 || marked == 1201 || bytes.contains('\0'))
    return failed + QStringLiteral("The file is not UTF-8 text (UTF-16?); label files are UTF-8.");
  QString reason;
  if (!ParseJSONTextWithReason(QString::fromUtf8(bytes), obj, reason))
    return failed + QStringLiteral("Error parsing JSON: ") + reason;
  if (!obj.is_object())
    return failed + QStringLiteral("Error parsing JSON: the file holds no JSON object.");
  return {};
}

QString LabelTemplateFromJSON(const Json* obj, TLabelTemplate& label) {
  if (!obj || !obj->is_object()) return QStringLiteral("Invalid JSON.");
  const Json& root = *obj;
  try {
    // Checked before the first setter runs, so a file that is not a label leaves the template
    // untouched. The value is compared exactly, letter case included.
    QString marker;
    if (!ReadJSONStr(root, "Kestrelpad", marker, true) || marker != QLatin1String("Label"))
      return QStringLiteral("Not a Kestrelpad label.");

    // A file without a version keeps the template's own number, which then decides the date
    // reading and the upgrade.
    int version = label.Version();
    ReadJSONInt(root, "version", version, true);
    label.SetVersion(version);
    // Kept apart because Version is overwritten with the program's number at the end, while this
    // one still tells which version the file had.
    label.SetVersionOnLoad(version);
    const bool keepUTC = version <= kLastVersionWithUTCDates;
    label.SetCreateDate(ReadDate(root, "createDate", keepUTC));
    label.SetModifiedDate(ReadDate(root, "modifiedDate", keepUTC));

    ReadTextInto(root, "guid", label, &TLabelTemplate::Guid, &TLabelTemplate::SetGuid);
    QString location;
    if (ReadJSONStr(root, "location", location, true)) {
      label.SetLocation(location);
      label.SetLocationOnLoad(location);
    }
    // Must come before ReadDesigns: ReadElements asks for the type to decide on the early upgrade
    // of a design without elements.
    ReadEnumInto(root, "labelType", ttUnknown, label, &TLabelTemplate::TemplateType,
                 &TLabelTemplate::SetTemplateType);
    ReadTextInto(root, "printJobPrintData", label, &TLabelTemplate::OldPrintJobFormat_PrintData,
                 &TLabelTemplate::SetOldPrintJobFormat_PrintData);
    ReadBoolInto(root, "storePrintDataInLabel", label, &TLabelTemplate::StorePrintDataInLabel,
                 &TLabelTemplate::SetStorePrintDataInLabel);

    if (const Json* printSettings = JSONObjectMember(root, "commonPrintSettings"))
      ReadLabelPrintSettings(*printSettings, label.CommonPrintSettings(), false);
    ReadDesigns(root, label);
    ReadMetaStructure(root, label.MetaLabelStructure());
    label.ImportSettings().FromJSON(JSONObjectMember(root, "importSettings"));
    ReadDataEntrySettings(root, label.PrintDataEntrySettings());
    ReadRecordsMapping(root, label.RecordsMapping());
    ReadUsages(root, label);
    ReadTextInto(root, "printData", label, &TLabelTemplate::PrintData,
                 &TLabelTemplate::SetPrintData);
    ReadTextInto(root, "onPrintPrepareScript", label, &TLabelTemplate::OnPrintPrepareScript,
                 &TLabelTemplate::SetOnPrintPrepareScript);

    // Asks the label, not the local version, since the early upgrade in ReadElements may have
    // raised it. A label still at 1508 takes its scripts from the root, one at 1509 does not.
    if (label.Version() < kFirstVersionWithDesignScripts && !label.Designs().IsEmpty()) {
      TDesign& first = *label.Designs().First();
      ReadTextInto(root, "onBeforePrintScript", first, &TDesign::OnBeforePrintScript,
                   &TDesign::SetOnBeforePrintScript);
      ReadTextInto(root, "onAfterPrintScript", first, &TDesign::OnAfterPrintScript,
                   &TDesign::SetOnAfterPrintScript);
    }

    // The upgrade needs the complete label and the version it was read with, so it comes after all
    // sections and before the program's number is set.
    const QString upgradeError = UpgradeLabelTemplate(label);
    if (!upgradeError.isEmpty()) return upgradeError;
    // Needed even though ReadLabelPrintSettings does the same: that ran only if the file had
    // common settings, and before the upgrade.
    label.CommonPrintSettings().ValidateAndAdjustParameters();
    label.SetVersion(ProgramVersionNumber());
    return {};
  } catch (...) {
    // Receives the TException of ReadElements and whatever else the helpers throw, so callers need
    // to check only the returned text.
    return CurrentExceptionMessage();
  }
}

QString LabelTemplateFromJSONText(const QString& text, TLabelTemplate& label) {
  Json obj;
  QString error;
  if (!ParseJSONText(text, obj, error) || !obj.is_object()) return QStringLiteral("Invalid JSON.");
  return LabelTemplateFromJSON(&obj, label);
}

QString LoadLabelTemplateFromJSONFile(const QString& fileName, TLabelTemplate& label) {
  Json obj;
  const QString error = ReadLabelFileJSON(fileName, obj);
  if (!error.isEmpty()) return error;
  return LabelTemplateFromJSON(&obj, label);
}

QString LoadLabelTemplateFromFile(const QString& fileName, TLabelTemplate& label) {
  // The last dot counts: "a.b.ktpz" gives ".ktpz". Without a dot the extension is empty, and a dot
  // in a folder name gives something like ".d/file"; both match nothing below and fall to the
  // current form.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString extension = dot < 0 ? QString() : fileName.mid(dot);
  if (extension == QLatin1String(".ktpz") || extension == QLatin1String(".ktoz"))
    return LoadLabelTemplateFromZip(fileName, label);
  if (extension == QLatin1String(".ktpj")) return LoadOldLabelTemplateFromJSONFile(fileName, label);
  return LoadLabelTemplateFromJSONFile(fileName, label);
}

}  // namespace kp
