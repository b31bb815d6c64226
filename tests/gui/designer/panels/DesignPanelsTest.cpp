// The designs tabs, the element list and the layer boxes over a real design surface and undo
// history, with the program-wide questions answered by a script; checked through the label's
// JSON, the surface's undo steps, the field catalogue and the widgets' contents.
#include "designer/TemplateUndo.h"
#include "gui/designer/panels/DesignTabs.h"
#include "gui/designer/panels/DesignerPanelHost.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/panels/LayerBox.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/LabelLayers.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace kp {
namespace {

// The elements and the program's default font use the same family, so the tests do not depend on
// the default font of the machine.
const QString kFont = QStringLiteral("Liberation Sans");

// Answers each question with the next scripted answer (none left: Cancel) and keeps the
// questions asked; the clipboard is a string.
class TScriptedUserInteraction : public THeadlessUserInteraction {
 public:
  // The defaults describe a plain OK: no text typed and nothing chosen from a list.
  struct TAnswer {
    int button = mrOk;
    QString text;
    int select = -1;
  };
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    // Recorded before an answer overwrites Txt, so the middle part is the text the dialog would
    // have opened with. Renaming the design "Front" gives "Design name:|Front|Design name:".
    asked.push_back(record->Title + u'|' + record->Txt + u'|' + record->Quest);
    if (answers.empty()) return mrCancel;
    // Taken as a copy, because the pop destroys the queue's own element while the answer is still
    // needed below.
    const TAnswer answer = answers.front();
    answers.pop_front();
    // Only the part that fits the kind of dialog is handed back; a yes/no question sees just the
    // button. Text and choice are filled in even when the button is Cancel, so the caller has to
    // look at the button first.
    if (record->DlgInputType == ditInput) record->Txt = answer.text;
    if (record->DlgInputType == ditSelect) record->SelectResult = answer.select;
    return answer.button;
  }
  QString GetClipboardText() override { return clipboard; }
  bool SetClipboardText(const QString& text) override {
    clipboard = text;
    return true;
  }

  // Unused answers stay queued and would go to the next question, whatever it is. A test that
  // expects no question has to clear them before going on.
  std::deque<TAnswer> answers;
  QStringList asked;
  QString clipboard;
};

// The designer window as the panels see it: one label on one surface. A replacement is copied
// into the label shown, as one reported change, so the surface records it as one undo step.
class TTestHost : public IDesignerPanelHost {
 public:
  TVisualLabel* CurrentLabel() const override { return label; }
  TLabelDesigner* Surface() const override { return surface; }
  bool CanDesign() const override { return canDesign; }
  bool IsEditMode() const override { return editMode; }
  void ReplaceCurrentLabel(const TVisualLabel& source) override {
    // Lets a test see which commands work by replacing the label, and that a command without
    // effect does not replace it.
    ++replacements;
    // As the window does: the replacement follows the state shown, so its step comes after it.
    const TDateTime shown = label->ModifiedDate();
    // Begin and end bracket the copying and both setters; without them each could be reported
    // separately and make an undo step of its own.
    label->BeginUpdate();
    label->Assign(&source);
    // Comes after Assign, so that the date kept above holds whatever the source brought with it.
    label->SetModifiedDate(shown);
    label->SetModified(true);
    label->EndUpdate();
  }
  // Only the surface is told. The host refills neither the tabs nor the element list, so a test
  // that needs them fresh fills them itself.
  void CurrentDesignChanged() override {
    ++designChanges;
    surface->DoOnExternalChanges();
  }

  // Not owned: the fixture sets both pointers and looks after the lifetime of what they point to.
  TVisualLabel* label = nullptr;
  TLabelDesigner* surface = nullptr;
  // Tests clear these two to take away the right to design or to switch to view mode; the panels
  // ask through the interface.
  bool canDesign = true;
  bool editMode = true;
  int replacements = 0;
  int designChanges = 0;
};

