// The element commands in the real designer window: what each insertion gives a new element
// (checked in the saved label file), the drawing order, repeat, align, distribute and size,
// placing on the label, linking, deleting and copying texts, one undo step per command, and a
// picture of the window with the element tool bars.
#include "ElementFixture.h"

#include "designer/TemplateUndo.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerProgram.h"
#include "gui/designer/DesignerWindowPicture.h"
#include "gui/designer/commands/ElementCommands.h"
#include "gui/designer/commands/ElementEditCommands.h"
#include "gui/designer/commands/ElementInsertCommands.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/TwoGroupDialog.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "support/DataFolder.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kp {
namespace {

nlohmann::json ReadJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

class ElementCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetDefaultFontName(test::kFixtureFont);
    SetDefaultFontFamily(test::kFixtureFont);
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    s.ProgramVersionText = QStringLiteral("26.1");
    s.Users.CurrentUser = s.Users.GetAdministrator();
    s.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    objects.DesignerTemplates();
    objects.Barcodes();
    auto interaction = std::make_unique<TScriptedInteraction>();
    ui = interaction.get();
    ui->Clipboard = QStringLiteral("untouched");
    objects.UserInteraction(std::move(interaction));
    ShellPass() = TShellPass();
    test::WriteElementFixture(Path("Boxes"));
    window = Open(Path("Boxes"));
    ASSERT_NE(window, nullptr);
    inserts = InsertCommandsOf(*window);
    edits = EditCommandsOf(*window);
    ASSERT_NE(inserts, nullptr);
    ASSERT_NE(edits, nullptr);
    realProperties = edits->OnElementProperties;
    edits->OnElementProperties = [this](const std::vector<TVisualLabelElement*>& elements,
                                        TVisualLabelElement* current, TElementSubStyle style) {
      propertiesCalls.push_back({static_cast<int>(elements.size()), current, style});
    };
  }
  void TearDown() override {
    FreeProgramForms();
    ShellPass() = TShellPass();
  }

  QString Path(const QString& name) const { return dir.path() + u'/' + name + ".ktpl"; }

  TfrmLabelDesigner* Open(const QString& labels) {
    ExecuteDesignerWindow(labels);
    TfrmLabelDesigner* w = TfrmLabelDesigner::Instance();
    if (!w) return nullptr;
    w->resize(1200, 760);
    w->show();
    EXPECT_TRUE(WaitFor([w] { return !w->timerAfterMainFormActivate->isActive(); }));
    QTest::qWait(20);
    return w;
  }
  TVisualDesign& Design() const { return *window->CurrentDesign(); }
  // The snapshots up to the state shown: later ones are redo steps, which the next change drops.
  // Changes within one millisecond are one step: the pause gives the next change a later time.
  int UndoCount() const {
    QTest::qWait(2);
    const TTemplateUndo* undo = window->CurrentUndo();
    if (!undo) return -1;
    int count = 0;
    for (const auto& snapshot : undo->Snapshots)
      if (snapshot->ModifiedDate() <= window->CurrentLabel()->ModifiedDate()) ++count;
    return count;
  }
  QStringList Order() const {
    QStringList names;
    for (const TVisualLabelElement* e : *Design().VisualElements) names << e->Source()->Name();
    return names;
  }
  TVisualLabelElement* Named(const QString& name) const {
    return Design().VisualElements->GetElementByName(name);
  }
  void Select(const QStringList& names) {
    Design().ClearSelection();
    for (const QString& name : names) Named(name)->SetSelected(true);
    inserts->UpdateActions();
    edits->UpdateActions();
  }
  // Runs a tool bar command, then clicks into the label on the surface.
  TLabelElement* Insert(const QString& command, const QPointF& offset = QPointF(30, 20)) {
    QAction* action = inserts->Action(command);
    EXPECT_NE(action, nullptr) << command.toStdString();
    if (!action) return nullptr;
    const int before = Design().VisualElements->Count();
    action->trigger();
    EXPECT_EQ(window->Surface()->CommandMode(), cmInsert);
    const QPointF at = window->Surface()->GetLabelScreenRect().topLeft() + offset;
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, at.toPoint());
    QTest::qWait(5);
    EXPECT_EQ(window->Surface()->CommandMode(), cmEdit);
    if (Design().VisualElements->Count() != before + 1) return nullptr;
    return Design().VisualElements->Last()->Source();
  }
  // The saved label's last element of the first design.
  nlohmann::json SavedLastElement() {
    const QString saved = Path("Saved");
    EXPECT_TRUE(window->CurrentLabel()->SaveToLocation(saved).isEmpty());
    const nlohmann::json root = ReadJson(saved);
    if (!root.contains("designs")) return {};
    return root["designs"][0]["elements"].back();
  }

  struct TPropertiesCall {
    int count;
    TVisualLabelElement* current;
    TElementSubStyle style;
  };

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* ui = nullptr;
  TfrmLabelDesigner* window = nullptr;
  TElementInsertCommands* inserts = nullptr;
  TElementEditCommands* edits = nullptr;
  std::vector<TPropertiesCall> propertiesCalls;
  // The window's own properties hook, which opens the element property dialog.
  decltype(TElementEditCommands::OnElementProperties) realProperties;
};

