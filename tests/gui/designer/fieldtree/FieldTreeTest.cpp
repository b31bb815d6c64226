// The data field trees, the picker, the designer's field panel and field drops, driven through
// their widgets and a user-interaction seam that answers from a script.
#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Fonts.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "gui/designer/fieldtree/DataFieldsTree.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/fieldtree/DropDataField.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/GlobalData.h"
#include "printdata/ImportContext.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

// GoogleTest finds this printer by argument-dependent lookup, and QString lives in the global
// namespace, so the overload has to stand here and not inside kp. It makes a failed comparison
// show the text in quotes.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kp {
namespace {

const QString kFont = QStringLiteral("Liberation Sans");
const QString kFormula = QStringLiteral("#formula#");

// Questions are answered from the front of the queue, so a test pushes its answers in the order
// the code under test will ask, before it makes the call. Each question is also logged in asked,
// whether or not an answer was waiting.
class TScriptedAnswers : public THeadlessUserInteraction {
 public:
  // Which member counts depends on the kind of question: text is read for an input box, select for
  // a choice from a list, and button is returned for every kind. The unused ones can keep their
  // defaults.
  struct TAnswer {
    int button = mrOk;
    int select = -1;
    QString text;
  };
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    // Logged before the answer is applied, because an input answer overwrites Txt. The form is
    // text|question|choices, with the choices joined by commas: an input box with no preset text
    // that asks "Text:" is logged as "|Text:|".
    asked.push_back(record->Txt + u'|' + record->Quest + u'|' + record->SelectList.join(u','));
    // A question nobody scripted counts as a cancel, so a test neither blocks nor fails here; it
    // shows up in asked and in the result of the call.
    if (answers.empty()) return mrCancel;
    // Copied, not referenced: pop_front destroys the queue's own entry, and the answer is still
    // needed below.
    const TAnswer answer = answers.front();
    answers.pop_front();
    // The caller reads typed text and the chosen index back from the record, while the button is
    // the return value. Both are written even when the scripted button is mrCancel.
    if (record->DlgInputType == ditInput) record->Txt = answer.text;
    if (record->DlgInputType == ditSelect) record->SelectResult = answer.select;
    return answer.button;
  }
  std::deque<TAnswer> answers;
  QStringList asked;
};

// Texts of the nodes under a root node (or the root nodes), in order.
QStringList Children(QTreeWidget& tree, const QString& group = QString()) {
  QStringList texts;
  // An empty group name stands for the root level, so this branch returns the headings and those
  // fields that have no group.
  if (group.isEmpty()) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
    return texts;
  }
  // An unknown group gives an empty list, just as a group without children does. The loop does not
  // stop at the first match, so two roots with the same text would have their children joined.
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    if (QTreeWidgetItem* node = tree.topLevelItem(i); node->text(0) == group)
      for (int j = 0; j < node->childCount(); ++j) texts << node->child(j)->text(0);
  return texts;
}

// The iterator visits a parent before its children, from top to bottom, and the first exact,
// case-sensitive match wins. For a field listed under two groups this is the node in the upper
// group.
QTreeWidgetItem* NodeByText(QTreeWidget& tree, const QString& text) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// A field node's key is an index into the list filled together with the tree, so both must come
// from the same fill. The key test has to come first: headings and the custom-field entry have
// keys that are not indices. Returns null if the field has no node.
QTreeWidgetItem* NodeOfField(QTreeWidget& tree, const std::vector<TFieldProps*>& fields,
                             const TFieldProps* field) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if (IsFieldNodeKey(NodeKey(*it)) && fields[NodeKey(*it)] == field) return *it;
  return nullptr;
}

// Hiding a node in Qt does not set the flag on its children, so the whole chain of parents is
// checked. Collapsed parents are not considered: a field in a closed group still counts as shown.
bool IsShown(QTreeWidgetItem* node) {
  for (; node; node = node->parent())
    if (node->isHidden()) return false;
  return true;
}

// Parents come before their children, so after a search that leaves one field in one group the
// list is the heading followed by the field.
QStringList ShownTexts(QTreeWidget& tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if (IsShown(*it)) texts << (*it)->text(0);
  return texts;
}