// Builds a small designer window around one label and wires the panels to the test host. Tests add
// their content first, then call StartUndo, and then work the panels as a user would, with the
// answers to dialogs queued beforehand.
class DesignPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    // Called for its effect only, before the label exists; the returned catalogue is read again in
    // the naming test.
    objects.Fields();
    auto scripted = std::make_unique<TScriptedUserInteraction>();
    // The plain pointer is taken before the move, after which the unique pointer is empty. The
    // core objects own the script from then on.
    ui = scripted.get();
    objects.UserInteraction(std::move(scripted));
    label = std::make_unique<TVisualLabel>();
    // Relies on a new label already having one design.
    TDesign& design = *label->Designs().First();
    design.SetName(QStringLiteral("Front"));
    test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 50);
    // Makes the visual side of the designs, which Add and the surface work on.
    label->CreateVisualDesigns();

    window = std::make_unique<QWidget>();
    // The widgets are created with the window as parent, so Qt deletes them with it; the pointers
    // in the fixture are only for access and dangle once the window is gone.
    surface = new TLabelDesigner(window.get());
    surface->SetVisualLabel(label.get());
    // The host is filled in before the panels are built, so they can already question it in their
    // constructors.
    host.label = label.get();
    host.surface = surface;
    tabs = new TDesignTabs(&host, window.get());
    list = new TElementList(&host, window.get());
    layerBox = new TLayerBox(&host, window.get());
    // Links the two panels, since both show the layers of the same design.
    list->SetLayerBox(layerBox);
    auto* side = new QWidget(window.get());
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(list, 1);
    sideLayout->addWidget(layerBox);
    auto* centre = new QWidget(window.get());
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    centreLayout->addWidget(surface, 1);
    centreLayout->addWidget(tabs);
    auto* layout = new QHBoxLayout(window.get());
    layout->addWidget(centre, 3);
    layout->addWidget(side, 2);
    window->resize(900, 420);
    // Registered only once the list exists, because the handler passes each change on to it.
    label->AddOnChangeHandler(this, &DesignPanelsTest::OnLabelChange);
    window->show();
    // Clicks and visibility checks need a window that is really shown. If this fails, the test
    // body is skipped, but TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The handler uses the list, so it has to go before the window takes the list with it.
    label->RemoveOnChangeHandler(this, &DesignPanelsTest::OnLabelChange);
    // The panels and the surface are destroyed while the label and the host they point to still
    // exist.
    window.reset();
  }

  // What the window's label change handler does for the panels.
  void OnLabelChange(TLabelTemplate*, TLabelChangeTypes changes) {
    // Counted so that a test can tell one combined report from several.
    ++reports;
    list->LabelChanged(changes);
  }

  // Adds an element on both sides: the template element goes into the source design, which takes
  // ownership, and a visual element is then made around the pointer it returns. The source must
  // come first, as the visual element refers to it.
  TVisualLabelElement* Add(const QString& name, const QString& text, float left, int layer = 0) {
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, eltPolygon, left, 5, 15, 10, kFont);
    element->SetName(name);
    element->SetText(text);
    element->SetLayerIndex(layer);
    // The solid grey is more than decoration: the view mode test searches the preview picture for
    // exactly this colour.
    element->SetBrushType(ebtSolid);
    element->SetBrushColor1(0xC0C0C0);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }
  // Three elements: IDs 1 to 3, the price on layer 1.
  void AddThree() {
    // The layer has to exist, on the template side and then on the visual side, before the price
    // is put on it.
    label->Designs().First()->Layers().CreateDefaultLayer()->SetName(QStringLiteral("Prices"));
    label->GetDesign()->CreateVisualLayers();
    Add(QStringLiteral("Title"), QStringLiteral("Apples"), 5);
    // A formula with a field in brackets, from which the list is expected to show [UnitPrice] in
    // its fields column.
    Add(QStringLiteral("Price"), QStringLiteral("#formula#[UnitPrice] * 2"), 30, 1);
    // Left without a name on purpose; the naming test gives it one.
    Add(QString(), QStringLiteral("Weight: 2 kg"), 55);
  }
  // Call it after adding the test's content, so that the additions are not steps of their own. The
  // history then holds one entry, the starting state, and counts in the tests build on that 1.
  void StartUndo() {
    surface->SetUndoHistory(&undo);
    tabs->FillDesignTabs();
    list->FillLayerBoxes(false);
    list->FillLabelElementList();
  }

  // Goes through the saved form of the label, so a check sees what would be stored and not just
  // what the objects hold in memory.
  nlohmann::json File() const { return nlohmann::json::parse(label->ToJSON().toStdString()); }
  // at() throws for a missing key or index, which fails the test instead of reading something
  // undefined.
  nlohmann::json Design(int index) const { return File().at("designs").at(index); }
  // The ids from top to bottom as displayed, which is the reverse of the order in the file.
  QStringList ListedIds() const {
    QStringList ids;
    for (int i = 0; i < list->List()->topLevelItemCount(); ++i)
      ids << list->List()->topLevelItem(i)->text(TElementList::colID);
    return ids;
  }
  QStringList TabTexts() const {
    QStringList texts;
    for (int i = 0; i < tabs->Tabs()->count(); ++i) texts << tabs->Tabs()->tabText(i);
    return texts;
  }
  // Answers are used in the order they are queued, so a command with two dialogs needs two calls
  // in the order of its questions.
  void Answer(int button, const QString& text = {}, int select = -1) {
    ui->answers.push_back({button, text, select});
  }

  // Declared first and therefore destroyed last, as it owns the script and the field catalogue
  // used by the rest.
  test::TTestCoreObjects objects;
  TScriptedUserInteraction* ui = nullptr;
  // Stands before the window so that it outlives the surface, which is given its address.
  TTemplateUndo undo;
  std::unique_ptr<TVisualLabel> label;
  std::unique_ptr<QWidget> window;
  TLabelDesigner* surface = nullptr;
  TDesignTabs* tabs = nullptr;
  TElementList* list = nullptr;
  TLayerBox* layerBox = nullptr;
  // Being declared after the window, it would be destroyed first; the reset in TearDown is what
  // keeps the panels from outliving it.
  TTestHost host;
  int reports = 0;
};

