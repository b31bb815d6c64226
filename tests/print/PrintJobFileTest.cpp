/*
 * Checks what a print job keeps when it is written to its file or JSON text and read back, and
 * that the different ways of writing a job agree byte for byte. The usual path is to save a label
 * through the fixture, add data records, let MakeJob fill templates and pages from them, change
 * the filled job, write it, then look at the JSON or read it into an empty TPrintObject. Changes
 * to texts, pictures and rectangles come after the filling, because they belong to placed labels
 * and pages that exist only then. The tests on shared master text also depend on the fixture's
 * label cache, whose state carries over from one job to the next within a test.
 */
#include "JobTestSupport.h"

#include "model/settings/JsonFile.h"
#include "print/job/LabelLocations.h"
#include "render/VisualLabelElements.h"

#include <QBuffer>
#include <QImage>

namespace kp {

namespace {

// The helpers work on two kinds of elements: SaveLabelWithElements fills the Elements of a design
// before the label is saved, while Elements() returns the VisualElements of a label placed on a
// page, which hold the shown text, picture and visibility.
class PrintJobFileTest : public PrintJobTest {
 protected:
  // A sheet label whose designs each hold `elements` elements; the last one loads its picture
  // from the data when `dynamicImage`.
  QString SaveLabelWithElements(const QString& name, const TSheet& sheet, int elements,
                                bool dynamicImage = false) {
    auto label = MakeSheetLabel(name, sheet);
    for (int d = 0; d < label->Designs().Count(); ++d) {
      TDesign* design = label->Designs().Items(d);
      for (int i = 0; i < elements; ++i) {
        auto element = std::make_unique<TLabelElement>(design);
        element->SetText(QStringLiteral("static %1").arg(i));
        // Only the last index is marked, so with two elements index 0 stays plain text and index 1
        // takes the picture; the picture tests rely on these positions.
        if (dynamicImage && i == elements - 1) element->SetBackgroundImage_LoadDynamicImage(true);
        // The design takes ownership here, so the element must be set up completely before this
        // line.
        design->Elements().Add(std::move(element));
      }
    }
    return SaveLabel(*label, name);
  }
  static TVisualLabelElements& Elements(TVisualLabel& label) {
    return *label.GetDesign()->VisualElements;
  }
  // Every placed label, page after page.
  static std::vector<TVisualLabel*> Placed(const TPrintObject& job) {
    std::vector<TVisualLabel*> labels;
    for (const auto& page : job.PrintPages)
      for (const auto& label : page->Labels) labels.push_back(label.get());
    return labels;
  }
  // Finds the template by pointer identity and returns its position, or -1 when the job does not
  // hold it. A written job and the one read from it have different template objects, so only
  // positions can be compared between them.
  static int TemplateIndex(const TPrintObject& job, const TVisualLabel* label) {
    for (std::size_t i = 0; i < job.PrintTemplates.size(); ++i)
      if (job.PrintTemplates[i].get() == label->LabelTemplateSource) return int(i);
    return -1;
  }
  // The rectangles are joined over all pages, so page borders are lost; a caller who cares about
  // them has to compare the page counts too.
  static std::vector<QRectF> StoredRects(const TPrintObject& job) {
    std::vector<QRectF> rects;
    for (const auto& page : job.PrintPages)
      for (int i = 0; i < page->CoordinateCount(); ++i) rects.push_back(page->StoredCoordinate(i));
    return rects;
  }
  // A text that does not parse marks the test as failed but does not stop it; the caller then goes
  // on with whatever the parser left in the value.
  static Json Parse(const QString& text) {
    Json json;
    QString error;
    EXPECT_TRUE(ParseJSONText(text, json, error));
    return json;
  }
  // The label file JSON of a label of one design with the given number of elements.
  QString LabelJSON(const QString& name, int elements) {
    const QString location = SaveLabelWithElements(name, TSheet{}, elements);
    QString text;
    EXPECT_EQ(ReadUtf8File(location, text), QString());
    return text;
  }
  // A file that cannot be opened gives an empty array, which the caller's check for the leading
  // byte order mark then reports.
  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// Takes a job with two templates through a file and compares everything with the job still in
// memory. The first label has two designs and the second a different element count, so a mixed-up
// template or design index shows.
TEST_F(PrintJobFileTest, SavedJobReadsBackWithTheSamePages) {
  const QString a =
      SaveLabelWithElements(QStringLiteral("A"), TSheet{.across = 3, .designs = 2}, 2);
  const QString b = SaveLabelWithElements(QStringLiteral("B"), TSheet{.across = 2}, 3);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("2"));
  AddRecord(records, b, QStringLiteral("3"));
  auto job = MakeJob(records);
  ASSERT_EQ(job->PrintTemplates.size(), 2u);
  ASSERT_GE(job->PrintPages.size(), 3u);
  // The three numbers differ from one another, so fields swapped in writing or reading would be
  // noticed.
  job->FirstPage = 2;
  job->LastPage = 7;
  job->Copies = 3;
  job->Collate = true;
  job->ApplyCopiesPerLabel = true;
  // The blanks around the value are deliberate: the loaded job is expected to hold "group 1"
  // without them.
  job->PrintPages[0]->GroupingFieldValue = QStringLiteral("  group 1 ");
  job->PrintPages[0]->PrintToFilePath = QStringLiteral(" /out/a.pdf ");
  // The texts the labels showed when they were drawn; one element was hidden.
  int n = 0;
  // The counter runs on across labels, so every element has a text of its own and one that lands
  // on the wrong label or element cannot pass as equal.
  for (TVisualLabel* label : Placed(*job))
    for (TVisualLabelElement* element : Elements(*label))
      element->OutputText = QStringLiteral("shown %1").arg(++n);
  // Hidden after the numbering, so this element does have a text in the source job, which must not
  // be expected back.
  Elements(*Placed(*job)[1]).Items(1)->Visible = false;

