// The tree of the data fields a label can use, grouped by kind, with the node keys that
// consumers read back; the tree builder asks the open designer window for fields through the
// designer context (DesignerContext.h).
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

class TFieldProps;
class TImportContext;
class TVisualDesign;
class TVisualLabel;

// Node keys: a field node's key is the field's index in the output list (0 .. 999), group
// nodes count up from 1001 in creation order, the custom field entry is -1001.
inline constexpr int kFirstGroupNodeKey = 1001;
inline constexpr int kCustomFieldNodeKey = -1001;
inline constexpr int kNoNodeKey = -1;

// The key of a node (its DBKey); kNoNodeKey for none.
int NodeKey(const QTreeWidgetItem* node);
// A field index (0 .. 999) or the custom entry.
inline bool IsSelectableNodeKey(int key) { return key < 1000 && key != kNoNodeKey; }
inline bool IsFieldNodeKey(int key) { return key >= 0 && key < 1000; }
// The first node with that key, searching the whole tree; none.
QTreeWidgetItem* FindNodeByKey(QTreeWidget& tree, int key);

// What the tree builder and the field tree panel ask of the designer window: each function may
// be empty, and each may answer none (no label open, no import context). The designer window's
// field tree puts its source in the designer context while it exists.
struct TDesignerFieldsSource {
  std::function<TVisualLabel*()> CurrentLabel;
  std::function<TImportContext*()> CurrentImportContext;
};

// The fields of the current label's print data (see the definition for the order of the
// sources). The fields are the shared definitions, not copies; IsRecordDetails is set on them.
std::vector<TFieldProps*> GetAllFieldsFromImportSettingsOrPrintData(
    const TDesignerFieldsSource& source, bool forceToUsePrintData);

// The data fields the label uses in its elements, formulas and scripts, once each in order of
// first use. Names the field catalogue does not know yet are registered first (as a label's
// elements register the names they use), so that a label's own fields are offered before any
// data is loaded.
std::vector<TFieldProps*> FieldsUsedInLabel(const TVisualLabel& label);

// Node builders of FillDataFieldsTree. Group nodes show the "folder_open" icon.
void SetFolderIcons(QTreeWidgetItem& node);
QTreeWidgetItem* AddGroupNode(QTreeWidget& tree, const QString& text, int tag, bool expanded);
QTreeWidgetItem* AddFieldNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& text,
                              int tag);

// Clears and refills the tree and the output list (whose field objects are not owned). An
// empty kinds set offers every kind and keeps the groups as they were created; any other
// expands all nodes.
void FillDataFieldsTree(QTreeWidget& tree, std::vector<TFieldProps*>& output,
                        const TFieldProps* fieldToSelect, bool addCustomEntry,
                        const std::vector<TFieldProps*>* candidates, TVisualDesign* design,
                        TTemplateVarTypeSet kinds);

// Shows the nodes whose text contains the trimmed search text in any letter case, with the
// groups above them; a blank text shows all. When nothing is current afterwards, the first
// visible node becomes current.
void ApplyDataFieldsFilter(QTreeWidget& tree, const QString& searchText);

}  // namespace kp
