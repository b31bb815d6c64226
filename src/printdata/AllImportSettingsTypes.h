// The catalogue of the thirteen kinds of data source. Sources refer to its kinds, and code
// tells kinds apart by comparing with the named references.
#pragma once

#include "printdata/ImportSettingsType.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TAllImportSettingsTypes {
 public:
  TAllImportSettingsTypes() = default;
  virtual ~TAllImportSettingsTypes() = default;
  TAllImportSettingsTypes(const TAllImportSettingsTypes&) = delete;
  TAllImportSettingsTypes& operator=(const TAllImportSettingsTypes&) = delete;

  // The kind of a stored name, letter case ignored: the current names, or with olderNames
  // those of files up to version 2627 (where "JSON" and "EmbeddedCSV" name the inline JSON and
  // CSV kinds and set isInline). None when no kind has the name.
  const TImportSettingsType* FindByJSONName(const QString& name, bool olderNames,
                                            bool* isInline = nullptr) const;
  // Whether the kind is one of this catalogue's.
  bool Contains(const TImportSettingsType* kind) const;

  std::vector<std::unique_ptr<TImportSettingsType>> Items;  // in display order
  const TImportSettingsType* edtOffice = nullptr;
  const TImportSettingsType* edtCSV = nullptr;
  const TImportSettingsType* edtClipboard = nullptr;
  const TImportSettingsType* edtSQLite = nullptr;
  const TImportSettingsType* edtAccess = nullptr;
  const TImportSettingsType* edtODBC = nullptr;
  const TImportSettingsType* edtJSON = nullptr;
  const TImportSettingsType* edtXML = nullptr;
  const TImportSettingsType* edtLoftwareXML = nullptr;
  const TImportSettingsType* edtEposNow = nullptr;
  const TImportSettingsType* edtScript = nullptr;
  const TImportSettingsType* edtPDF = nullptr;
  const TImportSettingsType* edtGoogleSheet = nullptr;
};

}  // namespace kp