  const QString file = dir.path() + QStringLiteral("/job.kpjb");
  ASSERT_EQ(job->SaveToFile(file), QString());
  // Built without records and without a label, so whatever it holds afterwards came from the file.
  TPrintObject loaded(nullptr, nullptr);
  ASSERT_EQ(loaded.LoadFromFile(file), QString());

  EXPECT_TRUE(loaded.IsPrintJob);
  ASSERT_EQ(loaded.PrintTemplates.size(), job->PrintTemplates.size());
  for (std::size_t i = 0; i < loaded.PrintTemplates.size(); ++i) {
    TVisualLabel& t = *loaded.PrintTemplates[i];
    EXPECT_EQ(t.Location(), job->PrintTemplates[i]->Location());
    EXPECT_TRUE(t.IsPrintJob);
    const TPrintSettings& ps = GetPrintSettingsForPrint(t);
    EXPECT_TRUE(ps.IsPrintJob);
    // Templates read from a file are set to the built-in PDF printer.
    EXPECT_EQ(ps.PrinterName(), kBuiltInPrinterPDF);
    const TDrawParams& p = job->PrintTemplates[i]->PrintSettingsForPrint().DrawParams;
    // The resolution of the printer the job was filled for travels with each template, because the
    // stored rectangles are numbers at that resolution and mean nothing without it.
    EXPECT_EQ(ps.PrintJobDpi, (TPoint{p.DpiX, p.DpiY}));
  }
  EXPECT_EQ(loaded.FirstPage, 2);
  EXPECT_EQ(loaded.LastPage, 7);
  EXPECT_EQ(loaded.Copies, 3);
  EXPECT_TRUE(loaded.Collate);
  EXPECT_TRUE(loaded.ApplyCopiesPerLabel);

  ASSERT_EQ(loaded.PrintPages.size(), job->PrintPages.size());
  EXPECT_EQ(loaded.PrintPages[0]->GroupingFieldValue, QStringLiteral("group 1"));
  // The output path set on the first page does not come back: a loaded page has none.
  for (const auto& page : loaded.PrintPages) EXPECT_EQ(page->PrintToFilePath, QString());
  for (std::size_t i = 0; i < job->PrintPages.size(); ++i)
    EXPECT_EQ(loaded.PrintPages[i]->LabelCount(), job->PrintPages[i]->LabelCount()) << i;
  const std::vector<TVisualLabel*> before = Placed(*job);
  const std::vector<TVisualLabel*> after = Placed(loaded);
  // Stops the test on a difference, since the loop below indexes both lists with the same number.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(TemplateIndex(loaded, after[i]), TemplateIndex(*job, before[i])) << i;
    EXPECT_EQ(after[i]->DesignIndex(), before[i]->DesignIndex()) << i;
    EXPECT_TRUE(after[i]->IsPrintJob);
    TVisualLabelElements& was = Elements(*before[i]);
    TVisualLabelElements& is = Elements(*after[i]);
    // Must stop here as well: the inner loop reads both element lists at the same index.
    ASSERT_EQ(is.Count(), was.Count());
    for (int e = 0; e < is.Count(); ++e) {
      EXPECT_EQ(is.Items(e)->Visible, was.Items(e)->Visible) << i << "/" << e;
      // A hidden element's text is not stored.
      if (was.Items(e)->Visible) {
        EXPECT_EQ(is.Items(e)->OutputText, was.Items(e)->OutputText);
      }
    }
  }
  // The loop above compares two jobs and would also pass if neither had a hidden element or a
  // second design. These two checks make sure that both cases really were in the job.
  EXPECT_FALSE(Elements(*after[1]).Items(1)->Visible);
  EXPECT_NE(after[0]->DesignIndex(), after[2]->DesignIndex());
  // Stored from the sheet corner: the printer's physical offsets are added.
  std::vector<QRectF> expected;
  for (const auto& page : job->PrintPages) {
    // The offsets come from the template of the page's first label, so each page needs at least
    // one label here.
    const TDrawParams& p = page->Labels[0]->LabelTemplateSource->PrintSettingsForPrint().DrawParams;
    for (int i = 0; i < page->CoordinateCount(); ++i)
      expected.push_back(
          page->StoredCoordinate(i).translated(p.PhysicalOffsetX, p.PhysicalOffsetY));
  }
  EXPECT_EQ(StoredRects(loaded), expected);
}

// Covers the arithmetic of stored rectangles: the physical offset is added once, on the first
// writing, and a later change of resolution scales the numbers.
TEST_F(PrintJobFileTest, RectanglesAreMeasuredFromTheSheetCornerAtTheTemplateResolution) {
  const QString a = SaveLabelWithElements(QStringLiteral("R"), TSheet{.across = 2}, 1);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("2"));
  auto job = MakeJob(records);
  // Resolution and offsets are set by hand, different across and down, so that exchanged axes give
  // wrong numbers.
  TDrawParams& p = job->PrintTemplates[0]->PrintSettingsForPrint().DrawParams;
  p.DpiX = 300;
  p.DpiY = 600;
  p.PhysicalOffsetX = 10;
  p.PhysicalOffsetY = 20;
  // Written with the offsets 10 and 20 added: left 100 + 10 = 110, right 100 + 200 + 10 = 310, top
  // 50 + 20 = 70, bottom 50 + 80 + 20 = 150.
  job->PrintPages[0]->SetCoordinate(1, QRectF(100, 50, 200, 80));

