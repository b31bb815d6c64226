// The number formats of an Excel 97-2003 workbook's cells, read from its BIFF8 records (which
// libfreexl does not hand out): format codes, cell formats (XF) and each cell's XF. Plain C++
// for kp-xls-reader; a damaged file gives fewer formats, never a fault.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kp::xls_helper {

struct TCellFormats {
  bool date1904 = false;
  std::map<int, std::string> formatCodes;  // FORMAT records by number, UTF-8
  std::vector<int> xfFormats;              // format number of each XF
  // Per worksheet in workbook order: the XF of each cell by (row, column).
  std::vector<std::map<std::pair<unsigned, unsigned>, int>> cellXfs;
};

// False when the file is no compound file with a BIFF8 workbook stream.
bool ReadCellFormats(const std::string& path, TCellFormats& formats);

}  // namespace kp::xls_helper
