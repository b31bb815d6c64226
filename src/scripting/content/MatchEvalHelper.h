// Office character escapes ("_x0041_") in spreadsheet cell texts.
#pragma once

#include <QRegularExpressionMatch>
#include <QString>

namespace kp {

class TMatchEvalHelper {
 public:
  // The character of one "_xHHHH_" match; empty when the match or the number fails.
  static QString ImportFromOffice(const QRegularExpressionMatch& match);
};

// Every "_xHHHH_" of a cell text replaced by its character.
QString ReplaceOfficeEscapes(const QString& text);

}  // namespace kp
