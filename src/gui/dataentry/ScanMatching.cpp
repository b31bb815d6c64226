/*
 * Matches scanned barcodes to print data and turns the matches into records to print and entry
 * statuses. LookupBarcode stores a bare pointer to a record in the entry, and RecordToPrint later
 * copies from it, so ForgetRecordsNotInData has to run after records are removed and before the
 * pointer is read again. ApplyPrintOutcome then sets the final status, which RefreshStatuses
 * respects for printed entries. The matcher's own pointers may be null, and each use checks for
 * that.
 */
#include "gui/dataentry/ScanMatching.h"

#include "barcode/GS1FieldList.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "print/job/PrintResult.h"
#include "render/VisualLabel.h"

#include <QRegularExpression>

#include <algorithm>

namespace kp {

namespace {

constexpr int kDescriptionValueLength = 50;

}  // namespace

void TScanMatcher::LookupBarcode(TScannedBarcode& entry) const {
  entry.MatchedRecord = nullptr;
  if (DataRecords && BarcodeFP)
    for (const auto& record : DataRecords->Items)
      if (record->GetValue(BarcodeFP).toString() == entry.Barcode) {
        // The scan stops here, so with duplicate barcodes the earliest record in the list wins.
        entry.MatchedRecord = record.get();
        break;
      }
  entry.ErrorText.clear();
  entry.DisplayText.clear();
  if (!entry.MatchedRecord) {
    entry.Status = sbsNotFound;
    return;
  }
  entry.Status = sbsFound;
  if (!ProductDescriptiveFields) return;
  QStringList parts;
  for (const TFieldProps* field : *ProductDescriptiveFields) {
    // Fields without a value are left out, so the text has no empty captions.
    if (!field || !entry.MatchedRecord->IsValFilled(field)) continue;
    const QVariant value = entry.MatchedRecord->GetValue(field);
    if (!value.canConvert<QString>()) continue;
    parts << field->GetCaptionOrTemplateVarName() + QStringLiteral(": ") +
                 value.toString().left(kDescriptionValueLength);
  }
  // Two filled fields give, for example, "Name: Bolt · Size: M8", each value cut to 50 characters.
  entry.DisplayText = parts.join(QStringLiteral(" · "));
}

void TScanMatcher::RefreshStatuses(TScannedBarcodeList& list) const {
  // Entries in error are looked up again too, which replaces their status and clears their error
  // text.
  for (const auto& entry : list.Items)
    if (entry->Status != sbsPrinted) LookupBarcode(*entry);
}

void TScanMatcher::ForgetRecordsNotInData(TScannedBarcodeList& list) const {
  for (const auto& entry : list.Items) {
    if (!entry->MatchedRecord) continue;
    // Only addresses are compared. The entry's record may already be freed, so it must not be
    // dereferenced here.
    const bool held = DataRecords && std::any_of(DataRecords->Items.begin(),
                                                 DataRecords->Items.end(), [&](const auto& record) {
                                                   return record.get() == entry->MatchedRecord;
                                                 });
    if (!held) entry->MatchedRecord = nullptr;
  }
}

bool TScanMatcher::AskQuantity(QString& quantity) const {
  QString answer = VisualLabel
                       ? VisualLabel->PrintDataEntrySettings().DefaultPrintQuantity().trimmed()
                       : QString();
  if (ShowInputQuestion(QString(), answer, LangConst("cMsg551"), dbYesCancel, 0, 0, dtQuest) !=
          mrOk ||
      answer.trimmed().isEmpty())
    return false;
  quantity = answer.trimmed();
  return true;
}

std::unique_ptr<TDataRec> TScanMatcher::RecordToPrint(const TScannedBarcode& entry,
                                                      const TScanAndPrint& settings,
                                                      const QString& askedQuantity) const {
  auto record = std::make_unique<TDataRec>();
  if (entry.MatchedRecord) {
    record->Assign(entry.MatchedRecord);
  } else {
    // The label's current data goes in first, so the scanned barcode replaces the one it holds.
    if (VisualLabel && VisualLabel->GetDynamicData()) record->Assign(VisualLabel->GetDynamicData());
    if (BarcodeFP) record->SetValue(BarcodeFP, entry.Barcode);
  }
  TAllFieldsMain* fields = AllFieldsMain();
  // With any other quantity setting the record keeps the quantity it was copied with.
  if (fields && fields->PrintQuantity) {
    if (settings.HowToGetQuantityToPrint == hgqpAsk)
      record->SetValue(fields->PrintQuantity, askedQuantity);
    else if (settings.HowToGetQuantityToPrint == hgqpSpecified)
      record->SetValue(fields->PrintQuantity, settings.QuantityToPrint);
  }
  return record;
}

bool TScanMatcher::ApplyPrintOutcome(const std::vector<TScannedBarcode*>& entries,
                                     const TPrintResult& result, TResult& message) {
  message = result.GetTResult();
  const QString error = result.ErrS();
  if (error.isEmpty()) {
    for (TScannedBarcode* entry : entries) entry->Status = sbsPrinted;
    return true;
  }
  // Tested before the general error branch, or a cancelled print would mark the entries as errors.
  if (error == kOperationCanceledByUser) {
    message.ErrS = LangConst("cMsg257");
    return false;
  }
  for (TScannedBarcode* entry : entries) {
    entry->Status = sbsError;
    entry->ErrorText = error;
  }
  return false;
}

QString TScanMatcher::CleanScannedText(const QString& text) {
  // Scan and print always takes the scanner's symbology identifier off.
  return ScannedBarcodeText(text, true);
}

QStringList TScanMatcher::SplitPastedText(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,; \r\n]"));
  QStringList barcodes;
  // The separator matches one character at a time, so "A1, B2\r\n" also yields empty pieces,
  // dropped here to leave A1 and B2.
  for (const QString& piece : text.split(separators))
    if (!piece.trimmed().isEmpty()) barcodes << piece.trimmed();
  return barcodes;
}

}  // namespace kp
