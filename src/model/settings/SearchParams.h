// The last values and match types of the search dialog of the print-data windows, kept per user
// in "search_params" + the user's file suffix + ".json" in the user-settings folder.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>
#include <QVariant>

#include <cstdint>

namespace kp {

// Declared order is the stored ordinal (files of version 2615 and later).
enum TSearchMatchType : std::uint8_t {
  smtEq,
  smtGt,
  smtLt,
  smtGtEq,
  smtLtEq,
  smtInInterval,
  smtStarts,
  smtContains,
  smtEmpty,
  smtNotEmpty,
};

enum TSearchKind : std::uint8_t { skValue, skEmpty, skNotEmpty };

class TSearchParams {
 public:
  TSearchParams() = default;

  // All value members unassigned; the match types, the kind and IsLoadedFromFile stay.
  void Clear();

  QString GetFileName() const;
  // Clears the values, then reads what the object holds; a missing object reads nothing.
  void FromJSON(const Json& obj, QString& error);
  void FromJSON(const QString& jsonData, QString& error);
  void ToJSON(Json& obj, QString& error) const;
  // An empty name means GetFileName; folder macros are expanded. Loading sets
  // IsLoadedFromFile when it read without error; saving creates the folder.
  void LoadFromFile(const QString& fileName, QString& error);
  void SaveToFile(const QString& fileName, QString& error) const;

  QVariant ValStr;            // text
  QVariant ValDT1, ValDT2;    // whole day numbers (qint64) of a date search
  QVariant ValNum1, ValNum2;  // doubles of a number search
  QVariant ValBool;           // bool
  QVariant SearchWhere;       // int: the dialog's choice of where to search
  TSearchMatchType SearchStrMatchType = smtContains;
  TSearchMatchType SearchNumMatchType = smtEq;
  TSearchKind SearchKind = skValue;
  bool IsLoadedFromFile = false;
};

}  // namespace kp