  const Json json = Parse(job->ToJSON());
  EXPECT_EQ(json["templates"][0]["dpiX"], 300);
  EXPECT_EQ(json["templates"][0]["dpiY"], 600);
  EXPECT_EQ(json["pages"][0]["coordinates"][1],
            Json({{"left", 110}, {"right", 310}, {"top", 70}, {"bottom", 150}}));

  // Read at 300 × 600, printed at 600 × 600: the rectangles are written at the printer's.
  TPrintObject loaded(nullptr, nullptr);
  ASSERT_EQ(loaded.FromJSON(job->ToJSON()), QString());
  // The rectangle comes back as position and size, 310 - 110 = 200 wide and 150 - 70 = 80 high,
  // and keeps the offset inside it.
  EXPECT_EQ(loaded.PrintPages[0]->StoredCoordinate(1), QRectF(110, 70, 200, 80));
  TDrawParams& now = loaded.PrintTemplates[0]->PrintSettingsForPrint().DrawParams;
  now.DpiX = 600;
  now.DpiY = 600;
  now.PhysicalOffsetX = 33;  // not added again: the stored rectangles include it
  const Json again = Parse(loaded.ToJSON());
  EXPECT_EQ(again["templates"][0]["dpiX"], 600);
  // Across, the factor is 600 / 300 = 2, so 110 becomes 220 and 310 becomes 620. Down, it is 600 /
  // 600 = 1, so 70 and 150 stay.
  EXPECT_EQ(again["pages"][0]["coordinates"][1],
            Json({{"left", 220}, {"right", 620}, {"top", 70}, {"bottom", 150}}));

  // Saved again before it met a printer, a read job keeps its numbers and resolution.
  TPrintObject unprinted(nullptr, nullptr);
  ASSERT_EQ(unprinted.FromJSON(job->ToJSON()), QString());
  const Json kept = Parse(unprinted.ToJSON());
  EXPECT_EQ(kept["templates"][0]["dpiX"], 300);
  EXPECT_EQ(kept["templates"][0]["dpiY"], 600);
  EXPECT_EQ(kept["pages"], json["pages"]);
}

// Writing stops at the first page that has no labels; it does not skip that page and go on.
TEST_F(PrintJobFileTest, APageWithoutLabelsEndsThePages) {
  const QString a = SaveLabelWithElements(QStringLiteral("E"), TSheet{}, 1);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("4"));
  auto job = MakeJob(records);
  ASSERT_EQ(job->PrintPages.size(), 4u);
  // Page index 2 is emptied while index 3 still has its label. Two pages are expected in the JSON,
  // so the last one is dropped along with the empty one.
  job->PrintPages[2]->Labels.clear();
  EXPECT_EQ(Parse(job->ToJSON())["pages"].size(), 2u);
  // The file's line, written a page at a time, is the same text.
  const QByteArray bytes = TPrintJobFile::FileBytes(*job);
  // Cuts off the three bytes of the byte order mark in front and the two of the line end behind,
  // five in all.
  EXPECT_EQ(QString::fromUtf8(bytes.mid(3, bytes.size() - 5)), job->ToJSON());
}

