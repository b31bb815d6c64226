// The symbology-specific settings of a barcode (libzint's option_1 to option_3) and the table
// that describes them for every symbology of the catalogue.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kp {

struct TBarcode;

enum TOptionType {
  opttList = 0,     // the value is chosen from the list
  opttInteger = 1,  // the value is a free integer
};

// One setting; an empty caption means the symbology does not use it. -1 stands for the
// symbology's automatic choice and is never written to the symbol.
struct TBarcodeOption {
  QString Caption;  // ends with ":" once filled
  QList<int> Values;
  TOptionType ValueType = opttList;
  int DefValue = -1;
  QStringList ValueCaptions;  // entry i belongs to Values[i]

  void Add(const QString& caption, int value) {
    ValueCaptions << caption;
    Values << value;
  }
};

// Fills the three options of the entry by its symbology number; refilling gives the same lists.
void FillBarcodeOptions(TBarcode& barcode);

}  // namespace kp
