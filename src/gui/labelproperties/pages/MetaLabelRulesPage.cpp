/*
 * Edits the rules by which a meta label picks its labels, either as a tree of five lists or as one
 * script. The structure passed in is the single source of truth: handlers find their target
 * through GetFocusedMetaElement, change the structure and then refresh the widgets from it.
 * FillMetaStructureTree rebuilds the tree after elements are added, edited, removed or moved,
 * while ShowMetaElement suffices when just properties change. Both raise showing_ while they set
 * widgets, and the change handlers return early on it, so that a refresh isn't written back as
 * user input.
 */
#include "gui/labelproperties/pages/MetaLabelRulesPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "model/data/FieldProps.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "template/MetaLabelStructure.h"
#include "template/MetaLabelStructureElement.h"
#include "template/MetaLabelStructureElements.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace kp {

namespace {

// On a top node this role holds the list index, on a child the element's index within its list.
// GetFocusedMetaElement depends on that difference.
constexpr int kTagRole = Qt::UserRole;
const char* const kConditionHint = "The label is printed if the formula returns 1 or true.";
const char* const kQuantityHint =
    "The formula must return the number of labels to print. A value of 0 skips printing. Leave "
    "empty to use the default quantity.";

// The position in this array is the list index in the structure, so the order must match it and
// there must be an entry for each of the kSectionCount sections.
const char* const kTopNodes[] = {"Labels at the start of printing",
                                 "Labels at the start of a group", "Primary labels",
                                 "Labels at the end of a group", "Labels at the end of the print"};

// Lists 1 and 3 are the start and the end of a group in kTopNodes; the group field is offered for
// these two.
bool IsGroupList(int listIndex) { return listIndex == 1 || listIndex == 3; }

void UpdateFormulaButton(QPushButton& button, const QString& formula) {
  UpdateContentButton(button, formula, ctFormula);
}

}  // namespace

