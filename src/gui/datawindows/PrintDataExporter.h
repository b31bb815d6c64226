// The export of a print-data grid's rows: the rows chosen by the user's export settings, the
// save dialog, the spreadsheet or JSON file, and the offer to open it.
#pragma once

#include <QString>

class QWidget;

namespace kp {

class TDataRecords;
class TKestrelpadGrid;

enum TExportKind { ekSpreadsheet = 0, ekJSON = 1, ekAsk = 2 };

// Column modes of the collection.
enum TExportColumns { ecAllFields = 0, ecVisibleColumns = 1, ecTemplateVariables = 2 };

// Exports the given records, or those the user's export settings choose from the grid; shows
// the outcome. Returns the written file, empty when nothing was written.
QString ExportPrintData(TExportKind kind, TKestrelpadGrid& grid, const TDataRecords* records,
                        QWidget* parent);

// Copies of the chosen rows' records with their print marks as the IsSelectedForPrint value,
// and only the values of the column mode's fields. Error text, empty on success.
QString CollectExportRecords(TDataRecords& output, const TKestrelpadGrid& grid,
                             TExportColumns columns);

}  // namespace kp
