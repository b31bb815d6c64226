// Meta labels: the print data of the job a meta label stands for (records naming the label to
// print and how many), and the description of its structure that the label windows show.
#pragma once

#include "template/MetaLabelStructure.h"

#include <QString>

#include <vector>

namespace kp {

class TDataRec;
class TDataRecords;
class TFieldProps;
class TLabelTemplate;

// The structure of a copy of a meta label, turning its print data into records of the labels
// its sections name ("label" and "PrintQuantity" of each).
class TVisualMetaLabelStructure : public TMetaLabelStructure {
 public:
  using TMetaLabelStructure::TMetaLabelStructure;
  // Replaces the records by the expanded ones; error text (a script's outcome). None does
  // nothing.
  QString GetPrintData(TDataRecords* printData);

 private:
  void Apply(const TMetaLabelStructureElement& element, const TDataRec* record, bool keepQuantity,
             TDataRecords& output) const;
  void Primary(const TDataRecords& input, int first, int last, TDataRecords& output) const;
  void Group(const TDataRecords& input, int level, int first, int last,
             const std::vector<TFieldProps*>& levels, TDataRecords& output) const;
};

// For a meta label (given, or the cached template of the location, taken under the
// program-wide critical section) the records become those of its structure; other labels leave
// them alone. Error text.
QString GetMetaLabelPrintData(const QString& location, const TLabelTemplate* label,
                              TDataRecords* printData);

// The sections with their labels (or formulas), group fields and conditions, one line each; a
// script structure is its script. Locations are resolved under the program-wide critical
// section.
QString DescribeMetaLabelStructure(TMetaLabelStructure& structure);

}  // namespace kp
