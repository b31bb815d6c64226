/*
 * Implements the script calls on texts, numbers, barcodes and GS1 strings, mostly by handing over
 * to shared helpers. Formatting and barcodes build a temporary formula call node, evaluate it and
 * turn its value into text. The regular expression replacement walks the matches itself and
 * expands group references in the new text. FuncParseGS1 stores its fields on the calling element,
 * and the two ByAI and ByIndex getters read them from there, so a script has to parse before it
 * reads.
 */
#include "scripthost/ScriptTextFunctions.h"

#include "barcode/GS1FieldList.h"
#include "foundation/Crypto.h"
#include "foundation/Exceptions.h"
#include "foundation/RadixCodec.h"
#include "model/data/FieldTypes.h"
#include "render/VisualLabelElement.h"
#include "scripthost/ScriptFormatter.h"
#include "scripthost/ScriptValues.h"
#include "scripting/formula/BarcodeFunctions.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaEvaluator.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace kp {

namespace {

// The catalogue entry, or an error when formulas are not available.
const TFormulaFunc& CatalogueEntry(TFormulaFunc* TFormulaFunctions::*entry, const char* name) {
  // The entry is picked by pointer to member, so a missing catalogue and an unset entry end in the
  // same exception. The returned reference points at the catalogue's own object.
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  const TFormulaFunc* found = catalogue ? catalogue->*entry : nullptr;
  if (!found)
    throw TException(
        QStringLiteral("The formula function %1 is not available.").arg(QLatin1String(name)));
  return *found;
}

// A text literal as an argument of a call node.
std::unique_ptr<TFormula> TextArgument(const QString& text, TFormulaFunc& parent) {
  auto argument = std::make_unique<TFormula>();
  argument->InitValueType = ptString;
  argument->InitValue = text;
  // The argument keeps a plain pointer to its call node, so that node must stay at the same
  // address while the argument is in use.
  argument->ParentFunction = &parent;
  return argument;
}

// The replacement text of one match: "$n", "${n}" and "\n" name groups, "$$" is a "$".
QString ExpandReplacement(const QString& pattern, const QRegularExpressionMatch& match) {
  QString out;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if ((c == u'$' || c == u'\\') && i + 1 < pattern.size()) {
      qsizetype j = i + 1;
      const bool braced = c == u'$' && pattern.at(j) == u'{';
      if (braced) ++j;
      // At most two digits are read: "$123" means group 12 followed by a literal 3.
      qsizetype end = j;
      while (end < pattern.size() && end - j < 2 && pattern.at(end).isDigit()) ++end;
      if (end > j && (!braced || (end < pattern.size() && pattern.at(end) == u'}'))) {
        const int group = pattern.mid(j, end - j).toInt();
        // Group 0 is the whole match. A number beyond the captured groups leaves the reference as
        // written: with three groups "$12" stays "$12" and is not read as "$1" and a 2.
        if (group <= match.lastCapturedIndex()) {
          out += match.captured(group);
          // Stops on the last character used, since the loop adds one. For "${12}x" end is 4, the
          // closing brace, and the next round starts at the x.
          i = braced ? end : end - 1;
          continue;
        }
      }
      // Both signs are consumed here, so "$$1" gives the literal text "$1" and no group.
      if (c == u'$' && pattern.at(i + 1) == u'$') {
        out += u'$';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

// ---- Text, numbers and barcodes ----------------------------------------------------------

QString TScriptTextFunctions::FuncFormat(const QVariant& arg, const QString& formatStr,
                                         const QString& options) {
  TFormulaFunc call;
  call.Definition = &CatalogueEntry(&TFormulaFunctions::Format, "Format");
  QString argsText = formatStr;
  // The format becomes a quoted formula literal with inner quotes doubled: a"b turns into "a""b".
  // A text that already starts or ends with a quote goes in as it stands.
  if (!formatStr.startsWith(u'"') && !formatStr.endsWith(u'"'))
    argsText = u'"' + QString(formatStr).replace(u'"', QStringLiteral("\"\"")) + u'"';
  // The options stay outside the quotes, so they are parsed as further arguments and not as part
  // of the format text.
  if (!options.isEmpty()) argsText += QStringLiteral(", ") + options;
  const QString error = call.ParseArgs(argsText, true, true);
  if (!error.isEmpty()) throw TException(error);
  // The node's Value carries the input into the evaluation and holds the result afterwards.
  call.Value = arg;
  call.ValueType = ptUnknown;
  EvaluateFormulaFunction(call, nullptr, true, 0, nullptr, nullptr, nullptr, false);
  return ScriptValueText(call.Value);
}

QString TScriptTextFunctions::FuncSPrintF(const QString& formatStr, const QVariantList& args) {
  return FormatScriptValues(formatStr, args);
}

QString TScriptTextFunctions::FuncMakeBarcode(const QVariant& arg, const QString& prefix,
                                              const QString& barcodeType) {
  TFormulaFunc call;
  call.Definition = &CatalogueEntry(&TFormulaFunctions::Barcode, "Barcode");
  call.Name = call.Definition->Name;
  // The arguments are built as nodes instead of parsed text, so quotes and commas in them need no
  // escaping. The type comes first and the prefix second, the reverse of this method's parameters.
  call.Args.push_back(TextArgument(barcodeType, call));
  call.Args.push_back(TextArgument(prefix, call));
  call.Value = arg;
  call.ValueType = ptUnknown;
  EvaluateFormulaFunction(call, nullptr, false, 0, nullptr, nullptr, nullptr, false);
  return ScriptValueText(call.Value);
}

QString TScriptTextFunctions::FuncNumberToX(qint64 arg1, int arg2) {
  // IntToBaseN takes arg2 first, while BaseNToInt below keeps the order of the script call.
  return IntToBaseN(arg2, arg1);
}

qint64 TScriptTextFunctions::FuncXToNumber(const QString& arg1, int arg2) {
  return BaseNToInt(arg1, arg2);
}

QString TScriptTextFunctions::FuncMD5(const QString& arg1) { return MD5Hex(arg1); }

int TScriptTextFunctions::FuncRandom(int range) {
  // The upper bound is exclusive: a range of 6 gives 0 to 5. The check keeps zero and negative
  // ranges away from bounded, which needs a positive one.
  return range <= 0 ? 0 : static_cast<int>(QRandomGenerator::global()->bounded(range));
}

QString TScriptTextFunctions::FuncUnicodeChar(int arg) {
  // Makes a single UTF-16 code unit from the low 16 bits: 65 gives "A".
  return QString(QChar(static_cast<char16_t>(arg)));
}

// The sign is kept: -2.75 gives -0.75.
double TScriptTextFunctions::FuncFrac(double arg) { return arg - std::trunc(arg); }

QVariant TScriptTextFunctions::FuncStringReplace(const QString& sourceString,
                                                 const QString& oldPattern,
                                                 const QString& newPattern,
                                                 bool isRegularExpression) {
  if (!isRegularExpression) {
    // QString::replace would insert the new text around every character for an empty pattern.
    if (oldPattern.isEmpty()) return sourceString;
    return QString(sourceString).replace(oldPattern, newPattern, Qt::CaseInsensitive);
  }
  const QRegularExpression expression(oldPattern, QRegularExpression::CaseInsensitiveOption);
  // An invalid expression gives a null Variant, not an exception, so a script can tell it from an
  // empty text.
  if (!expression.isValid()) return {};
  QString out;
  qsizetype last = 0;
  QRegularExpressionMatchIterator matches = expression.globalMatch(sourceString);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    // Copies the text between the previous match and this one. Replacing "(\d)" by "[$1]" in
    // "a1b2" builds "a[1]", then "a[1]b[2]".
    out += sourceString.mid(last, match.capturedStart() - last);
    out += ExpandReplacement(newPattern, match);
    last = match.capturedEnd();
  }
  // Adds the tail after the last match; with no match last is still 0 and the whole source comes
  // back.
  out += sourceString.mid(last);
  return out;
}

bool TScriptTextFunctions::FuncIsVarEmptyOrNull(const QVariant& val) const {
  return IsVariantEmpty(val);
}

// ---- GS1 element strings -----------------------------------------------------------------

QString TScriptTextFunctions::FuncGetGS1ParsedData(const QString& gs1String, const QString& ai) {
  // This call and the next one work from the passed text and are handed no element, so no earlier
  // FuncParseGS1 is needed.
  return GS1ParsedData(gs1String, ai);
}

QString TScriptTextFunctions::FuncGetGS1HumanReadableInterpretation(const QString& gs1String,
                                                                    const QString& aiDelimiter) {
  return GS1HumanReadableInterpretation(gs1String, aiDelimiter);
}

QString TScriptTextFunctions::FuncParseGS1(const QString& gs1String) {
  TVisualLabelElement* element = ScriptContext.Caller.Element;
  // With no calling element nothing is parsed and the result is empty.
  if (!element) return {};
  // The list is created on first use and then belongs to the element, which lets later calls read
  // it.
  if (!element->GS1FieldList) element->GS1FieldList = std::make_unique<TGS1FieldList>();
  QString error;
  ParseGS1String(gs1String, *element->GS1FieldList, error);
  return error;
}

QString TScriptTextFunctions::FuncGetGS1ParsedDataByAI(const QString& ai) {
  const TVisualLabelElement* element = ScriptContext.Caller.Element;
  // No element, no parsed list, an empty ai and an ai that was not found all read as empty text.
  if (!element || !element->GS1FieldList || ai.isEmpty()) return {};
  const TGS1Field* field = element->GS1FieldList->GetGS1FieldByAI(ai);
  return field ? field->data : QString();
}

QString TScriptTextFunctions::FuncGetGS1ParsedDataByIndex(int elementIndex) {
  const TVisualLabelElement* element = ScriptContext.Caller.Element;
  if (!element || !element->GS1FieldList) return {};
  const auto& items = element->GS1FieldList->items;
  // The index counts from 0: with three fields 0 to 2 are valid, and others give empty text.
  if (elementIndex < 0 || elementIndex >= static_cast<int>(items.size())) return {};
  return items[static_cast<std::size_t>(elementIndex)].data;
}

}  // namespace kp
