// The PDF kind on documents the program's own PDF output wrote: a record per QR code, page after
// page and row by row on a sheet, the field the codes go into, the barcode kind looked for,
// cancelling, and files that are no PDF or a damaged one.
#include "PrintDataTestSupport.h"

#include "foundation/Fonts.h"
#include "foundation/Result.h"
#include "model/requests/APIPrintOptions.h"
#include "print/job/PrintObject.h"
#include "print/settings/PrintSettings.h"
#include "printdata/ImportData.h"
#include "printdata/PdfBarcodeSourceLoader.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"

namespace kp {

namespace {

// Presses Cancel once the first page was read.
class CancelAfterFirstPage : public THeadlessUserInteraction {
 public:
  void ProgressIncPos(int, TProgressHandle) override { RequestProgressCancel(); }
};

class PdfBarcodeSourceTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    settings->UserSettings.FirstRun = false;
    objects.Barcodes();
    objects.PrinterList();
    objects.DrawParamsCache();
    objects.TemplateCache();
    objects.PrintPool();
    objects.PrintLayer();
    SetDefaultFontFamily(QStringLiteral("Liberation Sans"));
  }

  // A PDF of labels 30 × 30 mm, `across` × `down` to a sheet, each with a caption and a QR code
  // of its record's Code, printed by the PDF output of a print job.
  // A code of another symbology is drawn in a band 28 × 12 mm.
  QString PrintCodes(const QString& name, const QStringList& codes, int across = 1, int down = 1,
                     int barcodeType = 58) {
    TLabelTemplate source;
    source.SetGuid(name);
    TDesign& design = *source.Designs().First();
    TLabelPrintSettings& s = design.ActualPrintSettings();
    test::SetOneLabelPerPage(s, 30, 30);
    s.SetPaperWidth(30.0f * across);
    s.SetPaperHeight(30.0f * down);
    s.SetHorizontalCount(across);
    s.SetVerticalCount(down);
    s.SetPrintDirection(pdLeftToRightAndTopToBottom);
    auto caption = test::NewPlainElement(design, eltRoundRectangle, 2, 1, 26, 5,
                                         QStringLiteral("Liberation Sans"));
    caption->SetText(QStringLiteral("Parcel"));
    design.Elements().Add(std::move(caption));
    const bool qr = barcodeType == 58;
    auto code = test::NewPlainElement(design, eltBarcode, qr ? 5 : 1, qr ? 7 : 10, qr ? 20 : 28,
                                      qr ? 20 : 12, QStringLiteral("Liberation Sans"));
    code->SetBarcodeType(barcodeType);
    code->SetBarcodeShowText(false);
    code->SetText(QStringLiteral("#formula#[Code]"));
    design.Elements().Add(std::move(code));
    TVisualLabel label(&source);
    const QString location = TempPath(name + QStringLiteral(".ktpl"));
    label.SetLocation(location);
    EXPECT_EQ(label.SaveToLocation(location), QString());

    TDataRecords records;
    TFieldProps* codeField =
        fields->GetOrAddField(QStringLiteral("Code"), QString(), ptString, fptCatalogField);
    for (const QString& text : codes) {
      TDataRec* record = records.Add(std::make_unique<TDataRec>());
      record->SetValue(fields->label, location);
      record->SetValue(fields->PrintQuantity, QStringLiteral("1"));
      record->SetValue(codeField, text);
    }
    const QString pdf = TempPath(name + QStringLiteral(".pdf"));
    TPrintObject job(&records, nullptr);
    job.APIPrinter = kBuiltInPrinterPDF;
    job.EnableUI = false;
    job.APIOutputFile = pdf;
    job.APIPrintOptions = std::make_unique<TAPIPrintOptions>();
    job.APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
    EXPECT_EQ(job.FillPrintTemplates(), QString());
    EXPECT_EQ(job.FillPrintPages(true, false, job.CopiesPerLabel(), nullptr, false).ErrS,
              QString());
    QList<int> pages;
    for (int i = 0; i < static_cast<int>(job.PrintPages.size()); ++i) pages << i;
    QStringList saved;
    EXPECT_EQ(job.PrintPagesTo(printPDF, pages, saved), QString());
    EXPECT_EQ(saved, QStringList{pdf});
    return pdf;
  }

  TImportDataSource& AddPdf(const QString& path, int recognitionKind = 0) {
    TImportDataSource& source = AddSource(kinds->edtPDF, path);
    source.Recognition_BarcodeType = recognitionKind;
    return source;
  }
  QString Import() { return ImportData(context, 0, false); }
  // The codes one import of the file for that recognition kind reads, in the field UniqueCode.
  void ExpectCodes(const QString& path, int kind, const char* codes) {
    SCOPED_TRACE(path.toStdString() + " kind " + std::to_string(kind));
    context.ImportSettings->Items.clear();
    AddPdf(path, kind);
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(Column(QStringLiteral("UniqueCode")), codes);
  }
};