// Each kind's defaults, in the element and in the label file; a barcode, a text and a counter
// open the element properties at once, with their sub style.
TEST_F(ElementCommandsTest, NewElementsTakeTheirKindsDefaults) {
  struct Case {
    const char* command;
    TUnitOfLength unit;
    int barcodeType;  // -1: no barcode
    TElementBrushType border;
    float borderWidthMm;
    TElementBrushType brush;
    const char* text;
    TElementSubStyle properties;  // essUnknown: no properties dialog
  };
  const Case cases[] = {
      {"Objects1D", uolInch, 34, ebtClear, 0, ebtSolid, "", essBarcode1D},
      {"Objects1D", uolMM, 13, ebtClear, 0, ebtSolid, "", essBarcode1D},
      {"Objects1D", uolCM, 13, ebtClear, 0, ebtSolid, "", essBarcode1D},
      {"ObjectsQR", uolInch, 58, ebtClear, 0, ebtSolid, "", essBarcode2D},
      // The border-width box shows 0: a shape still gets a visible border.
      {"ObjectsRectangle", uolMM, -1, ebtSolid, 0.5F, ebtClear, "", essUnknown},
      {"ObjectsRectangle", uolInch, -1, ebtSolid, 0.5F, ebtClear, "", essUnknown},
      {"ObjectsEllipse", uolMM, -1, ebtSolid, 0.5F, ebtClear, "", essUnknown},
      {"ObjectsText", uolMM, -1, ebtClear, 0, ebtClear, "Text", essText},
      {"ObjectsCounter", uolMM, -1, ebtClear, 0, ebtClear, "#formula#[Counter Calculated Value]",
       essCounter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " unit " + std::to_string(c.unit));
    objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(c.unit);
    // With nothing selected, the quick properties' refresh does not store the last element's
    // border, shown in the new unit, as the format of the next insertion.
    Design().ClearSelection();
    inserts->Format.BorderWidth = 0;
    propertiesCalls.clear();
    const int undo = UndoCount();
    TLabelElement* element = Insert(QString::fromLatin1(c.command));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(UndoCount(), undo + 1) << "one insertion, one undo step";
    EXPECT_EQ(element->BorderType(), c.border);
    if (c.border == ebtSolid) {
      EXPECT_FLOAT_EQ(element->BorderWidth(), c.borderWidthMm);
      EXPECT_EQ(element->BorderColor1(), 0u);
    }
    EXPECT_EQ(element->BrushType(), c.brush);
    EXPECT_EQ(element->Text(), QString::fromLatin1(c.text));
    const nlohmann::json saved = SavedLastElement();
    ASSERT_TRUE(saved.is_object());
    if (c.barcodeType >= 0) {
      EXPECT_EQ(element->BarcodeType(), c.barcodeType);
      EXPECT_EQ(saved["barcode"]["type"], c.barcodeType) << saved["barcode"].dump();
      EXPECT_EQ(element->BrushColor1(), 0xFFFFFFu);
      const bool linear = c.barcodeType != 58;
      EXPECT_EQ(element->BarcodeShowText(), linear);
      if (linear) {
        EXPECT_EQ(element->TextVerticalAlignment(), taAlignBottom);
        EXPECT_FLOAT_EQ(element->FontSize(), 8);
      }
    } else if (c.border == ebtSolid) {
      EXPECT_FLOAT_EQ(saved["border"]["width"].get<float>(), c.borderWidthMm)
          << saved["border"].dump();
    }
    QTest::qWait(5);  // the dialog opens after the insertion's update
    if (c.properties == essUnknown) {
      EXPECT_TRUE(propertiesCalls.empty());
    } else {
      ASSERT_EQ(propertiesCalls.size(), 1u);
      EXPECT_EQ(propertiesCalls[0].count, 1);
      EXPECT_EQ(propertiesCalls[0].current->Source(), element);
      EXPECT_EQ(propertiesCalls[0].style, c.properties);
    }
  }
}

