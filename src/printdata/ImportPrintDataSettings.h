// What a load does to print data that is already there: the merge rule with its synchro and
// mutable fields, the default print quantity, the print marks a merge sets and how detail
// records are built.
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/data/RecordDetailsSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

// Stored as 0 to 3.
enum TPrintDataMergeRules : std::uint8_t {
  ralpdClearAndAdd,
  ralpdAdd,
  ralpdUpdateAndAdd,
  ralpdUpdateOnly,
};

// Stored as 0 to 3; what each does to a mark is the merge's business.
enum class TMarkForPrintingAction : std::uint8_t { Auto, Mark, Unmark, Keep };

class TImportMarkForPrintingSettings {
 public:
  void Clear();
  void Assign(const TImportMarkForPrintingSettings& source);
  QString ToJSON(Json& obj) const;

  TMarkForPrintingAction AddedRecordsAction = TMarkForPrintingAction::Auto;
  TMarkForPrintingAction UpdatedRecordsAction = TMarkForPrintingAction::Auto;
  TMarkForPrintingAction UnchangedRecordsAction = TMarkForPrintingAction::Auto;
};

class TImportPrintDataSettings {
 public:
  // The record-details settings ask the owner for its version and fields.
  explicit TImportPrintDataSettings(const IRecordDetailsOwner* owner);
  TImportPrintDataSettings(const TImportPrintDataSettings&) = delete;
  TImportPrintDataSettings& operator=(const TImportPrintDataSettings&) = delete;

  void Clear();
  void Assign(const TImportPrintDataSettings& source);
  // "type", "synchroFields", "mutableFields", "defaultPrintQuantity",
  // "markForPrintingSettings", "recordDetailsSettings". Error text.
  QString ToJSON(Json& obj) const;
  // Reads the keys that are present; a "type" or mark action that is no number raises.
  void FromJSON(const Json& obj);

  // A number outside 0 to 3 gives ralpdClearAndAdd.
  static TPrintDataMergeRules MergeRuleOfNumber(int number);
  // A number outside 0 to 3 gives Auto.
  static TMarkForPrintingAction ActionOfNumber(int number);

  TPrintDataMergeRules PrintDataMergeRules = ralpdClearAndAdd;
  QStringList SynchroFields;
  QStringList MutableFields;
  QString DefaultPrintQuantity = QStringLiteral("1");
  TImportMarkForPrintingSettings MarkForPrintingSettings;
  TRecordDetailsSettings RecordDetailsSettings;
};

}  // namespace kp