TEST_F(DesignPanelsTest, AddedFormIs150By130AndItsDeletionIsUndone) {
  StartUndo();
  const int steps = undo.Count();
  // Adding asks for the kind first and the name second. Choice 1 makes a data entry form, choice 0
  // a label design.
  Answer(mrOk, {}, 1);
  Answer(mrOk, QStringLiteral("  Order form  "));
  tabs->AddDesign();
  ASSERT_EQ(label->Designs().Count(), 2);
  // The middle part is empty, so the name box of a new form opens without a suggestion. The spaces
  // typed around the name are trimmed, as the name check below shows.
  EXPECT_EQ(ui->asked.at(1), QStringLiteral("New data entry form||Form name:"));
  const TDesign& form = *label->Designs().Items(1);
  EXPECT_EQ(form.DesignType(), dtForm);
  EXPECT_EQ(form.Name(), QStringLiteral("Order form"));
  EXPECT_FLOAT_EQ(form.ActualPrintSettings().Width(), 150);
  EXPECT_FLOAT_EQ(form.ActualPrintSettings().Height(), 130);
  EXPECT_EQ(label->DesignIndex(), 1);
  EXPECT_EQ(TabTexts(), QStringList({"Front", "Order form"}));
  EXPECT_EQ(tabs->Tabs()->currentIndex(), 1);
  EXPECT_EQ(tabs->Tabs()->tabToolTip(1), QStringLiteral("Data entry form"));
  EXPECT_EQ(tabs->Tabs()->tabToolTip(0), QStringLiteral("Label design"));
  EXPECT_EQ(undo.Count(), steps + 1) << "adding is one undo step";

  Answer(mrOk);  // Yes
  tabs->DeleteDesign();
  EXPECT_EQ(ui->asked.last(), QStringLiteral("|Are you sure you want to delete \"Order form\"?|"));
  ASSERT_EQ(label->Designs().Count(), 1);
  EXPECT_EQ(label->DesignIndex(), 0);
  EXPECT_EQ(TabTexts(), QStringList({"Front"}));
  // One replacement after an addition and a deletion: deleting goes through the host's
  // replacement, adding does not.
  EXPECT_EQ(host.replacements, 1);

  ASSERT_TRUE(surface->Undo());
  // The label change handler reaches only the list, so the tabs have to be filled by hand after an
  // undo.
  tabs->FillDesignTabs();
  ASSERT_EQ(label->Designs().Count(), 2);
  EXPECT_EQ(label->Designs().Items(1)->Name(), QStringLiteral("Order form"));
  EXPECT_FLOAT_EQ(label->Designs().Items(1)->ActualPrintSettings().Width(), 150);
  EXPECT_EQ(TabTexts(), QStringList({"Front", "Order form"}));
  ASSERT_TRUE(surface->Undo());
  EXPECT_EQ(label->Designs().Count(), 1) << "the next undo takes the added form away";
}

// Needs two label designs, since the last one may not go. Index 0 is current before and after the
// deletion but then means "Back", which has moved up.
TEST_F(DesignPanelsTest, DeletingTheFirstOfTwoLabelDesignsMakesTheOtherCurrent) {
  StartUndo();
  Answer(mrOk, {}, 0);
  Answer(mrOk, QStringLiteral("Back"));
  tabs->AddDesign();
  // The added design became current, so the first one has to be selected again before it can be
  // deleted.
  tabs->SelectDesign(0);
  EXPECT_EQ(label->DesignIndex(), 0);
  Answer(mrNo);
  tabs->DeleteDesign();
  EXPECT_EQ(label->Designs().Count(), 2) << "No keeps the design";
  Answer(mrOk);
  tabs->DeleteDesign();
  ASSERT_EQ(label->Designs().Count(), 1);
  EXPECT_EQ(label->Designs().First()->Name(), QStringLiteral("Back"));
  EXPECT_EQ(label->DesignIndex(), 0);
}