// Each test gets a 100 x 50 label, a catalogue with the fields Amount and Lot, and scripted
// answers. Print data is absent until ImportOneRecord is called, and the designer context has no
// fields source until a test installs one.
class FieldTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    auto answers = std::make_unique<TScriptedAnswers>();
    // The plain pointer is taken before ownership moves to objects in the next line; afterwards
    // the local unique_ptr is null. Tests use it to script answers and to read the logged
    // questions.
    ui = answers.get();
    objects.UserInteraction(std::move(answers));
    objects.Settings().UserSettings.UseDifferentPrintDataForEachTemplate = false;
    catalogue = &objects.Fields();
    objects.Tables();
    objects.FormulaFunctions();
    // Tests compare fields by pointer, so these two are kept as members. Asking the catalogue for
    // the same name again is how later code gets at a field that exists already.
    amount =
        catalogue->GetOrAddField(QStringLiteral("Amount"), QString(), ptString, fptCatalogField);
    lot = catalogue->GetOrAddField(QStringLiteral("Lot"), QString(), ptString, fptCatalogField);

    label = std::make_unique<TVisualLabel>();
    // The size is set on the first design before the visual designs are created from the label.
    TLabelPrintSettings& settings = label->Designs().First()->ActualPrintSettings();
    settings.SetWidth(100);
    settings.SetHeight(50);
    label->CreateVisualDesigns();
    // 96 dots per inch times inches per millimetre is about 3.78 pixels per millimetre, so a zoom
    // of about 1.06 gives 4 pixels per millimetre. The 100 x 50 label then takes 400 x 200 pixels
    // and fits the 600 x 300 surface the tests show.
    label->GetDesign()->SetZoom(4 / (96 * kInchesPerMm));
    // Both functions look at the fixture's members when they are called, not now. A test can
    // therefore create or replace the import context later, and until then the second one returns
    // null.
    source.CurrentLabel = [this] { return label.get(); };
    source.CurrentImportContext = [this] { return importContext.get(); };
  }
  // The context outlives a single test, and its entries can point to the fixture's source or to a
  // local of the test body. Installing an empty one keeps the next test from reaching destroyed
  // objects.
  void TearDown() override { InstallDesignerContext({}); }

  // One entry of the designer context, as the program or the designer window sets it.
  template <typename TEntry, typename TValue>
  static void SetInContext(TEntry TDesignerContext::*entry, TValue value) {
    // The current context is copied and installed again with one member changed, so entries set by
    // earlier calls stay in force.
    TDesignerContext context = DesignerContext();
    context.*entry = std::move(value);
    InstallDesignerContext(context);
  }

  // The element goes into the design's own list first, and the visual element is then built over
  // the pointer that list returns. Both lists take ownership, so the result is a plain pointer
  // that is valid only while the design keeps that visual element.
  TVisualLabelElement* AddText(const QString& name, const QString& text, float left = 10,
                               float top = 10) {
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, eltPolygon, left, top, 30, 10, kFont);
    element->SetName(name);
    element->SetText(text);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }

  // Print data of one record with Amount and Lot, whose first detail record has DetailQty.
  void ImportOneRecord() {
    // A new import context replaces the one before, so records a test added earlier are gone after
    // this call.
    importContext = std::make_unique<TImportContext>();
    importContext->PrintData = std::make_unique<TDataRecords>();
    auto record = std::make_unique<TDataRec>();
    record->SetValue(amount, 5);
    record->SetValue(lot, QStringLiteral("L1"));
    auto detail = std::make_unique<TDataRec>();
    detail->SetValue(
        catalogue->GetOrAddField(QStringLiteral("DetailQty"), QString(), ptString, fptCatalogField),
        1);
    // The detail record is complete before it is moved in, and the same goes for the outer record
    // on the next line: both local pointers are null after their move.
    record->RecordDetails.Add(std::move(detail));
    importContext->PrintData->Add(std::move(record));
  }

  // The surface gets a plain pointer to the fixture's label and is returned to the test as a
  // local, so it is destroyed before the label is.
  std::unique_ptr<TLabelDesigner> ShownSurface() {
    auto surface = std::make_unique<TLabelDesigner>();
    surface->resize(600, 300);
    surface->SetVisualLabel(label.get());
    surface->show();
    // Element rectangles and sent events need a window that is really on screen. EXPECT is used
    // because GoogleTest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
    return surface;
  }

  // Members are destroyed in reverse order, so the core objects, declared first, outlive the label
  // and the import context. The plain pointers below refer to things held by objects.
  test::TTestCoreObjects objects;
  TScriptedAnswers* ui = nullptr;
  TAllFieldsMain* catalogue = nullptr;
  TFieldProps* amount = nullptr;
  TFieldProps* lot = nullptr;
  std::unique_ptr<TVisualLabel> label;
  std::unique_ptr<TImportContext> importContext;
  TDesignerFieldsSource source;
};

