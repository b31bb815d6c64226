// One search condition that the search dialog fills and the designer window applies to its
// print-data grid as a filter.
#pragma once

#include "model/data/FieldTypes.h"
#include "model/settings/SearchParams.h"

#include <QVariant>

namespace kp {

class TSearchProps {
 public:
  void Clear() { *this = TSearchProps(); }
  void Assign(const TSearchProps& source) { *this = source; }

  int Column = -1;  // grid column index; -1: none
  TFieldDataType ValueType = ptString;
  QVariant Value;
  QVariant Value2;  // upper bound of an interval
  TSearchMatchType SearchMatchType = smtEq;
};

}  // namespace kp
