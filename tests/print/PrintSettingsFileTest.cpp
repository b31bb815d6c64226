/*
 * Checks print settings from their JSON form through their file on disk to their use in printing.
 * Many tests build TPrintSettings on a label and depend on order: the printer and design names are
 * parts of the file name, so they are set before saving or loading. Others fill the settings from
 * a label's design, lay request options over them, or let the printer be chosen from the label,
 * the user or a cache of last used printers. The tests change the fixture's user settings and
 * program objects on the way, and the calls that follow see those changes.
 */
#include "PrintTestSupport.h"

#include "model/data/DataRec.h"
#include "model/settings/JsonFile.h"
#include "model/settings/PrinterNames.h"
#include "print/settings/PrintSettingsCache.h"

#include <QDir>

namespace kp {

namespace {

class PrintSettingsFileTest : public PrintTest {
 protected:
  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static Json Parse(const QString& text) {
    Json json;
    QString error;
    // A parse error marks the test as failed but does not stop it, so the caller still gets a Json
    // value back.
    EXPECT_TRUE(ParseJSONText(text, json, error)) << text.toStdString();
    return json;
  }
};

TEST_F(PrintSettingsFileTest, JsonOfNewSettingsInTheStoredOrder) {
  TPrintSettings ps;
  ps.SetPrinterName(QStringLiteral("Zebra"));
  ps.PageSize = {210, 297};
  // These gaps check the number form: 0.1f has to be written as 0.1, not as its longer double
  // value 0.10000000149, and whole numbers such as 210 come without a decimal point.
  ps.Layout_Gap = {2.5f, 0.1f};
  EXPECT_EQ(
      ps.ToJSON(),
      QStringLiteral(
          R"({"version":2634,"printerName":"Zebra","firstPage":0,"lastPage":0,"copies":0,)"
          R"("collate":false,"applyCopiesPerLabel":false,"landscape":false,)"
          R"("pageSize":{"width":210,"height":297},)"
          R"("pageMargins":{"left":0,"right":0,"top":0,"bottom":0},)"
          R"("bleed":{"left":0,"right":0,"top":0,"bottom":0},"printingDirection":"leftToRight",)"
          R"("labelsLayout":{"horizontalCount":0,"verticalCount":0,"horizontalGap":2.5,)"
          R"("verticalGap":0.1,"startPrintingWithColumn":1,"startPrintingWithRow":1},)"
          R"("labelSize":{"width":0,"height":0,"horizontalRadius":0,"verticalRadius":0,)"
          R"("offsetLeft":0,"offsetTop":0},)"
          R"("other":{"dpi":203,"imageFormat":"png","oneImagePerLabel":true,)"
          R"("labelsAsImagesInPdf":false,"printToPrnFile":false,"duplexMode":0,"colorMode":0,)"
          R"("rotateLabel180":false,"groupByLabelTemplate":true},)"
          R"("usePrintOptionsFromTemplate":true,"printerDefaultSource":0,"printerQuality":0,)"
          R"("printerYResolution":0,"autoPageMargins":true,"autoLabelArrangement":true,)"
          R"("layoutLocation":"","fileNameFormula":"#formula#"})"));
}

TEST_F(PrintSettingsFileTest, ReadingBackGivesTheSameSettings) {
  TPrintSettings ps;
  ps.SetPrinterName(kBuiltInPrinterImages);
  ps.SetOrientationIsLandscape(true);
  ps.PageSize = {101.6f, 152.4f};
  ps.AutoPageMargins = false;
  ps.PageMargins = {1.1f, 2.2f, 3.3f, 4.4f};
  ps.BleedOffset = {0.3f, 0.7f, 0.9f, 1.3f};
  ps.PrintDirection = pdTopToBottomAndLeftToRight;
  ps.Layout_AutoPlacement = false;
  ps.Layout_Count = {3, 8};
  ps.Layout_Gap = {2.54f, 0.0f};
  ps.Layout_StartPrintingWith = {2, 4};
  ps.LabelSizeX = 33.333f;
  ps.LabelSizeY = 12.7f;
  ps.LabelRadius = {1.5f, 2};
  ps.PrintOffsetLeft = -0.25f;
  ps.SaveAsImages_DPI = 300;
  ps.SaveAsImages_Format = saifBMP;
  ps.PDFPagesAsImages = true;
  ps.GroupByLabelTemplate = false;
  ps.Printer_Duplex = 2;
  ps.Printer_DefaultSource = 4;
  ps.copies = 3;
  ps.collate = true;
  // A path under the labels folder is stored in a form that begins with "[" instead of as the full
  // path, and reading has to turn it back into the full path.
  ps.LayoutLocation =
      IncludeTrailingDelimiter(settings->Locations.Folders.Labels) + QStringLiteral("a.json");
  const QString text = ps.ToJSON();
  EXPECT_TRUE(text.contains(QStringLiteral("\"layoutLocation\":\"[")));

  TPrintSettings back;
  EXPECT_EQ(back.FromJSON(text), QString());
  // Equal texts cover the values that ToJSON writes. PrinterType and SaveAsImages_DPI_Auto have no
  // key in that text, so they are checked on their own: the type follows from the printer name,
  // and a stored dpi of 300 leaves the automatic choice off.
  EXPECT_EQ(back.ToJSON(), text);
  EXPECT_EQ(back.PrinterType, printImages);
  EXPECT_FALSE(back.GroupByLabelTemplate);
  EXPECT_FALSE(back.SaveAsImages_DPI_Auto);
  EXPECT_EQ(back.LayoutLocation, ps.LayoutLocation);
  EXPECT_EQ(back.LabelSizeX, 33.333f);
}

TEST_F(PrintSettingsFileTest, OlderFormsAndLenientValues) {
  struct Case {
    const char* json;
    bool landscape;
  };
  // The key orientationIsLandscape counts up to version 1516 and is ignored from 1517 on, where
  // landscape takes its place. A version that is not a number is treated like an old one. With no
  // flag that counts, the page shape decides: 100 by 150 is upright, 150 by 100 is landscape.
  const Case orientation[] = {
      {R"({"version":1516,"orientationIsLandscape":true,"pageSize":{"width":100,"height":150}})",
       true},
      {R"({"version":1517,"orientationIsLandscape":true,"pageSize":{"width":100,"height":150}})",
       false},
      {R"({"version":1517,"landscape":true,"pageSize":{"width":100,"height":150}})", true},
      {R"({"version":"x","orientationIsLandscape":true})", true},
      {R"({"pageSize":{"width":150,"height":100}})", true},
  };
  for (const Case& c : orientation) {
    TPrintSettings ps;
    EXPECT_EQ(ps.FromJSON(QString::fromLatin1(c.json)), QString());
    EXPECT_EQ(ps.OrientationIsLandscape(), c.landscape) << c.json;
  }

  TPrintSettings ps;
  // Asserted before reading, so that the false value found later is known to come from FromJSON
  // and not from the default.
  ASSERT_TRUE(ps.UsePrintOptionsFromTemplate);
  // None of these values is an error. Out of range modes (5 and 3) become 0, "wide" becomes 0,
  // "2,5" is read with a decimal comma as 2.5, and an unknown direction falls back to left to
  // right. The older key names for the image options are still accepted. Giving a count or a
  // margin without the matching automatic flag turns automatic placement or automatic margins off.
  EXPECT_EQ(ps.FromJSON(QStringLiteral(
                R"({"other":{"duplexMode":5,"colorMode":3,"saveAsImagesFormat":"JPEG",)"
                R"("eachLabelInASeparateImage":false,"pdfPagesAsImages":"1","defaultSource":"7"},)"
                R"("bleed":{"left":"wide","top":"2,5"},"labelsLayout":{"horizontalCount":4},)"
                R"("pageMargins":{"left":3},"printingDirection":"sideways"})")),
            QString());
  EXPECT_FALSE(ps.UsePrintOptionsFromTemplate);  // absent: off, although new settings are on
  EXPECT_EQ(ps.Printer_Duplex, 0);
  EXPECT_EQ(ps.Printer_Color, 0);
  EXPECT_EQ(ps.SaveAsImages_Format, saifJPEG);
  EXPECT_FALSE(ps.SaveAsImages_EachLabelInASeparateImage);
  EXPECT_TRUE(ps.PDFPagesAsImages);
  EXPECT_EQ(ps.Printer_DefaultSource, 7);
  EXPECT_EQ(ps.BleedOffset.Left, 0);
  EXPECT_FLOAT_EQ(ps.BleedOffset.Top, 2.5f);
  EXPECT_FALSE(ps.Layout_AutoPlacement);
  EXPECT_EQ(ps.Layout_Count.X, 4);
  EXPECT_FALSE(ps.AutoPageMargins);
  EXPECT_EQ(ps.PageMargins.Left, 3);
  EXPECT_EQ(ps.PrintDirection, pdLeftToRightAndTopToBottom);

  TPrintSettings negative;
  // A duplex mode of -1 is kept, whereas 5 was replaced by 0. The image format is matched by its
  // full name regardless of case, so "JPEG" was accepted above but "jpg" leaves PNG.
  negative.FromJSON(QStringLiteral(R"({"other":{"duplexMode":-1,"imageFormat":"jpg"}})"));
  EXPECT_EQ(negative.Printer_Duplex, -1);
  EXPECT_EQ(negative.SaveAsImages_Format, saifPNG);
}

TEST_F(PrintSettingsFileTest, MalformedValuesStopTheReading) {
  TPrintSettings ps;
  // Unlike the lenient values, a text that is no integer ends the reading with an error, and what
  // was set before it stays. The order is the reader's own, not that of the text: lastPage stands
  // after copies here and is still set, while collate stands before it and is not.
  EXPECT_EQ(ps.FromJSON(QStringLiteral(R"({"collate":true,"copies":"two","lastPage":9})")),
            QStringLiteral("Error reading print settings: 'two' is not a valid integer value"));
  EXPECT_EQ(ps.lastPage, 9);  // read before the failure
  EXPECT_FALSE(ps.collate);   // read after it
  // Well-formed JSON that is not an object gives the same message as broken text.
  EXPECT_EQ(ps.FromJSON(QStringLiteral("[1, 2]")),
            QStringLiteral("Error reading print settings: Error parsing JSON"));
  EXPECT_EQ(ps.FromJSON(QStringLiteral("{")),
            QStringLiteral("Error reading print settings: Error parsing JSON"));
}

TEST_F(PrintSettingsFileTest, BuiltInPrinterNames) {
  struct Case {
    QString name;
    TAPIPrinterType type;
  };
  // Blanks around the name are ignored but case is not: the lower-case form of the PDF name counts
  // as an ordinary printer.
  const Case cases[] = {
      {QStringLiteral("  KestrelpadBuildInPrinter_PDF "), printPDF},
      {QStringLiteral("kestrelpadbuildinprinter_pdf"), printPrinter},
      {kBuiltInPrinterExcel, printExcel},
      {kBuiltInPrinterImages, printImages},
      {QStringLiteral("Zebra"), printPrinter},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPrintSettings::GetPrinterType(c.name), c.type) << c.name.toStdString();
  // For a name that is not built in, this method gives printUnknown where GetPrinterType gives
  // printPrinter, so the two are not interchangeable.
  EXPECT_EQ(TPrintSettings::GetBuiltInPrinterType(QStringLiteral("Zebra")), printUnknown);

  EXPECT_EQ(TPrintSettings::GetPrinterNameForShowFromName(kBuiltInPrinterPDF),
            QStringLiteral("Save as PDF"));
  EXPECT_EQ(TPrintSettings::GetBuiltInPrintersForShow(),
            QStringList({"Save as PDF", "Save as Excel", "Save as images"}));
  // Display names are matched without regard to case, unlike the stored names above. A name that
  // matches none comes back as it is.
  EXPECT_EQ(TPrintSettings::GetPrinterNameFromNameForShow(QStringLiteral("save as images")),
            kBuiltInPrinterImages);
  EXPECT_EQ(TPrintSettings::GetPrinterNameFromNameForShow(QStringLiteral("Zebra")),
            QStringLiteral("Zebra"));

  TPrintSettings ps;
  // With false the extension keeps its dot, as in ".png", while the Excel call with true gives
  // "xlsx" without one. An ordinary printer writes no file of its own, so its extension is empty.
  for (auto [format, extension] :
       {std::pair{saifPNG, ".png"}, std::pair{saifJPEG, ".jpeg"}, std::pair{saifEMF, ".emf"}}) {
    ps.SetPrinterName(kBuiltInPrinterImages);
    ps.SaveAsImages_Format = format;
    EXPECT_EQ(ps.GetFileExtensionForPrinterType(false), QString::fromLatin1(extension));
  }
  ps.SetPrinterName(kBuiltInPrinterExcel);
  EXPECT_EQ(ps.GetFileExtensionForPrinterType(true), QStringLiteral("xlsx"));
  ps.SetPrinterName(QStringLiteral("Zebra"));
  EXPECT_EQ(ps.GetFileExtensionForPrinterType(false), QString());
}

TEST_F(PrintSettingsFileTest, FileNameOfTemplateDesignPrinterAndUser) {
  auto label = MakeLabel(50, 30);
  TPrintSettings ps(label.get());
  ps.SetPrinterName(QStringLiteral("\\\\srv\\Zebra"));
  ps.SetDesignName(QStringLiteral("Design 1"));
  const QString folder = IncludeTrailingDelimiter(settings->Locations.Folders.PrintSettings);
  // The name is made of a first part, the design and the printer, joined by underscores. Each
  // backslash of the printer name becomes @, so \\srv\Zebra turns into @@srv@Zebra. The arguments
  // replace the printer, the first part and the design, in that order, and a slash in the latter
  // two becomes a hyphen.
  EXPECT_EQ(ps.GetFileName(), folder + QStringLiteral("K_Design 1_@@srv@Zebra.json"));
  EXPECT_EQ(ps.GetFileName(QStringLiteral("Other"), QStringLiteral("G")),
            folder + QStringLiteral("G_Design 1_Other.json"));
  // An empty design name drops out together with its underscore, so no double underscore is left.
  ps.SetDesignName(QString());
  EXPECT_EQ(ps.GetFileName(), folder + QStringLiteral("K_@@srv@Zebra.json"));
  // No part leads out of the folder.
  EXPECT_EQ(ps.GetFileName(QStringLiteral("P"), QStringLiteral("../../x"), QStringLiteral("a/b")),
            folder + QStringLiteral("..-..-x_a-b_P.json"));

  TUser* user = settings->Users.CurrentUser;
  ASSERT_NE(user, nullptr);
  // With this flag the user's Guid is added at the end of the name, which keeps the settings of
  // such users in separate files.
  user->IndependentSettingsAndDataFiles = true;
  EXPECT_EQ(ps.GetFileName(),
            folder + QStringLiteral("K_@@srv@Zebra_") + user->Guid + QStringLiteral(".json"));
  // Settings built without a label have no file, which shows as an empty name.
  EXPECT_EQ(TPrintSettings().GetFileName(), QString());
}

TEST_F(PrintSettingsFileTest, FileWrittenAsOneLineAndReadBack) {
  auto label = MakeLabel(50, 30);
  TPrintSettings ps(label.get());
  ps.SetPrinterName(QStringLiteral("NotInstalled"));
  ps.SetDesignName(QStringLiteral("D"));
  ps.PageSize = {100, 150};
  ps.GroupByLabelTemplate = false;
  ps.Printer_Color = 2;
  EXPECT_EQ(ps.SaveToFile(), QString());
  const QByteArray bytes = ReadBytes(ps.GetFileName());
  // The file starts with the UTF-8 byte order mark and ends with CRLF. A single line feed in the
  // whole file shows that the JSON itself is written without line breaks.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"version\":2634,\"printerName\":\"NotInstalled\""));
  EXPECT_TRUE(bytes.endsWith("}\r\n"));
  EXPECT_EQ(bytes.count('\n'), 1);

  TPrintSettings back(label.get());
  // Label, printer and design must match those used for saving, because the file name is built
  // from them.
  back.SetPrinterName(QStringLiteral("NotInstalled"));
  back.SetDesignName(QStringLiteral("D"));
  EXPECT_EQ(back.LoadFromFile(), QString());
  EXPECT_EQ(back.ToJSON(), ps.ToJSON());
  EXPECT_FALSE(back.GroupByLabelTemplate);

  // Saved for another printer: the file names that printer, the settings keep their own.
  EXPECT_EQ(ps.SaveToFile(QStringLiteral("Second")), QString());
  EXPECT_EQ(ps.PrinterName(), QStringLiteral("NotInstalled"));
  // No printer is set here: the argument of LoadFromFile finds the file, and after loading the
  // settings hold "Second" as their printer.
  TPrintSettings second(label.get());
  second.SetDesignName(QStringLiteral("D"));
  EXPECT_EQ(second.LoadFromFile(QStringLiteral("Second")), QString());
  EXPECT_EQ(second.PrinterName(), QStringLiteral("Second"));

  EXPECT_EQ(ps.DeleteSettingsFile(), QString());
  EXPECT_FALSE(QFile::exists(ps.GetFileName()));
  // Deleting again when the file is already gone is not an error.
  EXPECT_EQ(ps.DeleteSettingsFile(), QString());

  // Without a file the printer's defaults: a printer that is not installed gets A4, or US
  // Letter for a user who measures in inches.
  TPrintSettings fresh(label.get());
  fresh.SetPrinterName(QStringLiteral("NotInstalled"));
  // A size that no default would give, so the check shows that loading replaced it.
  fresh.PageSize = {5, 5};
  EXPECT_EQ(fresh.LoadFromFile(QStringLiteral("Nothing")), QString());
  EXPECT_EQ(fresh.PageSize, (TPointF{210, 297}));
  // Page sizes stay in millimetres whatever the user's unit is: Letter is 8.5 by 11 inches, and
  // 8.5 * 25.4 = 215.9 and 11 * 25.4 = 279.4.
  settings->UserSettings.UnitOfLengthClass.SetUnitOfLength(uolInch);
  EXPECT_EQ(fresh.LoadFromFile(QStringLiteral("Nothing")), QString());
  EXPECT_EQ(fresh.PageSize, (TPointF{215.9f, 279.4f}));
}

TEST_F(PrintSettingsFileTest, UnreadableFileIsReportedAndLeavesAUsablePage) {
  auto label = MakeLabel(50, 30);
  TPrintSettings ps(label.get());
  ps.SetPrinterName(QStringLiteral("NotInstalled"));
  // The file is written directly and not through SaveToFile, so its folder has to be made first.
  QDir().mkpath(QFileInfo(ps.GetFileName()).absolutePath());
  QFile file(ps.GetFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xEF\xBB\xBF{\"copies\":\"x\"}\r\n");
  file.close();
  // The error in copies is returned to the caller, but the page still ends up as A4, so the
  // settings can be used after a failed load.
  EXPECT_EQ(ps.LoadFromFile(),
            QStringLiteral("Error reading print settings: 'x' is not a valid integer value"));
  EXPECT_EQ(ps.PageSize, (TPointF{210, 297}));
}

// Stands in for the template cache and notes each call as one text joined by "|", so that a test
// can compare all arguments at once. The fail flag makes the printer query throw, to show how the
// caller copes.
class FakeTemplateCache : public IPrintSettingsCache {
 public:
  QString SavePrintSettings(const QString& location, const QString& designName,
                            const TPrintSettings& source, const QString& printerName) override {
    saved = location + u'|' + designName + u'|' + printerName + u'|' + source.PrinterName();
    return {};
  }
  QString GetLastUsedPrinter(const QString& location, const QString& designName) override {
    // The question is noted before the throw, so asked is filled for a failing call too.
    asked = location + u'|' + designName;
    if (fail) throw TException(QStringLiteral("cache failure"));
    return lastUsed;
  }
  QString saved, asked, lastUsed;
  bool fail = false;
};

TEST_F(PrintSettingsFileTest, SavingHandsTheSettingsToTheTemplateCache) {
  FakeTemplateCache cache;
  // The program objects get a pointer to a local variable, so it is reset to nullptr before the
  // cache goes out of scope.
  objects.PrintSettingsCache(&cache);
  auto label = MakeLabel(50, 30);
  label->SetLocation(dir.path() + QStringLiteral("/a.ktpl"));
  TPrintSettings ps(label.get());
  ps.SetPrinterName(QStringLiteral("P"));
  ps.SetDesignName(QStringLiteral("D"));
  // The printer name is passed empty and reaches the cache as "P", the settings' own printer,
  // which is why the last two parts of the saved text are equal.
  EXPECT_EQ(ps.SaveToFile(QString(), QString(), QString(), true), QString());
  objects.PrintSettingsCache(nullptr);
  EXPECT_EQ(cache.saved, label->Location() + QStringLiteral("|D|P|P"));
}

TEST_F(PrintSettingsFileTest, SettingsFromTheTemplateMergedWithRequestOptions) {
  // The label is 50 by 30 on upright paper of 148 by 210. The values set below all differ from
  // each other, so a mix-up while turning them would show.
  auto label = MakeLabel(50, 30, 148, 210);
  // A reference into the label, so later changes through design are seen by the next
  // ReadParamsFromTemplate without another assignment.
  TLabelPrintSettings& design = label->Designs().First()->ActualPrintSettings();
  design.SetLandscapeOrientation(true);
  design.SetMarginsLeft(1);
  design.SetMarginsTop(2);
  design.SetMarginsRight(3);
  design.SetMarginsBottom(4);
  design.SetHorizontalCount(5);
  design.SetVerticalCount(6);
  design.SetHorizontalGap(7);
  design.SetVerticalGap(8);
  design.SetHorizontalRadius(1.5f);
  design.SetPrinterSelectionMethod(psmSelected);
  design.SetSelectedPrinter(QStringLiteral("LabelPrinter"));
  design.SetPrinterDefaultSource(4);
  TPrintSettings ps(label.get());
  const QString designName = label->Designs().First()->Name();
  // The upper-case name still finds the design, as names are compared without regard to case.
  EXPECT_EQ(ps.ReadParamsFromTemplate(designName.toUpper()), QString());
  // Landscape: the upright paper, margins, counts and gaps turned.
  EXPECT_TRUE(ps.OrientationIsLandscape());
  // Turning swaps values in pairs: paper 148 by 210 becomes 210 by 148, margins 1, 2, 3, 4 become
  // 2, 1, 4, 3, counts 5 by 6 become 6 by 5 and gaps 7 by 8 become 8 by 7. The label itself is not
  // turned and stays 50 wide.
  EXPECT_EQ(ps.PageSize, (TPointF{210, 148}));
  EXPECT_EQ(ps.PageMargins, (TRectF{2, 1, 4, 3}));
  EXPECT_EQ(ps.Layout_Count, (TPoint{6, 5}));
  EXPECT_EQ(ps.Layout_Gap, (TPointF{8, 7}));
  EXPECT_EQ(ps.LabelSizeX, 50);
  EXPECT_EQ(ps.LabelRadius.X, 1.5f);
  EXPECT_EQ(ps.PrinterSelectMethod, psmSelected);
  EXPECT_EQ(ps.SelectedPrinter, QStringLiteral("LabelPrinter"));
  EXPECT_EQ(ps.Printer_DefaultSource, 4);
  EXPECT_FALSE(ps.AutoPageMargins);

  // Request options win over the template only where they are given. The margins are left out of
  // this request on purpose, so the merge has to keep those read from the design.
  TAPIPrintOptions options;
  ASSERT_EQ(
      options.FromJSON(Parse(QStringLiteral(
          R"({"copies":2,"pageSize":{"width":100,"height":150},"landscape":true,)"
          R"("labelsLayout":{"horizontalCount":2},"labelSize":{"offsetLeft":0.5},)"
          R"("other":{"dpi":300,"imageFormat":"bmp","groupByLabelTemplate":false,"duplexMode":3},)"
          R"("printingDirection":"topToBottom"})"))),
      QString());
  options.PrinterName = kBuiltInPrinterPDF;
  ps.MergeWithAPIPrintOptions(options);
  EXPECT_EQ(ps.copies, 2);
  EXPECT_EQ(ps.PageSize, (TPointF{100, 150}));
  EXPECT_TRUE(ps.OrientationIsLandscape());  // the request's choice after its page size
  // Only the horizontal count was in the request, so 6 is replaced by 2 and the vertical 5 stays.
  EXPECT_EQ(ps.Layout_Count, (TPoint{2, 5}));
  EXPECT_FALSE(ps.Layout_AutoPlacement);
  EXPECT_EQ(ps.PrintOffsetLeft, 0.5f);
  EXPECT_EQ(ps.PageMargins, (TRectF{2, 1, 4, 3}));  // not given, kept
  EXPECT_EQ(ps.SaveAsImages_DPI, 300);
  EXPECT_FALSE(ps.SaveAsImages_DPI_Auto);
  EXPECT_EQ(ps.SaveAsImages_Format, saifBMP);
  EXPECT_FALSE(ps.GroupByLabelTemplate);
  EXPECT_EQ(ps.Printer_Duplex, 3);
  EXPECT_EQ(ps.PrintDirection, pdTopToBottomAndLeftToRight);
  EXPECT_EQ(ps.PrinterType, printPDF);

  // Automatic placement clears the gaps; the user's method when the label's is not used.
  design.SetAutoPlacement(true);
  // A width of 0 cannot be printed on, so the page read next becomes 210 by 297, upright although
  // the design is still landscape.
  design.SetPaperWidth(0);
  settings->UserSettings.UsePrinterSelectMethodFromLabel = false;
  settings->UserSettings.PrinterSelectMethod = psmAlwaysDefault;
  ps.ReadParamsFromTemplate(designName);
  EXPECT_EQ(ps.Layout_Gap, (TPointF{0, 0}));
  EXPECT_TRUE(ps.AutoPageMargins);
  EXPECT_EQ(ps.PrinterSelectMethod, psmAlwaysDefault);
  EXPECT_EQ(ps.PageSize, (TPointF{210, 297}));  // a page under 1 mm
  // An unknown design name is not reported as an error.
  EXPECT_EQ(ps.ReadParamsFromTemplate(QStringLiteral("No such design")), QString());
}

TEST_F(PrintSettingsFileTest, PrinterChosenByTheSelectMethod) {
  FakeTemplateCache cache;
  objects.PrintSettingsCache(&cache);
  auto label = MakeLabel(50, 30);
  label->SetLocation(QStringLiteral("/labels/a.ktpl"));
  TLabelPrintSettings& design = label->Designs().First()->ActualPrintSettings();
  TPrintSettings ps(label.get());

  cache.lastUsed = QStringLiteral("Last");
  // The label's design has no selection method set yet, so the cache is asked for the last used
  // printer. No design name was set in ps either, and the question goes out with the name of the
  // first design.
  ps.SetPrinterNameOrDefaultPrinterName();
  EXPECT_EQ(ps.PrinterName(), QStringLiteral("Last"));
  EXPECT_EQ(cache.asked, QStringLiteral("/labels/a.ktpl|") + label->Designs().First()->Name());
  // A cache that throws must not stop the choice: the exception does not reach the caller, and the
  // printer set before the call is kept.
  cache.fail = true;
  ps.SetPrinterName(QStringLiteral("Kept"));
  ps.SetPrinterNameOrDefaultPrinterName();
  EXPECT_EQ(ps.PrinterName(), QStringLiteral("Kept"));

  // The method is looked up in the label on each call, so the change works without reading the
  // template again.
  design.SetPrinterSelectionMethod(psmSelected);
  design.SetSelectedPrinter(QStringLiteral("FromLabel"));
  ps.SetPrinterNameOrDefaultPrinterName();
  EXPECT_EQ(ps.PrinterName(), QStringLiteral("FromLabel"));
  // With this flag off the user's method and printer count, even though the label still names
  // "FromLabel".
  settings->UserSettings.UsePrinterSelectMethodFromLabel = false;
  settings->UserSettings.PrinterSelectMethod = psmSelected;
  settings->UserSettings.SelectedPrinter = QStringLiteral("FromUser");
  ps.SetPrinterNameOrDefaultPrinterName();
  EXPECT_EQ(ps.PrinterName(), QStringLiteral("FromUser"));
  objects.PrintSettingsCache(nullptr);
}

TEST_F(PrintSettingsFileTest, PrinterAndOutputFileOfARecordPerDesign) {
  TDataRec record;
  // The field holds a list split at commas, one printer per design. Blanks around each name are
  // cut off but those inside stay, as in "Zebra 1", and printToPdf stands for the built-in PDF
  // output.
  record.SetValue(AllFieldsMain()->printer, QStringLiteral(" printToPdf , Zebra 1 "));
  record.SetValue(AllFieldsMain()->outputFile, QStringLiteral("a.pdf,b.pdf"));
  EXPECT_EQ(TPrintSettings::GetPrinterNameSpecifiedInDataRecord(&record, 0), kBuiltInPrinterPDF);
  EXPECT_EQ(TPrintSettings::GetPrinterNameSpecifiedInDataRecord(&record, 1),
            QStringLiteral("Zebra 1"));
  // Index 2 lies past the two names and gives the first one again, while a negative index gives an
  // empty name.
  EXPECT_EQ(TPrintSettings::GetPrinterNameSpecifiedInDataRecord(&record, 2), kBuiltInPrinterPDF);
  EXPECT_EQ(TPrintSettings::GetPrinterNameSpecifiedInDataRecord(&record, -1), QString());
  EXPECT_EQ(TPrintSettings::GetOutputFileSpecifiedInDataRecord(&record, 1),
            QStringLiteral("b.pdf"));
  // The display name of a built-in output is accepted in the record too and is turned into its
  // stored name.
  record.SetValue(AllFieldsMain()->printer, QStringLiteral("Save as Excel"));
  EXPECT_EQ(TPrintSettings::GetPrinterNamesSpecifiedInDataRecord(&record),
            QStringList{kBuiltInPrinterExcel});
  EXPECT_TRUE(TPrintSettings::GetPrinterNamesSpecifiedInDataRecord(nullptr).isEmpty());
  TDataRec empty;
  EXPECT_EQ(TPrintSettings::GetOutputFileSpecifiedInDataRecord(&empty, 0), QString());
}

TEST_F(PrintSettingsFileTest, LabelsCarryThePrintLayersSettings) {
  auto label = MakeLabel(50, 30);
  TPrintSettings& ps = GetPrintSettingsForPrint(*label);
  EXPECT_EQ(ps.Owner(), label.get());
  ps.SetPrinterName(kBuiltInPrinterExcel);
  ps.Layout_Count = {2, 3};
  ps.ErrorUnitStorage.Add(5);
  TVisualLabel copy;
  // Assign copies the values, but the owner and the pointer in DrawParams have to refer to the new
  // label's own settings. If they still pointed to the source, the copy would draw with the
  // settings of another label and would depend on its lifetime.
  copy.Assign(label.get());
  const TPrintSettings& copied = GetPrintSettingsForPrint(copy);
  EXPECT_EQ(copied.Owner(), &copy);
  EXPECT_EQ(copied.PrinterType, printExcel);
  EXPECT_EQ(copied.Layout_Count, (TPoint{2, 3}));
  EXPECT_TRUE(copied.ErrorUnitStorage.HasAny());
  EXPECT_EQ(copied.DrawParams.PrintSettings, &copied);
  // Drawing sees the display name of the built-in output.
  EXPECT_EQ(copy.PrintSettingsForPrint().PrinterNameForShow(), QStringLiteral("Save as Excel"));
  EXPECT_EQ(PrinterNames().GetPrinterNameFromNameForShow(QStringLiteral("Save as PDF")),
            kBuiltInPrinterPDF);
}

TEST_F(PrintSettingsFileTest, AnOlderFileReadAndWrittenInTheCurrentForm) {
  auto label = MakeLabel(48, 30);
  TPrintSettings ps(label.get());
  ps.SetPrinterName(QStringLiteral("\\\\srv\\Zebra"));
  const QString fileName = ps.GetFileName();
  // The folder must exist first, since QFile::copy does not create it.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_TEST_DATA_DIR "/older-settings.json"), fileName));
  // The copy can take over read-only permissions from the test data, and SaveToFile writes to this
  // same file below.
  QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(ps.LoadFromFile(), QString());
  EXPECT_TRUE(ps.OrientationIsLandscape());
  EXPECT_EQ(ps.PageSize, (TPointF{100.5f, 150}));
  EXPECT_FALSE(ps.AutoPageMargins);
  EXPECT_EQ(ps.PageMargins, (TRectF{1, 2, 0, 0}));
  EXPECT_EQ(ps.Layout_Count, (TPoint{2, 3}));
  EXPECT_TRUE(ps.collate);
  EXPECT_EQ(ps.SaveAsImages_Format, saifBMP);
  EXPECT_FALSE(ps.SaveAsImages_EachLabelInASeparateImage);
  EXPECT_EQ(ps.Printer_DefaultSource, 4);
  EXPECT_EQ(ps.Printer_PrintQuality, 300);
  EXPECT_FALSE(ps.UsePrintOptionsFromTemplate);

  EXPECT_EQ(ps.SaveToFile(), QString());
  // The older file has now been overwritten, and comparing bytes also covers the key order, the
  // byte order mark and the line end.
  EXPECT_EQ(ReadBytes(fileName),
            ReadBytes(QStringLiteral(KP_TEST_DATA_DIR "/older-settings-saved.json")));
}

}  // namespace

}  // namespace kp