// The picture's source: cancelled inserts nothing; a file becomes the static picture; a file
// that cannot be read is reported and the element stays without a picture.
TEST_F(ElementCommandsTest, PictureInsertion) {
  const QString png = dir.path() + QStringLiteral("/dot.png");
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  struct Case {
    QString error;  // of the source question
    QString source;
    bool inserted;
    bool hasPicture;
    bool reported;
  };
  const Case cases[] = {
      {QStringLiteral("OperationCanceledByUser"), {}, false, false, false},
      {{}, QStringLiteral("LoadImage_FromFile") + png, true, true, false},
      {{}, QStringLiteral("LoadImage_FromFile") + dir.path() + "/missing.png", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    inserts->SelectImageSource = [&c](QString& source) {
      source = c.source;
      return c.error;
    };
    ui->Texts.clear();
    const int count = Design().VisualElements->Count();
    const int undo = UndoCount();
    TLabelElement* element = Insert(QStringLiteral("ObjectsPicture"));
    EXPECT_EQ(Design().VisualElements->Count(), count + (c.inserted ? 1 : 0));
    EXPECT_EQ(UndoCount(), undo + (c.inserted ? 1 : 0));
    const bool reported =
        !ui->Texts.isEmpty() && ui->Texts.front().startsWith("Error load image: ");
    EXPECT_EQ(reported, c.reported) << ui->Texts.join(u'|').toStdString();
    if (!c.inserted) continue;
    TLabelElement* added = Design().VisualElements->Last()->Source();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(added->BackgroundImage_StaticBinary().HasImage(), c.hasPicture);
    EXPECT_EQ(added->BrushType(), ebtClear);
    EXPECT_EQ(added->BorderType(), ebtClear);
  }
}

// Dropping two files onto the surface inserts the first one as a picture at the next click.
TEST_F(ElementCommandsTest, DroppedFilesInsertTheFirstAsAPicture) {
  const QString first = dir.path() + QStringLiteral("/first.png");
  const QString second = dir.path() + QStringLiteral("/second.png");
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(first));
  ASSERT_TRUE(image.save(second));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
  TLabelDesigner* surface = window->Surface();
  const QPoint at = surface->GetLabelScreenRect().center().toPoint();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(surface, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(surface, &drop);
  ASSERT_EQ(surface->CommandMode(), cmInsert);
  EXPECT_EQ(surface->InsertElementParams->Param_Str, first);
  EXPECT_EQ(Design().VisualElements->Count(), 5) << "nothing before the click";
  QTest::mouseClick(surface, Qt::LeftButton, {}, at);
  ASSERT_EQ(Design().VisualElements->Count(), 6);
  const TLabelElement* picture = Design().VisualElements->Last()->Source();
  EXPECT_TRUE(picture->BackgroundImage_StaticBinary().HasImage());
  EXPECT_EQ(picture->BorderType(), ebtClear);
}

// The shapes selector inserts a rectangle at start, then the shape used last, with its picture.
TEST_F(ElementCommandsTest, ShapeSelectorRepeatsTheLastShape) {
  QAction* selector = inserts->Action(QStringLiteral("actShapeSelect"));
  ASSERT_NE(selector, nullptr);
  selector->trigger();
  EXPECT_TRUE(
      inserts->Action(QStringLiteral("ObjectsRectangle"))->isChecked() ||
      (inserts->UpdateActions(), inserts->Action(QStringLiteral("ObjectsRectangle"))->isChecked()));
  EXPECT_EQ(window->Surface()->InsertElementParams->PolygonType, posRect);
  ASSERT_NE(Insert(QStringLiteral("ObjectsStar")), nullptr);
  EXPECT_EQ(selector->icon().cacheKey(),
            inserts->Action(QStringLiteral("ObjectsStar"))->icon().cacheKey());
  selector->trigger();
  const TInsertElementParams& params = *window->Surface()->InsertElementParams;
  EXPECT_EQ(params.ElementType, eltPolygon);
  EXPECT_EQ(params.PolygonType, posStar);
  inserts->UpdateActions();
  EXPECT_TRUE(selector->isChecked());
  EXPECT_TRUE(inserts->Action(QStringLiteral("ObjectsStar"))->isChecked());
  EXPECT_FALSE(inserts->Action(QStringLiteral("ObjectsRectangle"))->isChecked());
  inserts->Action(QStringLiteral("ObjectsNone"))->trigger();
  EXPECT_EQ(window->Surface()->CommandMode(), cmEdit);
  inserts->UpdateActions();
  EXPECT_TRUE(inserts->Action(QStringLiteral("ObjectsNone"))->isChecked());
  EXPECT_FALSE(selector->isChecked());
}

// Drawing order: the moved elements keep their order; a one-place move at the end changes
// nothing and makes no undo step.
TEST_F(ElementCommandsTest, DrawingOrderKeepsTheOrderOfTheMovedElements) {
  struct Case {
    const char* command;
    QStringList selected;
    QStringList order;
  };
  const Case cases[] = {
      {"EditBringToFront", {"E1", "E3", "E4"}, {"E2", "E5", "E1", "E3", "E4"}},
      {"EditSendToBack", {"E2", "E4", "E5"}, {"E2", "E4", "E5", "E1", "E3"}},
      {"EditMoveUp", {"E1", "E2"}, {"E3", "E1", "E2", "E4", "E5"}},
      {"EditMoveDown", {"E4", "E5"}, {"E1", "E2", "E4", "E5", "E3"}},
      {"EditMoveUp", {"E5"}, {"E1", "E2", "E3", "E4", "E5"}},
      {"EditMoveUp", {"E3", "E4", "E5"}, {"E1", "E2", "E3", "E4", "E5"}},
      {"EditMoveDown", {"E1", "E2", "E4"}, {"E1", "E2", "E4", "E3", "E5"}},
      {"EditMoveDown", {"E1"}, {"E1", "E2", "E3", "E4", "E5"}},
  };
  const QString original = window->CurrentLabel()->ToJSON();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.selected.join(',').toStdString());
    Select(c.selected);
    const QStringList before = Order();
    const int undo = UndoCount();
    QAction* action = edits->Action(QString::fromLatin1(c.command));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(UndoCount(), undo + (c.order == before ? 0 : 1));
    // Back to the fixture's order for the next row.
    if (c.order != before) {
      window->Action(QStringLiteral("actUndo"))->trigger();
      ASSERT_EQ(Order(), before);
    }
  }
  EXPECT_EQ(window->CurrentLabel()->ToJSON().size(), original.size());
}