// Context and structure are kept by reference and must outlive the page. The constructor builds
// the widgets and the five top nodes but reads nothing from the structure; FillMetaStructureTree
// has to be called to show its content.
TMetaLabelRulesPage::TMetaLabelRulesPage(const TLabelPageContext& context,
                                         TMetaLabelStructure& structure, QWidget* parent)
    : QWidget(parent), context_(context), structure_(structure) {
  setObjectName(QStringLiteral("tsMetaTemplateRules"));
  cboxMetaTemplateStructureType = new QComboBox(this);
  cboxMetaTemplateStructureType->setObjectName(QStringLiteral("cboxMetaTemplateStructureType"));
  cboxMetaTemplateStructureType->addItems({QStringLiteral("Simple"), QStringLiteral("Script")});
  chboxGroupByTemplate = new QCheckBox(QStringLiteral("Group by label when printing"), this);
  chboxGroupByTemplate->setObjectName(QStringLiteral("chboxGroupByTemplate"));

  panMetaTemplateStructure_TypeScript = new QWidget(this);
  panMetaTemplateStructure_TypeScript->setObjectName(
      QStringLiteral("panMetaTemplateStructure_TypeScript"));
  btnMetaTemplate_Script = new QPushButton(panMetaTemplateStructure_TypeScript);
  btnMetaTemplate_Script->setObjectName(QStringLiteral("btnMetaTemplate_Script"));
  auto* scriptLayout = new QVBoxLayout(panMetaTemplateStructure_TypeScript);
  scriptLayout->addWidget(btnMetaTemplate_Script, 0, Qt::AlignLeft);
  scriptLayout->addStretch(1);

  panMetaTemplateStructure_TypeNormal = new QWidget(this);
  panMetaTemplateStructure_TypeNormal->setObjectName(
      QStringLiteral("panMetaTemplateStructure_TypeNormal"));
  auto* bar = new QToolBar(panMetaTemplateStructure_TypeNormal);
  const auto action = [bar](const char* name, const QString& text) {
    QAction* a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  actMetaTemplateStructure_Add = action("actMetaTemplateStructure_Add", QStringLiteral("Add"));
  actMetaTemplateStructure_Edit = action("actMetaTemplateStructure_Edit", QStringLiteral("Edit"));
  actMetaTemplateStructure_Del = action("actMetaTemplateStructure_Del", QStringLiteral("Delete"));
  actMetaTemplateStructure_Up = action("actMetaTemplateStructure_Up", QStringLiteral("Up"));
  actMetaTemplateStructure_Down = action("actMetaTemplateStructure_Down", QStringLiteral("Down"));
  tvMetaTemplateStructure = new QTreeWidget(panMetaTemplateStructure_TypeNormal);
  tvMetaTemplateStructure->setObjectName(QStringLiteral("tvMetaTemplateStructure"));
  tvMetaTemplateStructure->setHeaderHidden(true);
  tvMetaTemplateStructure->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvMetaTemplateStructure->setStyleSheet(
      QStringLiteral("QTreeWidget::item:selected:active { background: #D3E9FE; color: black; }"
                     "QTreeWidget::item:selected:!active { background: #D3D3D3; color: black; }"));
  // The top nodes are created once and stay; later refills replace just their children and look
  // the nodes up by this same index.
  for (int i = 0; i < TMetaLabelStructure::kSectionCount; ++i) {
    auto* top = new QTreeWidgetItem(tvMetaTemplateStructure, {QString::fromUtf8(kTopNodes[i])});
    top->setData(0, kTagRole, i);
  }

  panMetaTemplateStructure_Properties =
      new QGroupBox(QStringLiteral("Properties"), panMetaTemplateStructure_TypeNormal);
  panMetaTemplateStructure_Properties->setObjectName(
      QStringLiteral("panMetaTemplateStructure_Properties"));
  rbConditionalPrintAlways =
      new QRadioButton(QStringLiteral("Always"), panMetaTemplateStructure_Properties);
  rbConditionalPrintOnCondition =
      new QRadioButton(QStringLiteral("On condition"), panMetaTemplateStructure_Properties);
  rbConditionalPrintAlways->setObjectName(QStringLiteral("rgMetaTemplate_ConditionalPrint_Always"));
  rbConditionalPrintOnCondition->setObjectName(
      QStringLiteral("rgMetaTemplate_ConditionalPrint_OnCondition"));
  panMetaTemplate_ConditionalPrintFormula = new QWidget(panMetaTemplateStructure_Properties);
  panMetaTemplate_ConditionalPrintFormula->setObjectName(
      QStringLiteral("panMetaTemplate_ConditionalPrintFormula"));
  btnMetaTemplate_ConditionalPrintFormula =
      new QPushButton(panMetaTemplate_ConditionalPrintFormula);
  btnMetaTemplate_ConditionalPrintFormula->setObjectName(
      QStringLiteral("btnMetaTemplate_ConditionalPrintFormula"));
  auto* conditionLayout = new QHBoxLayout(panMetaTemplate_ConditionalPrintFormula);
  conditionLayout->setContentsMargins(0, 0, 0, 0);
  conditionLayout->addWidget(btnMetaTemplate_ConditionalPrintFormula);
  QToolButton* conditionHelp =
      NewHelpButton(QString::fromUtf8(kConditionHint), panMetaTemplate_ConditionalPrintFormula);
  conditionHelp->setObjectName(QStringLiteral("btnMetaTemplate_ConditionalPrintFormula_Help"));
  conditionLayout->addWidget(conditionHelp);
  conditionLayout->addStretch(1);
  auto* printWhen = new QHBoxLayout;
  printWhen->addWidget(rbConditionalPrintAlways);
  printWhen->addWidget(rbConditionalPrintOnCondition);
  printWhen->addStretch(1);
  panMetaTemplate_GroupField = new QWidget(panMetaTemplateStructure_Properties);
  panMetaTemplate_GroupField->setObjectName(QStringLiteral("panMetaTemplate_GroupField"));
  edMetaTemplate_GroupField = new QLineEdit(panMetaTemplate_GroupField);
  edMetaTemplate_GroupField->setObjectName(QStringLiteral("edMetaTemplate_GroupField"));
  edMetaTemplate_GroupField->setReadOnly(true);
  edMetaTemplate_GroupField->setToolTip(QStringLiteral("Click to select a data field"));
  QAction* clearField = edMetaTemplate_GroupField->addAction(
      style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::LeadingPosition);
  clearField->setToolTip(QStringLiteral("Click to remove the data field"));
  QAction* pickField = edMetaTemplate_GroupField->addAction(
      style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  pickField->setToolTip(QStringLiteral("Click to select a data field"));
  auto* groupLayout = new QFormLayout(panMetaTemplate_GroupField);
  groupLayout->setContentsMargins(0, 0, 0, 0);
  groupLayout->addRow(QStringLiteral("Group field:"), edMetaTemplate_GroupField);
  btnMetaTemplate_PrintQuantityFormula = new QPushButton(panMetaTemplateStructure_Properties);
  btnMetaTemplate_PrintQuantityFormula->setObjectName(
      QStringLiteral("btnMetaTemplate_PrintQuantityFormula"));
  auto* quantityRow = new QHBoxLayout;
  quantityRow->addWidget(btnMetaTemplate_PrintQuantityFormula);
  QToolButton* quantityHelp =
      NewHelpButton(QString::fromUtf8(kQuantityHint), panMetaTemplateStructure_Properties);
  quantityHelp->setObjectName(QStringLiteral("btnMetaTemplate_PrintQuantityFormula_Help"));
  quantityRow->addWidget(quantityHelp);
  quantityRow->addStretch(1);
  auto* properties = new QFormLayout(panMetaTemplateStructure_Properties);
  properties->addRow(QStringLiteral("Print when:"), printWhen);
  properties->addRow(panMetaTemplate_ConditionalPrintFormula);
  properties->addRow(panMetaTemplate_GroupField);
  properties->addRow(QStringLiteral("Print quantity formula:"), quantityRow);

  auto* normal = new QVBoxLayout(panMetaTemplateStructure_TypeNormal);
  normal->setContentsMargins(0, 0, 0, 0);
  normal->addWidget(bar);
  auto* columns = new QHBoxLayout;
  columns->addWidget(tvMetaTemplateStructure, 3);
  columns->addWidget(panMetaTemplateStructure_Properties, 2, Qt::AlignTop);
  normal->addLayout(columns, 1);

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel(QStringLiteral("Rule type:"), this));
  typeRow->addWidget(cboxMetaTemplateStructureType);
  typeRow->addWidget(chboxGroupByTemplate);
  typeRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(typeRow);
  layout->addWidget(panMetaTemplateStructure_TypeNormal, 1);
  layout->addWidget(panMetaTemplateStructure_TypeScript, 1);

  connect(actMetaTemplateStructure_Add, &QAction::triggered, this, [this] { AddElement(); });
  connect(actMetaTemplateStructure_Edit, &QAction::triggered, this, [this] { EditElement(); });
  connect(actMetaTemplateStructure_Del, &QAction::triggered, this, [this] { DeleteElement(); });
  connect(actMetaTemplateStructure_Up, &QAction::triggered, this,
          [this] { MoveMetaElement(true); });
  connect(actMetaTemplateStructure_Down, &QAction::triggered, this,
          [this] { MoveMetaElement(false); });
  // While the tree is being rebuilt the current item changes by itself, and the indexes stored in
  // the nodes may not be complete yet, so the handler waits for the explicit ShowMetaElement at
  // the end.
  connect(tvMetaTemplateStructure, &QTreeWidget::currentItemChanged, this, [this] {
    if (!showing_) ShowMetaElement();
  });
  connect(tvMetaTemplateStructure, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) {
            // A double click on a top node has no element to edit and is left to the tree's own
            // expanding and collapsing.
            if (item && item->parent()) EditElement();
          });
  connect(cboxMetaTemplateStructureType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_) return;
    // Only the type is switched. The lists and the script are not cleared here, so the user can
    // switch back and find them.
    structure_.SetStructureType(index == 1 ? mtstScript : mtstNormal);
    ShowMetaElement();
  });
  connect(chboxGroupByTemplate, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    structure_.SetGroupByTemplate(on);
    ShowMetaElement();
  });
  connect(btnMetaTemplate_Script, &QPushButton::clicked, this, [this] { EditScriptOfStructure(); });
  // As the two buttons exclude each other, this signal also reports a click on "Always", with on =
  // false.
  connect(rbConditionalPrintOnCondition, &QRadioButton::toggled, this, [this](bool on) {
    if (showing_) return;
    if (TMetaLabelStructureElement* element = GetFocusedMetaElement().Element)
      element->SetConditionalPrint(on);
    ShowMetaElement();
  });
  connect(btnMetaTemplate_ConditionalPrintFormula, &QPushButton::clicked, this,
          [this] { EditConditionFormula(); });
  connect(btnMetaTemplate_PrintQuantityFormula, &QPushButton::clicked, this,
          [this] { EditQuantityFormula(); });
  connect(pickField, &QAction::triggered, this, [this] { SelectGroupField(); });
  // The way to empty the group field: SelectGroupField treats an empty pick as a cancel and keeps
  // the old name.
  connect(clearField, &QAction::triggered, this, [this] {
    if (TMetaLabelStructureElement* element = GetFocusedMetaElement().Element)
      element->SetGroupFieldName(QString());
    ShowMetaElement();
  });
  // The box is read-only, so typing can't change it; the filter turns clicks and keys on it into a
  // request for the field picker.
  edMetaTemplate_GroupField->installEventFilter(this);
}

