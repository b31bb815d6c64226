#include "jsengine/JavaScript.h"
#include "scripthost/ScriptTemplate.h"

#include <iterator>

namespace kp {

namespace {

struct TCatalogueRow {
  const char* name;
  const char* parameters;
  TScriptTemplateScope scope;
};

const QString kHttpParameters = QStringLiteral(
    "( uri, requestType, requestData, customHeaders_names, customHeaders_values, acceptString, "
    "encoding, userAgent, handleRedirects, redirectMaximum, connectTimeout, readTimeout, "
    "isBasicAuth, basicAuth_name, basicAuth_pass, requestContentType);");

// The functions of `kestrelpad` the catalogue lists, in its order; getFieldCount,
// getFieldIndex, getFieldName and showEntryForm are callable but not listed.
constexpr TCatalogueRow kRows[] = {
    {"getFieldValue", "(fieldName [, recordIndex = 0]);", stsCommon},
    {"setFieldValue", "(fieldName, fieldValue [, recordIndex = 0]);", stsCommon},
    {"getCounter", "(counterName, labelIndex);", stsCommon},
    {"setCounter", "(counterName, counterValue, labelIndex);", stsCommon},
    {"getLabelFieldValue", "(fieldName, labelIndex);", stsCommon},
    {"setLabelFieldValue", "(fieldName, fieldValue, labelIndex);", stsCommon},
    {"getRecordCount", "();", stsCommon},
    {"insertRecord", "(recordIndex);", stsCommon},
    {"deleteRecord", "(recordIndex);", stsCommon},
    {"clearRecords", "();", stsCommon},
    {"swapRecords", "(recordIndex1, recordIndex2);", stsCommon},
    {"duplicateRecord", "(recordIndex);", stsCommon},
    {"importRecords", "(importSettingsLocation);", stsCommon},
    {"getProperty", "(propertyName);", stsCommon},
    {"setProperty", "(propertyName, propertyValue)", stsCommon},
    {"getGlobalFieldValue", "(fieldName, scope);", stsCommon},
    {"setGlobalFieldValue", "(fieldName, fieldValue, scope);", stsCommon},
    {"write", "(text);", stsElementOnly},
    {"writeLn", "(text);", stsElementOnly},
    {"checkForInterrupt", "();", stsCommon},
    {"log", "(text);", stsCommon},
    {"format", "(value, formatString, [options]);", stsCommon},
    {"sprintf", "(formatString, arg1, arg2...argN);", stsCommon},
    {"counter", "(index, startNumber, incrementBy, repeatTimes, resetAfter);", stsCommon},
    {"makeBarcode", "(data, prefix[, barcodeType]);", stsCommon},
    {"printers", "();", stsCommon},
    {"labelTemplates", "([folderPath]);", stsCommon},
    {"setError", "(text);", stsCommon},
    {"setWordWrappingCharacters", "(wordWrapCharacters);", stsElementOnly},
    {"isEditorMode", "();", stsElementOnly},
    {"getGS1ParsedData", "(gs1String, ai);", stsCommon},
    {"getGS1HumanReadableInterpretation", "(gs1String, aiDelimiter);", stsCommon},
    {"numberToX", "(number, base);", stsCommon},
    {"xToNumber", "(number, base);", stsCommon},
    {"md5", "(arg);", stsCommon},
    {"isVarEmptyOrNull", "(arg);", stsCommon},
    {"setExitCode", "(exitCode);", stsCommon},
    {"isTestRun", "();", stsCommon},
    {"showMessage", "(title, caption, buttons, time, defaultButton, icon);", stsExtended},
    {"showInput", "(initVal, title, caption, isPassword, gs1Mode, dontTrim);", stsExtended},
    {"showSelect", "(initItemIndex, title, caption, arrayOfItems);", stsExtended},
    {"progressShow", "(title, caption, showCancelButton);", stsExtended},
    {"progressIsShowing", "();", stsExtended},
    {"progressClose", "();", stsExtended},
    {"progressSetCaption", "(caption);", stsExtended},
    {"progressGetCaption", "();", stsExtended},
    {"progressSetMaxAndMinPosition", "(max, min);", stsExtended},
    {"progressSetPosition", "(position);", stsExtended},
    {"httpRequest", nullptr, stsCommon},
    {"setPrintData", "(listOfRecords);", stsDeprecated},
    {"getPrintData", "(listOfRecords);", stsDeprecated},
    {"copyRowFromOneListToAnother",
     "(sourceListOfRecords, sourceRowIndex, targetListOfRecords, targetRowIndex);", stsDeprecated},
    {"loadFromImportSettings", "(listOfRecords, importSettingsLocation);", stsDeprecated},
    {"printLabels",
     "(listOfRecords, templateLocation, printerName, printToFilePath, enableUI, "
     "showSettingsBeforePrint);",
     stsExtended},
    {"getPrinterNames", "();", stsExtended},
    {"performTask", "(taskId);", stsExtended},
    {"loadTextFromFile", "(path, encoding = \"utf-8\");", stsCommon},
    {"saveTextToFile", "(text, path, encoding = \"utf-8\");", stsCommon},
};
static_assert(std::size(kRows) == 58);

const QString kListOfRecordsInsert = QStringLiteral(
    "const ext = require(\"kestrelpad_ext\");\r\nconst list = new ext.ListOfRecords;");

}  // namespace

void TJavaScript::AddAllFunctions(bool addCaption) {
  if (ScriptTemplateList.empty()) FillCatalogue(ScriptTemplateList, addCaption);
}

void TJavaScript::FillCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list,
                                bool addCaption) {
  int index = 0;
  for (const TCatalogueRow& row : kRows) {
    auto entry = std::make_unique<TScriptTemplate>();
    entry->Name = QString::fromLatin1(row.name);
    entry->Definition =
        entry->Name + (row.parameters ? QString::fromLatin1(row.parameters) : kHttpParameters);
    entry->DefinitionForInsert = QStringLiteral("kestrelpad.") + entry->Definition;
    entry->TemplateType = sttFunc;
    entry->TemplateScope = row.scope;
    entry->Index = index++;
    list.push_back(std::move(entry));
  }
  auto records = std::make_unique<TScriptTemplate>();
  records->Name = QStringLiteral("ListOfRecords");
  records->TemplateType = sttClass;
  records->TemplateScope = stsDeprecated;
  records->Index = index;
  records->Definition = QStringLiteral(
                            "clear();\r\ncount(): integer;\r\nadd(): integer;\r\ninsert(rowIndex: "
                            "integer);\r\ndelete(rowIndex: integer);\r\nsetFieldValue(rowIndex: "
                            "integer, fieldName: string, fieldValue: variant);\r\n"
                            "getFieldValue(rowIndex: integer, fieldName: string): variant;\r\n\r\n"
                            "Example:\r\n") +
                        kListOfRecordsInsert;
  if (addCaption) {
    records->DefinitionForInsert = kListOfRecordsInsert;
    records->Description = QStringLiteral("class ") + records->Name;
  }
  list.push_back(std::move(records));
}

}  // namespace kp
