/*
 * Replaces the print data of a meta label with records that name the labels to print, and writes
 * the label's structure out as text. GetMetaLabelPrintData copies the template and lets
 * GetPrintData work on the copy: a script structure goes to the script host, another one is
 * expanded section by section. Group splits the records by one grouping field after another,
 * Primary handles the records of an innermost group, and both add their output through Apply.
 * Records are appended as the calls come, so the order of the calls is the order of the output.
 */
#include "print/job/MetaLabelPrintData.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/FolderMacros.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/PrintOutputSupport.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/content/ScriptHost.h"
#include "template/MetaLabelStructureElement.h"
#include "template/TemplateServices.h"

#include <QFileInfo>

#include <algorithm>

namespace kp {

namespace {

// Stands for "no value yet" in Group. An empty text would not do, since a first record whose field
// is empty has to open a group too.
const QString kNoGroupValue = QStringLiteral("!@#$%^&");

// The marker is dropped first, so that a formula of nothing but a marker and spaces counts as
// empty.
bool IsEmptyText(const QString& text) { return StripContentTypeMarker(text).trimmed().isEmpty(); }

// An error noted in the result is left for the caller to look at, and exceptions pass through to
// it.
TResult Evaluate(const QString& text, TDataRec* record) {
  TResult result;
  EvaluateContent(text, record, nullptr, GetContentTypeOfText(text), nullptr, nullptr, result);
  return result;
}

}  // namespace

// Adds at most one record: a copy of the input record with its label and quantity replaced. The
// formulas run in the order name, condition, quantity, each on the record as the earlier steps
// left it. One that throws is logged and the element goes on: without a label name, printed in
// spite of its condition, or with the quantity already set.
void TVisualMetaLabelStructure::Apply(const TMetaLabelStructureElement& element,
                                      const TDataRec* record, bool keepQuantity,
                                      TDataRecords& output) const {
  const TAllFieldsMain* fields = AllFieldsMain();
  if (fields == nullptr) return;
  auto out = std::make_unique<TDataRec>();
  if (record) out->Assign(record);
  QString location = element.TemplateLocation();
  // A name formula takes the place of the fixed location altogether. If it fails or resolves to no
  // existing file, the label field ends up empty and does not fall back to that location.
  if (!IsEmptyText(element.FormulaToGetTemplateName())) {
    location.clear();
    try {
      const TResult named = Evaluate(element.FormulaToGetTemplateName(), out.get());
      const QString resolved =
          ResolveTemplateLocation(named.Val.toString(), lkLabelTemplate, QString(), true);
      if (!resolved.isEmpty() && QFileInfo(resolved).isFile()) location = resolved;
    } catch (...) {
      AddToLog(QStringLiteral("Meta label: the label's name cannot be computed: ") +
                   CurrentExceptionMessage(),
               lmtError);
    }
  }
  out->SetValue(fields->label, location);
  // The copied record brings its own quantity along: a group's start label made from a record with
  // quantity 5 is still to print once.
  if (!keepQuantity) out->SetValue(fields->PrintQuantity, QStringLiteral("1"));
  bool print = true;
  if (element.ConditionalPrint()) {
    try {
      const TResult condition = Evaluate(element.ConditionalPrintFormula(), out.get());
      // A Boolean result counts as it is, any other result only when its text is exactly "1".
      print = condition.ValType.toInt() == ptBoolean
                  ? condition.Val.toBool()
                  : condition.Val.toString() == QStringLiteral("1");
    } catch (...) {
      AddToLog(QStringLiteral("Meta label: the print condition cannot be computed: ") +
                   CurrentExceptionMessage(),
               lmtError);
    }
  }
  if (!print) return;
  // The output owns the record from here on. The quantity comes last, so a label dropped by its
  // condition does not run its quantity formula; an error or an invalid value leaves the quantity
  // set above.
  TDataRec* appended = output.Add(std::move(out));
  if (!IsEmptyText(element.PrintQuantityFormula())) {
    try {
      const TResult quantity = Evaluate(element.PrintQuantityFormula(), appended);
      if (quantity.ErrS.isEmpty() && quantity.Val.isValid())
        appended->SetValue(fields->PrintQuantity, quantity.Val.toString());
    } catch (...) {
      AddToLog(QStringLiteral("Meta label: the print quantity cannot be computed: ") +
                   CurrentExceptionMessage(),
               lmtError);
    }
  }
}

// Expands the records first to last, both included. A single template keeps the quantity of the
// record, so 3 stays 3 in one output record. Several templates have to alternate: quantity 2 with
// templates A and B gives A, B, A, B, each with quantity 1, and a quantity of zero or less gives
// nothing.
void TVisualMetaLabelStructure::Primary(const TDataRecords& input, int first, int last,
                                        TDataRecords& output) const {
  const TMetaLabelStructureElements& primary = PrimaryTemplates();
  const TFieldProps* quantityField = AllFieldsMain() ? AllFieldsMain()->PrintQuantity : nullptr;
  for (int i = first; i <= last; ++i) {
    const TDataRec* record = input.Items[static_cast<std::size_t>(i)].get();
    if (primary.Count() == 1) {
      Apply(*primary.First(), record, true, output);
      continue;
    }
    const int times = StrToIntLenient(FieldText(record, quantityField).trimmed());
    for (int n = 0; n < times; ++n)
      for (const TMetaLabelStructureElement* element : primary)
        Apply(*element, record, false, output);
  }
}

// Splits the records first to last, both included, into runs of equal values of this level's
// field. Nothing is sorted: the values A, A, B give the runs 0 to 1 and 2 to 2, while A, B, A give
// three runs.
void TVisualMetaLabelStructure::Group(const TDataRecords& input, int level, int first, int last,
                                      const std::vector<TFieldProps*>& levels,
                                      TDataRecords& output) const {
  TFieldProps* field = levels[static_cast<std::size_t>(level)];
  // A field may be named in only one of the two group sections; the other then yields null and its
  // element is left out.
  const auto find = [&](const TMetaLabelStructureElements& section) {
    for (const TMetaLabelStructureElement* element : section)
      if (AllFieldsMain()->GetFieldByTemplateVarName(element->GroupFieldName()) == field)
        return element;
    return static_cast<const TMetaLabelStructureElement*>(nullptr);
  };
  const TMetaLabelStructureElement* start = find(StartGroupTemplates());
  const TMetaLabelStructureElement* end = find(EndGroupTemplates());
  // The inner level sees only this run, so a change of the outer value ends the inner groups as
  // well. The end element gets the last record of the run, as the start element got the first.
  const auto close = [&](int from, int to) {
    if (level + 1 < static_cast<int>(levels.size()))
      Group(input, level + 1, from, to, levels, output);
    else
      Primary(input, from, to, output);
    if (end) Apply(*end, input.Items[static_cast<std::size_t>(to)].get(), false, output);
  };
  QString previous = kNoGroupValue;
  int groupStart = -1;
  for (int i = first; i <= last; ++i) {
    const TDataRec* record = input.Items[static_cast<std::size_t>(i)].get();
    const QString value = FieldText(record, field);
    if (value != previous) {
      // The run before is finished, end element included, before the new start element is written.
      // At the first record groupStart is still -1 and there is nothing to finish.
      if (groupStart >= 0) close(groupStart, i - 1);
      groupStart = i;
      if (start) Apply(*start, record, false, output);
    }
    previous = value;
  }
  // No change of value follows the last run, so it is closed here.
  if (groupStart >= 0) close(groupStart, last);
}

QString TVisualMetaLabelStructure::GetPrintData(TDataRecords* printData) {
  if (printData == nullptr) return {};
  if (StructureType() == mtstScript) {
    IContentScriptHost* host = ContentScriptHost();
    if (host == nullptr) return QStringLiteral("No script host is registered.");
    TPrintJobScriptRun run;
    run.Type = GetContentTypeOfText(Script());
    run.Script = Script();
    run.Caller = Owner();
    run.PrintData = printData;
    return host->EvaluateForPrintJob(run).ErrorText;
  }
  TDataRecords input;
  // The records are taken over so that printData can be refilled while they are still read. They
  // must live in input to the end, because firstRecord and lastRecord point to them.
  input.Items = std::move(printData->Items);
  printData->Clear();
  ResolveAllElementLocations();

  // Without any records the start and end elements of the job are still applied, to an empty
  // record.
  const TDataRec empty;
  const TDataRec* firstRecord = input.Count() > 0 ? input.Items.front().get() : &empty;
  const TDataRec* lastRecord = input.Count() > 0 ? input.Items.back().get() : &empty;
  for (const TMetaLabelStructureElement* element : StartJobTemplates())
    Apply(*element, firstRecord, false, *printData);

  // Fields nest in the order they are first named, start elements before end elements: start
  // elements for F and G and an end element for F give the levels F, G. A field that is not found
  // is left out, and a repeated one would be nested in itself.
  std::vector<TFieldProps*> levels;
  const TAllFieldsMain* fields = AllFieldsMain();
  for (const TMetaLabelStructureElements* section : {&StartGroupTemplates(), &EndGroupTemplates()})
    for (const TMetaLabelStructureElement* element : *section) {
      TFieldProps* field =
          fields ? fields->GetFieldByTemplateVarName(element->GroupFieldName()) : nullptr;
      if (field && std::find(levels.begin(), levels.end(), field) == levels.end())
        levels.push_back(field);
    }
  if (input.Count() > 0) {
    if (levels.empty())
      Primary(input, 0, input.Count() - 1, *printData);
    else
      Group(input, 0, 0, input.Count() - 1, levels, *printData);
  }
  for (const TMetaLabelStructureElement* element : EndJobTemplates())
    Apply(*element, lastRecord, false, *printData);
  return {};
}

QString GetMetaLabelPrintData(const QString& location, const TLabelTemplate* label,
                              TDataRecords* printData) {
  if (printData == nullptr) return {};
  try {
    std::unique_ptr<TLabelTemplate> copy;
    if (label) {
      if (label->TemplateType() != ttMeta) return {};
      copy = std::make_unique<TLabelTemplate>();
      copy->Assign(label);
    } else {
      // This lock covers the look-up and the copying only; the structure is expanded from the copy
      // after it is released.
      const TProgramLock lock(ProgramCriticalSection());
      TTemplateCache* cache = TemplateCache();
      const TVisualLabel* cached = cache ? cache->GetTemplate(location) : nullptr;
      if (cached == nullptr || cached->TemplateType() != ttMeta) return {};
      copy = std::make_unique<TLabelTemplate>();
      copy->Assign(cached);
    }
    // The structure is built on the copy, which is therefore declared first and outlives it.
    TVisualMetaLabelStructure structure(copy.get());
    structure.Assign(copy->MetaLabelStructure());
    return structure.GetPrintData(printData);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString DescribeMetaLabelStructure(TMetaLabelStructure& structure) {
  if (structure.StructureType() == mtstScript) return structure.Script();
  // Indexed by section number like structure.Items, so it needs an entry for each of the
  // kSectionCount sections, in the same order.
  const char* const headings[] = {"cMsg574", "cMsg575", "cMsg576", "cMsg577", "cMsg578"};
  const QString lineEnd = QStringLiteral("\r\n");
  QString text;
  const TProgramLock lock(ProgramCriticalSection());
  structure.ResolveAllElementLocations();
  for (int s = 0; s < TMetaLabelStructure::kSectionCount; ++s) {
    text += GetLangConst(QString::fromLatin1(headings[s])) + u':' + lineEnd;
    const bool groupSection = s == 1 || s == 3;
    for (const TMetaLabelStructureElement* element : structure.Items(s)) {
      text += u'\t';
      const QString formula = StripContentTypeMarker(element->FormulaToGetTemplateName());
      // A formula goes before the fixed location, as it does in Apply. A location without an
      // existing file is shown in quotes inside a message.
      if (!formula.trimmed().isEmpty()) {
        text += GetLangConst(QStringLiteral("cMsg466")) + u':' + formula;
      } else if (QFileInfo(element->TemplateLocation()).isFile()) {
        text += CollapseFolderMacros(element->TemplateLocation());
      } else {
        text += FormatLangText(GetLangConst(QStringLiteral("cMsg269")),
                               {u'"' + element->TemplateLocation() + u'"'});
      }
      if (groupSection)
        text += QStringLiteral(" | ") + GetLangConst(QStringLiteral("cMsg620")) + u':' + u'"' +
                element->GroupFieldName() + u'"';
      if (element->ConditionalPrint())
        text += QStringLiteral(" | ") + GetLangConst(QStringLiteral("cMsg621")) + u':' +
                StripContentTypeMarker(element->ConditionalPrintFormula());
      text += lineEnd;
    }
  }
  return text;
}

}  // namespace kp
