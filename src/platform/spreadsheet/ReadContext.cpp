/*
 * Sends what a reader finds either into the workbook or, when a handler is set, to the handler's
 * callbacks. In virtual mode ChooseSheets has to run before AddCell, because the chosen index
 * starts at -1 and AddCell passes over cells of other sheets. Both share the stop flag, so after a
 * refusal or an exception later cells are turned away.
 */
#include "platform/spreadsheet/ReadContext.h"

#include "foundation/Exceptions.h"

namespace kp {

// Callbacks run inside expat's C frames, so nothing they raise may pass through; it is kept
// and reported when the read returns.
bool TReadContext::ChooseSheets() {
  if (!handler_) return true;
  try {
    chosenSheet_ = handler_->startReading ? handler_->startReading(workbook_.SheetNames()) : 0;
  } catch (...) {
    callbackError_ = CurrentExceptionMessage();
    chosenSheet_ = -1;
  }
  // An index past the end counts as a refusal too: with 3 sheets, 3 becomes -1.
  if (chosenSheet_ < 0 || chosenSheet_ >= workbook_.SheetCount()) {
    chosenSheet_ = -1;
    stopped_ = true;
  }
  return !stopped_;
}

bool TReadContext::AddCell(int sheet, int row, int col, TCellValue value, int styleIndex,
                           int richTextIndex) {
  if (stopped_) return false;
  if (!handler_) {
    TCell cell;
    cell.col = col;
    cell.styleIndex = styleIndex;
    cell.richTextIndex = richTextIndex;
    cell.value = std::move(value);
    workbook_.MutableSheet(sheet).SetCell(row, std::move(cell));
    return true;
  }
  if (sheet != chosenSheet_ || value.IsEmpty()) return true;
  try {
    TVirtualCell cell;
    cell.sheet = sheet;
    cell.row = row;
    cell.col = col;
    cell.styleIndex = styleIndex;
    cell.value = std::move(value);
    if (handler_->cellRead && !handler_->cellRead(workbook_, cell)) stopped_ = true;
  } catch (...) {
    callbackError_ = CurrentExceptionMessage();
    stopped_ = true;
  }
  return !stopped_;
}

}  // namespace kp