// The group field box picks on a click, Enter or Space.
bool TMetaLabelRulesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edMetaTemplate_GroupField) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (click || (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                          key->key() == Qt::Key_Space))) {
      SelectGroupField();
      // Returning true consumes the event, so the line edit doesn't handle it as well after the
      // picker has closed.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Translates the current tree node into structure terms. With the third label under "Primary
// labels" selected it gives ListIndex 2 and ElementIndex 2 with both pointers set; on a top node
// List is set but Element is null; with no selection both are null. The pointers refer to objects
// owned by the structure, so take a fresh result after a list has changed.
TMetaLabelRulesPage::TFocused TMetaLabelRulesPage::GetFocusedMetaElement() const {
  TFocused focused;
  const QTreeWidgetItem* item = tvMetaTemplateStructure->currentItem();
  if (!item) return focused;
  if (item->parent()) {
    focused.ListIndex = item->parent()->data(0, kTagRole).toInt();
    focused.ElementIndex = item->data(0, kTagRole).toInt();
  } else {
    focused.ListIndex = item->data(0, kTagRole).toInt();
  }
  // Returns a default result instead of the half-filled one, so callers need to test just the
  // pointers.
  if (focused.ListIndex < 0 || focused.ListIndex >= TMetaLabelStructure::kSectionCount) return {};
  focused.List = &structure_.Items(focused.ListIndex);
  // For a top node ElementIndex is still -1, so Element stays null.
  if (focused.ElementIndex >= 0 && focused.ElementIndex < focused.List->Count())
    focused.Element = focused.List->Items(focused.ElementIndex);
  return focused;
}

// A formula takes precedence over a location. Without one, the node shows the path with folder
// macros if the file exists, and otherwise a message with the quoted location in place of %s. The
// file check runs for each such element on every refill of the tree.
QString TMetaLabelRulesPage::ElementText(const TMetaLabelStructureElement& element) const {
  const QString formula = StripContentTypeMarker(element.FormulaToGetTemplateName()).trimmed();
  if (!formula.isEmpty()) return QStringLiteral("Formula:") + formula;
  const QString location = element.TemplateLocation();
  if (!location.isEmpty() && QFileInfo::exists(ExpandFolderMacros(location)))
    return CollapseFolderMacros(location);
  QString text = LangConst("cMsg269");
  text.replace(QStringLiteral("%s"), u'"' + location + u'"');
  return text;
}

// Rebuilds the children of all top nodes and then selects the node of the given element, matched
// by its address. Null selects the first top node, as happens when a list has lost its last
// element.
void TMetaLabelRulesPage::FillMetaStructureTree(const TMetaLabelStructureElement* select) {
  showing_ = true;
  QTreeWidgetItem* toSelect = nullptr;
  for (int list = 0; list < TMetaLabelStructure::kSectionCount; ++list) {
    QTreeWidgetItem* top = tvMetaTemplateStructure->topLevelItem(list);
    // takeChildren detaches the nodes and hands their ownership to the caller, so they have to be
    // deleted here.
    qDeleteAll(top->takeChildren());
    const TMetaLabelStructureElements& elements = structure_.Items(list);
    for (int i = 0; i < elements.Count(); ++i) {
      auto* child = new QTreeWidgetItem(top, {ElementText(*elements.Items(i))});
      child->setData(0, kTagRole, i);
      if (elements.Items(i) == select) toSelect = child;
    }
    top->setExpanded(true);
  }
  if (!select)
    toSelect = tvMetaTemplateStructure->topLevelItem(0);
  else if (!toSelect && structure_.GetElementListIndex(select) >= 0)
    toSelect = tvMetaTemplateStructure->topLevelItem(0);
  if (toSelect) tvMetaTemplateStructure->setCurrentItem(toSelect);
  // The flag must be down before the call below only in the sense of order: ShowMetaElement raises
  // and lowers it itself, and this one call replaces the signals that were held back.
  showing_ = false;
  ShowMetaElement();
}

// Copies the structure's state into the widgets, never the other way. It is run after each
// property change, so dependent parts such as the formula panel follow at once.
void TMetaLabelRulesPage::ShowMetaElement() {
  // Without the flag, setting the combo box or the check boxes would run their handlers, which
  // write to the structure and call this method again.
  showing_ = true;
  cboxMetaTemplateStructureType->setCurrentIndex(structure_.StructureType() == mtstScript ? 1 : 0);
  chboxGroupByTemplate->setChecked(structure_.GroupByTemplate());
  const bool script = structure_.StructureType() == mtstScript;
  panMetaTemplateStructure_TypeNormal->setVisible(!script);
  panMetaTemplateStructure_TypeScript->setVisible(script);
  // A script not recognised as JavaScript, an empty one included, is labelled as Pascal.
  if (script)
    UpdateContentButton(
        *btnMetaTemplate_Script, structure_.Script(),
        GetContentTypeOfText(structure_.Script()) == ctJavaScript ? ctJavaScript : ctPascal);
  const TFocused focused = GetFocusedMetaElement();
  // Properties belong to an element, so the box disappears while a top node or nothing is
  // selected, and its widgets then keep their old values unseen.
  panMetaTemplateStructure_Properties->setVisible(focused.Element != nullptr);
  if (const TMetaLabelStructureElement* element = focused.Element) {
    // Checking either button unchecks its partner, while unchecking the checked one has no effect
    // in Qt; the pair of calls therefore gives the right state in both directions.
    rbConditionalPrintOnCondition->setChecked(element->ConditionalPrint());
    rbConditionalPrintAlways->setChecked(!element->ConditionalPrint());
    UpdateFormulaButton(*btnMetaTemplate_ConditionalPrintFormula,
                        element->ConditionalPrintFormula());
    panMetaTemplate_ConditionalPrintFormula->setVisible(element->ConditionalPrint());
    UpdateFormulaButton(*btnMetaTemplate_PrintQuantityFormula, element->PrintQuantityFormula());
    const QString field = element->GroupFieldName();
    edMetaTemplate_GroupField->setText(field);
    edMetaTemplate_GroupField->setPlaceholderText(LangConst("cMsg704"));
    // Visibility depends on the list and not on the element: a label moved from list 1 to list 2
    // keeps its group field name, but the box is hidden.
    panMetaTemplate_GroupField->setVisible(IsGroupList(focused.ListIndex));
  }
  UpdateActions();
  showing_ = false;
}

// Adding needs just a list, so it also works on a top node. Up and Down stay enabled at the very
// ends of the structure, where MoveMetaElement simply does nothing.
void TMetaLabelRulesPage::UpdateActions() {
  const TFocused focused = GetFocusedMetaElement();
  actMetaTemplateStructure_Add->setEnabled(focused.List != nullptr);
  for (QAction* action : {actMetaTemplateStructure_Del, actMetaTemplateStructure_Edit,
                          actMetaTemplateStructure_Up, actMetaTemplateStructure_Down})
    action->setEnabled(focused.Element != nullptr);
}

// Works on a copy, so the caller's text changes only when the editor was accepted; false means it
// must leave its element alone.
bool TMetaLabelRulesPage::EditFormulaText(QString& text) {
  QString edited = text;
  if (!EditFormula(edited, context_.DynamicData, this)) return false;
  text = edited;
  return true;
}

// Returns the chosen label's path, or an empty string if the user cancelled. A catalog selector
// set in the import settings context replaces the file dialog, and the first of its results is
// used.
QString TMetaLabelRulesPage::PickLabel(const QString& initial) {
  if (const auto& catalog = ImportSettingsContext().SelectCatalogFiles) {
    const QStringList chosen = catalog(false, initial, false, this);
    return chosen.isEmpty() ? QString() : chosen.first();
  }
  const TAppSettings* settings = AppSettings();
  // The dialog opens in the folder of the current label, else in the labels folder of the
  // settings, else with no folder given. For "C:/Labels/a.ktpl" that is "C:/Labels".
  const QString folder = !initial.isEmpty() ? QFileInfo(initial).absolutePath()
                         : settings         ? settings->Locations.Folders.Labels
                                            : QString();
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(
          folder, QString(), QStringLiteral("Labels|*.ktpl;*.ktpj;*.ktpz;*.ktoz"), 0, chosen))
    return {};
  return chosen;
}