// Repeat Right 3 times gives four elements side by side in one undo step; a count that is no
// number is reported and changes nothing.
TEST_F(ElementCommandsTest, RepeatElementMultipleTimes) {
  Select({"E1"});
  const int undo = UndoCount();
  ui->Selects = {1};  // Right
  ui->Inputs = {QStringLiteral("3")};
  edits->Action(QStringLiteral("actRepeatElementMultipleTimes"))->trigger();
  ASSERT_EQ(Design().VisualElements->Count(), 8);
  EXPECT_EQ(UndoCount(), undo + 1);
  int copiesAt[3] = {0, 0, 0};
  for (int i = 5; i < 8; ++i) {
    const TLabelElement* copy = Design().VisualElements->Items(i)->Source();
    EXPECT_FLOAT_EQ(copy->Top(), 5);
    copiesAt[i - 5] = static_cast<int>(copy->Left());
  }
  EXPECT_EQ(copiesAt[0], 15);
  EXPECT_EQ(copiesAt[1], 25);
  EXPECT_EQ(copiesAt[2], 35);
  EXPECT_EQ(Design().SelectedElements().size(), 3u) << "the copies end selected";
  const nlohmann::json saved = SavedLastElement();
  EXPECT_FLOAT_EQ(saved["left"].get<float>(), 35);

  Select({"E1"});
  ui->Texts.clear();
  ui->Selects = {0};
  ui->Inputs = {QStringLiteral("three")};
  edits->Action(QStringLiteral("actRepeatElementMultipleTimes"))->trigger();
  EXPECT_EQ(Design().VisualElements->Count(), 8);
  EXPECT_EQ(UndoCount(), undo + 1);
  EXPECT_EQ(ui->Texts.size(), 3) << "direction, count, then the error";
  ui->Selects = {0};
  ui->Answers = {mrOk, mrCancel};  // cancelled count
  edits->Action(QStringLiteral("actRepeatElementMultipleTimes"))->trigger();
  EXPECT_EQ(Design().VisualElements->Count(), 8);
}

