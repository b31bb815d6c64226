/*
 * Builds the tree of data fields for a picker and narrows it by a search text. FillDataFieldsTree
 * collects fields from several sources into one list, output, and gives each field node the
 * field's index in that list as its key. Fields are only appended while nodes are being made, so
 * keys given out earlier stay right. A field can appear in several groups, and its nodes then
 * share one key. Groups take keys from a range of their own. Callers must keep output unchanged
 * for as long as they use the tree's keys.
 */
#include "gui/designer/fieldtree/DataFieldsTree.h"

#include "gui/designer/DesignerContext.h"

#include "foundation/LangConst.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/data/GlobalData.h"
#include "model/data/TableProperties.h"
#include "model/settings/AppSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElementReader.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace kp {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconNameRole = Qt::UserRole + 1;
// Records searched for detail records when the print data has records.
constexpr int kRecordsSearchedForDetails = 11;

// Compares pointers, so two field objects with the same name count as different.
bool Contains(const std::vector<TFieldProps*>& list, const TFieldProps* field) {
  return std::find(list.begin(), list.end(), field) != list.end();
}

// Appends in the given order and skips nulls and fields already listed: {A, B} with {B, null, C}
// becomes {A, B, C}. Existing entries never move, which the node keys depend on.
void AppendMissing(std::vector<TFieldProps*>& output, const std::vector<TFieldProps*>& fields) {
  for (TFieldProps* field : fields)
    if (field && !Contains(output, field)) output.push_back(field);
}

// An empty set of kinds means no restriction; otherwise one common kind is enough.
bool Allows(TTemplateVarTypeSet kinds, std::initializer_list<TTemplateVarType> any) {
  if (kinds.IsEmpty()) return true;
  return std::any_of(any.begin(), any.end(),
                     [kinds](TTemplateVarType t) { return kinds.Contains(t); });
}

bool IsPrintServerManager() {
  const TAppSettings* settings = AppSettings();
  return settings && settings->StartParams.LaunchMode == lmPrintServerManager;
}

// The catalogue's fields that a tree may offer, in catalogue order.
void AddCatalogueFields(std::vector<TFieldProps*>& output) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return;
  const bool printServerManager = IsPrintServerManager();
  for (TFieldProps* field : catalogue->Items()) {
    if (field->TemplateVarName().isEmpty() || field == catalogue->CounterCalculatedValue) continue;
    if (field->FieldPurposeType == fptAuxiliary) continue;
    if (field->FieldDataType() == ptBLOB) continue;
    // The print server manager is offered the print server's fields and those of date and time; in
    // the other launch modes the print server's fields are left out.
    if (printServerManager) {
      if (!field->IsUsedInPrintServer && field->TemplateVarType != tvtDateTime) continue;
    } else if (field->IsUsedInPrintServer) {
      continue;
    }
    if (!Contains(output, field)) output.push_back(field);
  }
  if (catalogue->ExcelEmbeddedImage && !Contains(output, catalogue->ExcelEmbeddedImage))
    output.push_back(catalogue->ExcelEmbeddedImage);
}

// Persistent values come before those of the session, and a field present in both is listed once.
// Without a global data source the list is empty.
std::vector<TFieldProps*> GlobalDataFields() {
  std::vector<TFieldProps*> fields;
  const auto& function = DesignerContext().FieldTreeGlobalData;
  TGlobalData* globalData = function ? function() : nullptr;
  if (!globalData) return fields;
  for (const TDataRec* scope : {&globalData->Persistent, &globalData->Session})
    for (const TFieldValue& value : scope->FieldsValues)
      if (value.Field && !Contains(fields, value.Field)) fields.push_back(value.Field);
  return fields;
}

bool IsGeneralTemplateVar(const TFieldProps* field) {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  return catalogue && Contains(catalogue->GeneralTemplateVars, const_cast<TFieldProps*>(field));
}

