// The built-in self-test of the inline markup parser: it must split texts exactly as the
// display text does, give the expected styled parts, and be filled and cleared together with
// the display text. The main window's test button runs it and shows the report.
#pragma once

#include "template/ElementTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

struct TWrapParityCase {
  QString Name;
  QString SourceText;
  QString WrapChars;
};

struct TExpectedPart {
  QString Text;
  TFontStyles Style;
};

// Lines of tokens of parts.
using TExpectedStructure = std::vector<std::vector<std::vector<TExpectedPart>>>;

struct TStyleCase {
  QString Name;
  QString SourceText;
  TFontStyles BaseStyle;
  TExpectedStructure Expected;
};

// The built-in cases: 27 texts for the split parity, 8 for tags and styles.
std::vector<TWrapParityCase> DefaultWrapParityCases();
std::vector<TStyleCase> DefaultStyleCases();

// Empties the report and fills it; true when every case of the three suites passed.
bool RunRenderingTextTestSuite(QStringList& report);
bool RunRenderingTextTestSuite(QStringList& report, const std::vector<TWrapParityCase>& wrapCases,
                               const std::vector<TStyleCase>& styleCases);

}  // namespace kp
