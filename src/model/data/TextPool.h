// Equal texts of one column of print data held once: records that repeat a city, a size or a
// unit share one text instead of each holding a copy of it.
#pragma once

#include <QSet>
#include <QString>

namespace kp {

// The pool keeps at most kMaxTexts different texts of up to kMaxLength characters; a column
// whose texts keep differing stops being pooled once it is full, and the texts shared until
// then stay shared. Sharing is invisible to the values' users: a text is copied on change.
class TTextPool {
 public:
  static constexpr qsizetype kMaxTexts = 4096;
  static constexpr qsizetype kMaxLength = 64;

  // The text, or an equal one met before.
  QString Shared(const QString& text);

 private:
  QSet<QString> texts_;
  bool full_ = false;
};

}  // namespace kp