// What counts is the number of label designs: a form beside the only one does not make it
// deletable.
TEST_F(DesignPanelsTest, TheOnlyLabelDesignCannotBeDeleted) {
  StartUndo();
  // Alone, and beside a form.
  for (int round = 0; round < 2; ++round) {
    ui->asked.clear();
    // An OK is waiting, so a deletion that did ask would go through. That no question was recorded
    // shows the refusal comes before the dialog.
    Answer(mrOk);
    tabs->DeleteDesign();
    EXPECT_TRUE(ui->asked.isEmpty()) << round;
    EXPECT_EQ(label->Designs().First()->Name(), QStringLiteral("Front")) << round;
    // Removes the unused OK; otherwise the kind question of the addition below would take it, with
    // no choice set.
    ui->answers.clear();
    Answer(mrOk, {}, 1);
    Answer(mrOk, QStringLiteral("Form"));
    tabs->AddDesign();
    tabs->SelectDesign(0);
  }
  // The form itself can go.
  tabs->SelectDesign(1);
  Answer(mrOk);
  tabs->DeleteDesign();
  // Both rounds added a form, so there were three designs, and deleting one form leaves two.
  EXPECT_EQ(label->Designs().Count(), 2);
}

TEST_F(DesignPanelsTest, CancelledOrBlankAnswersLeaveTheLabelUnchanged) {
  StartUndo();
  struct Case {
    const char* name;
    std::vector<TScriptedUserInteraction::TAnswer> answers;
    // A pointer to a member function, so one table can hold different commands of the tabs.
    void (TDesignTabs::*command)();
  };
  // Cancelled cases also carry a usable text or choice, to prove that the button decides. The
  // paste case must stay last because of the check after the loop.
  const Case cases[] = {
      {"add: kind cancelled", {{mrCancel, {}, 0}}, &TDesignTabs::AddDesign},
      {"add: name cancelled", {{mrOk, {}, 0}, {mrCancel, "Back", -1}}, &TDesignTabs::AddDesign},
      {"add: blank name", {{mrOk, {}, 1}, {mrOk, "   ", -1}}, &TDesignTabs::AddDesign},
      {"rename: cancelled", {{mrCancel, "Other", -1}}, &TDesignTabs::RenameDesign},
      {"rename: blank", {{mrOk, " \t", -1}}, &TDesignTabs::RenameDesign},
      {"duplicate: blank", {{mrOk, "", -1}}, &TDesignTabs::DuplicateDesign},
      {"paste: not a label", {}, &TDesignTabs::PasteDesign},
  };
  ui->clipboard = QStringLiteral("no label here");
  // The whole file is compared, so a change in any stored value is noticed, not only in names or
  // the number of designs.
  const std::string before = File().dump();
  for (const Case& c : cases) {
    // Replaces the queue instead of adding to it, so answers a command left unused cannot reach
    // the next case.
    ui->answers.assign(c.answers.begin(), c.answers.end());
    ui->asked.clear();
    (tabs->*c.command)();
    EXPECT_EQ(File().dump(), before) << c.name;
  }
  // The record is cleared for each case, so this looks at the last one only, the paste.
  EXPECT_TRUE(ui->asked.isEmpty()) << "a clipboard text that is no label asks nothing";
  // Just the starting state: a command given up halfway must not leave an undo step behind.
  EXPECT_EQ(undo.Count(), 1);
}

TEST_F(DesignPanelsTest, RenameDuplicateAndPasteKeepGuidsAndNameTheCopy) {
  StartUndo();
  const QString guid = label->Designs().First()->Guid();
  Answer(mrOk, QStringLiteral(" Main "));
  tabs->RenameDesign();
  EXPECT_EQ(ui->asked.last(), QStringLiteral("Design name:|Front|Design name:"));
  // The spaces typed around the name are gone in the stored file as well.
  EXPECT_EQ(Design(0).at("name"), "Main");
  EXPECT_EQ(TabTexts(), QStringList({"Main"}));

  Answer(mrOk, QStringLiteral("Main copy"));
  tabs->DuplicateDesign();
  ASSERT_EQ(label->Designs().Count(), 2);
  EXPECT_EQ(Design(1).at("name"), "Main copy");
  // A copy keeps the guid of its original, so a guid does not identify one design within a label.
  EXPECT_EQ(Design(1).at("guid"), guid.toStdString());
  EXPECT_EQ(label->DesignIndex(), 1);

  // Copy the first design from another label and paste it here.
  tabs->SelectDesign(0);
  // Puts the design on the scripted clipboard as text, where the paste below finds it.
  tabs->CopyDesign();
  ASSERT_FALSE(ui->clipboard.isEmpty());
  Answer(mrOk, QStringLiteral("Pasted"));
  tabs->PasteDesign();
  EXPECT_EQ(ui->asked.last(), QStringLiteral("Design name:|Main|Design name:"));
  ASSERT_EQ(label->Designs().Count(), 3);
  EXPECT_EQ(Design(2).at("name"), "Pasted");
  EXPECT_EQ(Design(2).at("guid"), guid.toStdString());
  // The first design was selected, yet the pasted one lands at the end and becomes current.
  EXPECT_EQ(label->DesignIndex(), 2);
  EXPECT_EQ(TabTexts(), QStringList({"Main", "Main copy", "Pasted"}));
  // The starting state and three changes make 4; selecting and copying add nothing.
  EXPECT_EQ(undo.Count(), 4) << "rename, duplicate and paste are one step each";
}

