/*
 * Turns a label's mapping into pairs of record index and design index, both from 0, then rebuilds
 * the record list from them. The pairs come from the user's lines or are computed from the number
 * of parts. Each pair yields a copied record whose quantity list picks its design, and the copies
 * replace the old list in one step at the end.
 */
#include "print/job/RecordsMappingApply.h"

#include "foundation/Conversions.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "template/Design.h"
#include "template/LabelTemplate.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace kp {

namespace {

using TPairs = std::vector<std::pair<int, int>>;  // record index, design index

// One separator is chosen for the whole text, comma first and "=" last, so a single comma anywhere
// makes a line such as "1=2" be skipped.
QChar CustomSeparator(const QString& text) {
  if (text.contains(u',')) return u',';
  if (text.contains(u';')) return u';';
  if (text.contains(u'\t')) return u'\t';
  return u'=';
}

bool HasCustomSeparator(const QString& manualData) {
  return std::any_of(manualData.begin(), manualData.end(),
                     [](QChar c) { return c == u'=' || c == u',' || c == u';' || c == u'\t'; });
}

TPairs CustomPairs(const QString& manualData) {
  TPairs pairs;
  const QChar separator = CustomSeparator(manualData);
  for (QString line : manualData.split(u'\n')) {
    line = line.trimmed();
    if (!line.contains(separator)) continue;
    const QStringList parts = line.split(separator);
    int recordNumber = 0;
    int designNumber = 0;
    if (!TryStrToInt(parts[0].trimmed(), recordNumber) ||
        !TryStrToInt(parts[1].trimmed(), designNumber))
      continue;
    // Numbers count from 1: a record below 1 names none.
    if (recordNumber < 1) continue;
    // "3=2" becomes the pair (2, 1). The design number is not checked: one that fits no design
    // gives a quantity list of zeros.
    pairs.emplace_back(recordNumber - 1, designNumber - 1);
  }
  return pairs;
}

}  // namespace

void ApplyRecordsMapping(const TLabelTemplate& label, TDataRecords& records) {
  const TRecordsMapping& mapping = label.RecordsMapping();
  if (mapping.Mode() == rmmDefault) return;
  int designs = 0;
  for (const TDesign* design : label.Designs())
    if (design->DesignType() == dtLabel) ++designs;
  // From here on designs - 1 is a valid index.
  if (designs == 0) return;

  TPairs pairs;
  const int parts = mapping.Parts();
  if (mapping.Mode() == rmmCustom) {
    // Text without a separator leaves the records as they are, whereas text with one but no usable
    // line empties the list.
    if (!HasCustomSeparator(mapping.ManualData())) return;
    pairs = CustomPairs(mapping.ManualData());
  } else if (parts > 0 &&
             (mapping.Mode() == rmmAlternatingRecords || mapping.Mode() == rmmBlosks)) {
    // Whole division: 7 records in 3 parts give n = 2, and the seventh is named by no pair.
    const int n = records.Count() / parts;
    if (mapping.Mode() == rmmAlternatingRecords) {
      // 6 records in 2 parts (n = 3) come out as 0, 3, 1, 4, 2, 5, with designs 0 and 1 in turn.
      // Parts beyond the number of designs share the last design.
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < parts; ++k) pairs.emplace_back(k * n + i, std::min(k, designs - 1));
    } else {
      // The same pairs in record order: 0, 1, 2 on design 0, then 3, 4, 5 on design 1.
      for (int k = 0; k < parts; ++k)
        for (int i = 0; i < n; ++i) pairs.emplace_back(k * n + i, std::min(k, designs - 1));
    }
  } else {
    return;
  }

  TFieldProps* quantityField = AllFieldsMain() ? AllFieldsMain()->PrintQuantity : nullptr;
  std::vector<std::unique_ptr<TDataRec>> ordered;
  for (const auto& [recordIndex, designIndex] : pairs) {
    // A record number past the end stops the mapping; pairs after it are not applied.
    if (recordIndex >= records.Count()) break;
    TDataRec* source = records.Items[static_cast<std::size_t>(recordIndex)].get();
    auto record = std::make_unique<TDataRec>();
    record->Assign(source);
    QStringList quantities;
    for (int d = 0; d < designs; ++d) quantities << QString(d == designIndex ? u'1' : u'0');
    if (quantityField) record->SetValue(quantityField, quantities.join(QStringLiteral(", ")));
    ordered.push_back(std::move(record));
  }
  // Each pair has a record of its own, so none is held twice by the list.
  records.Items = std::move(ordered);
}

}  // namespace kp
