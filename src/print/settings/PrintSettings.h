// Everything that decides how one design of one label template comes out on one printer: the
// printer and its kind, paper, margins, the label layout, offsets and bleed, the device-mode
// values, the options of the built-in PDF, image and Excel outputs, page range and copies; their
// JSON form and file, and the merge with a request's print options. The device side
// (TPrintSettingsDevice) and the label layout (TPrintSettingsLayout) work on these settings.
#pragma once

#include "model/requests/APIPrintOptions.h"
#include "model/requests/PrintChoices.h"
#include "model/settings/PageFormat.h"
#include "model/settings/PageLayoutSettings.h"
#include "model/settings/PaperSource.h"
#include "print/settings/ErrorUnitStorage.h"
#include "render/PrintTargetSettings.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace kp {

class TDataRec;
class TLabelPrintSettings;
class TVisualLabel;

enum TAPIPrinterType : std::uint8_t {
  printPrinter,
  printPDF,
  printExcel,
  printImages,
  printUnknown
};
enum TSaveAsImagesFormat : std::uint8_t { saifPNG, saifJPEG, saifBMP, saifEMF };

inline const QString kBuiltInPrinterPDF = QStringLiteral("KestrelpadBuildInPrinter_PDF");
inline const QString kBuiltInPrinterExcel = QStringLiteral("KestrelpadBuildInPrinter_Excel");
inline const QString kBuiltInPrinterImages = QStringLiteral("KestrelpadBuildInPrinter_Images");

// Lengths are millimetres unless named otherwise. Page size, margins, counts and gaps are of
// the upright paper; in landscape the device page is that paper turned. Not locked: the
// owner serialises access.
class TPrintSettings : public TPrintTargetSettings, public IPageLayoutSettings {
 public:
  explicit TPrintSettings(TVisualLabel* owner = nullptr);
  ~TPrintSettings() override;

  // Setting a different printer name recomputes PrinterType.
  QString PrinterName() const { return printerName_; }
  void SetPrinterName(const QString& value);
  QString DesignName() const { return designName_; }
  void SetDesignName(const QString& value) { designName_ = value; }
  bool OrientationIsLandscape() const { return orientationIsLandscape_; }
  void SetOrientationIsLandscape(bool value) { orientationIsLandscape_ = value; }

  // Every field with a default back to it; printer and design name, PrinterType, the lists,
  // page range, copies, collate, applyCopiesPerLabel, IsItANetworkPrinter, IsPrintJob and
  // PrintJobDpi stay.
  void InitParams();
  // Every field but Owner, StandartPageFormats and BuiltInPrintersForShow; the page formats
  // only unless keepPageFormats. Nothing for none.
  void Assign(const TPrintSettings* source, bool keepPageFormats);
  void Assign(const TPrintTargetSettings& source) override;

  void ToJSON(Json& json) const;
  QString ToJSON() const;  // compact, one line
  // Reads the keys present over the fields; error text "Error reading print settings: ...".
  QString FromJSON(const Json& json);
  QString FromJSON(const QString& jsonData);

  // The settings file in the print-settings folder: key, "_" design, "_" printer, the user's
  // suffix, ".json". Empty arguments take the settings' own names (the owner's key for the
  // template). Empty without an owner.
  QString GetFileName(const QString& printerName = QString(),
                      const QString& templateGuid = QString(),
                      const QString& designName = QString()) const;
  // Error texts, empty on success; failures are logged.
  QString LoadFromFile(const QString& printerName = QString(),
                       const QString& templateGuid = QString(),
                       const QString& designName = QString());
  // refreshCache also saves the template cache's copy; its failure is the result too.
  QString SaveToFile(const QString& printerName = QString(),
                     const QString& templateGuid = QString(), const QString& designName = QString(),
                     bool refreshCache = false);
  QString DeleteSettingsFile(const QString& printerName = QString(),
                             const QString& templateGuid = QString(),
                             const QString& designName = QString());

  // Page and label geometry of the owner's design of that name; nothing without it.
  QString ReadParamsFromTemplate(const QString& designName);
  // Every option the request set replaces the setting; landscape, then the printer, last.
  void MergeWithAPIPrintOptions(const TAPIPrintOptions& apiPrintOptions);
  void SetPrinterNameOrDefaultPrinterName();
  static QString GetDefaultPrinterName();
  // US Letter for a user who measures in inches, else A4.
  static TPointF DefaultPaperSize();
  int GetDefaultImagesDPI() const;

  bool IsPrinterTypeBuiltIn() const;
  bool IsSettingsEmpty() const;
  QString GetFileExtensionForPrinterType(bool withoutDot) const;
  QString PrinterNameForShow() const override {
    return GetPrinterNameForShowFromName(printerName_);
  }