TEST_F(DesignPanelsTest, MovingADesignKeepsItCurrentAndIsUndone) {
  StartUndo();
  for (const char* name : {"B", "C"}) {
    Answer(mrOk, {}, 0);
    Answer(mrOk, QString::fromLatin1(name));
    tabs->AddDesign();
  }
  tabs->SelectDesign(0);
  // The target is the index after the move: Front, B, C becomes B, C, Front, with Front at 2.
  tabs->MoveDesign(0, 2);
  EXPECT_EQ(TabTexts(), QStringList({"B", "C", "Front"}));
  EXPECT_EQ(label->DesignIndex(), 2);
  EXPECT_EQ(tabs->Tabs()->currentIndex(), 2);
  EXPECT_EQ(Design(2).at("name"), "Front");
  // Moving a design onto its own place must return early; a replacement here would add an undo
  // step that changes nothing.
  tabs->MoveDesign(2, 2);
  EXPECT_EQ(host.replacements, 1) << "no move, no replacement";
  ASSERT_TRUE(surface->Undo());
  tabs->FillDesignTabs();
  EXPECT_EQ(TabTexts(), QStringList({"Front", "B", "C"}));
}

TEST_F(DesignPanelsTest, ViewModeListShowsWithTwoDesignsAndFollowsTheTabs) {
  AddThree();
  StartUndo();
  // Both have to be switched: the host answers the panels' questions about the mode, while the
  // tabs change what they show.
  host.editMode = false;
  tabs->SetEditMode(false);
  EXPECT_FALSE(tabs->PreviewList()->isVisible()) << "one design: no list";
  EXPECT_FALSE(tabs->Tabs()->isVisible());
  const QImage picture = tabs->PreviewImage()->pixmap().toImage();
  // Stops before the pixel loop, which would find nothing in an empty picture and hide the real
  // cause.
  ASSERT_FALSE(picture.isNull());
  // The grey rectangles of the label show in the picture.
  bool grey = false;
  // Both loops end at the first match. The colour must match exactly, so it takes a pixel inside a
  // rectangle, not one blended at an edge.
  for (int y = 0; y < picture.height() && !grey; ++y)
    for (int x = 0; x < picture.width() && !grey; ++x)
      grey = QColor(picture.pixel(x, y)) == QColor(0xC0, 0xC0, 0xC0);
  EXPECT_TRUE(grey);

  Answer(mrOk, {}, 1);
  Answer(mrOk, QStringLiteral("Form"));
  tabs->AddDesign();
  EXPECT_TRUE(tabs->PreviewList()->isVisible());
  ASSERT_EQ(tabs->PreviewList()->count(), 2);
  EXPECT_EQ(tabs->PreviewList()->currentRow(), 1);
  // Stands for the user's choice in the list. It has to reach the label and also the hidden tab
  // bar, so that edit mode later opens on the same design.
  tabs->PreviewList()->setCurrentRow(0);
  EXPECT_EQ(label->DesignIndex(), 0);
  EXPECT_EQ(tabs->Tabs()->currentIndex(), 0);
  test::SaveScreenshot(*window, QStringLiteral("designpanels-view-mode"));
}