// Asks for the kind of element first and for its content second. AddNew is called after both have
// been answered, so cancelling at any point leaves no empty element in the list.
void TMetaLabelRulesPage::AddElement() {
  const TFocused focused = GetFocusedMetaElement();
  if (!focused.List) return;
  int choice = 0;
  if (ShowSelectQuestion(QString(), QString(), {LangConst("cMsg588"), LangConst("cMsg589")},
                         choice) != mrOk)
    return;
  TMetaLabelStructureElement* added = nullptr;
  if (choice == 0) {
    const QString location = PickLabel(QString());
    if (location.isEmpty()) return;
    added = focused.List->AddNew();
    // Locations are stored with folder macros, which is why ElementText and EditElement expand
    // them before looking for the file.
    added->SetTemplateLocation(CollapseFolderMacros(location));
  } else {
    QString formula;
    if (!EditFormulaText(formula)) return;
    added = focused.List->AddNew();
    added->SetFormulaToGetTemplateName(formula);
  }
  // The pointer stays owned by the list; it is passed on to select the new node.
  FillMetaStructureTree(added);
}

void TMetaLabelRulesPage::EditElement() {
  TMetaLabelStructureElement* element = GetFocusedMetaElement().Element;
  if (!element) return;
  // The element keeps its kind: one with a non-blank formula gets the formula editor, any other
  // the label picker. The content type marker is stripped first, as a marker alone is no formula.
  if (!StripContentTypeMarker(element->FormulaToGetTemplateName()).trimmed().isEmpty()) {
    QString formula = element->FormulaToGetTemplateName();
    if (!EditFormulaText(formula)) return;
    element->SetFormulaToGetTemplateName(formula);
  } else {
    // The label's own structure resolves the location where a label is present; otherwise the
    // stored text is used as it stands.
    const QString resolved =
        context_.Label ? context_.Label->MetaLabelStructure().ResolveElementLocation(*element)
                       : element->TemplateLocation();
    const QString expanded = ExpandFolderMacros(resolved);
    // A path that doesn't exist is dropped, so the picker starts from its default folder instead
    // of a missing one.
    const QString location = PickLabel(QFileInfo::exists(expanded) ? expanded : QString());
    if (location.isEmpty()) return;
    element->SetTemplateLocation(CollapseFolderMacros(location));
  }
  FillMetaStructureTree(element);
}