// The print history's job copy takes the cached master's text for templates copied from it:
// the bytes are those of the template's own text, also once the copy, the master or a field
// written without a change report changed, and after the cache replaced the master.
TEST_F(PrintJobFileTest, MasterTextGivesTheTemplatesOwnBytes) {
  const QString a = SaveLabelWithElements(QStringLiteral("M"), TSheet{}, 2);
  const QString b = SaveLabelWithElements(QStringLiteral("N"), TSheet{}, 1);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("2"));
  AddRecord(records, b);
  // Writes the job twice, once allowed to reuse a master's text and once without, and expects
  // equal bytes. It returns the reused version so that a caller can also look for a name in it;
  // equality alone would not show that a change reached the file.
  const auto same = [](const TPrintObject& job) {
    const QByteArray reused = TPrintJobFile::FileBytes(job, true);
    EXPECT_EQ(reused, TPrintJobFile::FileBytes(job));
    return reused;
  };
  auto first = MakeJob(records);
  ASSERT_EQ(first->PrintTemplates.size(), 2u);
  ASSERT_EQ(first->CopiedFromMasters.size(), 2u);
  same(*first);
  // Held as a shared pointer so that the same object can be compared with the second job's, and
  // asked for its Master after the cache has replaced that label.
  const std::shared_ptr<TMasterLabelText> text = first->CopiedFromMasters[0].second;
  ASSERT_FALSE(text->Text.empty());
  // A copy of the string, not a reference: if the second job made the text anew inside the same
  // object, the comparison below would notice.
  const std::string made = text->Text;

  // A later job of the unchanged label shares the text made once.
  auto second = MakeJob(records);
  ASSERT_EQ(second->CopiedFromMasters.size(), 2u);
  EXPECT_EQ(second->CopiedFromMasters[0].second, text);
  same(*second);
  EXPECT_EQ(text->Text, made);

  // The copy changed: through the model, and in a field without a change report.
  TVisualLabel& copy = *second->PrintTemplates[0];
  // The two kinds of change go to different templates, so the second check does not lean on the
  // mismatch the first one already caused.
  copy.Designs().Items(0)->SetName(QStringLiteral("Renamed"));
  EXPECT_TRUE(same(*second).contains("Renamed"));
  TVisualLabel& other = *second->PrintTemplates[1];
  other.SetGuid(QStringLiteral("another-guid"));
  EXPECT_TRUE(same(*second).contains("another-guid"));

  // The master changed in the cache: no copy takes the old text.
  TVisualLabel* master = cache->GetTemplate(a);
  ASSERT_NE(master, nullptr);
  master->Designs().Items(0)->SetName(QStringLiteral("MasterRenamed"));
  // Made after the master was renamed, so its copies carry the new name. The first job took its
  // copies earlier and must still be written with the old one.
  auto third = MakeJob(records);
  EXPECT_TRUE(same(*third).contains("MasterRenamed"));
  EXPECT_FALSE(same(*first).contains("MasterRenamed"));

  // The master replaced by a label of the same location: the first job's copies keep their own.
  auto replacement = std::make_unique<TVisualLabel>();
  // Starting from the job's own copy gives the replacement the same location, which makes it take
  // the place of the cached label; the new guid is what tells the two apart in the bytes.
  replacement->Assign(first->PrintTemplates[0].get());
  replacement->SetGuid(QStringLiteral("replaced"));
  ASSERT_NE(cache->GetTemplate(a, replacement.get()), nullptr);
  // A text that belongs to no cached label any more has a null Master. The first job still holds
  // this text, so the link has to be cut when the master goes.
  EXPECT_EQ(text->Master, nullptr);
  EXPECT_FALSE(same(*first).contains("replaced"));
}

