/*
 * Turns the text of a formula into a tree of parts, each holding an optional starting value and a
 * list of calls whose arguments are parts again. ParsePart scans the characters as a state
 * machine, ApplyPendingName looks up a finished name and parses its arguments by calling ParsePart
 * again, and CompletePart converts the collected literal. The recursion shares one position, one
 * chosen separator and one part counter, so a nested part stops exactly where its caller goes on.
 * Errors travel back as texts, with an empty string for success. Parse does not reset this state,
 * so a parser object serves a single run.
 */
#include "scripting/formula/FormulaParser.h"

#include "foundation/Conversions.h"
#include "scripting/formula/FormulaValue.h"

namespace kp {

namespace {

// Decides only which characters a number token collects; turning the token into a value is left to
// CompletePart.
bool IsDigitOrPoint(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

int HexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// A part that has only a NamedParam still counts as empty, because neither a value nor a call
// follows the name.
bool IsEmptyPart(const TFormula& part) {
  return part.InitValueType == ptEmpty && part.Functions.empty();
}

// Error texts quote at most this much of the formula; the column tells where the scan stopped.
constexpr qsizetype kMaxQuotedLength = 40;

QString QuotedExcerpt(const QString& text) {
  if (text.size() <= kMaxQuotedLength) return u'"' + text + u'"';
  qsizetype length = kMaxQuotedLength;
  // If the cut would fall inside a surrogate pair, one unit less is taken, so the excerpt does not
  // end in half a character.
  if (text.at(length - 1).isHighSurrogate()) --length;
  return u'"' + text.left(length) + QStringLiteral("...\"");
}

// The count rules of an argument list, for the argument at the 0-based place `count`. They hold
// however the call was read, so that a call is never written in a form that reads back refused.
QString ArgumentCountError(const TFormulaFunc& entry, int count, const TFormula& argument) {
  // Arguments are checked one at a time before they are added, so comparing for equality is
  // enough. With two parameters the third argument arrives with count 2 and is refused as number
  // 3. Entries without parameters are exempt, since their parsed argument is dropped.
  const bool beyondParams =
      !entry.Params.empty() && !entry.IsVariadic && count == static_cast<int>(entry.Params.size());
  // Tests the places before the last required one: with RequiredArgCount 3 an empty argument is
  // refused at count 0 and 1, but not at count 2.
  const bool requiredLeftOut = count + 1 < entry.RequiredArgCount && IsEmptyPart(argument);
  if (!beyondParams && !requiredLeftOut) return {};
  return QStringLiteral("Wrong number of function arguments: ") + QString::number(count + 1);
}

}  // namespace

TFormulaParser::TFormulaParser(const TFormulaFunctions& catalogue, const QString& text,
                               bool convertEscapes, TFormula& outermost, bool reuseFirstCall)
    : catalogue_(catalogue),
      text_(text),
      convertEscapes_(convertEscapes),
      outermost_(outermost),
      reuseFirstCall_(reuseFirstCall) {}

// Success means that the outermost part has used up the whole text, which leaves pos_ beyond its
// end. For "1)" the scan stops at pos_ 2 of 2 and reports the unmatched parenthesis.
QString TFormulaParser::Parse() {
  const QString error = ParsePart(outermost_, false, true);
  if (!error.isEmpty() || pos_ > text_.size()) return error;
  // The outermost part stops early only at a ')' or a separator that no call opened: what
  // follows would be lost.
  const QString rest = QuotedExcerpt(text_.mid(pos_ - 1));
  if (At(pos_) == u')') return QStringLiteral("Unmatched parenthesis=") + rest;
  return QStringLiteral("Separator outside a function call=") + rest;
}

// Compares a prefix only, without regard to case, so "Trueness" matches "true" as well. ParsePart
// settles that in the AfterBoolean state by looking at the next character. pos_ counts from 1,
// hence the - 1 for the QString index.
bool TFormulaParser::StartsWithWord(const char* word) const {
  const QLatin1String w(word);
  return QStringView(text_).mid(pos_ - 1, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

// Asking is also choosing: the first ',' or ';' tested here becomes the separator for the rest of
// the text, and the other one is an ordinary character from then on. After "Copy(1;2)" a ',' no
// longer separates arguments. Call this only where a separator may really stand.
bool TFormulaParser::IsSeparator(QChar c) {
  if (separator_.isNull()) {
    if (c != u',' && c != u';') return false;
    separator_ = c;
    return true;
  }
  return c == separator_;
}

// Reads one character or one escape sequence and leaves pos_ on its last character; the caller
// takes the step beyond it. The escape of the closing mark works whether or not convertEscapes_ is
// set, as otherwise a quoted text could not contain its own quote.
QString TFormulaParser::ReadEscapedChar(TState state, QString& result) {
  const QChar c = At(pos_);
  result = c;
  if (c != u'\\' || IsLast()) return {};
  const QChar next = At(pos_ + 1);
  const bool quoteEscape = (state == TState::DoubleQuoted && next == u'"') ||
                           (state == TState::SingleQuoted && next == u'\'') ||
                           (state == TState::FieldName && (next == u'[' || next == u']'));
  if (quoteEscape) {
    result = next;
    ++pos_;
    return {};
  }
  if (next == u'\\') {
    // Both backslashes are consumed even when they are kept as two. The second one therefore
    // cannot escape a quote that follows, and "a\\" is closed by its last quote.
    result = convertEscapes_ ? QStringLiteral("\\") : QStringLiteral("\\\\");
    ++pos_;
    return {};
  }
  if (!convertEscapes_) return {};
  switch (next.unicode()) {
    case u'n':
      result = QChar(u'\n');
      break;
    case u'r':
      result = QChar(u'\r');
      break;
    case u'b':
      result = QChar(u'\b');
      break;
    case u't':
      result = QChar(u'\t');
      break;
    case u'u': {
      const QString digits = text_.mid(pos_ + 1, 4);
      int code = 0;
      bool valid = digits.size() == 4;
      for (QChar d : digits) {
        const int value = HexDigit(d);
        valid = valid && value >= 0;
        code = code * 16 + std::max(value, 0);
      }
      if (!valid)
        return QStringLiteral("Wrong character code=") +
               QuotedExcerpt(QStringLiteral("\\u") + digits);
      result = QChar(static_cast<char16_t>(code));
      pos_ += 5;
      return {};
    }
    default:
      return {};  // any other backslash stands for itself
  }
  ++pos_;
  return {};
}

// Reads one part from pos_ onwards. In operand mode the part is the operand of a name without
// parentheses and ends after one value, or before the next name once it has a value or a call.
// "5+3*2" thus becomes the value 5 with the calls + 3 and * 2 side by side; no precedence is
// applied here.
QString TFormulaParser::ParsePart(TFormula& part, bool operandMode, bool outermost) {
  // Counts parts, including arguments that turn out to be empty. As each level of nesting adds a
  // part, the limit also bounds the depth of the recursion.
  ++partCounter_;
  if (partCounter_ > TFormula::kMaxFunctionCalls)
    return QStringLiteral("Maximum number of function calls: ") + QString::number(partCounter_);

  TState state = TState::BetweenTokens;
  QString token;
  QString pending;
  QString error;
  bool ended = false;
  const qsizetype length = text_.size();
  // The character at pos_ is not consumed before this call: it is the '(' of the argument list,
  // the first character of the operand, or the end of the name. Callers that pass Operand or
  // ArgumentList must not advance pos_ afterwards, since the nested parse has already moved it.
  const auto apply = [&](TApplyForm form) {
    error = ApplyPendingName(part, pending, form, outermost);
    pending.clear();
    state = TState::BetweenTokens;
  };
  // A value may only begin a part: one after a value or a call has no operator to take it.
  const auto valueMayBegin = [&] {
    if (IsEmptyPart(part)) return true;
    error = QStringLiteral("Missing operator before=") + QuotedExcerpt(text_.mid(pos_ - 1));
    return false;
  };

  // Each pass has to advance pos_, change the state, end the part or set an error; a new branch
  // that does none of these would loop forever.
  while (!ended && error.isEmpty() && pos_ <= length) {
    const QChar c = At(pos_);
    switch (state) {
      case TState::DoubleQuoted:
      case TState::SingleQuoted:
      case TState::FieldName: {
        const QChar closing = state == TState::DoubleQuoted   ? u'"'
                              : state == TState::SingleQuoted ? u'\''
                                                              : u']';
        if (c == closing) {
          ++pos_;
          if (operandMode)
            ended = true;
          else
            state = TState::BetweenTokens;
          break;
        }
        QString read;
        error = ReadEscapedChar(state, read);
        if (!error.isEmpty()) break;
        token += read;
        // The closing mark was handled above, so an ordinary character in the last place means
        // that the literal is not closed.
        if (IsLast()) {
          error = (state == TState::FieldName ? QStringLiteral("Unclosed data field=")
                                              : QStringLiteral("Unclosed string=")) +
                  QuotedExcerpt(token);
          break;
        }
        ++pos_;
        break;
      }
      case TState::Number:
        if (IsDigitOrPoint(c)) {
          token += c;
          ++pos_;
        } else if (operandMode) {
          // The character that ends the number is not consumed; the enclosing part reads it next.
          ended = true;
        } else {
          state = TState::BetweenTokens;
        }
        break;
      case TState::AfterBoolean:
        // Only a blank, a ')' or one of the two possible separators confirms the literal. In
        // "Trueness" the 'n' turns the collected "True" into the beginning of a name. At the end
        // of the text the loop simply stops and the literal stands.
        if (c == u' ' || c == u')' || c == u',' || c == u';') {
          if (operandMode)
            ended = true;
          else
            state = TState::BetweenTokens;
        } else {
          // The literal is the start of a name: the part has no value again.
          pending = token;
          token.clear();
          part.InitValueType = ptEmpty;
          state = TState::Name;
        }
        break;
      case TState::Comment: {
        if (c == u'*' && pos_ < length && At(pos_ + 1) == u'/') {
          state = TState::BetweenTokens;
          pos_ += 2;
          break;
        }
        QString read;
        error = ReadEscapedChar(state, read);
        if (!error.isEmpty()) break;
        // Comments are gathered in the outermost part wherever they occur, and several of them are
        // joined without anything in between.
        outermost_.Comment += read;
        if (IsLast()) {
          error = QStringLiteral("Unclosed comment=") + QuotedExcerpt(outermost_.Comment);
          break;
        }
        ++pos_;
        break;
      }
      case TState::BetweenTokens:
      case TState::Name: {
        const bool inName = state == TState::Name;
        const bool pendingIsOperator =
            inName && !pending.isEmpty() && catalogue_.IsOperatorChar(pending.at(0));
        // A known name followed by a blank is complete: a number or a name after the blank is
        // its operand or the next call, as in "true And 0" and "[A] EndsWith Length()".
        // Looked at only where rules 4 and 8 need it, so that long runs of words stay linear.
        const auto pendingIsWord = [&] {
          if (!inName || pendingIsOperator) return false;
          qsizetype end = pending.size();
          while (end > 0 && pending.at(end - 1).isSpace()) --end;
          // Caps the length of the names looked up here. A longer name followed by a blank would
          // not be recognised as complete, so a catalogue name must stay within this limit.
          constexpr qsizetype kLongestName = 64;
          if (end == pending.size() || end == 0 || end > kLongestName) return false;
          return catalogue_.GetFuncByName(pending.left(end)) != nullptr;
        };
        // 1, 2: the Boolean literals.
        const bool isTrue = StartsWithWord("true");
        if (isTrue || StartsWithWord("false")) {
          if (inName) {
            // The pending name, as in "And true", is applied first; the literal is then read by
            // the nested part as its operand.
            apply(TApplyForm::Operand);
            break;
          }
          if (!valueMayBegin()) break;
          const int size = isTrue ? 4 : 5;
          token = text_.mid(pos_ - 1, size);
          // Setting the type before the value is complete makes valueMayBegin refuse a second
          // value and tells CompletePart how to convert the token.
          part.InitValueType = ptBoolean;
          state = TState::AfterBoolean;
          pos_ += size;
          break;
        }
        // 3: texts and data fields.
        if (c == u'"' || c == u'\'' || c == u'[') {
          if (inName) {
            apply(TApplyForm::Operand);
            break;
          }
          if (!valueMayBegin()) break;
          token.clear();
          part.InitValueType = c == u'[' ? ptParam : ptString;
          state = c == u'"'    ? TState::DoubleQuoted
                  : c == u'\'' ? TState::SingleQuoted
                               : TState::FieldName;
          ++pos_;
          break;
        }
        // 4: numbers.
        if (IsDigitOrPoint(c) && (!inName || pendingIsOperator || pendingIsWord())) {
          // A digit directly after a letter belongs to the name, which keeps "MD5" in one piece,
          // while in "+5" and "And 0" it begins the operand.
          if (inName) {
            apply(TApplyForm::Operand);
            break;
          }
          if (!valueMayBegin()) break;
          token = c;
          part.InitValueType = ptFloat;
          state = TState::Number;
          ++pos_;
          break;
        }
        // 5: comments.
        if (!inName && c == u'/' && pos_ < length && At(pos_ + 1) == u'*') {
          // Has to be tested before rule 6, because '/' is also the name of the division operator.
          state = TState::Comment;
          pos_ += 2;
          break;
        }
        if (inName && pending == QLatin1String("/") && c == u'*') {
          pending.clear();
          state = TState::Comment;
          ++pos_;
          break;
        }
        // 6: a name begins; in operand mode it begins the next call of the enclosing part.
        if (!inName && catalogue_.IsNameStartChar(c)) {
          // A finished operand leaves the next name to its parent: in "5+Length()*2" the '*' ends
          // the operand of '+' and becomes a call of the outer part.
          if (operandMode && (part.InitValueType != ptEmpty || !part.Functions.empty())) {
            ended = true;
            break;
          }
          state = TState::Name;
          pending = c;
          // A name that begins on the last character gets no further pass, so it is applied at
          // once without an operand.
          if (IsLast()) apply(TApplyForm::NoOperand);
          if (error.isEmpty()) ++pos_;
          break;
        }
        // 7, 8: operators of two characters, and an operator before a name.
        if (pendingIsOperator && catalogue_.IsOperatorChar(c)) {
          // In "1<=2" the '<' is pending when '=' arrives, and the two form "<="; the 2 then
          // starts the operand under rule 4.
          pending += c;
          ++pos_;
          break;
        }
        // "name =" inside a call stays a named argument.
        if (catalogue_.IsNameStartChar(c) &&
            (pendingIsOperator || (!(c == u'=' && part.ParentFunction) && pendingIsWord()))) {
          apply(TApplyForm::Operand);
          break;
        }
        // 9: an argument list.
        if (c == u'(') {
          // Without a name before it, the parenthesis is applied under the empty name, which is
          // how Grouping is registered. After an operator it is that operator's argument list, so
          // "2*(3+4)" gives '*' one argument with the part 3+4.
          if (!inName) pending.clear();
          apply(TApplyForm::ArgumentList);
          break;
        }
        // 10: the part ends before a closing parenthesis or a separator.
        if (c == u')' || IsSeparator(c)) {
          // pos_ stays on the ')' or separator, because the argument loop in ApplyPendingName
          // reads it to decide whether another argument follows.
          if (inName && !pending.isEmpty()) apply(TApplyForm::NoOperand);
          ended = true;
          break;
        }
        // 11: a name goes on; "name=" inside a call makes a named argument.
        if (inName) {
          QString read;
          error = ReadEscapedChar(state, read);
          if (!error.isEmpty()) break;
          pending += read;
          // In "mode=1" as an argument the name "mode" goes to NamedParam and the scan starts
          // afresh for the value. Outside a call ParentFunction is not set, and '=' stays part of
          // the name.
          if (part.ParentFunction && pending.endsWith(u'=')) {
            part.NamedParam = pending.chopped(1).trimmed();
            pending.clear();
            state = TState::BetweenTokens;
            // A name holds the separator that was not chosen only as an ordinary character,
            // which the canonical text, written with ',', could not keep.
            if (part.NamedParam.contains(u',') || part.NamedParam.contains(u';'))
              error = QStringLiteral("Wrong argument name=") + QuotedExcerpt(part.NamedParam);
          } else if (IsLast()) {
            apply(TApplyForm::NoOperand);
          }
          if (error.isEmpty()) ++pos_;
          break;
        }
        // 12: anything else between tokens is skipped.
        ++pos_;
        break;
      }
    }
  }
  CompletePart(part, token, outermost);
  return error;
}

QString TFormulaParser::ApplyPendingName(TFormula& part, const QString& pendingName,
                                         TApplyForm form, bool outermost) {
  // The pending name may carry the blanks that were read after it, as in "EndsWith ", so it is
  // trimmed before the lookup.
  const QString name = pendingName.trimmed();
  const TFormulaFunc* entry = catalogue_.GetFuncByName(name);
  if (!entry) return QStringLiteral("Wrong function name=") + QuotedExcerpt(name);

  auto created = std::make_unique<TFormulaFunc>();
  TFormulaFunc* node = created.get();
  node->Definition = entry;
  // The part owns the call before its arguments are parsed. node stays valid because the object
  // lives on the heap, even if Functions grows; after an error the half-built call remains in the
  // part.
  part.Functions.push_back(std::move(created));
  if (outermost && reuseFirstCall_ && !firstOutermostCall_) firstOutermostCall_ = node;

  const bool takesArguments = !entry->Params.empty() || entry->IsVariadic;
  const auto newArgument = [node] {
    auto argument = std::make_unique<TFormula>();
    // Must be set before the argument is parsed, since ParsePart uses it to recognise "name=".
    argument->ParentFunction = node;
    return argument;
  };

  switch (form) {
    case TApplyForm::ArgumentList: {
      const qsizetype opening = pos_;
      const qsizetype length = text_.size();
      do {
        ++pos_;  // past the parenthesis or the separator
        auto argument = newArgument();
        const QString error = ParsePart(*argument, false, false);
        if (!error.isEmpty()) return error;
        const int count = static_cast<int>(node->Args.size());
        const QString countError = ArgumentCountError(*entry, count, *argument);
        if (!countError.isEmpty()) return countError;
        // An entry without parameters still has the text in its parentheses parsed, so that pos_
        // reaches the ')'; the resulting part is then dropped. "Trim()" keeps one empty argument,
        // the same as "Trim" without parentheses.
        if (takesArguments) node->Args.push_back(std::move(argument));
      } while (pos_ <= length && At(pos_) != u')');
      if (pos_ > length) {
        // Brings pos_ back onto the last character, so that the reported position lies inside the
        // text.
        pos_ = length;
        return QStringLiteral("Unclosed parenthesis=") + QuotedExcerpt(text_.mid(opening - 1));
      }
      ++pos_;  // past the closing parenthesis
      break;
    }
    case TApplyForm::Operand:
    case TApplyForm::NoOperand:
      // If the entry takes no arguments, pos_ is left alone and the enclosing part reads the
      // character there.
      if (takesArguments) {
        auto argument = newArgument();
        if (form == TApplyForm::Operand) {
          const QString error = ParsePart(*argument, true, false);
          if (!error.isEmpty()) return error;
        }
        const QString countError = ArgumentCountError(*entry, 0, *argument);
        if (!countError.isEmpty()) return countError;
        node->Args.push_back(std::move(argument));
      }
      break;
  }
  return {};
}

// Runs once at the end of each scanned part, also after an error, when the token may be
// incomplete.
void TFormulaParser::CompletePart(TFormula& part, const QString& token, bool outermost) const {
  // A leading + or - with a plain operand is the sign of that operand.
  if (part.InitValueType == ptEmpty && !part.Functions.empty() && !(outermost && reuseFirstCall_)) {
    TFormulaFunc& first = *part.Functions.front();
    const bool isSign =
        first.Definition == catalogue_.Add || first.Definition == catalogue_.Subtract;
    if (isSign && first.Args.size() == 1) {
      const TFormula& operand = *first.Args.front();
      // "-5+2" becomes the value 5 with sign -1 followed by the call + 2. "-(5+2)" stays a call,
      // because its operand has calls of its own.
      if (operand.InitValueType != ptEmpty && operand.Functions.empty()) {
        part.InitValue = operand.InitValue;
        part.InitValueType = operand.InitValueType;
        // Signs multiply: -(-5) is 5.
        part.InitValueSign =
            (first.Definition == catalogue_.Subtract ? -1 : 1) * operand.InitValueSign;
        // Erasing destroys the call together with its operand, so value, type and sign have to be
        // copied before this.
        part.Functions.erase(part.Functions.begin());
        return;
      }
    }
  }
  switch (part.InitValueType) {
    case ptString:
    case ptParam:
      part.InitValue = token;
      break;
    case ptFloat:
      part.InitValue = StrToFloatLenient(token, false);
      break;
    case ptBoolean:
      // The literal was recognised without regard to case, so it is compared the same way here;
      // "TRUE" gives true.
      part.InitValue = token.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      break;
    case ptDate: {
      TDateTime dayCount = 0;
      if (!TryLocaleTextToDateTime(token, dayCount)) dayCount = TextToDateTime(token, false);
      QVariant date;
      if (MakeDateValue(dayCount, date)) part.InitValue = date;
      break;
    }
    default:
      break;
  }
}

}  // namespace kp
