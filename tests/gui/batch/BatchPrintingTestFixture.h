// What the batch printing tests run on: the data entry tests' core objects and PDF labels, and a
// label whose CSV data source is watched by batch printing.
#pragma once

#include "DataEntryTestFixture.h"
#include "support/ImportSettingsServices.h"

#include "model/settings/BatchPrintingSettings.h"
#include "printdata/AllImportSettingsTypes.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"

#include <QDateTime>
#include <QFile>

namespace kp::test {

struct TBatchSetUp {
  std::uint8_t tracking = 1;   // 0 the file, 1 a folder
  std::uint8_t detection = 0;  // 0 time, 1 size
  std::uint8_t action = 0;     // 0 delete, 1 rename
  int interval = 300;
  bool confirm = false;
  QString folder;  // for folder tracking
};

class BatchPrintingTest : public DataEntryTest {
 protected:
  void SetUp() override {
    DataEntryTest::SetUp();
    objects.TemplateServices(std::make_unique<TImportSettingsTemplateServices>());
    objects.TaskTypes();
    Field(QStringLiteral("Name"));
    drop = dir.path() + QStringLiteral("/drop/");
    ASSERT_TRUE(QDir().mkpath(drop));
  }

  // A label printing the Name of each record on the PDF printer; its CSV source reads the file.
  std::unique_ptr<TVisualLabel> BatchLabel(const QString& name, const QString& file,
                                           const TBatchSetUp& setUp) {
    auto label = NewLabel(name);
    TDesign& design = AddDesign(*label, QStringLiteral("Label"), dtLabel, 60, 20);
    AddText(design, QStringLiteral("#formula#[Name]"), 2, 2, 56);
    label->SetDesignsPrintQuantity(QStringLiteral("1"));
    label->CreateVisualDesigns();
    TImportSettings* settings = ImportSettingsOf(*label);
    auto source = std::make_unique<TImportDataSource>(settings);
    source->SetImportSettingsType(AllImportSettingsTypesMain()->edtCSV);
    source->InitEncodingID();
    source->Name = QStringLiteral("CSV");
    source->ConnStr = file;
    source->HeadersRow = 1;
    source->DataFirstRow = 2;
    TBatchPrintingSettings& batch = source->BatchPrintingSettings;
    batch.TrackingType = setUp.tracking;
    batch.ChangeDetectionType = setUp.detection;
    batch.FileActionAfterPrinting = setUp.action;
    batch.PollingInterval = setUp.interval;
    batch.ShowBatchPrintConfirmationDialog = setUp.confirm;
    batch.FolderPath = setUp.folder;
    settings->Items.push_back(std::move(source));
    return label;
  }

  // CSV text of records named by the names.
  static QByteArray Records(const QStringList& names) {
    QByteArray text = "Name\r\n";
    for (const QString& name : names) text += name.toUtf8() + "\r\n";
    return text;
  }

  static bool Write(const QString& path, const QByteArray& bytes, bool append = false) {
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
      return false;
    return file.write(bytes) == bytes.size();
  }

  // A file written a while ago: settled, so that the first check may take it.
  static bool Dropped(const QString& path, const QByteArray& bytes) {
    if (!Write(path, bytes)) return false;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-5),
                            QFileDevice::FileModificationTime);
  }

  QString drop;
};

}  // namespace kp::test