// A request's copy of the cached label, which replaces the master when it is printed, leaves the
// master's text to the new master while it is unchanged.
TEST_F(PrintJobFileTest, UnchangedRequestCopyKeepsTheMasterText) {
  const QString a = SaveLabelWithElements(QStringLiteral("R"), TSheet{}, 2);
  TDataRecords records;
  AddRecord(records, a);
  // Prints once in the way a request does: take a copy of the cached label together with its
  // master's text, optionally change the copy, then fill a job from it. It returns the text object
  // and the bytes, so the runs can be compared by identity and by content.
  const auto print = [&](bool change) {
    QString error;
    std::shared_ptr<TMasterLabelText> text;
    auto copy = TLabelLocations::CopyOfCachedLabel(a, error, &text);
    EXPECT_NE(copy, nullptr) << error.toStdString();
    EXPECT_NE(text, nullptr);
    if (change) copy->Designs().Items(0)->SetName(QStringLiteral("Changed"));
    // The raw pointer stays good after the next line, because moving the unique_ptr hands over
    // ownership without moving the label itself. After that line copy is empty and must not be
    // used.
    auto job = std::make_unique<TPrintObject>(&records, copy.get());
    job->TakeOverReadyLabelTemplate(std::move(copy));
    // The text goes to the job along with the ready label, before FillPrintTemplates builds the
    // templates.
    job->ReadyLabelMasterText = text;
    job->APIPrinter = kBuiltInPrinterPDF;
    job->EnableUI = false;
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    Fill(*job);
    const QByteArray bytes = TPrintJobFile::FileBytes(*job, true);
    EXPECT_EQ(bytes, TPrintJobFile::FileBytes(*job));
    return std::make_pair(text, bytes);
  };
  const auto [first, firstBytes] = print(false);
  const auto [second, secondBytes] = print(false);
  // The same object, not merely an equal text: the unchanged copy replaced the master, and the
  // text moved on to the new one.
  EXPECT_EQ(second, first);
  // The cache is asked again here, because the label that is the master now is not the one from
  // before the two prints.
  EXPECT_EQ(first->Master, cache->GetTemplate(a));
  const auto [third, thirdBytes] = print(true);
  EXPECT_EQ(third, first);  // the copy was taken while the text was the master's
  // The changed copy has become the master, so the old text no longer describes the cached label
  // and is cut loose from it.
  EXPECT_EQ(first->Master, nullptr);
  EXPECT_TRUE(thirdBytes.contains("Changed"));
  const auto [fourth, fourthBytes] = print(false);
  // With the old text detached, the next copy comes with a new text object.
  EXPECT_NE(fourth, first);
  EXPECT_TRUE(fourthBytes.contains("Changed"));  // the changed copy is the master now
}

// An entry that lacks a resolution value takes it from the entry before it, and entries that are
// not label templates are left out of the numbering.
TEST_F(PrintJobFileTest, TemplateEntriesAndTheirResolution) {
  const Json label = Parse(LabelJSON(QStringLiteral("T"), 1));
  Json json = {{"Kestrelpad", "PrintJob"},
               {"templates",
                {{{"template", label}, {"dpiX", 300}, {"dpiY", 600}},
                 {{"template", {{"Kestrelpad", "Other"}}}, {"dpiX", 1}},  // skipped
                 "not an object",
                 {{"template", label}, {"dpiY", 203}},
                 {{"template", label}}}}};
  TPrintObject job(nullptr, nullptr);
  ASSERT_EQ(job.FromJSON(json), QString());
  ASSERT_EQ(job.PrintTemplates.size(), 3u);
  const auto dpi = [&](int i) {
    return GetPrintSettingsForPrint(*job.PrintTemplates[i]).PrintJobDpi;
  };
  // The first entry sets 300 by 600. The skipped one must not pass on its dpiX of 1, so the entry
  // with only dpiY 203 becomes 300 by 203, and the last one, which names neither, repeats that.
  EXPECT_EQ(dpi(0), (TPoint{300, 600}));
  EXPECT_EQ(dpi(1), (TPoint{300, 203}));
  EXPECT_EQ(dpi(2), (TPoint{300, 203}));
  EXPECT_EQ(job.PrintTemplates[0]->Name(), QStringLiteral("T"));
}

