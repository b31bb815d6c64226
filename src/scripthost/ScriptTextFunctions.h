// The script API on texts, numbers and barcodes (Format and Barcode through the formula
// catalogue, our SPrintF formatter) and on GS1 element strings. Each function raises TException
// with its error text.
#pragma once

#include "scripthost/ScriptRunState.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kp {

class TScriptTextFunctions : public virtual TScriptRunState {
 public:
  QString FuncFormat(const QVariant& arg, const QString& formatStr, const QString& options);
  // The values formatted by our own formatter: a format text can never reach beyond them.
  QString FuncSPrintF(const QString& formatStr, const QVariantList& args);
  QString FuncMakeBarcode(const QVariant& arg, const QString& prefix, const QString& barcodeType);
  QString FuncNumberToX(qint64 arg1, int arg2);
  qint64 FuncXToNumber(const QString& arg1, int arg2);
  QString FuncMD5(const QString& arg1);
  int FuncRandom(int range);
  QString FuncUnicodeChar(int arg);
  double FuncFrac(double arg);
  QVariant FuncStringReplace(const QString& sourceString, const QString& oldPattern,
                             const QString& newPattern, bool isRegularExpression);
  bool FuncIsVarEmptyOrNull(const QVariant& val) const;

  // GS1 element strings; the parsed list is the calling element's.
  QString FuncGetGS1ParsedData(const QString& gs1String, const QString& ai);
  QString FuncGetGS1HumanReadableInterpretation(const QString& gs1String,
                                                const QString& aiDelimiter);
  QString FuncParseGS1(const QString& gs1String);
  QString FuncGetGS1ParsedDataByAI(const QString& ai);
  QString FuncGetGS1ParsedDataByIndex(int elementIndex);

 protected:
  ~TScriptTextFunctions() = default;
};

}  // namespace kp
