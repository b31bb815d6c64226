// Options of exporting the print-data table.
#pragma once

#include <cstdint>

namespace kp {

enum TExportRowsType : std::uint8_t { ertAll, ertMarkedForPrinting, ertHighlighted };

class TExportSettings {
 public:
  TExportSettings() { Clear(); }

  // Rows marked for printing, UTF-8.
  void Clear() {
    fExportRowsType = ertMarkedForPrinting;
    fEncoding = 65001;
  }

  TExportRowsType ExportRowsType() const { return fExportRowsType; }
  void SetExportRowsType(TExportRowsType value) {
    if (fExportRowsType != value) fExportRowsType = value;
  }
  // A code page number.
  std::uint32_t Encoding() const { return fEncoding; }
  void SetEncoding(std::uint32_t value) {
    if (fEncoding != value) fEncoding = value;
  }

 private:
  TExportRowsType fExportRowsType = ertMarkedForPrinting;
  std::uint32_t fEncoding = 65001;
};

}  // namespace kp
