// The print-data JSON form of an import context's records (with print marks and detail
// records), in the print-data folder, inside a label, and as history copies.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QDateTime>
#include <QString>

namespace kp {

class TDataRec;
class TFieldProps;
class TImportContext;
class TLabelTemplate;

// The logged-on user's file-name suffix ("_" and the user's Guid when the user keeps files of
// their own, else empty); the log-on sets it.
QString PrintDataUserFileSuffix();
void SetPrintDataUserFileSuffix(const QString& suffix);

// The designer's file: the label's own (PrintDataFileKey) when each label keeps its print
// data, else the shared one, in the print-data folder. Empty when no folder is configured.
QString GetPrintDataFileName(const TImportContext& context);
// The history copy of that file saved at the time given.
QString GetPrintDataHistoryFileName(const TImportContext& context, const QDateTime& savedAt);

// Each returns the error text, empty on success; kOperationCanceledByUser after a cancel.
QString PrintDataToJSON(Json& obj, const TImportContext& context, bool noWindow);
// Replaces the context's records. sourceName names the file or label in error texts.
QString PrintDataFromJSON(const Json& obj, TImportContext& context, bool keepWindow,
                          const QString& sourceName = QString());
// A missing file is no error: the records stay as they are.
QString LoadPrintDataFromFile(TImportContext& context, bool keepWindow,
                              const QString& fileName = QString());
QString LoadPrintDataFromLabel(const TLabelTemplate& label, TImportContext& context,
                               bool keepWindow);
// Writes through a temporary file; a history copy follows when the user keeps them.
QString SavePrintDataToFile(TImportContext& context, bool noWindow,
                            const QString& fileName = QString());
QString SavePrintDataToLabel(TLabelTemplate& label, TImportContext& context, bool noWindow);

}  // namespace kp
