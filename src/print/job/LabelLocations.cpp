/*
 * Turns a location text into label files and hands out copies of their templates. LoadVisualLabels
 * expands the text with Expand, asks CopyOfCachedLabel for each path in turn and words a failure
 * with NotLoadedText. The templates come from the shared template cache, so they are looked up and
 * copied under the program-wide critical section, and callers work on copies they own.
 */
#include "print/job/LabelLocations.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/data/DataRec.h"
#include "model/settings/FolderMacros.h"
#include "print/job/TemplateCache.h"
#include "render/VisualLabel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kp {

namespace {

// A label of the template cache that was read from its file: a missing file gives one marked
// missing, or an empty one without a location.
bool IsLoadedLabel(const TVisualLabel* label) {
  return label && !label->IsLabelMissing() && !label->Location().isEmpty();
}

}  // namespace

std::unique_ptr<TVisualLabel> TLabelLocations::CopyOfCachedLabel(
    const QString& path, QString& error, std::shared_ptr<TMasterLabelText>* masterText) {
  error.clear();
  if (QFileInfo(path).isDir()) {
    error = QStringLiteral("\"%1\" is a folder, not a label file.").arg(path);
    return nullptr;
  }
  // Held to the end of the method: the master is a plain pointer got from the cache, and the copy
  // and the look-up of its text must both see the same entry.
  const TProgramLock lock(ProgramCriticalSection());
  TTemplateCache* cache = TemplateCache();
  const TVisualLabel* master = cache ? cache->GetTemplate(path, nullptr, &error) : nullptr;
  if (!IsLoadedLabel(master)) return nullptr;
  auto copy = std::make_unique<TVisualLabel>();
  copy->Assign(master);
  if (masterText) {
    const TCachedTemplate* entry = cache->FindCachedTemplate(path);
    // The text is handed on only if the entry still describes this very master and the master is
    // unmodified; otherwise the caller's pointer keeps its value.
    if (entry && entry->MasterText && entry->MasterText->Master == master && !master->Modified())
      *masterText = entry->MasterText;
  }
  return copy;
}

QString TLabelLocations::NotLoadedText(const QString& location, const QString& error) {
  if (error.isEmpty()) return FormatLangText(LangConst("cMsg646"), {location});
  return QStringLiteral("The label \"%1\" could not be read. %2").arg(location, error);
}

QStringList TLabelLocations::Expand(const QString& locationText) {
  QStringList paths;
  for (const QString& rawPart : locationText.split(u'|')) {
    QString part = rawPart.trimmed();
    if (part.isEmpty()) continue;
    if (part.contains(QStringLiteral("[Labels]"), Qt::CaseInsensitive))
      part = ExpandFolderMacros(part);
    if (part.contains(u'?') || part.contains(u'*')) {
      // Either slash may end the folder. With none the index is -1, so the folder is empty and the
      // whole part is the mask.
      const qsizetype slash = std::max(part.lastIndexOf(u'/'), part.lastIndexOf(u'\\'));
      const QString folder = part.left(slash + 1);
      QString mask = part.mid(slash + 1);
      // "box?" becomes "box?*.ktpl" and "box*" becomes "box*.ktpl", while "box*.ktpl" stays as it
      // is.
      if (!mask.contains(QStringLiteral(".ktpl"), Qt::CaseInsensitive)) {
        if (!mask.endsWith(u'*')) mask += u'*';
        mask += QStringLiteral(".ktpl");
      }
      const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
      for (const QString& name : dir.entryList({mask}, QDir::Files, QDir::Name))
        paths << folder + name;
    } else if (QFileInfo(part).isDir()) {
      const QDir dir(part);
      for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    } else {
      // A plain path is passed on even if no such file exists, so that loading can report it.
      paths << part;
    }
  }
  return paths;
}

void TLabelLocations::LoadVisualLabels(const QString& locationText,
                                       std::vector<std::unique_ptr<TVisualLabel>>& labels,
                                       TResult& result) {
  result.CLear();
  for (const QString& path : Expand(locationText)) {
    QString error;
    std::unique_ptr<TVisualLabel> copy = CopyOfCachedLabel(path, error);
    if (!copy) {
      AddToLog(QStringLiteral("Label does not exist::location=\"") + path + u'"', lmtError);
      // Labels appended before the failure stay in the list.
      result.ErrS = NotLoadedText(path, error);
      return;
    }
    labels.push_back(std::move(copy));
  }
}

}  // namespace kp