// Runs a table of texts through FromJSON, then looks at what the job holds after a refusal, after
// a failure halfway and after skipped null entries.
TEST_F(PrintJobFileTest, ReadingFailures) {
  const std::string label = LabelJSON(QStringLiteral("F"), 2).toStdString();
  const QString prefix = QStringLiteral("Error reading print object: ");
  const QString indexText = prefix + QStringLiteral(
                                         "The template index is less than zero, or greater "
                                         "than, or equal to the template count.");
  // Wraps the given pages into a job with a single template of two elements, so 0 is the one valid
  // template index and a third element entry is one too many.
  const auto job = [&](const std::string& pages) {
    return QString::fromStdString(R"({"Kestrelpad":"PrintJob","templates":[{"template":)" + label +
                                  R"(}],"pages":[)" + pages + "]}");
  };
  struct Case {
    const char* name;
    QString text;
    QString expected;
  };
  // The last entry must stay last: the check of skipped null entries further down takes its text
  // by position. A missing index is refused like one out of range. In the case with too many
  // elements the null counts as an entry, which is what brings the list to three.
  const Case cases[] = {
      {"no marker", "{}", prefix + "Not a Kestrelpad print job."},
      {"other marker", R"({"Kestrelpad":"Settings"})", prefix + "Not a Kestrelpad print job."},
      {"older form", R"({"Kestrelpad":"Label","templates":[]})", "<OldPrintJobFormat>"},
      {"not JSON", "Kestrelpad", prefix + "Error parsing JSON"},
      {"not an object", "[1, 2]", prefix + "Error parsing JSON"},
      {"index = count", job(R"({"labels":[{"templateIndex":1}]})"), indexText},
      {"index below 0", job(R"({"labels":[{"templateIndex":-1}]})"), indexText},
      {"index missing", job(R"({"labels":[{"designIndex":0}]})"), indexText},
      {"too many elements", job(R"({"labels":[{"templateIndex":0,"elements":[{},null,{}]}]})"),
       prefix + "The number of elements is greater than in the template."},
      {"pages not an array", R"({"Kestrelpad":"PrintJob","pages":7})",
       prefix + "The value of \"pages\" is not an array."},
      {"null entries skipped",
       job(R"(null,{"labels":[null,{"templateIndex":0,"elements":[null,{"visible":false}]}],)"
           R"("coordinates":[null,{"left":"1.5","right":4,"top":2,"bottom":"x"}]})"),
       QString()},
  };
  for (const Case& c : cases) {
    TPrintObject read(nullptr, nullptr);
    EXPECT_EQ(read.FromJSON(c.text), c.expected) << c.name;
  }

  // The older form reads nothing; a failed read keeps what was read before it.
  TPrintObject older(nullptr, nullptr);
  // The older form is recognised by its marker before anything is taken over, so the 5 copies in
  // the text leave the job at its 1.
  older.FromJSON(QStringLiteral(R"({"Kestrelpad":"Label","copies":5})"));
  EXPECT_FALSE(older.IsPrintJob);
  EXPECT_EQ(older.Copies, 1);
  EXPECT_TRUE(older.PrintTemplates.empty());
  TPrintObject partial(nullptr, nullptr);
  // The second page names template 3 of one. The page has already been added when its label fails,
  // so the job is left with two pages holding one label and none.
  partial.FromJSON(job(R"({"labels":[{"templateIndex":0}]},{"labels":[{"templateIndex":3}]})"));
  ASSERT_EQ(partial.PrintPages.size(), 2u);
  EXPECT_EQ(partial.PrintPages[0]->LabelCount(), 1);
  EXPECT_EQ(partial.PrintPages[1]->LabelCount(), 0);

  // Null pages, labels and rectangles drop out, but a null element keeps its place: in [null,
  // {"visible": false}] the entry after the null hides element 1, and element 0 stays as the
  // template has it.
  TPrintObject skipped(nullptr, nullptr);
  ASSERT_EQ(skipped.FromJSON(cases[std::size(cases) - 1].text), QString());
  ASSERT_EQ(skipped.PrintPages.size(), 1u);
  ASSERT_EQ(skipped.PrintPages[0]->LabelCount(), 1);
  TVisualLabelElements& elements = Elements(*skipped.PrintPages[0]->Labels[0]);
  EXPECT_TRUE(elements.Items(0)->Visible);
  EXPECT_FALSE(elements.Items(1)->Visible);
  ASSERT_EQ(skipped.PrintPages[0]->CoordinateCount(), 1);
  // The text "1.5" is read as a number, while "x" counts as 0. The rectangle is built from its
  // corners as they are, so with top 2 and bottom 0 its height is -2.
  EXPECT_EQ(skipped.PrintPages[0]->StoredCoordinate(0), QRectF(QPointF(1.5, 2), QPointF(4, 0)));

  TPrintObject missing(nullptr, nullptr);
  const QString error = missing.LoadFromFile(dir.path() + QStringLiteral("/none.kpjb"));
  EXPECT_TRUE(error.contains(QStringLiteral("none.kpjb"))) << error.toStdString();
}

