// The catalogue's item kinds and what each lists (folder, file masks, preview), the captions of
// the window, and the names of a label's saved versions in the history folder.
#pragma once

#include "foundation/Conversions.h"
#include "model/settings/FileSelectionOptions.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kp {

enum TCatalogKind : std::uint8_t {
  ckLabels = 0,
  ckUsers = 1,
  ckSharedImportSettings = 2,
  ckStockLayouts = 3,
  ckTasks = 4,
  ckPredefinedLabels = 5,
};

enum class TCatalogPreviewKind : std::uint8_t { None, Label, StockLayout };

// Kinds 0 and 5; the others (1 to 4) are the catalogue kinds.
bool IsLabelKind(int kind);
TCatalogPreviewKind PreviewKindOf(int kind);
// The folder the kind lists first, with a trailing '/': the data location, or for predefined
// labels the resource folder "Predefined labels". Empty before the settings exist.
QString CatalogKindFolder(int kind);
// The list's name patterns: for catalogue kinds pattern + ".json", for label kinds pattern with
// each of ".ktpl", ".ktpj", ".ktpz" and ".ktoz".
QStringList GetFileMask(int kind, const QString& pattern);
// The patterns for the trimmed search text: names that contain it, or every name when empty.
QStringList SearchFileMask(int kind, const QString& searchText);
// Name patterns ("*", "?" and "[...]" wildcards) matched against file names, ignoring case.
class TFileMask {
 public:
  explicit TFileMask(const QStringList& patterns = {QStringLiteral("*")});
  bool Matches(const QString& fileName) const;

 private:
  std::vector<QRegularExpression> expressions_;
};

// The window's caption for the options in the view.
QString CatalogCaption(const TFileSelectionOptions& options, TFileSelectionDialogType view);

// The label's versions: "<key>_yyyymmdd_hhnnss.ktpl" files in "<History>/Labels/", newest
// first when the names are alike but for the time.
QString LabelHistoryFolder();
QStringList ListLabelHistoryVersions(const QString& folder, const QString& key);
// The time written in a version's name; 0 when the name holds none.
TDateTime HistoryVersionTime(const QString& path, const QString& key);

}  // namespace kp
