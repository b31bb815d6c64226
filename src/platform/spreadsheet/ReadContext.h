// What a workbook reader fills: the workbook, and in virtual mode the handler given the cells.
#pragma once

#include "platform/spreadsheet/Workbook.h"

namespace kp {

class TReadContext {
 public:
  TReadContext(TWorkbook& workbook, const TVirtualModeHandler* handler)
      : workbook_(workbook), handler_(handler) {}

  TWorkbook& Book() { return workbook_; }
  bool IsVirtual() const { return handler_ != nullptr; }

  // Called once the sheet names are in the workbook; picks the sheets to read. False when
  // none is to be read.
  bool ChooseSheets();
  bool WantsSheet(int sheet) const { return !IsVirtual() || sheet == chosenSheet_; }
  // Stores the cell, or in virtual mode hands it over; false once reading is to stop.
  bool AddCell(int sheet, int row, int col, TCellValue value, int styleIndex = 0,
               int richTextIndex = -1);
  bool Stopped() const { return stopped_; }
  // The message of a callback that raised; empty otherwise.
  const QString& CallbackError() const { return callbackError_; }

 private:
  TWorkbook& workbook_;
  const TVirtualModeHandler* handler_;
  int chosenSheet_ = -1;
  bool stopped_ = false;
  QString callbackError_;
};

}  // namespace kp