TEST_F(DesignPanelsTest, ListShowsTopmostFirstAndTheSearchMatchesAnyColumn) {
  AddThree();
  StartUndo();
  // The file keeps the elements from back to front, ids 1 to 3, and the list turns that round, so
  // row 0 is id 3.
  EXPECT_EQ(ListedIds(), QStringList({"3", "2", "1"}));
  const QTreeWidgetItem* price = list->List()->topLevelItem(1);
  EXPECT_EQ(price->text(TElementList::colName), QStringLiteral("Price"));
  EXPECT_EQ(price->text(TElementList::colFields), QStringLiteral("[UnitPrice]"));
  // The type column keeps the name of its picture under this role. The price is a rectangle with a
  // text and so counts as a text.
  EXPECT_EQ(price->data(TElementList::colType, Qt::UserRole + 1).toString(),
            QStringLiteral("ObjectsText"));
  struct Case {
    const char* filter;
    QStringList ids;
  };
  const Case cases[] = {
      {"", {"3", "2", "1"}},   {"  ", {"3", "2", "1"}}, {"2", {"3", "2"}},  // the ID, and "2 kg"
      {" pRiCe ", {"2"}},    // the name, trimmed, any case
      {"WEIGHT", {"3"}},     // the content
      {"unitprice", {"2"}},  // the fields
      {"nothing like it", {}},
  };
  for (const Case& c : cases) {
    list->SearchBox()->setText(QString::fromUtf8(c.filter));
    // The filter is returned just as typed, spaces included; trimming and ignoring case belong to
    // the matching.
    EXPECT_EQ(list->LabelElementListFilter(), QString::fromUtf8(c.filter));
    // Filled directly, so the cases need not wait for the search timer.
    list->FillLabelElementList();
    EXPECT_EQ(ListedIds(), c.ids) << c.filter;
  }
  // Typing fills the list once the timer runs out.
  list->SearchBox()->setText(QStringLiteral("apples"));
  // The last case left the list empty. It is still empty right after typing, which shows that the
  // fill waits for the timer.
  EXPECT_EQ(ListedIds(), QStringList());
  QTRY_COMPARE_WITH_TIMEOUT(ListedIds(), QStringList({"1"}), 2000);
}

// The rules overlap, so their order decides: form controls, barcodes and counters go by kind even
// with a text; otherwise a picture wins over an icon, an icon over plain text, and the shape comes
// last.
TEST_F(DesignPanelsTest, ElementPicturesFollowTheKindRulesInOrder) {
  struct Case {
    const char* name;
    TElementType type;
    int subType;  // form control or polygon kind
    int barcodeType;
    const char* text;
    const char* font;
    bool svg;
    const char* picture;
  };
  // Several rows meet two rules at once. The polygon with both a picture and the text "x" must
  // come out as a picture, and the input field with "x" must not become a text.
  const Case cases[] = {
      {"input field with a text", eltFormControl, fctInputField, 0, "x", "", false,
       "FormControlsInputField"},
      {"button", eltFormControl, fctButton, 0, "", "", false, "FormControlsButton"},
      {"Code 128", eltBarcode, 0, 20, "123", "", false, "Objects1D"},
      {"QR code", eltBarcode, 0, 58, "123", "", false, "ObjectsQR"},
      {"counter", eltCounter, 0, 0, "1", "", false, "ObjectsCounter"},
      {"picture before text", eltPolygon, posRect, 0, "x", "", true, "ObjectsPicture"},
      {"icon font", eltPolygon, posRect, 0, "#formula#\"\\uf0c0\"", "FontAwesome", false,
       "ObjectsIcon"},
      {"text", eltEllipse, 0, 0, "Hello", "", false, "ObjectsText"},
      {"marker alone is no text", eltEllipse, 0, 0, "#formula#", "", false, "ObjectsEllipse"},
      {"line", eltLine, 0, 0, "", "", false, "ObjectsLine"},
      {"star", eltPolygon, posStar, 0, "", "", false, "ObjectsStar"},
      {"rectangle", eltPolygon, posRect, 0, "", "", false, "ObjectsRectangle"},
  };
  for (const Case& c : cases) {
    TVisualLabelElement* element = Add(QString(), QString(), 5);
    TLabelElement& e = *element->Source();
    e.SetElementType(c.type);
    // The sub type means something different for each kind, so it is cast only for the kind it
    // belongs to and ignored for the rest.
    if (c.type == eltFormControl) e.SetFormControlType(static_cast<TFormControlType>(c.subType));
    if (c.type == eltPolygon) e.SetPolygonType(static_cast<TPolygonType>(c.subType));
    e.SetBarcodeType(c.barcodeType);
    e.SetText(QString::fromUtf8(c.text));
    // An empty font in the table leaves the element with the font Add gave it.
    if (*c.font) e.SetFontName(QString::fromLatin1(c.font));
    if (c.svg) e.SetBackgroundImage_StaticSVG(QStringLiteral("<svg/>"));
    EXPECT_EQ(ElementPictureName(*element), QString::fromLatin1(c.picture)) << c.name;
  }
}

