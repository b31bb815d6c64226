// Receives the cells of a workbook or of delimited text while the spreadsheet reader reads
// it, and turns them into records of the import context (one record per data row).
#pragma once

#include "model/data/TextPool.h"
#include "platform/spreadsheet/Workbook.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

class TDataRec;
class TFieldProps;
class TImportContext;
class TImportDataSource;

enum class TSheetChoice { Chosen, NamesOnly, Failed, Cancelled };

// What the choice does when the workbook has several sheets and neither SheetName nor a
// SheetNumber in range picks one.
enum class TUnpickedSheet { Ask, Refuse, Cancel, TakeFirst };

// The designer's answer, Ask with the user interface and Refuse without; the print server's
// build gives its own answer for the reader (it never asks).
TUnpickedSheet UnpickedSheetAnswer(const TImportContext& context, TUnpickedSheet printServer);

// Takes the sheet names into the source, then picks the sheet: by SheetName, the only sheet,
// SheetNumber, or as unpicked says. Sets SelectedSheetNumber and SheetCount. Failed comes with
// the error text: the named sheet is missing, or the question may not be asked.
TSheetChoice ChooseSheet(TImportDataSource& source, const QStringList& sheetNames,
                         TUnpickedSheet unpicked, int& sheetIndex, QString& error);
// The designer's choice: asking when mayAsk, else refusing.
inline TSheetChoice ChooseSheet(TImportDataSource& source, const QStringList& sheetNames,
                                bool mayAsk, int& sheetIndex, QString& error) {
  return ChooseSheet(source, sheetNames, mayAsk ? TUnpickedSheet::Ask : TUnpickedSheet::Refuse,
                     sheetIndex, error);
}

class TCellReader {
 public:
  TCellReader(TImportContext& context, TImportDataSource& source);

  // The index of the sheet to read, -1 for none; raises TException when the named sheet is
  // missing.
  int OnStartReading(const QStringList& sheetNames);
  // False once reading is to stop.
  bool OnCellRead(const TWorkbook& workbook, const TVirtualCell& cell);
  // The handler that hands the reader's callbacks to the spreadsheet reader.
  TVirtualModeHandler Handler();
  // Puts the named columns into the source's loaded fields; call after reading.
  void Finish();

  // kOperationCanceledByUser when the cancel flag stopped the reading.
  const QString& Error() const { return error_; }

  int SheetInd = -1;
  int MaxRow = -1;
  int PrevMaxRow = -1;
  int RowCount = 0;

 private:
  TFieldProps* ColumnField(int column, const QString& headerText, bool isHeadersRow);
  TDataRec& RecordAt(int position);

  TImportContext& context_;
  TImportDataSource& source_;
  int firstRecord_;                    // index in the print data of this source's first record
  std::vector<TFieldProps*> columns_;  // by column; none while unnamed
  std::vector<TTextPool> texts_;       // by column
  QString error_;
};

}  // namespace kp
