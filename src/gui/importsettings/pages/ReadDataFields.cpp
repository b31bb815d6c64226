/*
 * Runs an import on a private copy of the settings and merges the learnt fields into the current
 * source's DataFields. The real source is touched only after the run has succeeded. The list is
 * then rebuilt with the read fields in front and the virtual ones behind, and the virtual fields
 * whose names match are folded into the read ones.
 */
#include "gui/importsettings/pages/ReadDataFields.h"

#include "gui/importsettings/ImportSettingsEditState.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"

#include <algorithm>

namespace kp {

TReadDataFieldsResult ReadDataFieldsFromSource(TImportSettingsEditState& state,
                                               TWindowHandle parentWindow) {
  TReadDataFieldsResult result;
  TImportDataSource* source = state.GetCurrentDataSource();
  const int index = state.GetCurrentDataSourceIndex();
  if (!source) return result;

  TImportContext context;
  context.ImportSettings->Assign(*state.ImportSettings);
  // The index comes from the edited settings, so the copy must hold its items in the same order.
  TImportDataSource& copy = *context.ImportSettings->Items[static_cast<size_t>(index)];
  copy.IsRetriveingDataFieldsFromSourceMode = true;
  context.ImportSettings->ImportSettingsIndexSelectedByUser = index;
  result.error = ImportData(context, parentWindow, true);
  if (!result.error.isEmpty()) return result;

  source->DataFieldsLoadedFromSource = copy.DataFieldsLoadedFromSource;
  auto& fields = source->DataFields;
  fields.erase(std::remove_if(
                   fields.begin(), fields.end(),
                   [](const auto& field) { return field->TemplateVarType != tvtVirtualDataField; }),
               fields.end());
  // insertAt keeps the source's order: reading A and B with a virtual V left over gives A, B, V
  // and ends at 2, the position of the first virtual field.
  size_t insertAt = 0;
  for (const TFieldProps* learnt : copy.DataFieldsLoadedFromSource) {
    auto field = std::make_unique<TFieldProps>();
    field->Assign(*learnt, true);
    field->TemplateVarType = tvtDataField;
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(insertAt++), std::move(field));
  }
  // A virtual field named like a read one becomes that field, with its settings.
  for (size_t i = insertAt; i < fields.size();) {
    std::vector<int> bound;
    source->GetDataFieldIndexesByTemplateVarName(fields[i]->TemplateVarName(), bound, false);
    // The lookup can also return virtual fields, this one included; only read fields may take over
    // its settings.
    bound.erase(std::remove_if(bound.begin(), bound.end(),
                               [&](int at) { return fields[at]->TemplateVarType != tvtDataField; }),
                bound.end());
    if (bound.empty()) {
      ++i;
      continue;
    }
    for (int at : bound) {
      fields[at]->Assign(*fields[i]);
      // The type is set again after Assign so that the field still counts as a read one when later
      // virtual fields are matched.
      fields[at]->TemplateVarType = tvtDataField;
    }
    // The index is not advanced, since the next field moves into this place. The read fields all
    // lie before it and keep their positions.
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
  }
  result.sourceChanged = source->SaveLoadPathAndSheetNumberIfNeeded(copy);
  state.IsDataFieldsChanged = true;
  return result;
}

}  // namespace kp