// The same tree and list are filled three times: without a fields source, with print data and
// global data, and with counters alone. Each fill starts afresh, which is why the list can be
// checked against the node keys after a refill.
TEST_F(FieldTreeTest, GroupsKeysAndNamedElementTexts) {
  // One element has a name and no field, the other a field and no name. The first gives the node
  // "element.Price"; the second adds nothing to the named texts, but its [Lot] makes Lot a label
  // variable.
  AddText(QStringLiteral("Price"), QStringLiteral("9.99"));
  AddText(QString(), QStringLiteral("#formula#[Lot]"), 10, 30);
  TGlobalData globalData;
  globalData.SetValue(QStringLiteral("LastBatch"), 7, TGlobalData::kPersistent);
  // The function returns the address of a local, which is valid for the fills in this body;
  // TearDown removes the entry afterwards.
  SetInContext(&TDesignerContext::FieldTreeGlobalData, [&globalData] { return &globalData; });

  QTreeWidget tree;
  std::vector<TFieldProps*> fields;
  // No designer open: no print data groups.
  FillDataFieldsTree(tree, fields, nullptr, true, nullptr, label->GetDesign(), {});
  EXPECT_EQ(NodeByText(tree, QStringLiteral("Print data table")), nullptr);
  EXPECT_EQ(Children(tree, QStringLiteral("Named element texts")),
            QStringList{QStringLiteral("element.Price")});
  EXPECT_EQ(Children(tree, QStringLiteral("Label variables")), QStringList{QStringLiteral("Lot")});

  ImportOneRecord();
  // The fields source is what brings in the print data and record details groups, which were
  // absent from the first fill.
  SetInContext(&TDesignerContext::OpenDesignerFieldsSource, &source);
  FillDataFieldsTree(tree, fields, lot, true, nullptr, label->GetDesign(), {});
  const QStringList roots = Children(tree);
  const QStringList groups{
      QStringLiteral("Print data table"),   QStringLiteral("Record details fields"),
      QStringLiteral("Global data fields"), QStringLiteral("Named element texts"),
      QStringLiteral("Label variables"),    QStringLiteral("Serial numbers (counters)")};
  // The two extra roots are at least one system variable and the entry for a custom field name.
  // Stopping here also protects the access by index below.
  ASSERT_GE(roots.size(), groups.size() + 2);
  EXPECT_EQ(roots.mid(0, groups.size()), groups) << "groups first, in creation order";
  // Headings are numbered in creation order from kFirstGroupNodeKey, so with all six present the
  // counters, at index 5, have the key kFirstGroupNodeKey + 5.
  for (int i = 0; i < static_cast<int>(groups.size()); ++i)
    EXPECT_EQ(NodeKey(tree.topLevelItem(i)), kFirstGroupNodeKey + i) << groups[i].toStdString();
  EXPECT_EQ(Children(tree, QStringLiteral("Print data table")),
            (QStringList{QStringLiteral("Amount"), QStringLiteral("Lot")}));
  EXPECT_EQ(Children(tree, QStringLiteral("Record details fields")),
            QStringList{QStringLiteral("DetailQty")});
  EXPECT_EQ(Children(tree, QStringLiteral("Global data fields")),
            QStringList{QStringLiteral("persistent.LastBatch")});
  EXPECT_FALSE(tree.topLevelItem(5)->isExpanded()) << "counters start collapsed";
  EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
  QTreeWidgetItem* currentDate = NodeOfField(tree, fields, catalogue->CurrentDate);
  ASSERT_NE(currentDate, nullptr);
  EXPECT_EQ(currentDate->parent(), nullptr) << "system variables at the root";
  EXPECT_EQ(roots.last(), QStringLiteral("<Custom field name — enter manually>"));
  EXPECT_EQ(NodeKey(tree.topLevelItem(tree.topLevelItemCount() - 1)), kCustomFieldNodeKey);

  // Every field node's key is the field's index in the output list.
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    if (!IsFieldNodeKey(NodeKey(*it))) continue;
    EXPECT_EQ(fields[NodeKey(*it)]->GetCaptionOrTemplateVarName(), (*it)->text(0));
  }
  // The field to select: the last node of it (Lot is under two groups).
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Lot"));
  EXPECT_EQ(tree.currentItem()->parent()->text(0), QStringLiteral("Label variables"));

  // Only counters: one group, then every node expanded.
  FillDataFieldsTree(tree, fields, nullptr, false, nullptr, label->GetDesign(), {tvtCounter});
  // The last argument limits the fill to the given types; the empty set used above sets no limit.
  // The expanded state of the counters differs too: they are closed in the full tree and open
  // here.
  EXPECT_EQ(Children(tree), QStringList{QStringLiteral("Serial numbers (counters)")});
  EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
  QTreeWidgetItem* counter = NodeOfField(tree, fields, catalogue->LabelCounter);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->parent(), tree.topLevelItem(0));
}

// Goes through the sources in turn: no import context, a context without records, then real
// records, which take the place of the table definition.
TEST_F(FieldTreeTest, PrintDataFieldsBySource) {
  SetInContext(&TDesignerContext::OpenDesignerFieldsSource, &source);
  // No import context: nothing.
  EXPECT_TRUE(GetAllFieldsFromImportSettingsOrPrintData(source, true).empty());
  // No records: the print-data table's definition without its two service fields.
  importContext = std::make_unique<TImportContext>();
  SetPrintDataTableFields(nullptr);
  // Lot is in the list twice on purpose: the expected result has it once, at its first position,
  // and keeps the given order instead of the catalogue's.
  const std::vector<TFieldProps*> tableFields{lot, amount, lot};
  SetPrintDataTableFields(&tableFields);
  EXPECT_EQ(GetAllFieldsFromImportSettingsOrPrintData(source, false),
            (std::vector<TFieldProps*>{lot, amount}));
  ImportOneRecord();
  const std::vector<TFieldProps*> fields = GetAllFieldsFromImportSettingsOrPrintData(source, true);
  // Amount and Lot of the record come first and DetailQty of its detail record follows, so the
  // third entry is the one marked as record details.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], amount);
  EXPECT_FALSE(fields[0]->IsRecordDetails);
  EXPECT_EQ(fields[2]->TemplateVarName(), QStringLiteral("DetailQty"));
  EXPECT_TRUE(fields[2]->IsRecordDetails);

  // Details of a record past the first 11 are not looked at.
  importContext->PrintData->Items.front()->RecordDetails.CLear();
  // One record is there already, so these eleven take the indices 1 to 11. The detail is added at
  // i == 10, which is index 11, the twelfth record and so the first one past the limit.
  for (int i = 0; i < 11; ++i) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(amount, i);
    if (i == 10) record->RecordDetails.Add(std::make_unique<TDataRec>());
    importContext->PrintData->Add(std::move(record));
  }
  importContext->PrintData->Items[11]->RecordDetails.Items.front()->SetValue(lot, 1);
  // What is left is Amount and Lot from the first record, whose own details were cleared above.
  EXPECT_EQ(GetAllFieldsFromImportSettingsOrPrintData(source, true).size(), 2u);
}

