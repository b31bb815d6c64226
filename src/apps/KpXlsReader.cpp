// kp-xls-reader: reads the values of an Excel 97-2003 workbook (.xls) with libfreexl in a
// process of its own, so that a damaged or crafted file cannot take the program down or reach
// its memory. TXlsReader starts it with limits on time and memory; the exchange is described
// in XlsHelperProtocol.h.
#include "XlsCellFormats.h"
#include "platform/spreadsheet/XlsHelperProtocol.h"

#include <freexl.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kp::xls_helper::EscapeText;

void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The cells of the selected sheet, each after its cell format when that is known; cells past
// its dimensions answer with an error and are skipped, as are empty cells.
void WriteCells(const void* handle, const std::map<std::pair<unsigned, unsigned>, int>* xfs) {
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned int c = 0; c < cols; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(handle, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK)
        continue;
      std::string value;
      switch (cell.type) {
        case FREEXL_CELL_INT:
          value = "i " + std::to_string(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          value = "n " + NumberText(cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          value = "t " + EscapeText(cell.value.text_value ? cell.value.text_value : "");
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          value = "d " + EscapeText(cell.value.text_value ? cell.value.text_value : "");
          break;
        default:
          continue;
      }
      const std::string at = std::to_string(r) + ' ' + std::to_string(c) + ' ';
      if (xfs) {
        const auto found = xfs->find({r, c});
        if (found != xfs->end()) WriteLine(at + "x " + std::to_string(found->second));
      }
      WriteLine(at + value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kp-xls-reader FILE\n", stderr);
    return 2;
  }
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

  const void* handle = nullptr;
  const int opened = freexl_open(argv[1], &handle);
  if (opened != FREEXL_OK) {
    WriteLine("error " + std::to_string(opened));
    return 0;
  }
  unsigned int info = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    WriteLine("password");
    freexl_close(handle);
    return 0;
  }
  unsigned int sheetCount = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
  for (unsigned int i = 0; i < sheetCount; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
    WriteLine("sheet " + EscapeText(name ? name : ""));
  }
  // The number formats, read from the records themselves, when their sheets are freexl's.
  kp::xls_helper::TCellFormats formats;
  const bool withFormats =
      kp::xls_helper::ReadCellFormats(argv[1], formats) && formats.cellXfs.size() == sheetCount;
  if (withFormats) {
    for (const auto& [number, code] : formats.formatCodes)
      WriteLine("format " + std::to_string(number) + ' ' + EscapeText(code));
    for (size_t i = 0; i < formats.xfFormats.size(); ++i)
      WriteLine("xf " + std::to_string(i) + ' ' + std::to_string(formats.xfFormats[i]));
  }
  WriteLine("sheets");
  std::fflush(stdout);

  std::string request;
  std::getline(std::cin, request);
  std::istringstream wanted(request);
  unsigned int sheet = 0;
  while (wanted >> sheet) {
    if (sheet >= sheetCount ||
        freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheet)) != FREEXL_OK)
      continue;
    WriteLine("select " + std::to_string(sheet));
    WriteCells(handle, withFormats ? &formats.cellXfs[sheet] : nullptr);
  }
  WriteLine("end");
  std::fflush(stdout);
  freexl_close(handle);
  return 0;
}
