/*
 * Looks a definition up among a table's columns by address, so an equal copy does not count.
 */
#include "model/data/TableProperties.h"

#include <algorithm>

namespace kp {

bool TTableProperties::IsContainsField(const TFieldProps* field) const {
  if (!field) return false;
  return std::find(TableFields.begin(), TableFields.end(), field) != TableFields.end();
}

}  // namespace kp