TEST_F(FieldTreeTest, PrintServerManagerOffersOnlyItsFields) {
  // The built-in print server fields are auxiliary and never offered; a catalogue field meant
  // for the print server's triggers is.
  TFieldProps* trigger =
      catalogue->GetOrAddField(QStringLiteral("TriggerFile"), QString(), ptString, fptTemplateVar);
  trigger->IsUsedInPrintServer = true;
  // The launch mode is read while the tree is filled, so changing it has an effect only after
  // another fill, as the second half of the test does.
  objects.Settings().StartParams.LaunchMode = lmPrintServerManager;
  QTreeWidget tree;
  std::vector<TFieldProps*> fields;
  FillDataFieldsTree(tree, fields, nullptr, false, nullptr, nullptr, {});
  // The list is captured by reference, so the same check works for both fills.
  const auto offered = [&fields](const TFieldProps* f) {
    return std::find(fields.begin(), fields.end(), f) != fields.end();
  };
  EXPECT_TRUE(offered(trigger));
  EXPECT_FALSE(offered(catalogue->printserver_LastError));
  EXPECT_TRUE(offered(catalogue->CurrentDate));
  EXPECT_FALSE(offered(catalogue->printer));
  EXPECT_FALSE(offered(amount));
  // In the main window the picture turns round: the trigger field goes away and the printer field
  // appears, while the calculated counter value is still not offered.
  objects.Settings().StartParams.LaunchMode = lmMainWindow;
  FillDataFieldsTree(tree, fields, nullptr, false, nullptr, nullptr, {});
  EXPECT_FALSE(offered(trigger));
  EXPECT_TRUE(offered(catalogue->printer));
  EXPECT_FALSE(offered(catalogue->CounterCalculatedValue));
}

TEST_F(FieldTreeTest, PickerSearchOkStateAndChoice) {
  AddText(QStringLiteral("Price"), QStringLiteral("9.99"));
  TFieldProps* current = nullptr;
  TDataFieldSelect picker(current, {}, label->GetDesign(), nullptr);
  picker.resize(1000, 500);
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select data field"));
  QTreeWidget& tree = *picker.Tree();
  // The number of nodes without a search, kept to compare with the blank search further down.
  const int all = ShownTexts(tree).size();

  struct Case {
    const char* search;
    QStringList shown;
  };
  // Case is ignored and outer spaces are cut off: "  rice " becomes "rice" and is found in the
  // middle of "element.Price". The heading does not match "ELEMENT.pr" itself; it stays because a
  // field under it does.
  const Case cases[] = {
      {"ELEMENT.pr", {QStringLiteral("Named element texts"), QStringLiteral("element.Price")}},
      {"  rice ", {QStringLiteral("Named element texts"), QStringLiteral("element.Price")}},
      {"zzz-none", {}},
  };
  for (const Case& c : cases) {
    picker.SearchBox()->setText(QString::fromUtf8(c.search));
    EXPECT_EQ(ShownTexts(tree), c.shown) << c.search;
    // With matches, OK is enabled straight after the search, before the test has chosen a node;
    // without matches it is disabled and no node is current.
    EXPECT_EQ(picker.OkButton()->isEnabled(), !c.shown.isEmpty()) << c.search;
    if (c.shown.isEmpty()) {
      EXPECT_EQ(tree.currentItem(), nullptr) << c.search;
    } else {
      // The first visible node is the heading: OK is off until a field is current.
      ASSERT_NE(tree.currentItem(), nullptr) << c.search;
      // The front of the expected list is the heading and the back is the field, so these two
      // selections switch OK off and on again.
      tree.setCurrentItem(NodeByText(tree, c.shown.front()));
      EXPECT_FALSE(picker.OkButton()->isEnabled()) << c.search;
      tree.setCurrentItem(NodeByText(tree, c.shown.back()));
      EXPECT_TRUE(picker.OkButton()->isEnabled()) << c.search;
    }
  }
  picker.SearchBox()->setText(QStringLiteral("   "));
  EXPECT_EQ(ShownTexts(tree).size(), all) << "blank search shows all";
  picker.SearchBox()->setText(QStringLiteral("price"));
  tree.setCurrentItem(NodeByText(tree, QStringLiteral("element.Price")));
  test::SaveScreenshot(picker, QStringLiteral("DataFieldSelect"));

  // Double click on a heading does not close; Enter on a field accepts.
  tree.setCurrentItem(NodeByText(tree, QStringLiteral("Named element texts")));
  // Item views receive mouse events through their viewport, and visualItemRect gives its rectangle
  // in viewport coordinates, so the two belong together.
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {},
                     tree.visualItemRect(tree.currentItem()).center());
  EXPECT_TRUE(picker.isVisible());
  tree.setCurrentItem(NodeByText(tree, QStringLiteral("element.Price")));
  QTest::keyClick(&tree, Qt::Key_Return);
  EXPECT_EQ(picker.result(), QDialog::Accepted);

  std::unique_ptr<TFieldProps> custom;
  // Starts as a real field, so that the check after the cancel can tell an untouched value from
  // one that was reset.
  TFieldProps* chosen = amount;
  // The dialog's result is passed in, so the choice can be tested without running the dialog
  // modally. An empty string means success, and the field comes back through the second argument.
  EXPECT_EQ(picker.TakeChoice(QDialog::Rejected, chosen, custom), kOperationCanceledByUser);
  EXPECT_EQ(chosen, amount) << "a cancel leaves the field as it came";
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted, chosen, custom), QString());
  EXPECT_EQ(chosen->TemplateVarName(), QStringLiteral("element.Price"));

  // The earlier search for "price" is still active and is removed before the custom-field entry is
  // made current.
  picker.SearchBox()->clear();
  tree.setCurrentItem(FindNodeByKey(tree, kCustomFieldNodeKey));
  ui->answers.push_back({mrOk, -1, QStringLiteral("  Typed  ")});
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted, chosen, custom), QString());
  ASSERT_NE(custom, nullptr);
  // A typed name gives a field owned by the caller through custom, and chosen points into it. It
  // is not added to the catalogue, so chosen is valid only as long as custom keeps that object.
  EXPECT_EQ(chosen, custom.get());
  EXPECT_EQ(chosen->TemplateVarName(), QStringLiteral("Typed"));
  EXPECT_EQ(catalogue->GetFieldByTemplateVarName(QStringLiteral("Typed")), nullptr);
  // The dialog was accepted, but cancelling the input box that follows cancels the whole choice.
  ui->answers.push_back({mrCancel, -1, QString()});
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted, chosen, custom), kOperationCanceledByUser);
}

