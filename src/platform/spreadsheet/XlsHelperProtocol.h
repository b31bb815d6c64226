// What the .xls helper program (kp-xls-reader) and TXlsReader say to each other through the
// helper's standard input and output. Plain C++, as the helper links nothing but libfreexl.
//
// The helper is started with the workbook's path. It writes UTF-8 lines, fields separated by
// one blank; a text is the rest of its line, with "\\", "\n" and "\r" written as \\, \n, \r:
//   error <code>        libfreexl cannot open the file (nothing follows)
//   password            the workbook is protected by a password (nothing follows)
//   sheet <name>        one line per sheet, in workbook order,
//   format <n> <code>   the workbook's own number formats (when its records can be read),
//   xf <i> <n>          the number format of each cell format, then
//   sheets
// It then reads one line from its input: the numbers of the sheets to read, blank-separated
// (an empty line or the end of the input reads none), and writes for each of them that can
// be read
//   select <sheet>
//   <row> <col> x <i>        the cell format of the cell whose value follows
//   <row> <col> i <integer>
//   <row> <col> n <number>   the shortest text that reads back as the same double
//   <row> <col> t <text>
//   <row> <col> d <text>     a date or time as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS"
// and last
//   end
#pragma once

#include <string>
#include <string_view>

namespace kp::xls_helper {

inline std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// False for a backslash that starts no known escape.
inline bool UnescapeText(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    if (text[i] == '\\')
      out += '\\';
    else if (text[i] == 'n')
      out += '\n';
    else if (text[i] == 'r')
      out += '\r';
    else
      return false;
  }
  return true;
}

}  // namespace kp::xls_helper
