// The catalogue of tables: an owning list of table descriptions.
#pragma once

#include "model/data/TableProperties.h"

#include <memory>
#include <vector>

namespace kp {

class TAllTables {
 public:
  virtual ~TAllTables() = default;

  std::vector<std::unique_ptr<TTableProperties>> Tables;
};

}  // namespace kp