// The input boxes of a typed field name and of a text part say what they ask for.
TEST_F(FieldTreeTest, InputBoxesSayWhatTheyAskFor) {
  TFieldProps* chosen = nullptr;
  std::unique_ptr<TFieldProps> custom;
  TDataFieldSelect picker(chosen, {}, nullptr, nullptr);
  // The custom-field entry is offered even though the picker was given neither a design nor source
  // fields.
  picker.Tree()->setCurrentItem(FindNodeByKey(*picker.Tree(), kCustomFieldNodeKey));
  ui->answers.push_back({mrOk, -1, QStringLiteral("Typed")});
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted, chosen, custom), QString());
  QString formula;
  QString font;
  ui->answers.push_back({mrOk, -1, QStringLiteral("x")});
  ui->answers.push_back({mrOk, 0, {}});
  EXPECT_EQ(AddPartToFormula(formula, fpkText, font), QString());
  // One question comes from the typed field name and two from the added part, which asks for the
  // text and then for the place, even though the formula is still empty.
  ASSERT_EQ(ui->asked.size(), 3);
  EXPECT_EQ(ui->asked[0], QString::fromUtf8("|Custom field name — enter manually|"));
  EXPECT_EQ(ui->asked[1], QStringLiteral("|Text:|"));
}

TEST_F(FieldTreeTest, PickerWithSourceFieldsOffersOnlyThem) {
  // Lot comes before Amount here, so the check also shows that the picker keeps the given order.
  // The fields stand at the root, without headings.
  const std::vector<TFieldProps*> sourceFields{lot, amount};
  TFieldProps* current = catalogue->CurrentDate;  // not offered: the first field is selected
  TDataFieldSelect picker(current, {tvtDataField}, nullptr, &sourceFields);
  EXPECT_EQ(Children(*picker.Tree()),
            (QStringList{QStringLiteral("Lot"), QStringLiteral("Amount")}));
  ASSERT_NE(picker.Tree()->currentItem(), nullptr);
  EXPECT_EQ(picker.Tree()->currentItem()->text(0), QStringLiteral("Lot"));
}

TEST_F(FieldTreeTest, DropOnWeightTextMakesPrefixFormulaInOneUndoStep) {
  TVisualLabelElement* weight = AddText(QStringLiteral("W"), QStringLiteral("Weight: 2 kg"));
  TVisualLabelElement* other = AddText(QStringLiteral("O"), QStringLiteral("x"), 50, 30);
  // A different element is selected beforehand, so the checks below show that the drop moves the
  // selection to its target.
  other->SetSelected(true);
  auto surface = ShownSurface();
  TTemplateUndo undo;
  surface->SetUndoHistory(&undo);
  // Counted after the history is attached, so that the comparison covers just what the drop
  // records.
  const int steps = undo.Count();

  DropDataField(*surface, label.get(), *amount, weight);
  // The text up to the colon, with the space after it, is kept as a quoted literal, and the value
  // "2 kg" gives way to the field.
  EXPECT_EQ(weight->Source()->Text(), kFormula + QStringLiteral("'Weight: ' + [Amount]"));
  EXPECT_EQ(weight->Source()->ContentType(), ctFormula);
  ASSERT_EQ(label->GetDesign()->SelectedElements().size(), 1u);
  EXPECT_EQ(label->GetDesign()->SelectedElements().front(), weight);
  EXPECT_EQ(undo.Count(), steps + 1);

  ASSERT_TRUE(surface->Undo());
  // Read again from the design and not through the pointer kept above, since an undo may rebuild
  // the elements.
  EXPECT_EQ(label->GetDesign()->VisualElements->First()->Source()->Text(),
            QStringLiteral("Weight: 2 kg"));
}