// Field nodes carry keys below 1000 only, so the fields past the first 1000 get no node.
void AddFieldNodeAt(QTreeWidget& tree, QTreeWidgetItem* parent,
                    const std::vector<TFieldProps*>& output, int index, std::vector<int>& created) {
  if (index >= 1000) return;
  AddFieldNode(tree, parent, output[index]->GetCaptionOrTemplateVarName(), index);
  created.push_back(index);
}

// Sets the children first, since a node stays visible when one of its descendants matches. The |=
// must not become a short-circuiting ||, or the children after the first match would keep their
// old state. Searching "pri" in a group with "Price" and "Name" shows the group and "Price" and
// hides "Name". A group that matches by its own text alone is shown with its children hidden.
bool ShowMatching(QTreeWidgetItem* node, const QString& text) {
  bool anyChild = false;
  for (int i = 0; i < node->childCount(); ++i) anyChild |= ShowMatching(node->child(i), text);
  const bool shown =
      anyChild || text.isEmpty() || node->text(0).contains(text, Qt::CaseInsensitive);
  node->setHidden(!shown);
  return shown;
}

}  // namespace

// A node without a stored key would read as 0, which is the first field's index, so nodes should
// be made with AddGroupNode or AddFieldNode.
int NodeKey(const QTreeWidgetItem* node) {
  return node ? node->data(0, kKeyRole).toInt() : kNoNodeKey;
}

// Returns the topmost match in tree order, hidden nodes included; a field shown in several groups
// has further nodes with the same key.
QTreeWidgetItem* FindNodeByKey(QTreeWidget& tree, int key) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if (NodeKey(*it) == key) return *it;
  return nullptr;
}

// Takes the fields from the current label's import settings when templates have their own print
// data, and otherwise from the print data in the import context. The IsRecordDetails flag it sets
// on the shared field objects is what FillDataFieldsTree later uses to split the groups.
std::vector<TFieldProps*> GetAllFieldsFromImportSettingsOrPrintData(
    const TDesignerFieldsSource& source, bool forceToUsePrintData) {
  std::vector<TFieldProps*> result;
  const TAppSettings* settings = AppSettings();
  const bool shared = settings && !settings->UserSettings.UseDifferentPrintDataForEachTemplate;
  if (!forceToUsePrintData && !shared) {
    const TVisualLabel* label = source.CurrentLabel ? source.CurrentLabel() : nullptr;
    if (const TImportSettings* importSettings = label ? ImportSettingsOf(*label) : nullptr)
      result = importSettings->GetAllFields(-1, nullptr, false);
    if (!result.empty()) return result;
    // Import settings that are missing or give no fields lead to the print data. The call cannot
    // repeat itself, because the forced form skips this branch.
    return GetAllFieldsFromImportSettingsOrPrintData(source, true);
  }
  const TImportContext* context =
      source.CurrentImportContext ? source.CurrentImportContext() : nullptr;
  if (!context) return result;
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const auto isServiceField = [catalogue](const TFieldProps* field) {
    return catalogue &&
           (field == catalogue->IsSelectedForPrint || field == catalogue->PrintQuantity);
  };
  const TDataRecords* records = context->PrintData.get();
  // Without records there are no values to read fields from, so the table definitions supply them.
  if (!records || records->Count() == 0) {
    const TAllTablesMain* tables = AllTablesMain();
    if (!tables) return result;
    if (tables->DataToPrint)
      for (TFieldProps* field : tables->DataToPrint->TableFields) {
        if (!field || isServiceField(field) || Contains(result, field)) continue;
        field->IsRecordDetails = false;
        result.push_back(field);
      }
    if (tables->RecordDetails)
      for (TFieldProps* field : tables->RecordDetails->TableFields) {
        // A field already taken from the main table is skipped before its flag is touched, so it
        // stays a main field.
        if (!field || Contains(result, field)) continue;
        field->IsRecordDetails = true;
        result.push_back(field);
      }
    return result;
  }
  // The first record stands for all: a field that occurs only in a later record is not found.
  for (const TFieldValue& value : records->Items.front()->FieldsValues) {
    if (!value.Field || isServiceField(value.Field) || Contains(result, value.Field)) continue;
    value.Field->IsRecordDetails = false;
    result.push_back(value.Field);
  }
  // Details may be missing from the first records, so up to 11 are tried, and the first with
  // details settles the fields. If only the eleventh record has details they are still found; if
  // only the twelfth has, they are not.
  const int searched = std::min(records->Count(), kRecordsSearchedForDetails);
  for (int i = 0; i < searched; ++i) {
    const TRecordDetails& details = records->Items[i]->RecordDetails;
    if (details.Count() == 0) continue;
    for (const TFieldValue& value : details.Items.front()->FieldsValues) {
      if (!value.Field || Contains(result, value.Field)) continue;
      value.Field->IsRecordDetails = true;
      result.push_back(value.Field);
    }
    break;
  }
  return result;
}

