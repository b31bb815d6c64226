// The print history: the SQLite database printlog.db in the print-history folder, one row per
// printed job, and a print job file of each job beside it.
//
// Each routine opens a connection of its own and holds the program-wide critical section from
// the first access to the file until the connection is closed. None raises.
#pragma once

#include <QString>

namespace kp {

class TPrintObject;

// The print-history folder (folder macros expanded) with its separator and "printlog.db".
QString GetPrintLogDatabaseFileName();

// Creates the database in WAL mode with its tables when the file does not exist. A creation
// that fails part-way removes the file again, so that the next start tries anew. Error text.
QString CreatePrintLogDatabase();

// Records the job when the user settings ask for it and the database exists: writes the job
// copy "<label names>__printlog_<time>.kpjb" beside the database and adds the job's row with
// its error text (also when the copy could not be written). Error text: the row's, else the
// copy's.
QString AddPrintLogRecord(const QString& jobError, const TPrintObject* printObject);

// Deletes every row and compacts the file; the job copies stay. Error text.
QString PurgePrintLog();

}  // namespace kp
