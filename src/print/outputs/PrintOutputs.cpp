/*
 * Finds the output for a printer kind: one registered at run time wins over the built-in row.
 * Callers receive a shared pointer, so an output that is replaced while a job uses it lives on
 * until that job lets go.
 */
#include "print/outputs/PrintOutputs.h"

#include "print/outputs/ExcelOutput.h"
#include "print/outputs/ImagesOutput.h"
#include "print/outputs/PdfOutput.h"
#include "print/outputs/PrinterOutput.h"
#include "print/settings/PrintSettings.h"

#include <array>
#include <mutex>
#include <vector>

namespace kp {

namespace {

// One slot for each value from 0 to printUnknown; the bounds checks turn higher values away before
// they index the array.
constexpr std::size_t kKindCount = printUnknown + 1;

struct TOutputRow {
  TAPIPrinterType kind;
  std::shared_ptr<const IPrintOutput> output;
};

// One row per kind of printer that prints.
const std::vector<TOutputRow>& BuiltInOutputs() {
  // Built once, on first use, and not changed afterwards, which is why it is read without the
  // lock.
  static const std::vector<TOutputRow> rows = {
      {printPrinter, std::make_shared<TPrinterOutput>()},
      {printPDF, std::make_shared<TPdfOutput>()},
      {printExcel, std::make_shared<TExcelOutput>()},
      {printImages, std::make_shared<TImagesOutput>()},
  };
  return rows;
}

std::mutex outputsLock;  // guards registeredOutputs
std::array<std::shared_ptr<const IPrintOutput>, kKindCount> registeredOutputs;

}  // namespace

std::shared_ptr<const IPrintOutput> PrintOutput(TAPIPrinterType kind) {
  if (kind >= kKindCount) return nullptr;
  {
    std::lock_guard lock(outputsLock);
    if (registeredOutputs[kind]) return registeredOutputs[kind];
  }
  for (const TOutputRow& row : BuiltInOutputs())
    if (row.kind == kind) return row.output;
  return nullptr;
}

void RegisterPrintOutput(TAPIPrinterType kind, std::shared_ptr<const IPrintOutput> output) {
  if (kind >= kKindCount) return;
  std::lock_guard lock(outputsLock);
  registeredOutputs[kind] = std::move(output);
}

}  // namespace kp
