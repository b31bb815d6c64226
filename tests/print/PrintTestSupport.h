// Shared set-up of the print tests: application settings whose data folders lie in a
// temporary folder, labels of one design with a given geometry, and the program's cupsd with
// its two queues (a label printer with a small PPD, and a raw queue).
#pragma once

#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrinterList.h"
#include "render/VisualLabel.h"
#include "support/CupsTestServer.h"
#include "support/RequiredInCi.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace kp {

inline const char* const kLabelQueue = "KpLabel";
inline const char* const kRawQueue = "KpRaw";

// The running cupsd with both queues, or none when it could not be started here.
test::CupsTestServer* TestCupsServer();
QString TestCupsServerReason();

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

// Ends a test that needs the cupsd when it is not running: a failure under CI, else a skip.
#define KP_REQUIRE_CUPS()                       \
  KP_REQUIRE_IN_CI(TestCupsServer() != nullptr, \
                   "no cupsd of the test's own: " + TestCupsServerReason().toStdString())

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings = &objects.Settings();
    settings->ProgramVersion = 2634;
    settings->Locations.Folders.Data = dir.path() + u'/';
    settings->InitDefaultLocations();
    settings->UserSettings.FirstRun = false;
    objects.Fields();
    objects.PrinterList();
    objects.DrawParamsCache();
  }

  // A label of one design: label size, paper and layout as the template stores them.
  static std::unique_ptr<TVisualLabel> MakeLabel(float width, float height, float paperWidth = 210,
                                                 float paperHeight = 297) {
    TLabelTemplate source;
    TLabelPrintSettings& s = source.Designs().First()->ActualPrintSettings();
    s.SetWidth(width);
    s.SetHeight(height);
    s.SetPaperWidth(paperWidth);
    s.SetPaperHeight(paperHeight);
    source.SetGuid(QStringLiteral("K"));
    return std::make_unique<TVisualLabel>(&source);
  }
  static void AddBarcode(TVisualLabel& label) {
    auto element = std::make_unique<TLabelElement>(label.Designs().First());
    element->SetElementType(eltBarcode);
    label.Designs().First()->Elements().Add(std::move(element));
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings* settings = nullptr;
};

}  // namespace kp