// Answers the next "Align" or "Resize" dialog with the two positions (OK), or cancels it.
void AnswerTwoGroupDialog(int horizontal, int vertical, bool ok = true) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, horizontal, vertical, ok] {
    auto* dialog = dynamic_cast<TTwoGroupDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->SetChoice(horizontal, vertical);
    if (ok)
      dialog->accept();
    else
      dialog->reject();
    timer->deleteLater();
  });
  timer->start();
}

// Align, distribute and same size through the dialogs' two choices, one undo step each.
TEST_F(ElementCommandsTest, AlignDistributeAndSize) {
  using Boxes = std::vector<test::TFixtureBox>;  // E1 to E3 afterwards
  struct Case {
    const char* command;
    std::deque<int> choices;  // horizontal, vertical
    Boxes expected;
  };
  const Case cases[] = {
      {"EditAlign", {1, 0}, {{5, 5, 10, 8}, {5, 12, 10, 6}, {5, 8, 10, 12}}},
      {"EditAlign", {3, 1}, {{40, 5, 10, 8}, {40, 5, 10, 6}, {40, 5, 10, 12}}},
      {"EditAlign", {0, 3}, {{5, 12, 10, 8}, {22, 14, 10, 6}, {40, 8, 10, 12}}},
      {"EditAlign", {4, 0}, {{5, 5, 10, 8}, {22.5F, 12, 10, 6}, {40, 8, 10, 12}}},
      {"EditSize", {2, 2}, {{5, 5, 10, 12}, {22, 12, 10, 12}, {40, 8, 10, 12}}},
      {"EditSize", {0, 1}, {{5, 5, 10, 6}, {22, 12, 10, 6}, {40, 8, 10, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.choices[0]) + "," +
                 std::to_string(c.choices[1]));
    Select({"E1", "E2", "E3"});
    const int undo = UndoCount();
    AnswerTwoGroupDialog(c.choices[0], c.choices[1]);
    QAction* action = edits->Action(QString::fromLatin1(c.command));
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_EQ(UndoCount(), undo + 1);
    for (int i = 0; i < 3; ++i) {
      const TLabelElement* e = Named(QStringLiteral("E%1").arg(i + 1))->Source();
      EXPECT_FLOAT_EQ(e->Left(), c.expected[i].left) << "E" << i + 1;
      EXPECT_FLOAT_EQ(e->Top(), c.expected[i].top) << "E" << i + 1;
      EXPECT_FLOAT_EQ(e->Width(), c.expected[i].width) << "E" << i + 1;
      EXPECT_FLOAT_EQ(e->Height(), c.expected[i].height) << "E" << i + 1;
    }
    window->Action(QStringLiteral("actUndo"))->trigger();
  }
  // A cancelled dialog changes nothing; one element selected leaves the commands disabled.
  Select({"E1", "E2"});
  const int undo = UndoCount();
  AnswerTwoGroupDialog(1, 1, false);
  edits->Action(QStringLiteral("EditAlign"))->trigger();
  EXPECT_EQ(UndoCount(), undo);
  EXPECT_FLOAT_EQ(Named("E2")->Source()->Left(), 22);
  Select({"E1"});
  EXPECT_FALSE(edits->Action(QStringLiteral("EditAlign"))->isEnabled());
  EXPECT_FALSE(edits->Action(QStringLiteral("EditSize"))->isEnabled());
}

// Placing on the label: fit, and centring, also of an element wider than the label.
TEST_F(ElementCommandsTest, AlignToLabel) {
  struct Case {
    int item;
    float width;  // of E2 before the command
    test::TFixtureBox expected;
  };
  const Case cases[] = {
      {0, 10, {0, 0, 100, 40}},
      {1, 10, {45, 12, 10, 6}},
      {2, 10, {22, 17, 10, 6}},
      {1, 120, {-10, 12, 120, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TLabelElement* e = Named("E2")->Source();
    e->SetWidth(c.width);
    Select({"E2"});
    const int undo = UndoCount();
    ui->Selects = {c.item};
    edits->Action(QStringLiteral("actAlignToLabel"))->trigger();
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_FLOAT_EQ(e->Left(), c.expected.left);
    EXPECT_FLOAT_EQ(e->Top(), c.expected.top);
    EXPECT_FLOAT_EQ(e->Width(), c.expected.width);
    EXPECT_FLOAT_EQ(e->Height(), c.expected.height);
    EXPECT_FLOAT_EQ(Named("E1")->Source()->Left(), 5) << "only the selected element moves";
    e->SetLeft(22);
    e->SetTop(12);
    e->SetHeight(6);
  }
}

// Linking makes the left element grow with its text and the right one follow it; with equal
// left edges the first selected is the left one. Unlinking keeps the anchor element's ID.
TEST_F(ElementCommandsTest, LinkAndUnlinkElements) {
  TLabelElement* e2 = Named("E2")->Source();
  TLabelElement* e3 = Named("E3")->Source();
  for (float e3Left : {40.0F, 22.0F}) {
    SCOPED_TRACE(e3Left);
    e3->SetLeft(e3Left);
    Select({"E2", "E3"});
    ASSERT_TRUE(edits->Action(QStringLiteral("actBindElements"))->isEnabled());
    const int undo = UndoCount();
    edits->Action(QStringLiteral("actBindElements"))->trigger();
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_TRUE(e2->FitToTextSize());
    EXPECT_EQ(e2->AnchorLeftType(), oatFixed);
    EXPECT_EQ(e2->AnchorTopType(), oatFixed);
    EXPECT_EQ(e2->AnchorBottomType(), oatFixed);
    EXPECT_EQ(e2->AnchorRightType(), oatNone);
    EXPECT_EQ(e3->AnchorLeftType(), oatObjectRight);
    EXPECT_EQ(e3->AnchorLeftObjectID(), static_cast<int>(e2->ID()));
    EXPECT_FALSE(e3->FitToTextSize());
    edits->Action(QStringLiteral("actUnbindElements"))->trigger();
    EXPECT_EQ(UndoCount(), undo + 2);
    EXPECT_FALSE(e2->FitToTextSize());
    EXPECT_EQ(e2->AnchorLeftType(), oatNone);
    EXPECT_EQ(e2->AnchorBottomType(), oatNone);
    EXPECT_EQ(e3->AnchorLeftType(), oatNone);
    EXPECT_EQ(e3->AnchorLeftObjectID(), static_cast<int>(e2->ID()));
  }
  Select({"E1", "E2", "E3"});
  EXPECT_FALSE(edits->Action(QStringLiteral("actBindElements"))->isEnabled());
}

// Selection, deletion with and without the question, and the output texts on the clipboard.
TEST_F(ElementCommandsTest, SelectDeleteAndCopyText) {
  Select({"E1"});
  const int undo = UndoCount();
  edits->Action(QStringLiteral("EditSelectAll"))->trigger();
  EXPECT_EQ(Design().SelectedElements().size(), 5u);
  edits->UpdateActions();
  EXPECT_FALSE(edits->Action(QStringLiteral("EditSelectAll"))->isEnabled());
  Select({"E1", "E4"});
  edits->Action(QStringLiteral("EditInvertSelection"))->trigger();
  QStringList selected;
  for (const TVisualLabelElement* e : Design().SelectedElements()) selected << e->Source()->Name();
  EXPECT_EQ(selected, QStringList({"E2", "E3", "E5"}));
  EXPECT_EQ(UndoCount(), undo) << "selecting changes no data";

  // Output texts as last drawn; an element without one adds nothing.
  Named("E2")->OutputText = QStringLiteral("two");
  Named("E3")->OutputText = QStringLiteral("  ");
  Named("E5")->OutputText = QStringLiteral("five");
  edits->CopyText();
  EXPECT_EQ(ui->Clipboard, QStringLiteral("two\r\nfive"));

  struct Case {
    bool confirm;
    int answer;
    int remaining;
  };
  const Case cases[] = {{true, mrCancel, 5}, {true, mrOk, 3}, {false, mrCancel, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.confirm) + " " + std::to_string(c.answer));
    window->Surface()->SetConfirmDeletion(c.confirm);
    if (c.remaining == 3) Select({"E2", "E3"});
    if (c.remaining == 2) Select({"E5"});
    if (c.remaining == 5) Select({"E2", "E3"});
    ui->Texts.clear();
    ui->Answers = {c.answer};
    const int before = UndoCount();
    edits->Delete();
    EXPECT_EQ(Design().VisualElements->Count(), c.remaining);
    EXPECT_EQ(ui->Texts.size(), c.confirm ? 1 : 0);
    if (c.confirm) {
      EXPECT_EQ(ui->Texts.front(),
                QStringLiteral("Are you sure you want to delete selected elements?"));
    }
    EXPECT_EQ(UndoCount(), before + (c.remaining == 5 ? 0 : 1));
  }
  EXPECT_EQ(Order(), QStringList({"E1", "E4"}));
}

// The element properties command: none selected shows the message; otherwise the selection
// with the first selected as the current element.
TEST_F(ElementCommandsTest, ElementPropertiesHook) {
  Design().ClearSelection();
  ui->Texts.clear();
  edits->ShowElementProperties(nullptr, essUnknown);
  EXPECT_EQ(ui->Texts, QStringList({"No elements are selected."}));
  EXPECT_TRUE(propertiesCalls.empty());
  Select({"E3"});
  ASSERT_TRUE(edits->Action(QStringLiteral("EditProperties"))->isEnabled());
  edits->Action(QStringLiteral("EditProperties"))->trigger();
  ASSERT_EQ(propertiesCalls.size(), 1u);
  EXPECT_EQ(propertiesCalls[0].current, Named("E3"));
  EXPECT_EQ(propertiesCalls[0].style, essUnknown);
}

// The surface's edit icon opens the element property dialog of that element, modal over the
// window; closing it without a change leaves the label as it was, with no undo step.
TEST_F(ElementCommandsTest, TheEditIconOpensThePropertyDialog) {
  ASSERT_TRUE(realProperties);
  edits->OnElementProperties = realProperties;
  TVisualLabelElement* element = Named(QStringLiteral("E3"));
  ASSERT_NE(element, nullptr);
  Select({"E3"});
  const auto designs = [this](const QString& name) {
    EXPECT_TRUE(window->CurrentLabel()->SaveToLocation(Path(name)).isEmpty());
    return ReadJson(Path(name))["designs"];
  };
  const nlohmann::json before = designs(QStringLiteral("Before"));
  const int undoBefore = UndoCount();
  QString caption;
  QTimer::singleShot(0, [&caption] {
    QElapsedTimer clock;
    clock.start();
    while (!dynamic_cast<TElementProperties*>(QApplication::activeModalWidget()) &&
           clock.elapsed() < 3000)
      QTest::qWait(10);
    auto* dialog = dynamic_cast<TElementProperties*>(QApplication::activeModalWidget());
    if (!dialog) return;
    caption = dialog->windowTitle();
    test::SaveScreenshot(*dialog, QStringLiteral("designcommands-element-properties"));
    dialog->CloseButton()->click();
  });
  ASSERT_TRUE(window->Surface()->OnEditIconClick);
  window->Surface()->OnEditIconClick(window->Surface(), element);
  EXPECT_EQ(caption, QStringLiteral("Element properties #%1").arg(element->Source()->ID()));
  EXPECT_EQ(designs(QStringLiteral("After")), before);
  EXPECT_EQ(UndoCount(), undoBefore);
}

// The window with the element tool bars, while a shape waits to be placed.
TEST_F(ElementCommandsTest, ScreenshotWithTheElementToolBars) {
  objects.Fields();  // the program's field catalogue, for the field tree
  window->Panels()->FieldTree()->FillDataFieldList();
  TLabelElement* ellipse = Insert(QStringLiteral("ObjectsEllipse"), QPointF(120, 150));
  ASSERT_NE(ellipse, nullptr);
  ellipse->SetWidth(30);
  ellipse->SetHeight(12);
  TLabelElement* barcode = Insert(QStringLiteral("Objects1D"), QPointF(380, 40));
  ASSERT_NE(barcode, nullptr);
  barcode->SetText(QStringLiteral("590123412345"));
  inserts->Action(QStringLiteral("ObjectsStar"))->trigger();
  Select({"E1", "E2"});
  window->Surface()->setFocus();
  inserts->UpdateActions();
  edits->UpdateActions();
  QTest::qWait(50);
  EXPECT_TRUE(inserts->ShapesToolBar()->isVisible());
  EXPECT_TRUE(edits->ToolsToolBar()->isVisible());
  test::SaveDesignerPicture(*window, *window, QStringLiteral("ElementCommandsToolBars"));
}

}  // namespace
}  // namespace kp
