// The catalogue's file list: the subfolders and the files of one folder that match the kind's
// masks, with check boxes on request, and the reason beside every file that cannot be used.
#pragma once

#include "gui/catalog/CatalogKinds.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace kp {

struct TCatalogEntry {
  QString Name;  // file name with extension
  QString Path;  // full path
  bool IsFolder = false;
  qint64 Size = 0;
  QDateTime Modified;
  // Why the file cannot be used (a broken link, a link out of the folder, no read permission, an
  // empty or damaged file); empty for a good one.
  QString Problem;
  bool Checked = false;
};

// Lists the folder: subfolders first, then the matching files, each group by name ignoring
// case. Nothing is read from the files; a folder that cannot be read gives no entries.
std::vector<TCatalogEntry> ListCatalogFolder(const QString& folder, const TFileMask& mask);

class TCatalogFileList : public QAbstractTableModel {
 public:
  enum TColumn : int { colName, colModified, colSize, colNote, colCount };

  explicit TCatalogFileList(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Lists the folder (none: an empty list) with the mask; checks are cleared.
  void ShowFolder(const QString& folder, const TFileMask& mask);
  void Refresh() { ShowFolder(folder_, mask_); }
  void SetMask(const TFileMask& mask) { ShowFolder(folder_, mask); }
  const QString& Folder() const { return folder_; }
  void SetCheckable(bool on);
  bool Checkable() const { return checkable_; }

  const std::vector<TCatalogEntry>& Entries() const { return entries_; }
  const TCatalogEntry* Entry(int row) const;
  // The row of the file name, ignoring case; -1.
  int RowOfName(const QString& fileName) const;
  // A reason found when the file was read (the preview's load); the list shows it.
  void SetProblem(int row, const QString& problem);
  void SetChecked(int row, bool checked);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A state change of an item (its check box).
  std::function<void()> OnItemChanged;

 private:
  QString folder_;
  TFileMask mask_;
  std::vector<TCatalogEntry> entries_;
  bool checkable_ = false;
};

}  // namespace kp
