// Enumerations of the label model above the element level, and the change set that every
// object of the model reports to its template.
#pragma once

#include "model/requests/PrintChoices.h"

#include <QFlags>

#include <cstdint>
#include <functional>

namespace kp {

class TLabelTemplate;

// Declared order is the stored ordinal in every enumeration below.
enum TTemplateType : std::uint8_t { ttNormal, ttPrinterLanguage, ttMeta, ttUnknown };

enum TDesignType : std::uint8_t { dtLabel, dtForm };

enum TPrintDirection : std::uint8_t { pdLeftToRightAndTopToBottom, pdTopToBottomAndLeftToRight };

enum TFieldDisplayMode : std::uint8_t { fdAllInLabel, fdOnlyEmpty, fdUserDefined };

enum TRecordsMappingMode : std::uint8_t {
  rmmDefault,
  rmmAlternatingRecords,
  rmmBlosks,
  rmmCustom,
  rmmUnknown,
};

enum TCounterScope : std::uint8_t {
  csLabelsPerJob,
  csLabelsPerPage,
  csLabelsPerRecord,
  csRecordsPerJob,
};

enum TMetaLabelStructureType : std::uint8_t { mtstNormal, mtstScript };

// One bit per member, in declared order.
enum TLabelChangeType : unsigned {
  lctData = 1u << 0,                 // every report that reaches the change event
  lctData_Element = 1u << 1,         // every element report
  lctData_Element_Fields = 1u << 2,  // element texts that can name data fields
  lctData_Elements = 1u << 3,        // elements added, removed or moved in a design
  lctVisual = 1u << 4,               // passed through SimulateChange only
  lctVisual_DesignIndex = 1u << 5,   // raised by the drawable label
  lctVisual_Elements = 1u << 6,      // raised by the drawable label
};
Q_DECLARE_FLAGS(TLabelChangeTypes, TLabelChangeType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLabelChangeTypes)

using TLabelChangeEvent = std::function<void(TLabelTemplate* sender, TLabelChangeTypes changes)>;

}  // namespace kp
