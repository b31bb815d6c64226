/*
 * Finds the label files of a folder, builds a template from each, and turns the loaded templates
 * into tab-separated lines for a listing.
 */
#include "template/TemplateFolder.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"

#include <QFileInfo>

namespace kp {

QString LoadLabelTemplatesFromFolder(TLabelTemplateList& list, const QString& folder) {
  list.clear();
  try {
    QStringList files;
    FindFiles(files, folder, true, false);
    for (const QString& file : files)
      if (auto labelTemplate = TLabelTemplate::CreateFromLocation(file))
        list.push_back(std::move(labelTemplate));
  } catch (...) {
    // Templates loaded before the exception stay in the list, so a caller can get a partial list
    // together with the empty return value.
    AddToLog(QStringLiteral("Error loading the labels of \"%1\": %2")
                 .arg(folder, CurrentExceptionMessage()),
             lmtError);
  }
  return {};
}

void ListLabelTemplates(QStringList& lines) {
  const QString folder = Folders().Labels;
  // Leaves before the clear, so the caller's lines survive an unset folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  lines.clear();
  TLabelTemplateList templates;
  if (!LoadLabelTemplatesFromFolder(templates, folder).isEmpty()) return;
  for (const auto& labelTemplate : templates)
    lines.append(labelTemplate->Name() + u'\t' + labelTemplate->Location());
}

}  // namespace kp
