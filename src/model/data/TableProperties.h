// A table of the data model: a name, a caption and the field definitions (owned elsewhere)
// that make up its columns.
#pragma once

#include "model/data/FieldProps.h"

#include <QString>

#include <vector>

namespace kp {

class TTableProperties {
 public:
  // Whether that very definition is among TableFields; false for none.
  bool IsContainsField(const TFieldProps* field) const;

  QString TableName;
  QString Caption;
  QString OneItemCaption;
  // The lists refer to definitions of the field catalogue; they own none.
  std::vector<TFieldProps*> TableFields;
  std::vector<TFieldProps*> SynchroFields;
  std::vector<TFieldProps*> ExclusiveFields;
  TFieldProps* NameField = nullptr;
  int DefValueID = -1;
  int tmpDefValueID = 0;
  TFieldProps* DefSortField = nullptr;
  TTableProperties* Owner = nullptr;
  TFieldProps* OwnerIDField = nullptr;
  int DataRecSubSetNum = 0;
  bool IsCatalog = false;
  bool IsVirtual = false;  // no store holds the table
  QString CatalogElementFormName;
  bool ShowOnlyFavorites = false;
  bool ShowAsList = false;
  bool ShowDynamicData = false;
  int LastSelectedItemID = -1;
  TUpdateCatalogRule UpdateRule = ucrAddAndUpdate;
  std::vector<TFieldProps*> Indexes;
};

}  // namespace kp