  // Built-in printers and names.
  static TAPIPrinterType GetPrinterType(const QString& printerName);
  static TAPIPrinterType GetBuiltInPrinterType(const QString& printerName);
  static bool IsPrinterBuiltIn(const QString& printerName);
  static QString GetBuiltInPrinterName(TAPIPrinterType printerType);
  static QString GetBuiltInPrinterNameForShow(TAPIPrinterType printerType);
  static QStringList GetBuiltInPrintersForShow();
  static QString GetPrinterNameForShowFromName(const QString& printerName);
  static TAPIPrinterType GetPrinterTypeByPrinterNameForShow(const QString& printerNameForShow);
  static QString GetPrinterNameFromNameForShow(const QString& printerNameForShow);
  static TSaveAsImagesFormat GetImageFormatFromStr(const QString& text);
  static QString GetStrFromImageFormat(TSaveAsImagesFormat format);
  // True for two zeros, or within a limit that is not negative (no relative test against 0).
  static bool IsSizeEqToAnother(double size1, double size2, double relativeMaxDiff,
                                double absoluteMaxDiff);
  // The record's "printer" and "outputFile" lists: one entry per design, comma-separated.
  static QStringList GetPrinterNamesSpecifiedInDataRecord(const TDataRec* DR);
  static QString GetPrinterNameSpecifiedInDataRecord(const TDataRec* DR, int designIndex);
  static QStringList GetOutputFilesSpecifiedInDataRecord(const TDataRec* DR);
  static QString GetOutputFileSpecifiedInDataRecord(const TDataRec* DR, int designIndex);

  // The queue's media (the standard formats for a built-in or a missing printer), and its
  // paper sources (TPrintSettingsDevice).
  void GetPageFormats(TPageFormats& pageFormats) const;
  void GetPaperSources(TPaperSources& paperSources) const;
  // Computes DrawParams (TPrintSettingsDevice's metrics, then TPrintSettingsLayout's layout) and
  // checks the layout into ErrorUnitStorage; raises TException with the text of a printer
  // failure.
  void FillDrawParams();
  // The print settings of the owner's current design; none without an owner or design.
  const TLabelPrintSettings* CurrentDesignPrintSettings() const;

  // What a stock layout sets.
  void SetUsePrintOptionsFromTemplate(bool value) override { UsePrintOptionsFromTemplate = value; }
  void SetAutoPageMargins(bool value) override { AutoPageMargins = value; }
  void SetLayoutAutoPlacement(bool value) override { Layout_AutoPlacement = value; }
  void SetOrientationLandscape(bool landscape) override { SetOrientationIsLandscape(landscape); }
  bool IsOrientationLandscape() const override { return orientationIsLandscape_; }
  void SetPageSize(float xMm, float yMm) override { PageSize = {xMm, yMm}; }
  void SetPageMargins(float leftMm, float topMm, float rightMm, float bottomMm) override {
    PageMargins = {leftMm, topMm, rightMm, bottomMm};
  }
  void SetLayoutCount(int x, int y) override { Layout_Count = {x, y}; }
  void SetLayoutGap(float xMm, float yMm) override { Layout_Gap = {xMm, yMm}; }
  void SetLabelSizeX(float mm) override { LabelSizeX = mm; }
  void SetLabelSizeY(float mm) override { LabelSizeY = mm; }
  void SetLabelRadius(float xMm, float yMm) override { LabelRadius = {xMm, yMm}; }

  TAPIPrinterType PrinterType = printPrinter;
  TPointF PageSize;
  bool AutoPageMargins = true;
  TRectF PageMargins;  // left, top, right, bottom
  bool Layout_AutoPlacement = true;
  // Labels across and down; the draw parameters take 1 to kMaxLayoutCount of each.
  static constexpr int kMaxLayoutCount = 1000;
  TPoint Layout_Count;
  TPointF Layout_Gap;
  TPoint Layout_StartPrintingWith{1, 1};  // column and row from 1
  TPointF LabelRadius;
  QString LayoutLocation;
  TPrintDirection PrintDirection = pdLeftToRightAndTopToBottom;
  TPrinterSelectMethod PrinterSelectMethod = psmLastUsed;
  QString SelectedPrinter;
  bool UsePrintOptionsFromTemplate = true;
  bool RotateLabel180 = false;
  quint32 DevModeFieldsSupported = 0;  // 0: unknown
  // Device-mode values; 0 leaves the queue's own.
  qint16 Printer_DefaultSource = 0;
  qint16 Printer_PrintQuality = 0;
  qint16 Printer_YResolution = 0;
  qint16 Printer_Duplex = 0;  // 1 .. 3
  qint16 Printer_Color = 0;   // 1 .. 2
  TPageFormats PageFormats;
  TPageFormats StandartPageFormats;
  TPaperSources PaperSources;
  bool SaveAsImages_DPI_Auto = true;
  TSaveAsImagesFormat SaveAsImages_Format = saifPNG;
  bool SaveAsImages_EachLabelInASeparateImage = true;
  QString PrintToFile_NameFormula;
  QStringList BuiltInPrintersForShow;
  bool PDFPagesAsImages = false;
  bool PrintToPrnFile = false;
  bool GroupByLabelTemplate = true;
  int firstPage = 0;
  int lastPage = 0;
  int copies = 0;
  bool collate = false;
  bool applyCopiesPerLabel = false;
  bool IsItANetworkPrinter = false;
  bool IsPrintJob =
      false;  // read from a print job file: the device mode keeps page and orientation
  TPoint PrintJobDpi;
  TErrorUnitStorage ErrorUnitStorage;

 private:
  QString printerName_;
  QString designName_;
  bool orientationIsLandscape_ = false;
};

// The label's print settings for printing as the print layer's class; raises TException when
// the label was made before the print layer registered its settings.
TPrintSettings& GetPrintSettingsForPrint(TVisualLabel& label);

}  // namespace kp
