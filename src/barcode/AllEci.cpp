/*
 * Builds the list of ECI choices from a translated "none" entry and a fixed table of character
 * sets, and finds a choice by its number. FillAllEci must run before a lookup can succeed, because
 * a new list is empty. The shared list is reached through the barcode context.
 */
#include "barcode/AllEci.h"

#include "barcode/BarcodeContext.h"

#include "foundation/LangConst.h"

namespace kp {

// Each table line carries both number and caption, so the two cannot drift apart. The table order
// becomes the list order.
void TAllEci::FillAllEci() {
  static const char* const kCharacterSets[] = {"3: ISO 8859-1 Latin-1",
                                               "4: ISO 8859-2 Latin-2",
                                               "5: ISO 8859-3 Latin-3",
                                               "6: ISO 8859-4 Latin-4",
                                               "7: ISO 8859-5 Cyrillic",
                                               "8: ISO 8859-6 Arabic",
                                               "9: ISO 8859-7 Greek",
                                               "10: ISO 8859-8 Hebrew",
                                               "11: ISO 8859-9 Turkish",
                                               "12: ISO 8859-10 Nordic",
                                               "13: ISO 8859-11 Thai",
                                               "15: ISO 8859-13 Baltic",
                                               "16: ISO 8859-14 Celtic",
                                               "17: ISO 8859-15 Latin-9",
                                               "18: ISO 8859-16 Latin-10",
                                               "20: Shift JIS ",
                                               "21: Windows 1250 Latin-2",
                                               "22: Windows 1251 Cyrillic",
                                               "23: Windows 1252 Latin-1",
                                               "24: Windows 1256 Arabic",
                                               "25: UTF-16BE",
                                               "26: UTF-8",
                                               "27: ASCII (ISO 646 IRV)",
                                               "28: Big5 (Taiwan)",
                                               "29: GB 2312 (PRC)",
                                               "30: Korean EUC-KR",
                                               "31: GBK",
                                               "32: GB 18030",
                                               "33: UTF-16LE",
                                               "34: UTF-32BE",
                                               "35: UTF-32LE",
                                               "170: ISO 646 Invariant",
                                               "899: 8-bit binary data"};
  // Filling again, for example after a change of language, replaces the entries instead of
  // doubling them.
  items.clear();
  // Kept out of the table since its text comes from the language; it takes position 0.
  items.push_back({-1, GetLangConst(QStringLiteral("cMsg640"))});
  for (const char* entry : kCharacterSets) {
    const QString text = QLatin1String(entry);
    // Splits at the first colon: "26: UTF-8" gives 26 and "UTF-8". Trimming removes the space
    // after the colon and any at the end.
    const qsizetype colon = text.indexOf(u':');
    items.push_back({text.left(colon).toInt(), text.mid(colon + 1).trimmed()});
  }
}

// Positions differ from numbers because the numbering has gaps: in the filled list 26 is found at
// position 22. Asking for -1 finds the "none" entry at 0, while a result of -1 means not found.
int TAllEci::GetIndexbyEci(int eciCode) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].eci == eciCode) return static_cast<int>(i);
  }
  return -1;
}

const TAllEci* AllEci() { return BarcodeContext().AllEci; }

}  // namespace kp