TEST_F(DesignPanelsTest, LayerFilterHidesOtherLayersAndAllLayersShowsThemAll) {
  AddThree();
  StartUndo();
  // The filter has one entry more than there are layers: "All layers", the first layer and Prices.
  // The layer box lists only the two real layers.
  ASSERT_EQ(list->LayerFilter()->count(), 3);
  EXPECT_EQ(list->LayerFilter()->itemText(0), QStringLiteral("All layers"));
  EXPECT_EQ(list->LayerFilter()->itemText(2), QStringLiteral("Prices"));
  EXPECT_EQ(layerBox->Box()->count(), 2);

  // Filter entry n stands for layer n - 1: entry 2 selects layer 1, and entry 0 gives -1 for all
  // layers.
  list->LayerFilter()->setCurrentIndex(2);
  EXPECT_EQ(label->GetDesign()->LayerIndex, 1);
  list->FillLabelElementList();
  EXPECT_EQ(ListedIds(), QStringList({"2"}));
  list->SearchBox()->setText(QStringLiteral("weight"));
  list->FillLabelElementList();
  EXPECT_EQ(ListedIds(), QStringList()) << "the search stays within the layer";
  list->SearchBox()->clear();

  // Filling with true keeps the chosen layer, while a replaced label, below, goes back to all
  // layers because the old index may not fit it.
  list->FillLayerBoxes(true);
  EXPECT_EQ(label->GetDesign()->LayerIndex, 1) << "a refill after a change keeps the layer";
  list->LabelReplaced();
  EXPECT_EQ(list->LayerFilter()->currentIndex(), 0);
  EXPECT_EQ(label->GetDesign()->LayerIndex, -1);
  list->FillLabelElementList();
  EXPECT_EQ(ListedIds(), QStringList({"3", "2", "1"}));
}

TEST_F(DesignPanelsTest, NamingAnElementStoresItAndRegistersItsField) {
  AddThree();
  StartUndo();
  const int steps = undo.Count();
  list->List()->topLevelItem(0)->setSelected(true);  // the unnamed "Weight: 2 kg", ID 3
  Answer(mrOk, QStringLiteral(" Weight "));
  list->RenameSelectedElement();
  // Row 0 of the list is the last element in the file, hence index 2. The name is stored trimmed.
  EXPECT_EQ(Design(0).at("elements").at(2).at("name"), "Weight");
  EXPECT_EQ(undo.Count(), steps + 1);
  list->FillLabelElementList();
  EXPECT_EQ(list->List()->topLevelItem(0)->text(TElementList::colName), QStringLiteral("Weight"));
  // Only Weight was named through the dialog; Price got its name in AddThree. Both must be in the
  // catalogue as element properties.
  for (const char* field : {"element.Weight", "element.Price"}) {
    const TFieldProps* props =
        objects.Fields().GetFieldByTemplateVarName(QString::fromLatin1(field));
    ASSERT_NE(props, nullptr) << field;
    EXPECT_EQ(props->TemplateVarType.load(), tvtElementProperty) << field;
  }
}

TEST_F(DesignPanelsTest, SelectionFollowsBetweenListAndSurface) {
  AddThree();
  StartUndo();
  const int steps = undo.Count();
  // Drops the reports from the set-up, so that the count below covers the selection alone.
  reports = 0;
  // Two items chosen at once (as a Ctrl+click range would), one selection change.
  QTreeWidget& tree = *list->List();
  // Collected first and applied in one call; selecting the items one by one would raise one
  // selection change for each.
  QItemSelection chosen;
  for (int row : {0, 2}) {
    const QModelIndex index = tree.model()->index(row, 0);
    chosen.select(index, index);
  }
  tree.selectionModel()->select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // These run from back to front, so list rows 0 and 2 are elements 2 and 0, and the middle one
  // stays unselected.
  const TVisualLabelElements& elements = *label->GetDesign()->VisualElements;
  EXPECT_TRUE(elements.Items(0)->Selected());
  EXPECT_FALSE(elements.Items(1)->Selected());
  EXPECT_TRUE(elements.Items(2)->Selected());
  EXPECT_EQ(reports, 1) << "one visual report, so one repaint";
  EXPECT_EQ(undo.Count(), steps) << "selecting makes no undo step";

  // A click on the surface selects the middle element alone; the list follows after its timer.
  const QRectF rect = surface->GetElementScreenRect(elements.Items(1));
  QTest::mouseClick(surface, Qt::LeftButton, {}, rect.center().toPoint());
  ASSERT_TRUE(elements.Items(1)->Selected());
  QTRY_COMPARE_WITH_TIMEOUT(list->List()->selectedItems().size(), 1, 2000);
  EXPECT_EQ(list->List()->selectedItems().front()->text(TElementList::colID), QStringLiteral("2"));
  EXPECT_FALSE(elements.Items(0)->Selected());
}

