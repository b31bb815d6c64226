// Print jobs in tests: label files of a given sheet layout written to the test's folder, the
// template cache, records naming their label, and the sheet positions of placed labels.
#pragma once

#include "PrintTestSupport.h"

#include "model/data/DataRecords.h"
#include "print/job/PrintObject.h"
#include "print/job/TemplateCache.h"

#include <QRectF>

#include <cmath>
#include <utility>
#include <vector>

namespace kp {

struct TSheet {
  int across = 1;
  int down = 1;
  float labelWidth = 30;
  float labelHeight = 20;
  TPrintDirection direction = pdLeftToRightAndTopToBottom;
  int designs = 1;
};

class PrintJobTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    cache = &objects.TemplateCache();
    objects.PrintPool();
    objects.FormulaFunctions();
  }

  // The sheet is exactly labels across × down, without margins or gaps. Designs are named
  // D1, D2, ...; the label's GUID is its name.
  static std::unique_ptr<TVisualLabel> MakeSheetLabel(const QString& name, const TSheet& sheet) {
    TLabelTemplate source;
    source.SetGuid(name);
    while (source.Designs().Count() < sheet.designs)
      source.Designs().Add(std::make_unique<TDesign>(&source));
    for (int i = 0; i < source.Designs().Count(); ++i) {
      TDesign& design = *source.Designs().Items(i);
      design.SetName(QStringLiteral("D%1").arg(i + 1));
      design.SetGuid(QStringLiteral("%1-D%2").arg(name).arg(i + 1));
      TLabelPrintSettings& s = design.ActualPrintSettings();
      s.SetWidth(sheet.labelWidth);
      s.SetHeight(sheet.labelHeight);
      s.SetPaperWidth(sheet.labelWidth * sheet.across);
      s.SetPaperHeight(sheet.labelHeight * sheet.down);
      s.SetMarginsLeft(0);
      s.SetMarginsTop(0);
      s.SetMarginsRight(0);
      s.SetMarginsBottom(0);
      s.SetHorizontalCount(sheet.across);
      s.SetVerticalCount(sheet.down);
      s.SetAutoPlacement(false);
      s.SetPrintDirection(sheet.direction);
    }
    return std::make_unique<TVisualLabel>(&source);
  }

  // Saves the label as <folder>/<name>.ktpl; its location.
  QString SaveLabel(TVisualLabel& label, const QString& name) {
    const QString location = dir.path() + u'/' + name + QStringLiteral(".ktpl");
    label.SetLocation(location);
    EXPECT_EQ(label.SaveToLocation(location), QString());
    return location;
  }
  QString SaveSheetLabel(const QString& name, const TSheet& sheet) {
    auto label = MakeSheetLabel(name, sheet);
    return SaveLabel(*label, name);
  }

  // A record for the label with a print quantity text (none: the default).
  TDataRec* AddRecord(TDataRecords& records, const QString& location,
                      const QString& quantity = QStringLiteral("1")) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(AllFieldsMain()->label, location);
    if (!quantity.isNull()) record->SetValue(AllFieldsMain()->PrintQuantity, quantity);
    return records.Add(std::move(record));
  }
  TFieldProps* Field(const QString& name) {
    return AllFieldsMain()->GetOrAddField(name, name, ptString, fptCatalogField);
  }

  // A job on the PDF output, its templates filled; pages filled unless told otherwise.
  std::unique_ptr<TPrintObject> MakeJob(TDataRecords& records, bool fill = true) {
    auto job = std::make_unique<TPrintObject>(&records, nullptr);
    job->APIPrinter = kBuiltInPrinterPDF;
    job->EnableUI = false;
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    job->CounterPool.AddAllCounters(job->PrintTemplates);
    if (fill) Fill(*job);
    return job;
  }
  static TResult Fill(TPrintObject& job, bool isPreview = false, bool dontAbort = false) {
    return job.FillPrintPages(true, dontAbort, job.CopiesPerLabel(), nullptr, isPreview);
  }

  // Column and row (from 1) of each position of the page, in placing order.
  static std::vector<std::pair<int, int>> Cells(const TPrintPage& page) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < page.CoordinateCount(); ++i) {
      const QRectF r = page.GetCoordinate(i);
      cells.emplace_back(int(std::lround(r.left() / r.width())) + 1,
                         int(std::lround(r.top() / r.height())) + 1);
    }
    return cells;
  }
  static QString Value(const TVisualLabel& label, const TFieldProps* field) {
    return label.DynamicData() ? label.DynamicData()->GetValue(field).toString() : QString();
  }
  // One value of every placed label, page after page.
  static QStringList Values(const TPrintObject& job, const TFieldProps* field) {
    QStringList values;
    for (const auto& page : job.PrintPages)
      for (const auto& label : page->Labels) values << Value(*label, field);
    return values;
  }

  TTemplateCache* cache = nullptr;
};

}  // namespace kp
