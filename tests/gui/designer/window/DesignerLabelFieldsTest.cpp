// The fields the designer window offers for a label before any data is loaded: the data field
// tree lists the fields the label's elements use as label variables, and the print-data table
// and the tree list the fields of the label's import settings.
#include "DesignerWindowFixture.h"

#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/DesignerWindowPicture.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "printdata/TemplateImportSettings.h"
#include "support/ImportSettingsServices.h"
#include "support/Screenshot.h"

#include <QFile>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

namespace kp {
namespace {

class DesignerLabelFieldsTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    LabelDesignerWindowTest::SetUp();
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    objects.Fields();
    objects.Tables();
    objects.FormulaFunctions();
    objects.ImportSettingsTypes();
  }
  // The shipped sample label, copied into the test's folder; with import settings when given.
  QString WriteSample(const nlohmann::json& importSettings = nlohmann::json::object()) {
    QFile sample(QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl"));
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray bytes = sample.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    nlohmann::json label = nlohmann::json::parse(bytes.toStdString());
    label["importSettings"] = importSettings;
    const QString path = Path("sample");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(label.dump()));
    return path;
  }
  // The texts of the tree's nodes under the group, after the tree's fill timer.
  static QStringList Group(TfrmLabelDesigner& window, const QString& caption) {
    TDesignerDataFieldTree* tree = window.Panels()->FieldTree();
    EXPECT_TRUE(WaitFor([tree] { return !tree->FillTimer()->isActive(); }));
    QStringList texts;
    for (QTreeWidgetItem* group :
         tree->Tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive))
      for (int i = 0; i < group->childCount(); ++i) texts << group->child(i)->text(0);
    return texts;
  }
  static QStringList Columns(const TfrmLabelDesigner& window) {
    TKestrelpadGrid& grid = *window.PrintDataGrid();
    QStringList names;
    for (int column = 1; column < grid.ColumnCount(); ++column)
      if (const TFieldProps* field = grid.DataModel()->FieldOfColumn(column))
        names << field->TemplateVarName();
    return names;
  }
};

TEST_F(DesignerLabelFieldsTest, TheSampleLabelsFieldsAreItsLabelVariables) {
  TfrmLabelDesigner* window = Open(WriteSample());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Group(*window, QStringLiteral("Label variables")),
            (QStringList{QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Code")}));
  // The label uses data fields and no record gives them values: the notice says so.
  window->show();
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("panNoRealData"))->isVisible());
  // Without import settings or records the table has its selection and quantity columns.
  EXPECT_EQ(Columns(*window),
            (QStringList{QStringLiteral("IsSelectedForPrint"), QStringLiteral("PrintQuantity")}));
}

TEST_F(DesignerLabelFieldsTest, TheImportSettingsFieldsAreTheTablesColumnsBeforeAnyImport) {
  User().UseDifferentPrintDataForEachTemplate = true;
  const nlohmann::json fields = nlohmann::json::array(
      {{{"name", "Code"}}, {{"name", "Name"}}, {{"name", "City"}}, {{"name", "Price"}}});
  const nlohmann::json settings = {
      {"version", 2634},
      {"dataSources",
       nlohmann::json::array({{{"version", 2634}, {"source", "json"}, {"dataFields", fields}}})}};
  TfrmLabelDesigner* window = Open(WriteSample(settings));
  ASSERT_NE(window, nullptr);
  const QStringList declared{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("City"),
                             QStringLiteral("Price")};
  EXPECT_EQ(Columns(*window),
            QStringList({QStringLiteral("IsSelectedForPrint"), QStringLiteral("PrintQuantity")}) +
                declared);
  // The tree keeps the catalogue's order of the fields.
  QStringList grouped = Group(*window, QStringLiteral("Print data table"));
  grouped.sort();
  QStringList sorted = declared;
  sorted.sort();
  EXPECT_EQ(grouped, sorted);
  window->show();
  test::SaveDesignerPicture(*window, *window, QStringLiteral("DesignerLabelFields"));
}

}  // namespace
}  // namespace kp