void TMetaLabelRulesPage::DeleteElement() {
  const TFocused focused = GetFocusedMetaElement();
  if (!focused.Element) return;
  // This ends the element's life, so focused.Element must not be used below; the index and the
  // list remain usable.
  focused.List->Delete(focused.ElementIndex);
  // Selects the element that moved into the gap, or the new last one. Deleting index 0 of 3
  // selects 0; deleting index 2 of 3 gives min(2, 1) = 1. An empty list gives null.
  const TMetaLabelStructureElement* next =
      focused.List->IsEmpty()
          ? nullptr
          : focused.List->Items(std::min(focused.ElementIndex, focused.List->Count() - 1));
  FillMetaStructureTree(next);
}

// Moves the element one place and carries it across list borders: the first of list 2 goes up to
// the end of list 1, and the last of list 1 goes down to the front of list 2. The first of list 0
// and the last of the last list have nowhere to go and stay. Extract hands over ownership, so the
// element moves with all its properties.
void TMetaLabelRulesPage::MoveMetaElement(bool up) {
  const TFocused focused = GetFocusedMetaElement();
  if (!focused.Element) return;
  TMetaLabelStructureElements& list = *focused.List;
  const int index = focused.ElementIndex;
  TMetaLabelStructureElement* moved = nullptr;
  if (up && index == 0) {
    if (focused.ListIndex == 0) return;
    std::unique_ptr<TMetaLabelStructureElement> element = list.Extract(index);
    moved = structure_.Items(focused.ListIndex - 1).Add(std::move(element));
  } else if (!up && index == list.Count() - 1) {
    if (focused.ListIndex == TMetaLabelStructure::kSectionCount - 1) return;
    std::unique_ptr<TMetaLabelStructureElement> element = list.Extract(index);
    moved = structure_.Items(focused.ListIndex + 1).Insert(0, std::move(element));
  } else {
    // The target index holds after the extraction too. Moving B down in A, B, C, D gives other =
    // 2; taking B out leaves A, C, D, and inserting at 2 makes A, C, B, D.
    const int other = up ? index - 1 : index + 1;
    std::unique_ptr<TMetaLabelStructureElement> element = list.Extract(index);
    moved = list.Insert(other, std::move(element));
  }
  FillMetaStructureTree(moved);
}