// The result is the label's own list, asked for after the template has been read; the list named
// is dropped on return.
std::vector<TFieldProps*> FieldsUsedInLabel(const TVisualLabel& label) {
  TOwnedFieldList named;
  GetFieldPropertiesUsedInTemplate(label, named, false, nullptr, false, nullptr, true, false);
  return label.GetAllFieldsUsedInLabel();
}

void SetFolderIcons(QTreeWidgetItem& node) {
  // The stored icon name marks a node that already has its icon, so a repeated call changes
  // nothing.
  if (!node.data(0, kIconNameRole).toString().isEmpty()) return;
  node.setData(0, kIconNameRole, QStringLiteral("folder_open"));
  node.setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
}

QTreeWidgetItem* AddGroupNode(QTreeWidget& tree, const QString& text, int tag, bool expanded) {
  auto* node = new QTreeWidgetItem(&tree, QStringList(text));
  node->setData(0, kKeyRole, tag);
  SetFolderIcons(*node);
  // Expanding works only on an item that is already in a tree, so the node is created in it first.
  // The tree owns the node.
  node->setExpanded(expanded);
  return node;
}

// Without a parent the node goes to the top level; tree is used only in that case.
QTreeWidgetItem* AddFieldNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& text,
                              int tag) {
  auto* node = parent ? new QTreeWidgetItem(parent, QStringList(text))
                      : new QTreeWidgetItem(&tree, QStringList(text));
  node->setData(0, kKeyRole, tag);
  return node;
}