TEST_F(DesignPanelsTest, LockOrderAndLayerAreStoredInOneStepEach) {
  AddThree();
  StartUndo();
  // Read from the stored file, from back to front, so the last id is the topmost element.
  auto ids = [this] {
    QStringList order;
    const nlohmann::json design = Design(0);
    for (const auto& element : design.at("elements"))
      order << QString::number(element.at("id").get<int>());
    return order;
  };
  list->List()->topLevelItem(2)->setSelected(true);  // ID 1
  list->List()->topLevelItem(1)->setSelected(true);  // ID 2
  int steps = undo.Count();
  list->SetSelectedLocked(true);
  EXPECT_TRUE(Design(0).at("elements").at(0).at("locked").get<bool>());
  EXPECT_TRUE(Design(0).at("elements").at(1).at("locked").get<bool>());
  EXPECT_FALSE(Design(0).at("elements").at(2).at("locked").get<bool>());
  EXPECT_EQ(undo.Count(), ++steps);

  struct Case {
    TElementOrderMove move;
    QStringList order;
  };
  // Each case starts from the result of the one before. With 1 and 2 selected, bringing them to
  // the front turns 1, 2, 3 into 3, 1, 2, and the two keep their own order. With only three
  // elements, one step forward gives the same result.
  const Case cases[] = {
      {eomBringToFront, {"3", "1", "2"}},
      {eomSendToBack, {"1", "2", "3"}},
      {eomBringForward, {"3", "1", "2"}},
      {eomSendBackward, {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    list->MoveSelected(c.move);
    EXPECT_EQ(ids(), c.order) << c.move;
    EXPECT_EQ(undo.Count(), ++steps) << c.move;
    // The refill makes the list take its selection from the elements again, which the next move
    // depends on.
    list->FillLabelElementList();
    EXPECT_EQ(list->List()->selectedItems().size(), 2) << "the moved elements stay selected";
  }

  layerBox->MoveSelectedToLayer(1);
  // The last move restored the order 1, 2, 3, so the selected elements are again at 0 and 1.
  EXPECT_EQ(Design(0).at("elements").at(0).at("layerIndex"), 1);
  EXPECT_EQ(Design(0).at("elements").at(1).at("layerIndex"), 1);
  EXPECT_EQ(Design(0).at("elements").at(2).at("layerIndex"), 0);
  EXPECT_EQ(undo.Count(), ++steps);

  // The panel itself has to ask the host for the right; nothing else stops the unlocking here.
  host.canDesign = false;
  list->SetSelectedLocked(false);
  EXPECT_TRUE(Design(0).at("elements").at(0).at("locked").get<bool>()) << "no rights, no change";
}

TEST_F(DesignPanelsTest, DataFieldDropsOnAnItemBindTheField) {
  AddThree();
  StartUndo();
  TVisualLabelElement* target = nullptr;
  // The list does not judge the dragged data itself: one callback says whether it can be dropped,
  // the other receives the element it was dropped on.
  list->OnCanDropDataField = [](const QMimeData* data) { return data->hasText(); };
  list->OnDropDataField = [&target](const QMimeData*, TVisualLabelElement* element) {
    target = element;
  };
  QWidget* viewport = list->List()->viewport();
  const QPoint onItem = list->List()->visualItemRect(list->List()->topLevelItem(1)).center();
  // Two pixels above the lower edge, well below the three rows, so no item lies under this point.
  const QPoint below(onItem.x(), viewport->height() - 2);
  QMimeData field;
  field.setText(QStringLiteral("[UnitPrice]"));
  QMimeData group;  // a group node carries no field

  QDragEnterEvent refused(onItem, Qt::CopyAction, &group, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &refused);
  EXPECT_FALSE(refused.isAccepted());
  QDragEnterEvent accepted(onItem, Qt::CopyAction, &field, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &accepted);
  EXPECT_TRUE(accepted.isAccepted());

  // Even data the list accepts must not reach the callback without an item under the pointer, as
  // there is no element to bind it to.
  QDropEvent besides(below, Qt::CopyAction, &field, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &besides);
  EXPECT_EQ(target, nullptr);
  // A new drag for the second drop.
  QDragEnterEvent again(onItem, Qt::CopyAction, &field, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &again);
  QDropEvent drop(onItem, Qt::CopyAction, &field, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &drop);

  EXPECT_TRUE(drop.isAccepted());
  ASSERT_NE(target, nullptr);
  // Row 1 is the middle element, so the drop was matched to the item under the pointer.
  EXPECT_EQ(target->Source()->Name(), QStringLiteral("Price"));
}

// Makes a picture to look at and expects nothing of its content. The form is added so that the tab
// bar shows two tabs.
TEST_F(DesignPanelsTest, Screenshot) {
  AddThree();
  Answer(mrOk, {}, 1);
  Answer(mrOk, QStringLiteral("Order form"));
  StartUndo();
  tabs->AddDesign();
  tabs->SelectDesign(0);
  // Filled again because the design was switched to the form and back, and the row selected next
  // must belong to the first design.
  list->FillLayerBoxes(false);
  list->FillLabelElementList();
  list->List()->topLevelItem(1)->setSelected(true);
  // Lets the event loop run, so that pending timers and repaints are done before the picture is
  // taken.
  QTest::qWait(50);
  test::SaveScreenshot(*window, QStringLiteral("designpanels"));
}

}  // namespace
}  // namespace kp