void TMetaLabelRulesPage::SelectGroupField() {
  TMetaLabelStructureElement* element = GetFocusedMetaElement().Element;
  if (!element || !context_.Label) return;
  std::vector<TFieldProps*> fields;
  // Fields of the import settings come first; without settings, or if they have no fields, the
  // fields used in the label itself are offered.
  if (const TImportSettings* settings = ImportSettingsOf(*context_.Label))
    fields = settings->GetAllFields(-1, nullptr, false);
  if (fields.empty()) fields = context_.Label->GetAllFieldsUsedInLabel();
  const QString picked = PickDataField(fields, element->GroupFieldName(), this);
  // An empty result leaves the present group field as it was.
  if (!picked.isEmpty()) element->SetGroupFieldName(picked);
  ShowMetaElement();
}

void TMetaLabelRulesPage::EditConditionFormula() {
  TMetaLabelStructureElement* element = GetFocusedMetaElement().Element;
  if (!element) return;
  QString formula = element->ConditionalPrintFormula();
  // The editor has to run first, since it fills the text that is then compared. Cancelling or
  // changing just the outer blanks writes nothing.
  if (!EditFormulaText(formula) ||
      formula.trimmed() == element->ConditionalPrintFormula().trimmed())
    return;
  element->SetConditionalPrintFormula(formula.trimmed());
  ShowMetaElement();
}

// Follows the same steps as EditConditionFormula. An emptied formula is stored as well, which by
// the hint text means the default quantity.
void TMetaLabelRulesPage::EditQuantityFormula() {
  TMetaLabelStructureElement* element = GetFocusedMetaElement().Element;
  if (!element) return;
  QString formula = element->PrintQuantityFormula();
  if (!EditFormulaText(formula) || formula.trimmed() == element->PrintQuantityFormula().trimmed())
    return;
  element->SetPrintQuantityFormula(formula.trimmed());
  ShowMetaElement();
}

void TMetaLabelRulesPage::EditScriptOfStructure() {
  TScriptEdit script{structure_.Script(), false, QString(), false};
  // A cancelled edit or one that differs just in outer blanks ends here, without touching the
  // structure.
  if (!EditScript(script, this) || script.Script.trimmed() == structure_.Script().trimmed()) return;
  structure_.SetScript(script.Script.trimmed());
  // Refreshes the script button, whose content type may have changed with the new text.
  ShowMetaElement();
}

}  // namespace kp