void FillDataFieldsTree(QTreeWidget& tree, std::vector<TFieldProps*>& output,
                        const TFieldProps* fieldToSelect, bool addCustomEntry,
                        const std::vector<TFieldProps*>* candidates, TVisualDesign* design,
                        TTemplateVarTypeSet kinds) {
  // Clearing and selecting would otherwise report current nodes while output is being rebuilt.
  // Since listeners hear nothing of the new selection, the caller has to bring its own state up to
  // date afterwards. The earlier blocking state is kept and put back at the end.
  const bool signalsWereBlocked = tree.blockSignals(true);
  tree.setUpdatesEnabled(false);
  tree.clear();
  output.clear();
  std::vector<int> created;  // field node keys in creation order
  // One below the range because addGroup counts up before use: the first group gets
  // kFirstGroupNodeKey, the second the key after it.
  int groupKey = kFirstGroupNodeKey - 1;
  const auto addGroup = [&](const char* textKey, bool expanded) {
    return AddGroupNode(tree, LangConst(textKey), ++groupKey, expanded);
  };
  const auto indexOf = [&output](const TFieldProps* field) {
    return static_cast<int>(std::find(output.begin(), output.end(), field) - output.begin());
  };

  // Given candidates replace the catalogue and stand at the top level, without a group.
  if (candidates) {
    AppendMissing(output, *candidates);
    for (int i = 0; i < static_cast<int>(output.size()); ++i)
      AddFieldNodeAt(tree, nullptr, output, i, created);
  } else {
    // A named element is offered as "element." + its name, as reading the label registers it.
    if (design && design->Source)
      for (const TLabelElement* element : design->Source->Elements())
        RegisterElementField(element->Name());
    // Must come after the registration above, or elements named since the last reading would be
    // missing from the list.
    AddCatalogueFields(output);
  }

  // Fields of the label's print data.
  const bool onlySourceFields = candidates && kinds == TTemplateVarTypeSet{tvtDataField};
  // When candidates are given and only data fields are wanted, the candidates are the full offer
  // and the print data is not asked.
  if (!onlySourceFields && Allows(kinds, {tvtDataField, tvtVirtualDataField})) {
    std::vector<TFieldProps*> sourceFields;
    if (const TDesignerFieldsSource* designer = DesignerContext().OpenDesignerFieldsSource)
      sourceFields = GetAllFieldsFromImportSettingsOrPrintData(*designer, false);
    if (!sourceFields.empty()) {
      AppendMissing(output, sourceFields);
      QTreeWidgetItem* group = addGroup("cMsgDataFieldKind_FieldsOfDataSource", true);
      bool anyDetails = false;
      // Goes through output and not sourceFields, because the index is the key. If output holds
      // {A, B, C} and the source gives {D, B}, the list becomes {A, B, C, D} and the group shows B
      // with key 1, then D with key 3.
      for (int i = 0; i < static_cast<int>(output.size()); ++i) {
        if (!Contains(sourceFields, output[i])) continue;
        if (output[i]->IsRecordDetails)
          anyDetails = true;
        else
          AddFieldNodeAt(tree, group, output, i, created);
      }
      if (anyDetails) {
        QTreeWidgetItem* details = addGroup("cMsgDataFieldKind_RecordDetailsFields", true);
        for (int i = 0; i < static_cast<int>(output.size()); ++i)
          if (Contains(sourceFields, output[i]) && output[i]->IsRecordDetails)
            AddFieldNodeAt(tree, details, output, i, created);
      }
    }
  }

  if (Allows(kinds, {tvtGlobalDataField})) {
    const std::vector<TFieldProps*> globalFields = GlobalDataFields();
    if (!globalFields.empty()) {
      AppendMissing(output, globalFields);
      QTreeWidgetItem* group = addGroup("cMsgDataFieldKind_GlobalDataFields", true);
      // Besides the fields that have a global value, the group takes fields already listed with
      // the global data kind.
      for (int i = 0; i < static_cast<int>(output.size()); ++i)
        if (Contains(globalFields, output[i]) || output[i]->TemplateVarType == tvtGlobalDataField)
          AddFieldNodeAt(tree, group, output, i, created);
    }
  }

  if (!candidates && design) {
    if (Allows(kinds, {tvtElementProperty}) && design->Source) {
      std::vector<int> elementFields;
      for (int i = 0; i < static_cast<int>(output.size()); ++i)
        for (const TLabelElement* element : design->Source->Elements())
          if (!element->Name().isEmpty() &&
              output[i]->TemplateVarName().compare(QStringLiteral("element.") + element->Name(),
                                                   Qt::CaseInsensitive) == 0) {
            elementFields.push_back(i);
            // One matching element is enough; without the break, two elements whose names differ
            // only in case would list the field twice.
            break;
          }
      if (!elementFields.empty()) {
        QTreeWidgetItem* group = addGroup("cMsgDataFieldKind_ElementProperties", true);
        for (int i : elementFields) AddFieldNodeAt(tree, group, output, i, created);
      }
    }
    if (Allows(kinds, {tvtDataField, tvtVirtualDataField}) && design->Owner) {
      const std::vector<TFieldProps*> used = FieldsUsedInLabel(*design->Owner);
      if (!used.empty()) {
        AppendMissing(output, used);
        QTreeWidgetItem* group = addGroup("cMsgDataFieldKind_LabelVariables", true);
        // Here the order is that of the label's list, so the key has to be looked up in output.
        for (const TFieldProps* field : used)
          AddFieldNodeAt(tree, group, output, indexOf(field), created);
      }
    }
  }

  if (Allows(kinds, {tvtCounter}) &&
      std::any_of(output.begin(), output.end(),
                  [](const TFieldProps* f) { return f->TemplateVarType == tvtCounter; })) {
    // Starts closed, but the expandAll below opens it when the caller restricts the kinds.
    QTreeWidgetItem* group = addGroup("cMsgDataFieldKind_Counters", false);
    for (int i = 0; i < static_cast<int>(output.size()); ++i)
      if (output[i]->TemplateVarType == tvtCounter) AddFieldNodeAt(tree, group, output, i, created);
  }

  if (Allows(kinds, {tvtDateTime, tvtOtherTemplateVar}))
    for (int i = 0; i < static_cast<int>(output.size()); ++i) {
      const TTemplateVarType type = output[i]->TemplateVarType;
      if (IsGeneralTemplateVar(output[i]) || type == tvtDateTime || type == tvtOtherTemplateVar)
        AddFieldNodeAt(tree, nullptr, output, i, created);
    }

  if (!candidates && addCustomEntry)
    AddFieldNode(tree, nullptr, u'<' + LangConst("cMsg601") + u'>', kCustomFieldNodeKey);

  // Selection: the last node of the field to select, else the first field node.
  QTreeWidgetItem* selected = nullptr;
  // Compares names and not pointers, so a field object that is not in the list itself still finds
  // its namesake.
  if (fieldToSelect && !fieldToSelect->TemplateVarName().isEmpty())
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      const int key = NodeKey(*it);
      if (IsFieldNodeKey(key) && key < static_cast<int>(output.size()) &&
          output[key]->TemplateVarName() == fieldToSelect->TemplateVarName())
        selected = *it;
    }
  int nodeCount = 0;
  // Counting stops at two, as it only matters whether there is more than one node.
  for (QTreeWidgetItemIterator it(&tree); *it && nodeCount < 2; ++it) ++nodeCount;
  // Prefers a field node to the group heading above it, so the dialog opens with something that
  // can be chosen.
  if (!selected && nodeCount > 1 && !created.empty())
    selected = FindNodeByKey(tree, created.front());
  if (!kinds.IsEmpty()) tree.expandAll();
  // Reached when no field node was selected, for instance when the entry for a typed name is the
  // only node.
  if (!selected && tree.topLevelItemCount() > 0) selected = tree.topLevelItem(0);
  tree.setCurrentItem(selected);
  if (selected) tree.scrollToItem(selected);
  tree.setUpdatesEnabled(true);
  tree.blockSignals(signalsWereBlocked);
}

