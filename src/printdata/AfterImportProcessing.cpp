#include "printdata/AfterImportProcessing.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "printdata/FormulaFields.h"
#include "printdata/ImportContext.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaValue.h"
#include "template/LabelTemplate.h"

#include <QFileInfo>

namespace kp {

namespace {

constexpr int kMaxSplitFields = 3;

// A record stays when the filter yields true, or a text that reads as the number 1.
bool PassesFilter(const TFormula& formula) {
  if (formula.ResultValueType == ptError) return false;
  if (formula.ResultValueType == ptBoolean) return formula.ResultValue.toBool();
  const QString text = ValueText(formula.ResultValue).trimmed();
  double number = 0;
  return TryStrToFloat(text, FormatSettings().decimalSeparator, number) && number == 1;
}

// "Label location" and the label's location, or "Import Settings location" and the settings'.
QString LocationText(const TImportSettings& settings) {
  if (const TLabelTemplate* label = settings.OwnerTemplate())
    return QStringLiteral("Label location \"") + label->Location() + u'"';
  return QStringLiteral("Import Settings location \"") + settings.Location + u'"';
}

void RunAfterImportScript(TImportContext& context, TImportDataSource& source) {
  const QString location = LocationText(*context.ImportSettings);
  const bool debug = IsDebugLogLevel();
  if (debug) AddToLog(QStringLiteral("Run OnAfterImportScript. ") + location, lmtInfo);
  TScriptRunResult result;
  if (IContentScriptHost* host = ContentScriptHost()) {
    TPrintDataScriptRun run;
    run.Type = GetContentTypeOfText(source.OnAfterImportScript);
    run.Script = source.OnAfterImportScript;
    run.Caller = &source;
    run.PrintData = context.PrintData.get();
    result = host->EvaluateForPrintData(run);
  } else {
    result.ErrorText = QStringLiteral("No script host is registered.");
  }
  if (debug)
    AddToLog(QStringLiteral("End of OnAfterImportScript. ") + location +
                 QStringLiteral(". Result \"") + result.WriteResult + u'"',
             lmtInfo);
  if (!result.ErrorText.isEmpty())
    AddToLog(QStringLiteral("Error running OnAfterImportScript. ") + location +
                 QStringLiteral(". Error \"") + result.ErrorText + QStringLiteral("\"."),
             lmtInfo);
}

bool CancelRequested() { return ProgressCancelRequested(); }

}  // namespace

QString RunOnAfterImportScript(TImportContext& context, int firstIndex, int lastIndex,
                               bool showProgress) {
  TDataRecords& records = *context.PrintData;
  TImportDataSource* source = context.GetDataSource();
  if (records.Items.empty() || !source) return {};
  if (lastIndex < 0) {
    lastIndex = records.Count() - 1;
    firstIndex = 0;
  }
  firstIndex = std::max(firstIndex, 0);
  lastIndex = std::min(lastIndex, records.Count() - 1);
  if (lastIndex < firstIndex) return {};

  if (showProgress) Progress::SetMaxMinPos(records.Count(), 0, true);
  source->SetAllFieldsSettingsFromDataFields(nullptr);
  QString dataFolder;
  if (source->ImportSettingsType() && source->IsAFile() && !source->LoadPath.isEmpty())
    dataFolder = IncludeTrailingDelimiter(QFileInfo(source->LoadPath).path());

  TAllFieldsMain* catalogue = AllFieldsMain();
  if (catalogue) {
    qint64 number = 0;
    for (const auto& record : records.Items) {
      // Room for the counter and the print quantity set below, made in one step where the
      // reader kept none.
      const size_t added = !record->IsValueExists(catalogue->DataRecordCounter) +
                           !record->IsValueExists(catalogue->PrintQuantity);
      record->FieldsValues.reserve(record->FieldsValues.size() + added);
      record->SetValue(catalogue->DataRecordCounter, ++number);
    }
  }

  // The filter formula, parsed once.
  if (!StripContentTypeMarker(source->LoadFilterFormula).isEmpty()) {
    TFormula formula;
    formula.SetSourceStr(source->LoadFilterFormula);
    formula.Parse(true);
    for (int i = firstIndex; i <= lastIndex;) {
      if (CancelRequested()) return kOperationCanceledByUser;
      if (showProgress) Progress::IncPos(1);
      bool keep = false;
      try {
        formula.Exec(records.Items[static_cast<size_t>(i)].get());
        keep = PassesFilter(formula);
      } catch (...) {
        AddToLog(QStringLiteral("Error in the filter formula of the print data: ") +
                     CurrentExceptionMessage(),
                 lmtError);
        keep = false;
      }
      if (keep) {
        ++i;
      } else {
        records.Items.erase(records.Items.begin() + i);
        --lastIndex;
      }
    }
  }
  if (lastIndex < firstIndex) return {};

  if (!StripContentTypeMarker(source->OnAfterImportScript).isEmpty()) {
    RunAfterImportScript(context, *source);
    // The script may have removed records: the range keeps to those that exist.
    lastIndex = std::min(lastIndex, records.Count() - 1);
    if (lastIndex < firstIndex) return {};
  }

  for (int i = firstIndex; i <= lastIndex; ++i) {
    if (CancelRequested()) return kOperationCanceledByUser;
    if (showProgress) Progress::SetPos(i);
    TDataRec& record = *records.Items[static_cast<size_t>(i)];
    if (!dataFolder.isEmpty()) record.ImportedFileFolderPath = dataFolder;
    if (!source->StringTriming) continue;
    try {
      for (TFieldValue& value : record.FieldsValues) {
        if (!value.Field || value.Field->FieldDataType() != ptString) continue;
        if (value.Value.typeId() != QMetaType::QString) continue;
        value.Value = TrimBlanksAndControls(value.Value.toString());
      }
    } catch (...) {
      // The rest of this record stays untrimmed.
      AddToLog(QStringLiteral("Error trimming the print data: ") + CurrentExceptionMessage(),
               lmtError);
    }
  }

  CalculateFormulaFields(context, nullptr, nullptr, firstIndex, lastIndex, context.DataSourceIndex);

  if (!catalogue) return {};
  for (const auto& dataField : source->DataFields) {
    if (!dataField->ConvertRelativePathToAbsolute) continue;
    TFieldProps* field = catalogue->GetFieldByTemplateVarName(dataField->TemplateVarName());
    if (!field) continue;
    for (int i = firstIndex; i <= lastIndex; ++i) {
      TDataRec& record = *records.Items[static_cast<size_t>(i)];
      if (!record.IsValueExists(field)) continue;
      try {
        record.SetValue(field, MakeAbsolutePath(VariantToText(record.GetValue(field)), dataFolder));
      } catch (...) {
        // The value stays as it was.
        AddToLog(QStringLiteral("Error making the path of \"%1\" absolute: %2")
                     .arg(field->TemplateVarName(), CurrentExceptionMessage()),
                 lmtError);
      }
    }
  }

  int splitFields = 0;
  for (const auto& dataField : source->DataFields) {
    if (dataField->ValueDelimiters.isEmpty() || splitFields >= kMaxSplitFields) continue;
    TFieldProps* field = catalogue->GetFieldByTemplateVarName(dataField->TemplateVarName());
    if (!field) continue;
    ++splitFields;
    for (int i = firstIndex; i <= lastIndex; ++i) {
      if (CancelRequested()) return kOperationCanceledByUser;
      if (showProgress) Progress::IncPos(1);
      TDataRec& record = *records.Items[static_cast<size_t>(i)];
      QString text = VariantToText(record.GetValue(field)).trimmed();
      for (const QChar delimiter : dataField->ValueDelimiters) text.replace(delimiter, u'\n');
      QStringList lines;
      for (const QString& line : text.trimmed().split(u'\n'))
        if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
      if (lines.isEmpty()) continue;
      record.SetValue(field, lines.first());
      for (int k = 1; k < lines.size(); ++k) {
        auto copy = std::make_unique<TDataRec>();
        copy->Assign(&record);
        copy->SetValue(field, lines[k]);
        records.Items.insert(records.Items.begin() + i + k, std::move(copy));
        ++lastIndex;
      }
      i += static_cast<int>(lines.size()) - 1;  // the copies are not split again for this field
    }
  }

  TFieldProps* quantitySource = nullptr;
  if (const TFieldProps* flagged = source->GetField_UseAsSourceForPrintQuantity())
    quantitySource = catalogue->GetFieldByTemplateVarName(flagged->TemplateVarName());
  const QString defaultQuantity = context.ImportSettings->PrintDataSettings->DefaultPrintQuantity;
  for (int i = firstIndex; i <= lastIndex; ++i) {
    TDataRec& record = *records.Items[static_cast<size_t>(i)];
    if (quantitySource) {
      record.SetValue(catalogue->PrintQuantity, VariantToText(record.GetValue(quantitySource)));
      continue;
    }
    const QVariant quantity = record.GetValue(catalogue->PrintQuantity);
    if (IsVariantEmpty(quantity) ||
        (quantity.typeId() == QMetaType::QString && quantity.toString().trimmed().isEmpty()))
      record.SetValue(catalogue->PrintQuantity, defaultQuantity);
  }
  return {};
}

}  // namespace kp
