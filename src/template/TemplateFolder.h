// Loading every label template of a folder, and the list of labels that the labels command
// writes.
#pragma once

#include "template/LabelTemplate.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

using TLabelTemplateList = std::vector<std::unique_ptr<TLabelTemplate>>;

// Empties the list and loads the current-form label files of the folder and its sub-folders;
// a file that does not resolve is skipped (one that fails to load is kept with IsLabelMissing
// set). A failure ends the loading and is logged, not returned: error text (always empty).
QString LoadLabelTemplatesFromFolder(TLabelTemplateList& list, const QString& folder);

// One line per label of the labels folder: its name, a tab and its location. Nothing happens
// when the folder does not exist; otherwise the list is emptied first.
void ListLabelTemplates(QStringList& lines);

}  // namespace kp