// Hides the nodes that do not match and keeps the current node if it is still visible. Signals are
// not blocked here, so a change of the current node reaches its listeners.
void ApplyDataFieldsFilter(QTreeWidget& tree, const QString& searchText) {
  const QString text = searchText.trimmed();
  tree.setUpdatesEnabled(false);
  for (int i = 0; i < tree.topLevelItemCount(); ++i) ShowMatching(tree.topLevelItem(i), text);
  tree.setUpdatesEnabled(true);
  QTreeWidgetItem* current = tree.currentItem();
  if (current && current->isHidden()) {
    // A hidden node must not stay current, or it could be chosen without being seen.
    tree.setCurrentItem(nullptr);
    current = nullptr;
  }
  // Takes the first visible node, which may be a group heading. If nothing matches, no node is
  // current; clearing the search text later selects the first one again.
  if (!current) {
    QTreeWidgetItemIterator it(&tree, QTreeWidgetItemIterator::NotHidden);
    // A node under a hidden one is not visible either.
    while (*it && [](QTreeWidgetItem* n) {
      // The iterator's flag looks at the node alone, so the ancestors are checked here, starting
      // with the node itself.
      for (QTreeWidgetItem* p = n; p; p = p->parent())
        if (p->isHidden()) return true;
      return false;
    }(*it))
      ++it;
    if (*it) tree.setCurrentItem(*it);
  }
}

}  // namespace kp