// The way the window wires the surface: a field drag is taken over an element and dropped on
// it; a plain text drop is left to the surface; a double click on a field goes into the one
// selected element.
TEST_F(FieldTreeTest, SurfaceTakesFieldDragsAndDoubleClicks) {
  TVisualLabelElement* weight = AddText(QStringLiteral("W"), QStringLiteral("Weight: 2 kg"));
  auto surface = ShownSurface();
  // The drag carries the index 1 and the name Amount, and the callback checks that both lead to
  // the same entry of this list.
  std::vector<TFieldProps*> list{lot, amount};
  int drops = 0;
  InstallDataFieldDropTarget(
      *surface, [&](int index, const QString& name, TVisualLabelElement* target, const QPoint&) {
        ++drops;
        ASSERT_EQ(list[index]->TemplateVarName(), name);
        DropDataField(*surface, label.get(), *list[index], target);
      });
  const QPoint at = surface->GetElementScreenRect(weight).center().toPoint();
  // A drag run by Qt would own its data; these events are sent by hand, so the test has to keep
  // the data alive for both and free it.
  std::unique_ptr<QMimeData> data(CreateDataFieldMimeData(1, QStringLiteral("Amount")));
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(surface.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(surface.get(), &drop);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(weight->Source()->Text(), kFormula + QStringLiteral("'Weight: ' + [Amount]"));

  QMimeData text;
  text.setText(QStringLiteral("plain"));
  // Five pixels inside the label's corner is clear of the element, which starts 10 mm in, or 40
  // pixels at this zoom.
  QDropEvent textDrop(QPointF(surface->GetLabelScreenRect().topLeft() + QPointF(5, 5)),
                      Qt::CopyAction, &text, Qt::LeftButton, {});
  QApplication::sendEvent(surface.get(), &textDrop);
  EXPECT_EQ(drops, 1) << "not a field drag";

  label->GetDesign()->ClearSelection();
  InsertDataFieldIntoSelection(*surface, label.get(), *lot);  // nothing selected: nothing
  EXPECT_EQ(weight->Source()->Text(), kFormula + QStringLiteral("'Weight: ' + [Amount]"));
  weight->SetSelected(true);
  InsertDataFieldIntoSelection(*surface, label.get(), *lot);
  // The formula has one field by now, so that field is replaced without a question and the prefix
  // stays.
  EXPECT_EQ(weight->Source()->Text(), kFormula + QStringLiteral("'Weight: ' + [Lot]"));
}

TEST_F(FieldTreeTest, DropOnElementsByContent) {
  struct Case {
    const char* before;
    std::vector<TScriptedAnswers::TAnswer> answers;
    QString after;
  };
  // Plain text without a colon is replaced whole; with one, it is cut at the first colon and the
  // spaces after it are kept, so "M: L" goes. A single field is swapped in place, and mixed text
  // without a field gets the new one appended in braces.
  const Case cases[] = {
      {"Hello", {}, kFormula + QStringLiteral("[Amount]")},
      {"Size:   M: L", {}, kFormula + QStringLiteral("'Size:   ' + [Amount]")},
      {"#formula#[Lot] + 'x'", {}, kFormula + QStringLiteral("[Amount] + 'x'")},
      // Two fields: the user picks the second, or cancels and nothing changes.
      {"#formula#[A] + [Lot]", {{mrOk, 1, {}}}, kFormula + QStringLiteral("[A] + [Amount]")},
      {"#formula#[A] + [Lot]", {{mrCancel, 0, {}}}, QStringLiteral("#formula#[A] + [Lot]")},
      {"#textWithFormulas#Lot {[Lot]}", {}, QStringLiteral("#textWithFormulas#Lot {[Amount]}")},
      {"#textWithFormulas#No fields", {}, QStringLiteral("#textWithFormulas#No fields{[Amount]}")},
  };
  auto surface = ShownSurface();
  for (const Case& c : cases) {
    // The elements pile up at the same place, which does no harm because the drop is given its
    // target directly.
    TVisualLabelElement* element = AddText(QStringLiteral("E"), QString::fromUtf8(c.before));
    // Assigning replaces the queue, so an answer left over from one case cannot reach the next.
    ui->answers.assign(c.answers.begin(), c.answers.end());
    DropDataField(*surface, label.get(), *amount, element);
    EXPECT_EQ(element->Source()->Text(), c.after) << c.before;
  }
  // The question for several fields names them and shows the formula with their names.
  ASSERT_FALSE(ui->asked.isEmpty());
  EXPECT_TRUE(ui->asked.last().contains(QStringLiteral("for example [A]")))
      << ui->asked.last().toStdString();
  // The last logged question is that of the cancelled case: the cases after it have one field or
  // none and ask nothing.
  EXPECT_TRUE(ui->asked.last().endsWith(QStringLiteral("|A,Lot")));
}

TEST_F(FieldTreeTest, DropOnEmptyPlaceAddsChosenElement) {
  auto surface = ShownSurface();
  struct Case {
    int choice;
    std::optional<bool> inch;
    TElementType type;
    int barcodeType;
  };
  // The first number is the index in the offered list Text, Barcode, Image. For a barcode the unit
  // decides the type, 13 without inches and 34 with them; -1 means that there is no barcode type
  // to check.
  const Case cases[] = {
      {1, false, eltBarcode, 13}, {1, true, eltBarcode, 34}, {0, false, eltPolygon, -1}};
  for (const Case& c : cases) {
    const int before = label->GetDesign()->VisualElements->Count();
    ui->answers.push_back({mrOk, c.choice, {}});
    int completed = 0;
    TDropDataFieldOptions options;
    options.InsertionPoint = QPoint(120, 80);
    options.UnitIsInch = c.inch;
    // The callback runs inside DropDataField, once the text is set, so capturing the local counter
    // by reference is sound. The properties window is requested for a barcode but not for a text
    // element.
    options.AfterCreateElementEvent = [&completed](TVisualLabelElement* e, TInsertElementParams& p,
                                                   QString&) {
      ++completed;
      EXPECT_EQ(e->Source()->Text(), kFormula + QStringLiteral("[Amount]")) << "text set first";
      EXPECT_EQ(p.OpenElementPropertiesWindow, e->Source()->ElementType() == eltBarcode);
    };
    DropDataField(*surface, label.get(), *amount, nullptr, options);
    // Checked with ASSERT because the next line reads the last element, which without an insertion
    // would be one from an earlier case.
    ASSERT_EQ(label->GetDesign()->VisualElements->Count(), before + 1) << c.choice;
    TLabelElement& added = *label->GetDesign()->VisualElements->Last()->Source();
    EXPECT_EQ(added.ElementType(), c.type);
    EXPECT_EQ(added.Text(), kFormula + QStringLiteral("[Amount]"));
    if (c.barcodeType > 0) {
      EXPECT_EQ(added.BarcodeType(), c.barcodeType);
    }
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(label->GetDesign()->SelectedElements().size(), 1u);
  }
  EXPECT_TRUE(ui->asked.last().contains(QStringLiteral("Selecting the type of added element")));
  EXPECT_TRUE(ui->asked.last().endsWith(QStringLiteral("|Text,Barcode,Image")));

  // A cancelled question adds nothing; a record-details field switches the element's setting on.
  const int before = label->GetDesign()->VisualElements->Count();
  ui->answers.push_back({mrCancel, 0, {}});
  DropDataField(*surface, label.get(), *amount, nullptr);
  EXPECT_EQ(label->GetDesign()->VisualElements->Count(), before);
  TFieldProps* detail =
      catalogue->GetOrAddField(QStringLiteral("DetailQty"), QString(), ptString, fptCatalogField);
  // No print data is imported in this test, so the mark is set by hand.
  detail->IsRecordDetails = true;
  ui->answers.push_back({mrOk, 0, {}});
  DropDataField(*surface, label.get(), *detail, nullptr);
  EXPECT_TRUE(
      label->GetDesign()->VisualElements->Last()->Source()->RecordDetailsSettings().Enabled());
}

TEST_F(FieldTreeTest, FormulaReplacementAndAddedParts) {
  TFieldProps* b =
      catalogue->GetOrAddField(QStringLiteral("B"), QString(), ptString, fptCatalogField);
  // A and a are two fields: the user picks A, and only [A] changes.
  ui->answers.push_back({mrOk, 0, {}});
  // Field names differ by case, so [A] and [a] lead to a question. The input has no formula
  // prefix, but the result gets one.
  EXPECT_EQ(ReplaceDataFieldInFormula(QStringLiteral("[A] + [a]"), b, nullptr),
            kFormula + QStringLiteral("[B] + [a]"));
  EXPECT_EQ(ReplaceDataFieldInFormula(QString(), b, nullptr), kFormula + QStringLiteral("[B]"));

  struct Case {
    const char* formula;
    int where;  // 0 right, 1 left
    const char* expected;
  };
  // Adding on the right appends to the formula as it is. Adding on the left puts the old formula
  // in parentheses, so that it is still evaluated as one unit after the new part. An empty formula
  // takes the part alone, with neither plus nor parentheses.
  const Case cases[] = {{"[F]", 0, "[F] + 'x'"}, {"[F]", 1, "'x' + ([F])"}, {"", 1, "'x'"}};
  for (const Case& c : cases) {
    QString formula = QString::fromUtf8(c.formula);
    QString font;
    ui->answers.push_back({mrOk, -1, QStringLiteral("x")});
    ui->answers.push_back({mrOk, c.where, {}});
    EXPECT_EQ(AddPartToFormula(formula, fpkText, font), QString()) << c.formula;
    EXPECT_EQ(formula, QString::fromUtf8(c.expected)) << c.formula;
  }
  QString formula = QStringLiteral("[F]");
  QString font;
  ui->answers.push_back({mrOk, -1, QStringLiteral("  ")});
  // Text made up of spaces counts as a cancel even though OK was pressed.
  EXPECT_EQ(AddPartToFormula(formula, fpkText, font), kOperationCanceledByUser);
  ui->answers.push_back({mrOk, -1, QStringLiteral("x")});
  ui->answers.push_back({mrCancel, -1, {}});
  // Cancelling the second question is not reported as a cancel: the result is empty, as on
  // success, so a caller has to look at the formula to see that nothing was added.
  EXPECT_EQ(AddPartToFormula(formula, fpkText, font), QString()) << "no place: unchanged";
  EXPECT_EQ(formula, QStringLiteral("[F]"));
}

TEST_F(FieldTreeTest, ButtonCaptionsAndPlaceholder) {
  QPushButton button;
  struct Case {
    const char* content;
    const char* caption;
    int image;
  };
  // The prefix decides the caption, and content without one is treated as a formula. The image
  // depends on whether something follows the prefix: "#pascal#" alone gives 0, "#javascript#x()"
  // gives 19.
  const Case cases[] = {
      {"", "Set formula", 0},          {"[A]", "Change formula", 19},
      {"#formula#", "Set formula", 0}, {"#javascript#x()", "Edit script", 19},
      {"#pascal#", "Edit script", 0},  {"#textWithFormulas#a {[B]}", "Edit mixed text", 19}};
  for (const Case& c : cases) {
    UpdateFormulaButton(button, QString::fromUtf8(c.content));
    EXPECT_EQ(button.text(), QString::fromUtf8(c.caption)) << c.content;
    EXPECT_EQ(button.property("imageIndex").toInt(), c.image) << c.content;
  }
  QLineEdit edit;
  SetDataFieldEditText(edit, QString());
  EXPECT_EQ(edit.text(), QStringLiteral("Select a data field…"));
  // The prompt is put into the edit as ordinary text, so the tag, not the text, tells whether a
  // field is set: 0 for none, 1 for a chosen one.
  EXPECT_EQ(DataFieldEditTag(edit), 0);
  SetDataFieldEditText(edit, QStringLiteral("Amount"));
  EXPECT_EQ(DataFieldEditTag(edit), 1);
}

TEST_F(FieldTreeTest, PanelReselectsRememberedNodeAndCarriesDrags) {
  AddText(QStringLiteral("Price"), QStringLiteral("9.99"));
  ImportOneRecord();
  // The panel works from the source passed here; this test does not install one in the designer
  // context itself.
  TDesignerDataFieldTree panel(source);
  panel.resize(300, 500);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QTreeWidget& tree = *panel.Tree();

  // This call just starts the 500 ms timer, whereas FillNow, used further down, fills at once.
  panel.FillDataFieldList();
  EXPECT_TRUE(panel.FillTimer()->isActive());
  EXPECT_TRUE(panel.FillTimer()->isSingleShot());
  EXPECT_EQ(panel.FillTimer()->interval(), 500);
  EXPECT_EQ(tree.topLevelItemCount(), 0) << "filled only when the timer fires";
  QTRY_VERIFY_WITH_TIMEOUT(tree.topLevelItemCount() > 0, 2000);

  // The user presses on a field: it is current and remembered with its group.
  QTreeWidgetItem* lotNode = NodeByText(tree, QStringLiteral("Lot"));
  ASSERT_NE(lotNode, nullptr);
  // The rectangle used for the click must lie inside the viewport, so the node is scrolled into
  // view first.
  tree.scrollToItem(lotNode);
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(lotNode).center());
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(lotNode).center());
  EXPECT_EQ(tree.currentItem(), lotNode);
  // The number is kept, not the node, because a refill builds the nodes anew. It stays the same
  // below, since print data fields are numbered before the named element texts, where the new
  // element is added.
  const int lotKey = NodeKey(lotNode);
  EXPECT_EQ(panel.RememberedNodeID(), lotKey);
  EXPECT_EQ(panel.RememberedParentNodeID(), NodeKey(lotNode->parent()));
  test::SaveScreenshot(panel, QStringLiteral("DesignerDataFieldTree"));

  // A refill after a label change selects the field at the same position again...
  AddText(QStringLiteral("Other"), QStringLiteral("1"), 40, 30);
  panel.FillNow();
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(NodeKey(tree.currentItem()), lotKey);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Lot"));
  // ...and after a group was chosen, the group.
  QTreeWidgetItem* group = NodeByText(tree, QStringLiteral("Named element texts"));
  tree.setCurrentItem(group);
  // A heading is remembered as no field at all, which is how the refill knows to select the group
  // instead of a field in it.
  EXPECT_EQ(panel.RememberedNodeID(), kNoNodeKey);
  panel.FillNow();
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Named element texts"));

  // Drags carry the field; a stale or foreign drag gives none; nothing drops on the tree.
  std::unique_ptr<QMimeData> data(CreateDataFieldMimeData(lotKey, QStringLiteral("Lot")));
  // The data holds an index and a name, and both must fit the current list. With the key of Lot
  // and the name Amount, as after a refill that moved the fields, the result is null.
  EXPECT_EQ(panel.FieldFromMimeData(data.get()), lot);
  data.reset(CreateDataFieldMimeData(lotKey, QStringLiteral("Amount")));
  EXPECT_EQ(panel.FieldFromMimeData(data.get()), nullptr);
  QMimeData text;
  text.setText(QStringLiteral("Lot"));
  EXPECT_EQ(panel.FieldFromMimeData(&text), nullptr);
  EXPECT_FALSE(tree.acceptDrops());
  EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);

  // The search narrows the panel's tree too.
  panel.SearchBox()->setText(QStringLiteral("detailq"));
  EXPECT_EQ(ShownTexts(tree),
            (QStringList{QStringLiteral("Record details fields"), QStringLiteral("DetailQty")}));
}

TEST_F(FieldTreeTest, PanelReselectsTheGroupOfAFieldThatIsGone) {
  ImportOneRecord();
  TDesignerDataFieldTree panel(source);
  QTreeWidget& tree = *panel.Tree();
  panel.FillNow();
  QTreeWidgetItem* lotNode = NodeByText(tree, QStringLiteral("Lot"));
  ASSERT_NE(lotNode, nullptr);
  // Making the node current is enough for the panel to remember it; no mouse press is needed.
  tree.setCurrentItem(lotNode);
  const int groupKey = NodeKey(lotNode->parent());

  // New print data without the field: the refill selects the field's group.
  importContext->PrintData = std::make_unique<TDataRecords>();
  auto record = std::make_unique<TDataRec>();
  record->SetValue(amount, 5);
  importContext->PrintData->Add(std::move(record));
  panel.FillNow();
  // No element of the label uses Lot in this test, so it does not come back as a label variable
  // either, and the remembered group is what is left to select.
  ASSERT_EQ(NodeByText(tree, QStringLiteral("Lot")), nullptr);
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(NodeKey(tree.currentItem()), groupKey);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Print data table"));
}

}  // namespace
}  // namespace kp
