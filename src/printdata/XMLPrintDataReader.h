// Reading print data from XML text: the repeated elements under one array element, or a
// Loftware print job (a "labels" document with one "label" element per record). Records are
// appended after those already in the list.
#pragma once

#include <QString>

namespace kp {

class TDataRecords;
class TImportDataSource;

// The element children of the root, or of the first element (depth first, down to depth 20)
// whose tag is the source's PrintDataArrayName. Error text: "XML document has no root element.",
// "XML node \"...\" was not found.", "XML error at line ..." for a document that is not
// well-formed or declares entities, or kOperationCanceledByUser.
QString ReadXMLText(TDataRecords& records, TImportDataSource* source, const QString& text);
// Error text: "Invalid Loftware XML: root element must be <labels>." or "XML error at line ...".
QString ReadLoftwareXMLText(TDataRecords& records, TImportDataSource* source, const QString& text);

// The file decoded in the code page (an encoding its declaration names is not used). Error
// text: "Data file does not exist.", or "Error reading file." and the reason; a document that
// cannot be parsed is named by its path.
QString ReadXMLFile(TDataRecords& records, TImportDataSource* source, const QString& path,
                    int codePage);
QString ReadLoftwareXMLFile(TDataRecords& records, TImportDataSource* source, const QString& path,
                            int codePage);

}  // namespace kp