// The three labels on the page stand for the three states of a picture element: a raster image, an
// SVG text, and nothing loaded.
TEST_F(PrintJobFileTest, PicturesOfDynamicImageElements) {
  const QString a = SaveLabelWithElements(QStringLiteral("P"), TSheet{.across = 3}, 2, true);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("3"));
  auto job = MakeJob(records);
  const std::vector<TVisualLabel*> labels = Placed(*job);
  ASSERT_EQ(labels.size(), 3u);
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(QColor(10, 200, 30));
  // The odd pixel in the far corner makes a cropped, mirrored or shifted picture show up after
  // reading.
  picture.setPixelColor(39, 29, QColor(250, 0, 0));
  const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)");
  Elements(*labels[0]).Items(1)->DynamicLoadingImage = picture;
  Elements(*labels[1]).Items(1)->DynamicLoadingImageAsText = svg;
  Elements(*labels[0]).Items(0)->OutputText = QStringLiteral("plain");

  const Json json = Parse(job->ToJSON());
  const Json& first = json["pages"][0]["labels"][0]["elements"];
  EXPECT_EQ(first[0], Json({{"visible", true}, {"dataType", "text"}, {"data", "plain"}}));
  EXPECT_EQ(first[1]["dataType"], "binImage");
  const QString base64 = QString::fromStdString(first[1]["data"].get<std::string>());
  // The Base64 text is broken into lines of 76 characters, which is 57 bytes of picture each (76 /
  // 4 * 3). The last line may be shorter, so the loop leaves it out, and the check for more than
  // one line keeps the loop from passing without having looked at anything.
  const QStringList lines = base64.split(QStringLiteral("\r\n"));
  ASSERT_GT(lines.size(), 1);
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);
  EXPECT_EQ(json["pages"][0]["labels"][1]["elements"][1],
            Json({{"visible", true}, {"dataType", "svgImage"}, {"data", svg.toStdString()}}));
  // A picture element that holds nothing has no data type.
  EXPECT_EQ(json["pages"][0]["labels"][2]["elements"][1], Json({{"visible", true}}));

  TPrintObject loaded(nullptr, nullptr);
  ASSERT_EQ(loaded.FromJSON(json), QString());
  const std::vector<TVisualLabel*> read = Placed(loaded);
  const QImage back = Elements(*read[0]).Items(1)->DynamicLoadingImage;
  ASSERT_EQ(back.size(), picture.size());
  EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 200, 30));
  EXPECT_EQ(back.pixelColor(39, 29), QColor(250, 0, 0));
  EXPECT_EQ(Elements(*read[1]).Items(1)->DynamicLoadingImageAsText, svg);

  // Data that is no Base64, or no picture, leaves the element without one.
  for (const char* data : {"@@not base64@@", "bm90IGEgcGljdHVyZQ=="}) {
    // Each round starts from the intact document, so exactly one value is broken.
    Json broken = json;
    broken["pages"][0]["labels"][0]["elements"][1]["data"] = data;
    TPrintObject job2(nullptr, nullptr);
    // A picture that cannot be read does not fail the job: reading reports no error and just that
    // element stays empty.
    ASSERT_EQ(job2.FromJSON(broken), QString()) << data;
    EXPECT_TRUE(Elements(*Placed(job2)[0]).Items(1)->DynamicLoadingImage.isNull()) << data;
  }
}

// A long job's pages are written on several threads: the bytes are those written on one, in
// page order, whether the labels were drawn and let go, are drawn copies, or make their copy for
// the file (which keeps the writing on one thread).
TEST_F(PrintJobFileTest, PagesWrittenOnThreadsGiveTheBytesOfOneThread) {
  const QString a = SaveLabelWithElements(QStringLiteral("T"), TSheet{.across = 2}, 2, true);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("500"));
  auto job = MakeJob(records);
  ASSERT_EQ(job->PrintPages.size(), 250u);
  QImage picture(4, 3, QImage::Format_ARGB32);
  picture.fill(QColor(1, 2, 3));
  int n = 0;
  for (const auto& page : job->PrintPages)
    for (TPlacedLabel& label : page->Labels) {
      ++n;
      // Skipping every seventh label leaves 71 of the 500 without a drawn copy. This check comes
      // first, so label 350, which would also get a picture, has none.
      if (n % 7 == 0) continue;  // never drawn: its copy is made when asked for
      Elements(*label).Items(0)->OutputText = QStringLiteral("label %1").arg(n);
      if (n % 50 == 0) Elements(*label).Items(1)->DynamicLoadingImage = picture;
      if (n % 3 != 0) label.Release();  // drawn and let go; the others keep their drawn copy
    }
  // Only the byte order mark is cut off. The line end can stay, since JSON allows white space
  // after the value.
  const auto pageTexts = [](const QByteArray& bytes) {
    Json json;
    QString error;
    EXPECT_TRUE(ParseJSONText(QString::fromUtf8(bytes.mid(3)), json, error)) << error.toStdString();
    return json["pages"];
  };
  // One label makes its copy: one thread.
  const QByteArray withCopyMade = TPrintJobFile::FileBytes(*job, false, 4);
  EXPECT_EQ(withCopyMade, TPrintJobFile::FileBytes(*job, false, 1));
  // Every label drawn: several threads.
  for (const auto& page : job->PrintPages)
    for (TPlacedLabel& label : page->Labels) label.Release();
  const QByteArray one = TPrintJobFile::FileBytes(*job, false, 1);
  // 250 pages cannot be shared out equally among 3 or 4 threads, so uneven shares are covered too.
  for (const int threads : {2, 3, 4, 0})
    EXPECT_EQ(TPrintJobFile::FileBytes(*job, false, threads), one) << threads;
  const Json pages = pageTexts(one);
  ASSERT_EQ(pages.size(), 250u);
  // Equal bytes only prove that the ways of writing agree; these lines check what was written.
  // With two labels a page, page index 24 ends with label 50, which got a picture, and page index
  // 249 with label 500. These labels were released, so what they showed must outlast the drawn
  // copy.
  EXPECT_EQ(pages[0]["labels"][0]["elements"][0]["data"], "label 1");
  EXPECT_EQ(pages[249]["labels"][1]["elements"][0]["data"], "label 500");
  EXPECT_EQ(pages[24]["labels"][1]["elements"][1]["dataType"], "binImage");
  // Writing a label that has to make its own copy gives the same bytes as writing it once it has
  // been let go.
  EXPECT_EQ(withCopyMade, one);
}

