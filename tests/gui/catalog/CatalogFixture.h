// The catalogue tests' fixture: the designer window's program context with the catalogue
// folders, label and stock layout files written on request, and the catalogue window shown on
// options.
#pragma once

#include "DesignerWindowFixture.h"

#include "foundation/Fonts.h"
#include "gui/catalog/CatalogFileList.h"
#include "gui/catalog/CatalogPreview.h"
#include "gui/catalog/frmCatalog.h"
#include "model/settings/AppSettings.h"
#include "model/settings/StockLayout.h"
#include "model/users/Users.h"
#include "support/DataFolder.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

// The designer window's fixture (its data folder, fonts, log-on and scripted answers) with the
// catalogue folders inside the data folder.
class CatalogTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    LabelDesignerWindowTest::SetUp();
    TFolderLocations& f = Folders();
    f.Labels = f.Data + QStringLiteral("Labels/");
    f.History = f.Data + QStringLiteral("History/");
    f.Catalogs = f.Data + QStringLiteral("Catalogs/");
    f.StockLayouts = f.Catalogs + QStringLiteral("Stock layouts/");
    f.Tasks = f.Catalogs + QStringLiteral("Tasks/");
    f.SharedImportSettings = f.Catalogs + QStringLiteral("Shared import settings/");
    for (const QString& folder :
         {f.Labels, f.StockLayouts, f.Tasks, f.Users, f.SharedImportSettings})
      ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
  }

  TFolderLocations& Folders() { return objects.Settings().Locations.Folders; }
  QString InLabels(const QString& name) {
    return IncludeTrailingDelimiter(Folders().Labels) + name;
  }
  static void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
  }
  // A 3 x 7 sheet of A4 in the stock layouts folder.
  QString WriteStockLayout(const QString& name, int across = 3, int down = 7) {
    TStockLayout layout;
    layout.VendorName = QStringLiteral("Avery");
    layout.Number = name;
    layout.UnitOfLength = uolMM;
    layout.PageSizeX = 210;
    layout.PageSizeY = 297;
    layout.CountX = across;
    layout.CountY = down;
    layout.LabelSizeX = 63.5;
    layout.LabelSizeY = 38.1;
    layout.GapX = 2.5;
    layout.LabelMarginLeft = 7;
    layout.LabelMarginTop = 15;
    layout.ModifiedDate = NowDateTime();
    const QString path =
        IncludeTrailingDelimiter(Folders().StockLayouts) + name + QStringLiteral(".json");
    EXPECT_EQ(layout.SaveToFile(path, satNone), QString());
    return path;
  }
  // The window shown on the options, after its first preview.
  std::unique_ptr<TfrmCatalog> Show(TFileSelectionOptions& options) {
    auto window = std::make_unique<TfrmCatalog>(options);
    window->resize(1100, 650);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle(*window);
    return window;
  }
  // Until the search and preview timers have run.
  static void Settle(TfrmCatalog& window) {
    for (int i = 0;
         i < 200 && (window.timerSearch->isActive() || window.timerLoadPreview->isActive()); ++i)
      QTest::qWait(10);
    QTest::qWait(10);
  }
  static QStringList ListedNames(const TfrmCatalog& window) {
    QStringList names;
    for (const TCatalogEntry& entry : window.Files->Entries())
      if (!entry.IsFolder) names << entry.Name;
    return names;
  }
  // Pixels of the preview box that differ from its background.
  static int DrawnPixels(const QImage& picture) {
    if (picture.isNull()) return 0;
    const QRgb background = picture.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) drawn += picture.pixel(x, y) != background;
    return drawn;
  }
};

}  // namespace kp
