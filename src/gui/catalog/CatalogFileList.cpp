/*
 * Turns one folder into the rows of an item view. ListCatalogFolder judges each file by its
 * attributes alone, and TCatalogFileList keeps the result in entries_ and answers the view from
 * there. ShowFolder is where entries_ is rebuilt, also for Refresh and SetMask, so checks and any
 * problem set through SetProblem are lost with each call. Later changes to single rows are
 * announced with dataChanged instead of a reset.
 */
#include "gui/catalog/CatalogFileList.h"

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>

#include <algorithm>

namespace kp {

namespace {

// Returns the first reason that applies. Links come first because isReadable and size look at the
// link's target: a broken link would otherwise be reported as a permission problem.
QString ProblemOf(const QFileInfo& info, const QString& canonicalFolder) {
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    if (!QFileInfo::exists(target))
      return QStringLiteral("The link points to a file that does not exist: ") + target;
    const QString real = QFileInfo(target).canonicalFilePath();
    // The added slash makes the comparison stop at a folder boundary: with the folder
    // /data/labels, a target in /data/labels2 counts as outside. Both sides are canonical paths,
    // so links higher up in the path do not matter.
    if (!canonicalFolder.isEmpty() && !real.startsWith(canonicalFolder + u'/'))
      return QStringLiteral("The link points outside the folder: ") + real;
  }
  if (!info.isReadable()) return QStringLiteral("The file cannot be read: permission denied.");
  if (info.size() == 0) return QStringLiteral("The file is empty.");
  return {};
}

}  // namespace

std::vector<TCatalogEntry> ListCatalogFolder(const QString& folder, const TFileMask& mask) {
  std::vector<TCatalogEntry> folders, files;
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  // QDir leaves broken links out unless System is given, and they have to be listed so that
  // ProblemOf can name the reason.
  const QFileInfoList infos =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
  for (const QFileInfo& info : infos) {
    if (info.fileName().startsWith(u'.')) continue;
    TCatalogEntry entry;
    entry.Name = info.fileName();
    entry.Path = info.absoluteFilePath();
    // A link to a folder is not offered as a folder. It goes on as a file, has to match the mask,
    // and gets its own problem text below.
    if (info.isDir() && !info.isSymLink()) {
      entry.IsFolder = true;
      entry.Modified = info.lastModified();
      folders.push_back(std::move(entry));
      continue;
    }
    if (!mask.Matches(entry.Name)) continue;
    // exists follows the link, so a broken one is listed with size 0 and no date.
    entry.Size = info.exists() ? info.size() : 0;
    entry.Modified = info.exists() ? info.lastModified() : QDateTime();
    entry.Problem =
        info.isDir() ? QStringLiteral("The link points to a folder.") : ProblemOf(info, canonical);
    files.push_back(std::move(entry));
  }
  folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  return folders;
}

void TCatalogFileList::ShowFolder(const QString& folder, const TFileMask& mask) {
  beginResetModel();
  folder_ = folder;
  mask_ = mask;
  entries_ = ListCatalogFolder(folder, mask);
  endResetModel();
}

void TCatalogFileList::SetCheckable(bool on) {
  // A reset makes views drop their selection and scroll position, so nothing happens when the
  // state stays the same.
  if (checkable_ == on) return;
  beginResetModel();
  checkable_ = on;
  endResetModel();
}

// Also serves as the range check of the other methods. The pointer leads into entries_ and is
// valid until the next ShowFolder.
const TCatalogEntry* TCatalogFileList::Entry(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) ? &entries_[std::size_t(row)]
                                                             : nullptr;
}

// Where the file system allows names that differ only in case, the first such row wins.
int TCatalogFileList::RowOfName(const QString& fileName) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Name.compare(fileName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

void TCatalogFileList::SetProblem(int row, const QString& problem) {
  if (!Entry(row) || entries_[std::size_t(row)].Problem == problem) return;
  entries_[std::size_t(row)].Problem = problem;
  // The whole row is announced, because the problem changes the icon, the text colour and the
  // tooltip as well as the note.
  dataChanged(index(row, 0), index(row, colCount - 1));
}

void TCatalogFileList::SetChecked(int row, bool checked) {
  if (!Entry(row)) return;
  entries_[std::size_t(row)].Checked = checked;
  dataChanged(index(row, colName), index(row, colName), {Qt::CheckStateRole});
  // Runs for calls from code as well as for clicks in the view, which arrive through setData, and
  // also when the value was the same before.
  if (OnItemChanged) OnItemChanged();
}

int TCatalogFileList::rowCount(const QModelIndex& parent) const {
  // The rows form a flat table, so an item has no children of its own.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TCatalogFileList::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : colCount;
}

QVariant TCatalogFileList::data(const QModelIndex& index, int role) const {
  const TCatalogEntry* e = Entry(index.row());
  // An invalid index has row -1, for which Entry gives null.
  if (!e) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case colName:
          return e->Name;
        case colModified:
          return QLocale().toString(e->Modified, QLocale::ShortFormat);
        case colSize:
          return e->IsFolder ? QString() : QLocale().formattedDataSize(e->Size);
        case colNote:
          return e->Problem;
      }
      break;
    case Qt::ToolTipRole:
      return e->Problem.isEmpty() ? e->Path : e->Problem;
    case Qt::DecorationRole:
      // The icon belongs in the name column; the other columns leave the switch and return an
      // empty value.
      if (index.column() != colName) break;
      return QApplication::style()->standardIcon(e->IsFolder ? QStyle::SP_DirIcon
                                                 : e->Problem.isEmpty()
                                                     ? QStyle::SP_FileIcon
                                                     : QStyle::SP_MessageBoxWarning);
    case Qt::ForegroundRole:
      if (!e->Problem.isEmpty()) return QBrush(QColor(0xC0, 0, 0));
      break;
    case Qt::CheckStateRole:
      if (checkable_ && index.column() == colName) return e->Checked ? Qt::Checked : Qt::Unchecked;
      break;
    default:
      break;
  }
  return {};
}

bool TCatalogFileList::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Check boxes are the one thing a view can edit. Returning false tells it that nothing was
  // changed.
  if (role != Qt::CheckStateRole || !checkable_ || index.column() != colName) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags TCatalogFileList::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (checkable_ && index.column() == colName) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TCatalogFileList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colName:
      return QStringLiteral("Name");
    case colModified:
      return QStringLiteral("Date modified");
    case colSize:
      return QStringLiteral("Size");
    case colNote:
      return QStringLiteral("Note");
  }
  return {};
}

}  // namespace kp
