/*
 * Checks how a print job turns data records into pages of placed labels: page limits, cell order,
 * counting values, copies, grouping, printers, output paths and before-print scripts. A typical
 * test saves a sheet label, adds records that point to its location, builds a job over them and
 * fills it, then reads the result from PrintPages and the job's totals. The job works on the
 * caller's own record list, not on a copy. Settings that shape the pages must be in place before
 * filling, so many tests pass false to MakeJob, change the job and call Fill themselves.
 */
#include "JobTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "model/requests/APIPrintOptions.h"
#include "printdata/PrintDataBatches.h"
#include "scripting/content/ScriptHost.h"

namespace kp {

namespace {

using TCells = std::vector<std::pair<int, int>>;

class PageFillingTest : public PrintJobTest {
 protected:
  // Column and row count from 1. The job's whole options object is replaced, so anything set on it
  // earlier is lost; call this first and before Fill.
  static void StartWith(TPrintObject& job, int column, int row) {
    job.APIPrintOptions = std::make_unique<TAPIPrintOptions>();
    job.APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
    job.APIPrintOptions->LabelsLayout.StartPrintingWithColumn = column;
    job.APIPrintOptions->LabelsLayout.StartPrintingWithRow = row;
  }
  // The design names of the placed labels, page after page.
  static QStringList Designs(const TPrintObject& job) {
    // The name is read through the design's Source, the design the placed one was made from. Pages
    // and labels are walked in placing order, so the list also shows the order of printing.
    QStringList names;
    for (const auto& page : job.PrintPages)
      for (const auto& label : page->Labels) names << label->GetDesign()->Source->Name();
    return names;
  }
  // Counts labels only. Positions skipped at the start or left empty at the end show in a page's
  // CoordinateCount instead.
  static std::vector<int> LabelsPerPage(const TPrintObject& job) {
    std::vector<int> counts;
    for (const auto& page : job.PrintPages) counts.push_back(page->LabelCount());
    return counts;
  }
};

// A job holds kMaxPagesPerJob pages: a record that does not fit whole waits for the next filling
// of the job, which places only what the earlier ones left; a record larger than a job is cut.
TEST_F(PageFillingTest, AJobStopsAtItsPageLimitAndTheNextFillingGoesOn) {
  const int limit = TPrintObject::kMaxPagesPerJob;
  const QString location = SaveSheetLabel(QStringLiteral("Limit"), TSheet{});
  // The two vectors run in step, one entry per filling, and the length of pagesPerFilling sets how
  // many fillings are made. The cut count is compared once, after the last of them.
  struct Case {
    const char* name;
    QStringList quantities;
    std::vector<int> pagesPerFilling;
    std::vector<int> leftAfterFilling;
    int cut;
  };
  // The sheet holds one label, so pages equal quantities. With limit - 1, 2 and 1, the second
  // record would end at page limit + 1, so it waits with the third: two records left, then 2 + 1 =
  // 3 pages. With limit + 5 the first filling stops at the limit, and the five labels over it are
  // dropped, not carried on: the second filling has just the one page of the next record.
  const Case cases[] = {
      {"the record that passes the limit moves whole",
       {QString::number(limit - 1), "2", "1"},
       {limit - 1, 3},
       {2, 0},
       0},
      {"a full job leaves the next record", {QString::number(limit), "1"}, {limit, 1}, {1, 0}, 0},
      {"a record larger than a job is cut",
       {QString::number(limit + 5), "1"},
       {limit, 1},
       {1, 0},
       1},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    for (const QString& quantity : c.quantities) AddRecord(records, location, quantity);
    // One job object serves all fillings of a case, because it remembers which records the earlier
    // ones placed.
    auto job = MakeJob(records, false);
    std::vector<int> pages;
    std::vector<int> left;
    for (std::size_t filling = 0; filling < c.pagesPerFilling.size(); ++filling) {
      // Must be set before the filling it applies to: false makes the first one start at the first
      // record, true makes the later ones go on behind it.
      job->ContinuesEarlierJob = filling > 0;
      ASSERT_EQ(Fill(*job).ErrS, QString()) << c.name;
      pages.push_back(static_cast<int>(job->PrintPages.size()));
      left.push_back(job->RecordsLeft);
    }
    EXPECT_EQ(pages, c.pagesPerFilling) << c.name;
    EXPECT_EQ(left, c.leftAfterFilling) << c.name;
    // The cut happens in the first filling and the count is read after the second, so a continuing
    // filling must keep it.
    EXPECT_EQ(job->RecordsCut, c.cut) << c.name;
    // A filling that starts anew places everything again.
    job->ContinuesEarlierJob = false;
    // With the flag cleared the same job forgets its progress, so the page count must match that
    // of the first filling again.
    ASSERT_EQ(Fill(*job).ErrS, QString()) << c.name;
    EXPECT_EQ(static_cast<int>(job->PrintPages.size()), c.pagesPerFilling.front()) << c.name;
  }
}

TEST_F(PageFillingTest, RowsFirstAndColumnsFirst) {
  struct Case {
    TPrintDirection direction;
    TCells first;
  };
  // Cells are column and row, both from 1. Rows first, the column changes fastest: (1,1), (2,1),
  // (3,1), then row 2. Columns first, the row does: (1,1), (1,2), then column 2.
  const Case cases[] = {
      {pdLeftToRightAndTopToBottom, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
      {pdTopToBottomAndLeftToRight, {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number gives the two labels different names, so each case works with its own
    // saved label and direction.
    const QString location = SaveSheetLabel(
        QStringLiteral("R%1").arg(++n), TSheet{.across = 3, .down = 2, .direction = c.direction});
    TDataRecords records;
    // Seven labels on a sheet of 3 x 2 = 6 cells: one page is full and the seventh label starts
    // the next at cell (1,1).
    AddRecord(records, location, QStringLiteral("7"));
    auto job = MakeJob(records);
    ASSERT_EQ(job->PrintPages.size(), 2u) << c.direction;
    EXPECT_EQ(Cells(*job->PrintPages[0]), c.first);
    ASSERT_EQ(job->PrintPages[1]->LabelCount(), 1);
    EXPECT_EQ(Cells(*job->PrintPages[1]).front(), (std::pair{1, 1}));
    // The per-page counter begins again at 1 on the second page, and the per-page total is that
    // page's own count, 1 there, not the capacity of the sheet.
    EXPECT_EQ(Values(*job, AllFieldsMain()->LabelCounterPerPage),
              (QStringList{"1", "2", "3", "4", "5", "6", "1"}));
    EXPECT_EQ(Values(*job, AllFieldsMain()->TotalLabelsPerPage),
              (QStringList{"6", "6", "6", "6", "6", "6", "1"}));
    EXPECT_EQ(job->TotalLabels, 7);
  }
}

// A template of the job is its whole location: two labels of one name in two folders are two
// templates, and each record prints on its own label.
// A long job's counting values are written on several threads: each label shows its own record,
// with the values of its place in the job, record, page and design, its copies those of the
// label they repeat.
TEST_F(PageFillingTest, RecordsAndCountingValuesOfALongJob) {
  const QString location =
      SaveSheetLabel(QStringLiteral("Long"), TSheet{.across = 3, .down = 2, .designs = 2});
  TFieldProps* name = Field(QStringLiteral("Name"));
  // A comma separates the quantities of the two designs. The zeros make record 1 print the first
  // design only and record 2 the second only, so design counters and record counters run apart.
  const QStringList quantities = {"1600,1500", "10,0", "0,7"};
  TDataRecords records;
  for (int r = 0; r < quantities.size(); ++r)
    AddRecord(records, location, quantities[r])->SetValue(name, QStringLiteral("R%1").arg(r));
  auto job = MakeJob(records, false);
  job->Copies = 2;
  job->ApplyCopiesPerLabel = true;
  ASSERT_EQ(Fill(*job).ErrS, QString());
  // The sums of the quantities above: 1600 + 1500, 10 + 0 and 0 + 7, together 3117. Two copies of
  // each label give 6234 placed labels. All three numbers must follow any change of the
  // quantities.
  const int perRecord[] = {3100, 10, 7};
  const int total = 3117 * 2;
  // TotalLabels leaves the copies out: 3117, not 6234.
  ASSERT_EQ(job->TotalLabels, total / 2);
  const TAllFieldsMain& f = *AllFieldsMain();
  const auto number = [](const TPlacedLabel& label, const TFieldProps* field) {
    return label.Record()->GetValue(field).toString().toInt();
  };
  int n = 0;       // labels
  int placed = 0;  // labels but for copies
  int record = -1;
  int inRecord = 0;
  int perDesign[2] = {0, 0};
  // Sums by design over the three records: 1600 + 10 + 0 = 1610 and 1500 + 0 + 7 = 1507.
  const int designTotal[2] = {1610, 1507};
  for (const auto& page : job->PrintPages) {
    const int onPage = page->LabelCount();
    for (int i = 0; i < onPage; ++i) {
      const TPlacedLabel& label = page->Labels[static_cast<std::size_t>(i)];
      // A copy directly follows the label it repeats, so labels at odd places, counted from 0, are
      // copies. The increment makes n the number of the current label from here on, as the failure
      // messages use it.
      const bool copy = n++ % 2 == 1;
      const int d = label.DesignIndex();
      // The expected counters move on for originals only; at a copy they stay, so the copy is held
      // to the values of the label before it.
      if (!copy) {
        ++placed;
        ++perDesign[d];
        // The next record begins once the current one has all its labels. The test for a negative
        // record comes first, as perRecord has no entry for -1. One step is enough because none of
        // the records has a total of 0.
        if (record < 0 || inRecord == perRecord[record]) {
          ++record;
          inRecord = 0;
        }
        ++inRecord;
      }
      ASSERT_EQ(label.Record()->GetValue(name).toString(), QStringLiteral("R%1").arg(record)) << n;
      // Counters that run down end at 1: with 3117 labels the first gets 3117 - 1 + 1 = 3117 and
      // the last 3117 - 3117 + 1 = 1. The per-page values are the exception to leaving copies out:
      // they count all labels on the page.
      const std::pair<const TFieldProps*, int> expected[] = {
          {f.LabelCounter, placed},
          {f.TotalLabels, total / 2},
          {f.LabelCounterDec, total / 2 - placed + 1},
          {f.TotalLabelsPerRecord, perRecord[record]},
          {f.LabelCounterPerRecord, inRecord},
          {f.LabelCounterPerRecordDec, perRecord[record] - inRecord + 1},
          {f.TotalDataRecords, 3},
          {f.DataRecordCounter, record + 1},
          {f.DataRecordCounterDec, 3 - record},
          {f.TotalLabelsPerDesign, designTotal[d]},
          {f.LabelCounterPerDesign, perDesign[d]},
          {f.LabelCounterPerDesignDec, designTotal[d] - perDesign[d] + 1},
          {f.TotalLabelsPerPage, onPage},
          {f.LabelCounterPerPage, i + 1},
          {f.LabelCounterPerPageDec, onPage - i},
      };
      for (const auto& [field, value] : expected)
        ASSERT_EQ(number(label, field), value)
            << "label " << n << " " << field->FieldName.toStdString();
    }
  }
  EXPECT_EQ(n, total);
  // Rounds up to whole pages of six cells: (6234 + 5) / 6 gives 1039, and 1039 x 6 is exactly
  // 6234.
  EXPECT_EQ(job->PrintPages.size(), std::size_t((total + 5) / 6));
}

// Records read in batches are placed first and copied for their labels after, a batch at a time
// on several threads: every label holds what it holds when the records are read whole, counting
// values with the rest, in the same places.
TEST_F(PageFillingTest, RecordsReadInBatchesGiveTheLabelsWhatTheWholeReadGives) {
  // The label object is kept as well as saved, because the records read from JSON name no label;
  // both jobs are given this one directly.
  auto label = MakeSheetLabel(QStringLiteral("Batched"), TSheet{.across = 3, .down = 2});
  SaveLabel(*label, QStringLiteral("Batched"));
  QByteArray text = "[";
  // Not a multiple of the batch size 16 used below: 18 full batches take 288 records and the last
  // one has 12.
  const int records = 300;
  int labels = 0;
  for (int i = 1; i <= records; ++i) {
    // Every seventh record has no quantity of its own: it takes the import settings' default,
    // which none is given here.
    const bool own = i % 7 != 0;
    // Quantities of 0 to 3: record 1 gets 1 % 3 + 1 = 2, record 2 gets 3, record 3 gets 1, and
    // record 4 gets 0 as a multiple of 4. Records with no quantity of their own add 0 to the
    // expected total, so some records in the batches place nothing.
    const int quantity = !own || i % 4 == 0 ? 0 : i % 3 + 1;
    labels += quantity;
    // Commas go before all elements but the first, which keeps the array valid JSON. The quantity
    // is written as a string, and an empty one stands for a record without its own.
    text += (i > 1 ? "," : "") + QStringLiteral(R"({"Name": "R%1", "PrintQuantity": "%2"})")
                                     .arg(i)
                                     .arg(own ? QString::number(quantity) : QString())
                                     .toUtf8();
  }
  text += "]";
  const QString path = dir.path() + QStringLiteral("/records.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  // Closing writes out what is still buffered; the readers below open the same path and need the
  // complete text.
  file.close();

  // Both ways of reading go through this one setup, so the batches are the only difference between
  // the jobs. With batches, the list passed in holds the first batch and filling fetches the rest;
  // without, it must hold all records. Counters are added after FillPrintTemplates, since they are
  // collected from the templates it makes.
  const auto filled = [&](TDataRecords& first, std::shared_ptr<TPrintDataBatches> batches) {
    auto job = std::make_unique<TPrintObject>(&first, label.get());
    job->APIPrinter = kBuiltInPrinterPDF;
    job->EnableUI = false;
    job->PrintDataBatches = std::move(batches);
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    job->CounterPool.AddAllCounters(job->PrintTemplates);
    EXPECT_EQ(Fill(*job).ErrS, QString());
    return job;
  };
  // Every label's field values, by field name, in placing order; and its place.
  const auto shown = [](const TPrintObject& job) {
    // One text per label: page index, design index, then the field values. The values are sorted
    // because the two jobs may store a record's fields in a different order, which must not count
    // as a difference.
    std::vector<QString> labels;
    for (std::size_t p = 0; p < job.PrintPages.size(); ++p)
      for (const TPlacedLabel& placed : job.PrintPages[p]->Labels) {
        QStringList values;
        if (const TDataRec* record = placed.Record())
          for (const TFieldValue& value : record->FieldsValues)
            values << value.Field->FieldName + u'=' + value.Value.toString();
        values.sort();
        labels.push_back(QString::number(p) + u' ' + QString::number(placed.DesignIndex()) + u' ' +
                         values.join(u';'));
      }
    return labels;
  };

  // Batches of 16 records make filling go back to the source many times for the 300 records.
  auto batches = std::make_shared<TPrintDataBatches>(16);
  ASSERT_EQ(batches->Open(path), QString());
  TDataRecords first;
  // The first batch is read by hand before the job exists, as the job is built on a list that
  // already has records.
  ASSERT_EQ(batches->ReadNext(first), QString());
  auto inBatches = filled(first, batches);
  // Filling has to read the source to its end; stopping early would leave records without labels.
  EXPECT_TRUE(batches->AtEnd());

  TDataRecords whole;
  // A batch size equal to the number of records lets a single ReadNext return them all, which the
  // count below confirms.
  auto reader = std::make_shared<TPrintDataBatches>(records);
  ASSERT_EQ(reader->Open(path), QString());
  ASSERT_EQ(reader->ReadNext(whole), QString());
  ASSERT_EQ(whole.Count(), records);
  auto atOnce = filled(whole, nullptr);

  const std::vector<QString> expected = shown(*atOnce);
  // The whole read is checked against the independently summed quantities first, so that the
  // comparison after it rests on a correct reference.
  ASSERT_EQ(atOnce->TotalLabels, labels);
  EXPECT_EQ(shown(*inBatches), expected);
  // Stops the test before back() is called on an empty vector, which would be undefined.
  ASSERT_FALSE(expected.empty());
  // The last record to print is 299: 300 is a multiple of 4 and has quantity 0, while 299 is a
  // multiple of neither 7 nor 4 and has 299 % 3 + 1 = 3 labels.
  EXPECT_TRUE(expected.back().contains(QStringLiteral("R299"))) << expected.back().toStdString();
}

TEST_F(PageFillingTest, LabelsOfOneNameInTwoFoldersAreTwoTemplates) {
  const QString narrow = SaveSheetLabel(QStringLiteral("a/Box"), TSheet{.labelWidth = 30});
  const QString wide = SaveSheetLabel(QStringLiteral("b/Box"), TSheet{.labelWidth = 50});
  TDataRecords records;
  AddRecord(records, narrow);
  AddRecord(records, wide);
  // A second record at the first location must share its template: three records, but two
  // templates.
  AddRecord(records, narrow);
  auto job = MakeJob(records);
  EXPECT_EQ(job->PrintTemplates.size(), 2u);
  QStringList placed;
  for (const auto& page : job->PrintPages)
    for (const auto& label : page->Labels) placed << label->Guid() + u' ' + label->Location();
  // Sorting takes the order of placing out of the comparison; what counts is which label each
  // record got.
  placed.sort();
  const QString a = QStringLiteral("a/Box ") + narrow;
  EXPECT_EQ(placed, (QStringList{a, a, QStringLiteral("b/Box ") + wide}));
}

TEST_F(PageFillingTest, StartColumnAndRow) {
  const TSheet sheet{.across = 3, .down = 2};
  const QString a = SaveSheetLabel(QStringLiteral("A"), sheet);
  const QString b = SaveSheetLabel(QStringLiteral("B"), sheet);
  struct Case {
    const char* name;
    std::vector<std::pair<QString, const char*>> records;
    bool grouped;
    std::vector<int> positions;  // per page: positions used (skipped, labels, completion)
    std::vector<int> labels;     // per page
  };
  // Starting at column 2, row 2 of a 3 x 2 sheet skips 3 + 1 = 4 positions and leaves 2 on the
  // first page. Five labels therefore split into 2 and 3. Grouped, the last page is filled up to 6
  // positions with empty ones; not grouped, it ends after its single label, hence 6 and 1.
  const Case cases[] = {
      {"one template", {{a, "5"}}, true, {6, 6}, {2, 3}},
      {"three records, not grouped", {{a, "1"}, {a, "1"}, {a, "1"}}, false, {6, 1}, {2, 1}},
      // Grouped, each template completes its page; only the first skips positions.
      {"two templates", {{a, "1"}, {b, "1"}}, true, {6, 6}, {1, 1}},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    for (const auto& [location, quantity] : c.records)
      AddRecord(records, location, QString::fromLatin1(quantity));
    auto job = MakeJob(records, false);
    job->GroupByLabelTemplate = c.grouped;
    // Comes after MakeJob and before Fill: the start position is needed when the first page is
    // laid out.
    StartWith(*job, 2, 2);
    ASSERT_EQ(Fill(*job).ErrS, QString());
    std::vector<int> positions;
    for (const auto& page : job->PrintPages) positions.push_back(page->CoordinateCount());
    EXPECT_EQ(positions, c.positions) << c.name;
    EXPECT_EQ(LabelsPerPage(*job), c.labels) << c.name;
    // The first label stands at column 2, row 2; every later page starts at its beginning.
    EXPECT_EQ(Cells(*job->PrintPages[0])[4], (std::pair{2, 2})) << c.name;
    // The start position belongs to the job, not to each page, so the second page has its first
    // cell in use again.
    EXPECT_EQ(Cells(*job->PrintPages[1])[0], (std::pair{1, 1})) << c.name;
  }
  // Columns first the same start skips (2 - 1) · 2 + 2 - 1 = 3 positions.
  const QString columns =
      SaveSheetLabel(QStringLiteral("Cols"),
                     TSheet{.across = 3, .down = 2, .direction = pdTopToBottomAndLeftToRight});
  TDataRecords records;
  AddRecord(records, columns, QStringLiteral("1"));
  auto job = MakeJob(records, false);
  StartWith(*job, 2, 2);
  Fill(*job);
  // Index 3 is the first position after the skipped cells (1,1), (1,2) and (2,1).
  EXPECT_EQ(Cells(*job->PrintPages[0])[3], (std::pair{2, 2}));
}

TEST_F(PageFillingTest, SheetsAndDesignsPastWhatALabelHoldsAreBounded) {
  struct Case {
    int across;
    int down;
  };
  // Each filled its page up with empty cells for ever.
  const Case cases[] = {{2000000000, 1}, {100000, 100000}};
  int n = 0;
  for (const Case& c : cases) {
    const QString location = SaveSheetLabel(
        QStringLiteral("G%1").arg(++n),
        TSheet{.across = c.across, .down = c.down, .labelWidth = 1, .labelHeight = 1});
    TDataRecords records;
    AddRecord(records, location, QStringLiteral("2"));
    auto job = MakeJob(records);
    const TPrintSettings& settings = GetPrintSettingsForPrint(*job->PrintTemplates.front());
    // Columns and rows are limited separately, so the single row of the first case stays 1 while
    // its columns come down to kMaxLayoutCount.
    const TPoint expected{std::min(c.across, TPrintSettings::kMaxLayoutCount),
                          std::min(c.down, TPrintSettings::kMaxLayoutCount)};
    EXPECT_EQ(settings.Layout_Count.X, expected.X) << c.across;
    EXPECT_EQ(settings.Layout_Count.Y, expected.Y) << c.down;
    ASSERT_EQ(job->PrintPages.size(), 1u);
    EXPECT_EQ(job->PrintPages[0]->LabelCount(), 2);
  }

  // Every placed label copies all designs of its label: more than 1000 are refused.
  const QString many = SaveSheetLabel(QStringLiteral("Many"), TSheet{.designs = 1001});
  TDataRecords records;
  AddRecord(records, many);
  auto job = MakeJob(records, false);
  EXPECT_EQ(Fill(*job).ErrS,
            QStringLiteral("The label \"Many\" has 1001 designs; a label with more than 1000 "
                           "designs cannot be printed."));
  // The refusal comes before anything is placed, so no partly filled job is left to print.
  EXPECT_TRUE(job->PrintPages.empty());
}

TEST_F(PageFillingTest, QuantityPatternsPerDesign) {
  const QString location = SaveSheetLabel(QStringLiteral("Q"), TSheet{.across = 3, .designs = 2});
  struct Case {
    const char* quantity;
    QStringList designs;
  };
  // A slash takes the designs in turn until each has its quantity: 2/1 gives D1, D2, D1, and 1/3
  // goes on with D2 alone once D1 is used up. A comma finishes one design before the next. A
  // single number applies to each design, and text that is no number prints nothing, like 0.
  const Case cases[] = {
      {"2/1", {"D1", "D2", "D1"}},
      {"2,1", {"D1", "D1", "D2"}},
      {"1/3", {"D1", "D2", "D2", "D2"}},
      {"2", {"D1", "D1", "D2", "D2"}},
      {"0", {}},
      {"abc", {}},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    AddRecord(records, location, QString::fromLatin1(c.quantity));
    auto job = MakeJob(records);
    EXPECT_EQ(Designs(*job), c.designs) << c.quantity;
    // Filling writes the number of labels back to the caller's record, 0 included.
    EXPECT_EQ(records.Items[0]->TotalLabelsPerRecord, c.designs.size()) << c.quantity;
  }
}

TEST_F(PageFillingTest, CopiesPerLabelRepeatTheLabel) {
  const QString location = SaveSheetLabel(QStringLiteral("Copies"), TSheet{.across = 4});
  TDataRecords records;
  AddRecord(records, location, QStringLiteral("2"));
  auto job = MakeJob(records, false);
  job->Copies = 3;
  job->ApplyCopiesPerLabel = true;
  ASSERT_EQ(Fill(*job).ErrS, QString());
  // Three copies of two labels stand next to each other and share the counter of the label they
  // repeat, so the numbers are 1, 1, 1, 2, 2, 2 and the total stays 2.
  EXPECT_EQ(Values(*job, AllFieldsMain()->LabelCounter),
            (QStringList{"1", "1", "1", "2", "2", "2"}));
  EXPECT_EQ(Values(*job, AllFieldsMain()->TotalLabels),
            (QStringList{"2", "2", "2", "2", "2", "2"}));
  // Copies take up cells like other labels and may run over a page end: the first page has 1, 1,
  // 1, 2 and the second the remaining 2, 2.
  EXPECT_EQ(LabelsPerPage(*job), (std::vector<int>{4, 2}));
  // Copies must point to the job's template just as the first placing does.
  for (const auto& page : job->PrintPages)
    for (const auto& label : page->Labels)
      EXPECT_EQ(label->LabelTemplateSource, job->PrintTemplates.front().get());
}

TEST_F(PageFillingTest, GroupingFieldStartsNewPages) {
  const QString location = SaveSheetLabel(QStringLiteral("Grp"), TSheet{.across = 3});
  TFieldProps* group = Field(QStringLiteral("G"));
  TFieldProps* name = Field(QStringLiteral("Name"));
  struct Case {
    bool grouped;
    std::vector<QStringList> pages;  // record names per page
    QStringList groups;
  };
  // Grouping ignores case: "b" joins "B", and the page keeps the spelling of its first record.
  // Record three thus moves ahead of record two, onto the first page. Without grouping the records
  // keep their order on one page, which still carries the first record's value.
  const Case cases[] = {
      {true, {{"one", "three"}, {"two"}}, {"B", "A"}},
      {false, {{"one", "two", "three"}}, {"B"}},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    for (const auto& [value, who] : {std::pair{"B", "one"}, {"A", "two"}, {"b", "three"}}) {
      TDataRec* record = AddRecord(records, location);
      record->SetValue(group, QString::fromLatin1(value));
      record->SetValue(name, QString::fromLatin1(who));
    }
    auto job = MakeJob(records, false);
    job->GroupByLabelTemplate = c.grouped;
    job->GroupingField = std::make_unique<TFieldProps>();
    // The job owns its grouping field, so it gets a copy of the shared field's properties, not the
    // field itself.
    job->GroupingField->Assign(*group);
    ASSERT_EQ(Fill(*job).ErrS, QString());
    std::vector<QStringList> pages;
    QStringList groups;
    for (const auto& page : job->PrintPages) {
      QStringList names;
      for (const auto& label : page->Labels) names << Value(*label, name);
      pages.push_back(names);
      groups << page->GroupingFieldValue;
    }
    EXPECT_EQ(pages, c.pages) << c.grouped;
    EXPECT_EQ(groups, c.groups) << c.grouped;
  }
}

TEST_F(PageFillingTest, NewPageWhenThePrinterChanges) {
  const TSheet sheet{.across = 3};
  const QString a = SaveSheetLabel(QStringLiteral("PA"), sheet);
  const QString b = SaveSheetLabel(QStringLiteral("PB"), sheet);
  struct Case {
    const char* printerOfB;
    std::vector<int> labels;
  };
  // With one printer, labels of two templates share a page. With another printer for B, the order
  // A, B, A makes three pages: the last A does not go back to the first page, since a page is only
  // continued while the printer stays the same.
  const Case cases[] = {{"printToPdf", {3}}, {"printToExcel", {1, 1, 1}}};
  for (const Case& c : cases) {
    TDataRecords records;
    for (const auto& [location, printer] :
         {std::pair{a, "printToPdf"}, {b, c.printerOfB}, {a, "printToPdf"}})
      AddRecord(records, location)
          ->SetValue(AllFieldsMain()->printer, QString::fromLatin1(printer));
    auto job = MakeJob(records, false);
    // With grouping on, the templates would be separated anyway, and the printer change could not
    // be seen as the reason for a new page.
    job->GroupByLabelTemplate = false;
    ASSERT_EQ(Fill(*job).ErrS, QString());
    EXPECT_EQ(LabelsPerPage(*job), c.labels) << c.printerOfB;
  }
}

TEST_F(PageFillingTest, APrinterThatCannotBeMeasuredEndsFillingWithItsError) {
  // The list holds the queue, the print system does not: the metrics cannot be read.
  PrinterList()->ReadPrinterNames = [] { return QStringList{QStringLiteral("Vanished")}; };
  const QString location = SaveSheetLabel(QStringLiteral("Gone"), TSheet{});
  TDataRecords records;
  // The printer comes from the record's own field, so the missing queue is met when the page for
  // this record is to be laid out.
  AddRecord(records, location)->SetValue(AllFieldsMain()->printer, QStringLiteral("Vanished"));
  auto job = MakeJob(records, false);
  const TResult filled = Fill(*job);
  EXPECT_TRUE(filled.ErrS.contains(QStringLiteral("Vanished"))) << filled.ErrS.toStdString();
  EXPECT_TRUE(job->PrintPages.empty());
}

TEST_F(PageFillingTest, OutputPathsByFormula) {
  const QString location = SaveSheetLabel(QStringLiteral("Out"), TSheet{.across = 3});
  TFieldProps* name = Field(QStringLiteral("Name"));
  const QString folder = dir.path() + QStringLiteral("/out/");
  // The broken branch is reached for the name E only; the other records get the folder plus their
  // name. E is the fifth record, and that is the row number the error message must give.
  const QString formula =
      QStringLiteral("If([Name] = 'E', 1 AddPeriod(1, 'bad'), '%1' + [Name])").arg(folder);
  const auto makeRecords = [&](TDataRecords& records) {
    for (const char* who : {"A", "B", "A", "D", "E", "F.pdf"})
      AddRecord(records, location)->SetValue(name, QString::fromLatin1(who));
  };

  TDataRecords records;
  makeRecords(records);
  auto job = MakeJob(records, false);
  // The prefix marks the output file as a formula to be worked out per record, instead of a fixed
  // path.
  job->APIOutputFile = QStringLiteral("#formula#") + formula;
  const TResult failed = Fill(*job);
  const QString expected =
      FormatLangText(GetLangConst(QStringLiteral("cMsg280")), {QStringLiteral("5"), formula}) +
      QStringLiteral("\r\nError: ");
  EXPECT_TRUE(failed.ErrS.startsWith(expected)) << failed.ErrS.toStdString();
  // The message must go on after the prefix with the formula's own error, whose wording is left
  // open here.
  EXPECT_GT(failed.ErrS.size(), expected.size());
  EXPECT_EQ(failed.Val.toString(), "<ErrorToGetPathFromFormula>");

  // Without stopping, the failing row has no file; every record is placed once.
  TDataRecords again;
  makeRecords(again);
  job = MakeJob(again, false);
  job->APIOutputFile = QStringLiteral("#formula#") + formula;
  ASSERT_EQ(Fill(*job, true, true).ErrS, QString());
  QStringList paths;
  for (const auto& page : job->PrintPages)
    paths << QString::number(page->LabelCount()) + u' ' + page->PrintToFilePath.mid(folder.size());
  // Labels are collected by path: both A records share a page although B stands between them.
  // Paths without the suffix get .pdf, F.pdf keeps its own, and the failed row has its own page
  // with no path.
  EXPECT_EQ(paths, (QStringList{"2 A.pdf", "1 B.pdf", "1 D.pdf", "1 ", "1 F.pdf"}));
  EXPECT_EQ(job->TotalLabels, 6);
}

TEST_F(PageFillingTest, AnOutputNameThatNamesTheFormatIsKept) {
  const QString location = SaveSheetLabel(QStringLiteral("Named"), TSheet{});
  const QString folder = dir.path() + QStringLiteral("/out/");
  struct Case {
    QString printer;
    const char* imageFormat;
    const char* given;
    const char* written;
  };
  // The suffix is compared without regard to case and the given spelling is kept. For jpeg both
  // jpg and jpeg count as naming the format. Any other suffix is taken as part of the name, so
  // d.png becomes d.png.jpeg.
  const Case cases[] = {
      {kBuiltInPrinterPDF, nullptr, "a.pdf", "a.pdf"},
      {kBuiltInPrinterPDF, nullptr, "b.PDF", "b.PDF"},
      {kBuiltInPrinterPDF, nullptr, "x.png", "x.png.pdf"},
      {kBuiltInPrinterPDF, nullptr, "plain", "plain.pdf"},
      {kBuiltInPrinterImages, "jpeg", "out.jpg", "out.jpg"},
      {kBuiltInPrinterImages, "jpeg", "b.JPG", "b.JPG"},
      {kBuiltInPrinterImages, "jpeg", "c.Jpeg", "c.Jpeg"},
      {kBuiltInPrinterImages, "jpeg", "d.png", "d.png.jpeg"},
      {kBuiltInPrinterImages, "png", "d.PNG", "d.PNG"},
      {kBuiltInPrinterImages, "bmp", "e", "e.bmp"},
      // An Excel 97-2003 name stays, for the Excel output to refuse it with the name to use.
      {kBuiltInPrinterExcel, nullptr, "labels.xls", "labels.xls"},
      {kBuiltInPrinterExcel, nullptr, "f.XLSX", "f.XLSX"},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    AddRecord(records, location);
    // The job is built step by step here because printer, file name and image format must be set
    // before the templates are made.
    auto job = std::make_unique<TPrintObject>(&records, nullptr);
    job->APIPrinter = c.printer;
    job->EnableUI = false;
    job->APIOutputFile = folder + QString::fromLatin1(c.given);
    job->APIPrintOptions = std::make_unique<TAPIPrintOptions>();
    job->APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
    if (c.imageFormat) job->APIPrintOptions->Other.ImageFormat = QString::fromLatin1(c.imageFormat);
    ASSERT_EQ(job->FillPrintTemplates(), QString());
    ASSERT_EQ(Fill(*job).ErrS, QString()) << c.given;
    ASSERT_EQ(job->PrintPages.size(), 1u) << c.given;
    EXPECT_EQ(job->PrintPages[0]->PrintToFilePath.toStdString(),
              QString(folder + QString::fromLatin1(c.written)).toStdString())
        << c.printer.toStdString();
  }
}

TEST_F(PageFillingTest, TemplatesPerDesignGroup) {
  auto label = MakeSheetLabel(QStringLiteral("Designs"), TSheet{.designs = 3});
  // A form design is not printed, so index 2 must be missing from the templates in both cases.
  label->Designs().Items(2)->SetDesignType(dtForm);
  const QString three = SaveLabel(*label, QStringLiteral("Designs"));
  struct Case {
    const char* name;
    const char* printers;  // the record's printer list; none: one common template
    std::vector<std::vector<int>> designs;
  };
  // Design indexes count from 0. Without printers the two printable designs share one template;
  // with a list, the first printer takes design 0 and the second takes design 1, which needs a
  // template for each.
  const Case cases[] = {
      {"common settings, form left out", nullptr, {{0, 1}}},
      {"one printer per design", "printToPdf, printToExcel", {{0}, {1}}},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    TDataRec* record = AddRecord(records, three);
    if (c.printers) record->SetValue(AllFieldsMain()->printer, QString::fromLatin1(c.printers));
    auto job = MakeJob(records, false);
    std::vector<std::vector<int>> designs;
    for (const auto& t : job->PrintTemplates) designs.push_back(t->PrintDesignIndexes);
    EXPECT_EQ(designs, c.designs) << c.name;
  }

  // No records: the templates of the ready label's location.
  TDataRecords none;
  TPrintObject job(&none, label.get());
  job.APIPrinter = kBuiltInPrinterPDF;
  ASSERT_EQ(job.FillPrintTemplates(), QString());
  ASSERT_EQ(job.PrintTemplates.size(), 1u);
  EXPECT_EQ(job.PrintTemplates[0]->Location(), three);

  // A record naming a label that is not there falls back on the default location: none here.
  TDataRecords missing;
  AddRecord(missing, dir.path() + QStringLiteral("/Gone.ktpl"));
  // With no ready label given either, there is nothing to make a template from, and
  // FillPrintTemplates returns the error.
  TPrintObject lost(&missing, nullptr);
  EXPECT_EQ(lost.FillPrintTemplates(), "Label \"\" is not found.");
}

TEST_F(PageFillingTest, UniqueOutputPathForPage) {
  TDataRecords records;
  TPrintObject job(&records, nullptr);
  for (const char* used : {"C:\\out\\a.pdf", "/out/b.pdf"}) {
    job.PrintPages.push_back(std::make_unique<TPrintPage>());
    job.PrintPages.back()->PrintToFilePath = QString::fromLatin1(used);
  }
  // Names that no page uses yet but that are taken all the same; here it blocks the first number
  // that would be tried for b.pdf.
  const QStringList exclude{QStringLiteral("/out/b{2}.pdf")};
  struct Case {
    const char* path;
    bool genNew;
    const QStringList* exclude;
    bool copy;
    const char* expected;
  };
  // A used path gets the next free number, starting at 2, before its suffix: in braces normally,
  // in square brackets for a copy. With genNew false even a used path comes back unchanged, and so
  // does an unused one. For b.pdf the number 2 is excluded, so 3 is taken.
  const Case cases[] = {
      {"C:\\out\\a.pdf", true, nullptr, false, "C:\\out\\a{2}.pdf"},
      {"C:\\out\\a.pdf", true, nullptr, true, "C:\\out\\a[2].pdf"},
      {"C:\\out\\a.pdf", false, nullptr, false, "C:\\out\\a.pdf"},
      {"/out/b.pdf", true, &exclude, false, "/out/b{3}.pdf"},
      {"/out/new.pdf", true, nullptr, false, "/out/new.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(job.GetUniqueSaveToFilePathForPage(QString::fromLatin1(c.path), c.genNew, c.exclude,
                                                 c.copy),
              c.expected)
        << c.path;
  // Once a page holds the numbered path too, the search has to go one further, to 3.
  job.PrintPages.push_back(std::make_unique<TPrintPage>());
  job.PrintPages.back()->PrintToFilePath = QStringLiteral("C:\\out\\a{2}.pdf");
  EXPECT_EQ(
      job.GetUniqueSaveToFilePathForPage(QStringLiteral("C:\\out\\a.pdf"), true, nullptr, false),
      "C:\\out\\a{3}.pdf");
}

TEST_F(PageFillingTest, PrintJobPagesFollowThePrintersResolution) {
  auto source = MakeLabel(30, 20);
  TPrintSettings& ps = GetPrintSettingsForPrint(*source);
  // Job pages are stored at 300 dpi and the printer works at 600, a factor of 2. The offsets are
  // subtracted before scaling: x is (110 - 10) x 2 = 200, y is (220 - 20) x 2 = 400, and the size
  // 50 x 40 becomes 100 x 80.
  ps.PrintJobDpi = {300, 300};
  ps.DrawParams.DpiX = ps.DrawParams.DpiY = 600;
  ps.DrawParams.PhysicalOffsetX = 10;
  ps.DrawParams.PhysicalOffsetY = 20;
  TPrintPage page;
  page.AddCoordinate(QRectF(110, 220, 50, 40));
  TDataRec record;
  TVisualLabel* placed = page.AddToLabelsAsCopy(source.get(), 0, &record, 0).get();
  EXPECT_EQ(page.GetCoordinate(0), QRectF(110, 220, 50, 40));  // no job file: as stored
  // The flag is set on the placed copy after the first reading, so the second shows that
  // GetCoordinate converts on request and leaves the stored rectangle alone.
  placed->IsPrintJob = true;
  EXPECT_EQ(page.GetCoordinate(0), QRectF(200, 400, 100, 80));
}

// Stands in for the script engine: it notes what each print job script was called with, runs
// nothing and returns an empty result.
class TRecordingHost : public IContentScriptHost {
 public:
  // The pointers are kept for comparing identity, and the pages as a count taken at the time of
  // the call, with -1 for a run that got no page list.
  struct Call {
    QString script;
    TLabelTemplate* caller;
    TDataRecords* printData;
    int pages;
  };
  TScriptRunResult Evaluate(TContentType, const QString&, IFormulaCaller*, TDataRec*) override {
    return {};
  }
  TScriptRunResult EvaluateForPrintJob(const TPrintJobScriptRun& run) override {
    calls.push_back({run.Script, run.Caller, run.PrintData,
                     run.PrintPages ? static_cast<int>(run.PrintPages->size()) : -1});
    return {};
  }
  std::vector<Call> calls;
};

TEST_F(PageFillingTest, BeforePrintScriptsRunOncePerPrintedDesign) {
  auto label = MakeSheetLabel(QStringLiteral("Script"), TSheet{.designs = 3});
  label->Designs().Items(0)->SetOnBeforePrintScript(QStringLiteral("#pascal#begin end."));
  label->Designs().Items(1)->SetOnBeforePrintScript(QStringLiteral("#pascal#"));  // empty
  label->Designs().Items(2)->SetOnBeforePrintScript(QStringLiteral("#javascript#x();"));
  const QString location = SaveLabel(*label, QStringLiteral("Script"));
  auto host = std::make_unique<TRecordingHost>();
  // The host is handed over to objects on the next line, so this plain pointer is the way to reach
  // its recorded calls afterwards.
  TRecordingHost* recorder = host.get();
  objects.ContentScriptHost(std::move(host));
  TDataRecords records;
  AddRecord(records, location, QStringLiteral("1,1,0"));
  auto job = MakeJob(records);
  // The calls are copied before the host is removed, since the recorder may not be used after
  // that.
  const auto calls = recorder->calls;
  objects.ContentScriptHost(nullptr);
  ASSERT_EQ(calls.size(), 1u);  // design 3 printed nothing, design 2 has no script
  EXPECT_EQ(calls[0].script, "#pascal#begin end.");
  EXPECT_EQ(calls[0].caller, job->PrintTemplates[0].get());
  EXPECT_EQ(calls[0].printData, &records);
  // The script of the first design already sees both pages, including the one of design 2, so it
  // runs after the pages have been placed.
  EXPECT_EQ(calls[0].pages, 2);
}

}  // namespace

}  // namespace kp