// The file's pages are written straight, not through a JSON tree: each text is the tree's, byte
// for byte, whatever its texts hold (quotes, back slashes, line breaks, other scripts), with
// hidden elements, pictures and fractional rectangles.
TEST_F(PrintJobFileTest, PageTextsAreThoseOfTheJobsJSON) {
  const QString a = SaveLabelWithElements(QStringLiteral("W"), TSheet{.across = 3}, 3, true);
  TDataRecords records;
  AddRecord(records, a, QStringLiteral("7"));
  auto job = MakeJob(records);
  ASSERT_GE(job->PrintPages.size(), 3u);
  job->PrintPages[0]->GroupingFieldValue = QStringLiteral(" \"Grüße\" \\ ");
  job->PrintPages[1]->PrintToFilePath = QStringLiteral("/out/\u65e5\u672c/a\tb.pdf");
  // The fractions and the very small height check that numbers are formatted as the JSON library
  // does it, not just that their values are equal.
  job->PrintPages[2]->SetCoordinate(0, QRectF(1.25, 2.5, 100.125, 3e-3));
  QImage picture(5, 4, QImage::Format_ARGB32);
  picture.fill(QColor(9, 8, 7));
  const QStringList texts = {QStringLiteral("plain"), QStringLiteral("say \"hi\""),
                             QStringLiteral("back\\slash"), QStringLiteral("line\r\nbreak"),
                             QStringLiteral("\u00e9t\u00e9 \U0001F600"), QString(),
                             QStringLiteral("\x01\x1f control"), QStringLiteral("del \x7f")};
  int n = 0;
  for (TVisualLabel* label : Placed(*job)) {
    TVisualLabelElements& elements = Elements(*label);
    elements.Items(0)->OutputText = texts[n % texts.size()];
    // The three remainders overlap on purpose. Label 1 has a hidden element beside an SVG picture,
    // label 4 a hidden one beside a raster picture, and label 2 has neither a hidden element nor a
    // picture.
    elements.Items(1)->Visible = n % 3 != 1;
    if (n % 4 == 0) elements.Items(2)->DynamicLoadingImage = picture;
    if (n % 4 == 1) elements.Items(2)->DynamicLoadingImageAsText = QStringLiteral("<svg/>");
    ++n;
  }
  // Some labels were drawn and let go, the others make their copies for the text.
  for (std::size_t p = 0; p < job->PrintPages.size(); p += 2)
    for (TPlacedLabel& label : job->PrintPages[p]->Labels) label.Release();

  Json json = Json::object();
  ASSERT_EQ(TPrintJobFile::ToJSON(*job, json), QString());
  ASSERT_EQ(json["pages"].size(), job->PrintPages.size());
  // The yardstick is the compact dump: no indentation, characters beyond ASCII left unescaped, and
  // invalid UTF-8 replaced instead of throwing. A change to how pages are written has to keep
  // PageText and the tree from ToJSON in step, or this comparison breaks.
  for (std::size_t p = 0; p < job->PrintPages.size(); ++p)
    EXPECT_EQ(TPrintJobFile::PageText(*job, *job->PrintPages[p]),
              json["pages"][p].dump(-1, ' ', false, Json::error_handler_t::replace))
        << p;
}

TEST_F(PrintJobFileTest, FileIsOneLineWithByteOrderMarkAndCrLf) {
  const QString a = SaveLabelWithElements(QStringLiteral("Ünïcode"), TSheet{}, 1);
  TDataRecords records;
  AddRecord(records, a);
  auto job = MakeJob(records);
  // The text has a line break and a character beyond ASCII. The break must be escaped inside the
  // JSON, or the file would have more than the one line feed at its end.
  Elements(*job->PrintPages[0]->Labels[0]).Items(0)->OutputText = QStringLiteral("a\r\nb ✓");
  const QString file = dir.path() + QStringLiteral("/bytes.kpjb");
  ASSERT_EQ(job->SaveToFile(file), QString());
  const QByteArray bytes = ReadBytes(file);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  ASSERT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(bytes.count('\n'), 1);
  const QByteArray body = bytes.mid(3, bytes.size() - 5);
  EXPECT_EQ(QString::fromUtf8(body), job->ToJSON());
  EXPECT_TRUE(body.contains("\"Kestrelpad\":\"PrintJob\""));
  // Saving does not create missing folders; it returns an error text.
  EXPECT_NE(job->SaveToFile(dir.path() + QStringLiteral("/no/such/folder/x.kpjb")), QString());
}

}  // namespace

}  // namespace kp
