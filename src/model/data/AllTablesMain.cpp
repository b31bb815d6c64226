/*
 * Creates the three built-in tables and links the print log table to its column definitions. The
 * two steps are separate because the columns belong to the global field catalogue, which
 * FillPrintJobsFields needs, while the constructor does without it.
 */
#include "model/data/AllTablesMain.h"

#include "foundation/LangConst.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"

namespace kp {

namespace {

// The returned pointer stays valid as Tables grows, since the vector moves only the owning
// pointers and not the tables.
TTableProperties* AddTable(TAllTables& tables, const QString& name, const QString& caption,
                           bool isVirtual) {
  auto table = std::make_unique<TTableProperties>();
  table->TableName = name;
  table->Caption = caption;
  table->IsVirtual = isVirtual;
  tables.Tables.push_back(std::move(table));
  return tables.Tables.back().get();
}

}  // namespace

TAllTablesMain::TAllTablesMain() {
  PrintJobs = AddTable(*this, QStringLiteral("PrintJobs"), QString(), false);
  DataToPrint = AddTable(*this, QStringLiteral("DataToPrint"),
                         GetLangConst(QStringLiteral("cTableDataToPrint_Name")), true);
  RecordDetails = AddTable(*this, QStringLiteral("RecordDetails"), QString(), true);
}

void TAllTablesMain::FillPrintJobsFields() {
  // Comes before the catalogue check, so without a catalogue the tables are left with no fields
  // instead of pointers from an earlier fill.
  for (const auto& table : Tables) table->TableFields.clear();
  const TAllFieldsMain* fields = AllFieldsMain();
  if (!fields) return;
  PrintJobs->TableFields = {fields->PrintJobs_UserName,    fields->PrintJobs_SysUserName,
                            fields->PrintJobs_CompName,    fields->PrintJobs_DateTime,
                            fields->PrintJobs_PrinterName, fields->PrintJobs_LabelName,
                            fields->PrintJobs_JobLocation, fields->PrintJobs_PrintQuantity,
                            fields->PrintJobs_Error,       fields->ID};
}

TAllTablesMain* AllTablesMain() { return ModelContext().AllTables; }

}  // namespace kp