TEST_F(PdfBarcodeSourceTest, EachQRCodeOfTheDocumentGivesOneRecordInOrder) {
  const QString pages = PrintCodes(QStringLiteral("pages"), {"KP-001", "KP-002", "KP-003"});
  // Three labels of a sheet of two by two: one page, its codes by rows.
  const QString sheet = PrintCodes(QStringLiteral("sheet"), {"S-1", "S-2", "S-3"}, 2, 2);
  struct Case {
    QString path;
    int kind;
    const char* codes;
  };
  const Case cases[] = {
      {pages, 0, "KP-001|KP-002|KP-003"},     // any kind
      {pages, 2048, "KP-001|KP-002|KP-003"},  // QR Code
      {pages, 2048 | 16, "KP-001|KP-002|KP-003"},
      {pages, 16, ""},  // Code 128: none of that kind
      {sheet, 2048, "S-1|S-2|S-3"},
  };
  for (const Case& c : cases) ExpectCodes(c.path, c.kind, c.codes);

  // With data fields the codes go into the first one.
  context.ImportSettings->Items.clear();
  TImportDataSource& tracked = AddPdf(pages);
  for (const char* name : {"Tracking", "Other"}) {
    tracked.DataFields.push_back(std::make_unique<TFieldProps>());
    tracked.DataFields.back()->SetTemplateVarName(QString::fromLatin1(name));
  }
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Tracking")), "KP-001|KP-002|KP-003");
  ASSERT_EQ(tracked.DataFieldsLoadedFromSource.size(), 1u);
  EXPECT_EQ(tracked.DataFieldsLoadedFromSource[0]->TemplateVarName(), "Tracking");
}

// MSI and Plessey codes, which the reading library does not know, drawn by zint.
TEST_F(PdfBarcodeSourceTest, MsiAndPlesseyCodesAreReadByTheProgramsOwnReader) {
  const QString msi = PrintCodes(QStringLiteral("msi"), {"123456", "907"}, 1, 1, 47);
  const QString plessey = PrintCodes(QStringLiteral("plessey"), {"12AB", "C0F"}, 2, 1, 86);
  struct Case {
    QString path;
    int kind;
    const char* codes;
  };
  const Case cases[] = {
      {msi, 131072, "123456|907"},
      {msi, 0, "123456|907"},  // any kind
      {msi, 262144, ""},       // Plessey: none of that kind
      {plessey, 262144, "12AB|C0F"},
      {plessey, 131072 | 262144, "12AB|C0F"},
      {plessey, 2048, ""},
  };
  for (const Case& c : cases) ExpectCodes(c.path, c.kind, c.codes);
}

TEST_F(PdfBarcodeSourceTest, CancelKeepsTheCodesReadUntilThen) {
  const QString pdf = PrintCodes(QStringLiteral("three"), {"A-1", "A-2", "A-3"});
  objects.UserInteraction(std::make_unique<CancelAfterFirstPage>());
  AddPdf(pdf);
  EXPECT_EQ(Import(), kOperationCanceledByUser);
  EXPECT_EQ(Column(QStringLiteral("UniqueCode")), "A-1");
}

TEST_F(PdfBarcodeSourceTest, FilesThatAreNoPdfOrADamagedOne) {
  const QString pdf = PrintCodes(QStringLiteral("whole"), {"W-1"});
  const QString text = WriteFile(QStringLiteral("notes.pdf"), "Just some notes.\n");
  const QString damaged = WriteFile(QStringLiteral("damaged.pdf"),
                                    "%PDF-1.4\n1 0 obj\n<< /Type /Cat"
                                    "\x01\x02\xff");
  const QString missing = TempPath(QStringLiteral("missing.pdf"));
  struct Case {
    QString path;
    int kind;
    QString error;  // empty: read without error
  };
  const Case cases[] = {
      {text, 0, {}},  // no PDF: no records
      {damaged, 0,
       QStringLiteral("The PDF file \"%1\" is damaged and cannot be read.").arg(damaged)},
      {missing, 0, QStringLiteral("Cannot open the PDF file \"%1\": ").arg(missing)},
      {pdf, 524288, QStringLiteral("Barcodes of the recognition kind 524288 cannot be read.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    context.ImportSettings->Items.clear();
    AddPdf(c.path, c.kind);
    const QString error = Import();
    if (c.error.isEmpty())
      EXPECT_EQ(error, "");
    else
      EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    EXPECT_EQ(Count(), 0);
  }
}

}  // namespace
}  // namespace kp
