/*
 * Implements the string list behind the script classes TStrings and TStringList: storing lines,
 * converting them to and from plain or delimited text, sorted insertion and name/value lookup. The
 * TPascalStringList methods work directly on items, and the registration at the end wraps them in
 * lambdas that fetch the object, check script indexes and count work. NameAt and ValueAt do not
 * check their index, so callers must do it first. Searching, sorting and sorted insertion share
 * the case rule in Compare and Equal, which the caseSensitive field selects.
 */
#include "platform/pascal/PascalStringList.h"

#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalLimits.h"

#include <algorithm>
#include <bit>

namespace kp {

namespace {

// A call on a nil object becomes a script error here instead of a null dereference in the method.
TPascalStringList& ListOf(TPascalCall& c) {
  auto* list = c.SelfAs<TPascalStringList>();
  if (!list)
    throw EPascalError(QStringLiteral("Access violation: the object is nil"),
                       QStringLiteral("Exception"));
  return *list;
}

// Operations that walk the whole list count one character of work per line.
TPascalStringList& WalkedListOf(TPascalCall& c) {
  TPascalStringList& list = ListOf(c);
  c.AddWork(list.items.size());
  return list;
}

// With three lines, 0 to 2 are valid, and allowEnd also admits 3, the position just behind the
// last line. The comparison is done in 64 bits before narrowing, so 4294967296 is refused rather
// than wrapping to 0.
int CheckedIndex(const TPascalStringList& list, qint64 index, bool allowEnd = false) {
  const qint64 limit = list.items.size() + (allowEnd ? 1 : 0);
  if (index < 0 || index >= limit)
    throw EPascalError(QStringLiteral("List index out of bounds (%1)").arg(index),
                       QStringLiteral("EStringListError"));
  return static_cast<int>(index);
}

}  // namespace

// Every line gets a CR LF, the last one included: "a" and "bc" give 7 characters. The length is
// added up first so that the limit is checked before the text is built.
QString TPascalStringList::Text() const {
  qint64 length = 0;
  for (const QString& line : items) length += line.size() + 2;
  CheckPascalTextLength(length);
  QString text;
  text.reserve(length);
  for (const QString& line : items) text += line + QStringLiteral("\r\n");
  return text;
}

// Accepts CR, LF and CR LF as line ends, even mixed. A break at the very end opens no further
// line, so the result of Text reads back as the same lines if none of them contains a break. "a",
// two CR LF pairs and "b" give three lines, the middle one empty. An empty text gives an empty
// list.
void TPascalStringList::SetText(const QString& text) {
  items.clear();
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      CheckPascalElementCount(items.size() + 1);
      items << text.mid(start, i - start);
      // Skips the LF of a CR LF pair, which would otherwise count as a second break and add an
      // empty line.
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  if (start < n) items << text.mid(start);
  // Sorting only reorders: equal lines in the text are kept, whereas Add drops them in a sorted
  // list.
  if (sorted) Sort();
}

// Quotes an item only if it contains the delimiter, the quote character or, when not strict, a
// space or control character. Quotes inside are doubled: the items a b and c"d become "a b","c""d"
// with a comma as delimiter.
QString TPascalStringList::DelimitedText(QChar delim, QChar quote, bool strict) const {
  QString out;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString& item = items[i];
    // A single empty item is written as a pair of quotes; without them the result would be the
    // same empty text as for an empty list.
    bool needsQuote = item.isEmpty() && items.size() == 1;
    for (QChar c : item)
      if (c == delim || c == quote || (!strict && c.unicode() <= ' ')) needsQuote = true;
    if (i > 0) out += delim;
    if (needsQuote) {
      QString doubled = item;
      doubled.replace(quote, QString(quote) + quote);
      out += quote + doubled + quote;
    } else {
      out += item;
    }
    // Checked after each item, so a result that grows too long is noticed at the item that crosses
    // the limit.
    CheckPascalTextLength(out.size());
  }
  return out;
}

// Reverses DelimitedText. When not strict, blanks separate items just as the delimiter does: a b,
// "c,d" gives a, b and c,d. When strict, blanks belong to the items. Two delimiters in a row
// enclose an empty item, so a,,b gives three.
void TPascalStringList::SetDelimitedText(const QString& text, QChar delim, QChar quote,
                                         bool strict) {
  items.clear();
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto isBlank = [&](QChar c) { return !strict && c.unicode() <= ' '; };
  while (i < n && isBlank(text[i])) ++i;
  while (i < n) {
    // Each pass consumes at least one character, be it a quote, item text or the delimiter below,
    // so the loop ends for any input.
    QString item;
    if (text[i] == quote) {
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          // A doubled quote stands for one quote character and the item goes on; a single one
          // closes the item. If the closing quote is missing, the item runs to the end of the
          // text.
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != delim && !isBlank(text[i])) item += text[i++];
    }
    CheckPascalElementCount(items.size() + 1);
    items << item;
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == delim) {
      ++i;
      while (i < n && isBlank(text[i])) ++i;
      // A delimiter at the end still announces an item, so "a," gives a and an empty one. The main
      // loop would not add it, since no text is left.
      if (i >= n) items << QString();
    }
  }
  if (sorted) Sort();
}

// Must follow the same case rule as Compare, because Add locates a position with one and
// recognises a duplicate with the other.
bool TPascalStringList::Equal(const QString& a, const QString& b) const {
  return a.compare(b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int TPascalStringList::Compare(const QString& a, const QString& b) const {
  return a.compare(b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// An unsorted list appends. A sorted one finds the first line not less than the text by binary
// search, which relies on items already being in Compare order. If that line is equal, nothing is
// inserted and its index is returned: with apple and Pear, ignoring case, PEAR returns 1 and
// leaves the list as it is, while fig is inserted at 1.
int TPascalStringList::Add(const QString& text) {
  CheckPascalElementCount(items.size() + 1);
  if (!sorted) {
    items << text;
    return static_cast<int>(items.size() - 1);
  }
  const auto it =
      std::lower_bound(items.begin(), items.end(), text,
                       [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
  if (it != items.end() && Equal(*it, text)) return static_cast<int>(it - items.begin());
  const int index = static_cast<int>(it - items.begin());
  items.insert(index, text);
  return index;
}

// Scans from the start even in a sorted list, so it does not depend on the order and returns the
// first match, or -1.
int TPascalStringList::IndexOf(const QString& text) const {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (Equal(items[i], text)) return static_cast<int>(i);
  return -1;
}

// Only the text before the first separator is compared, by the list's case rule. Lines without a
// separator never match, not even for an empty name.
int TPascalStringList::IndexOfName(const QString& name) const {
  for (qsizetype i = 0; i < items.size(); ++i) {
    const qsizetype sep = items[i].indexOf(nameValueSeparator);
    if (sep >= 0 && Equal(items[i].left(sep), name)) return static_cast<int>(i);
  }
  return -1;
}

QString TPascalStringList::NameAt(int index) const {
  const QString& item = items[index];
  const qsizetype sep = item.indexOf(nameValueSeparator);
  return sep >= 0 ? item.left(sep) : QString();
}

// Splits at the first separator only, so path=a=b has the value a=b. A line without a separator
// has an empty value.
QString TPascalStringList::ValueAt(int index) const {
  const QString& item = items[index];
  const qsizetype sep = item.indexOf(nameValueSeparator);
  return sep >= 0 ? item.mid(sep + 1) : QString();
}

// The sort is stable: lines that differ only in case keep their relative order when case is
// ignored.
void TPascalStringList::Sort() {
  std::stable_sort(items.begin(), items.end(),
                   [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
}

// The methods and properties are registered on TStrings, and TStringList adds only the
// constructor. In indexed properties argument 0 is the index or name and argument 1 the new value;
// in plain ones the new value is argument 0. Procedures and setters return an empty TPascalValue.
void RegisterPascalStringListClasses(TPascalLibrary& library) {
  TPascalClass* strings = library.AddClass(QStringLiteral("TStrings"), QString(), nullptr);
  TPascalClass* list =
      library.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"), nullptr);
  list->AddConstructor(QStringLiteral("constructor Create;"), [](TPascalCall& c) {
    return TPascalValue::FromObject(std::make_shared<TPascalStringList>(c.ConstructedClass()));
  });
  strings->AddMethod(QStringLiteral("function Add(const S: string): Integer;"),
                     [](TPascalCall& c) { return TPascalValue(ListOf(c).Add(c.StringArg(0))); });
  strings->AddMethod(QStringLiteral("procedure Append(const S: string);"), [](TPascalCall& c) {
    ListOf(c).Add(c.StringArg(0));
    return TPascalValue();
  });
  strings->AddMethod(QStringLiteral("procedure Insert(Index: Integer; const S: string);"),
                     [](TPascalCall& c) {
                       TPascalStringList& l = WalkedListOf(c);
                       CheckPascalElementCount(l.items.size() + 1);
                       // Passing true admits an index equal to Count, which appends the line.
                       l.items.insert(CheckedIndex(l, c.IntArg(0), true), c.StringArg(1));
                       return TPascalValue();
                     });
  strings->AddMethod(QStringLiteral("procedure Delete(Index: Integer);"), [](TPascalCall& c) {
    TPascalStringList& l = WalkedListOf(c);
    l.items.removeAt(CheckedIndex(l, c.IntArg(0)));
    return TPascalValue();
  });
  strings->AddMethod(QStringLiteral("procedure Clear;"), [](TPascalCall& c) {
    ListOf(c).items.clear();
    return TPascalValue();
  });
  strings->AddMethod(
      QStringLiteral("procedure Exchange(Index1, Index2: Integer);"), [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        // Both indexes are checked before the swap, so a bad one leaves the list unchanged.
        l.items.swapItemsAt(CheckedIndex(l, c.IntArg(0)), CheckedIndex(l, c.IntArg(1)));
        return TPascalValue();
      });
  strings->AddMethod(
      QStringLiteral("function IndexOf(const S: string): Integer;"),
      [](TPascalCall& c) { return TPascalValue(WalkedListOf(c).IndexOf(c.StringArg(0))); });
  strings->AddMethod(
      QStringLiteral("function IndexOfName(const Name: string): Integer;"),
      [](TPascalCall& c) { return TPascalValue(WalkedListOf(c).IndexOfName(c.StringArg(0))); });
  strings->AddMethod(
      QStringLiteral("procedure AddStrings(Strings: TStrings);"), [](TPascalCall& c) {
        TPascalStringList& l = WalkedListOf(c);
        if (const auto* other = dynamic_cast<const TPascalStringList*>(c.Arg(0).Object())) {
          c.AddWork(other->items.size());
          // Iterates over a copy because the argument may be this very list, and Add would then
          // change the container under the loop. Adding an unsorted list of two lines to itself
          // gives four.
          for (const QString& s : QStringList(other->items)) l.Add(s);
        }
        return TPascalValue();
      });
  strings->AddMethod(QStringLiteral("procedure Assign(Source: TStrings);"), [](TPascalCall& c) {
    TPascalStringList& l = ListOf(c);
    const auto* other = dynamic_cast<const TPascalStringList*>(c.Arg(0).Object());
    // Takes over only the lines; delimiter, quote character, sorting and case rule stay those of
    // the target. If the cast gives null, the list is emptied.
    l.items = other ? other->items : QStringList();
    c.AddWork(l.items.size());
    // The source may be unordered or sorted by another case rule, so the lines are put in this
    // list's order.
    if (l.sorted) l.Sort();
    return TPascalValue();
  });
  strings->AddMethod(QStringLiteral("procedure Sort;"), [](TPascalCall& c) {
    TPascalStringList& l = WalkedListOf(c);
    // Approximates the comparisons of a sort: 1000 lines have a bit width of 10, which adds 10000
    // to the 1000 already counted by WalkedListOf. An empty list adds 0.
    c.AddWork(l.items.size() * std::bit_width(static_cast<quint64>(l.items.size())));
    l.Sort();
    return TPascalValue();
  });
  strings->AddMethod(QStringLiteral("function Find(const S: string; var Index: Integer): Boolean;"),
                     [](TPascalCall& c) {
                       TPascalStringList& l = WalkedListOf(c);
                       const QString s = c.StringArg(0);
                       // Stops at the first line not less than the text, so the answer is
                       // meaningful only for an ordered list. Index is set even without a match
                       // and is then the place to insert: looking for b in a, c sets 1 and returns
                       // False.
                       int i = 0;
                       while (i < l.items.size() && l.Compare(l.items[i], s) < 0) ++i;
                       c.SetArg(1, TPascalValue(i));
                       return TPascalValue(i < l.items.size() && l.Equal(l.items[i], s));
                     });
  strings->AddProperty(QStringLiteral("property Count: Integer"), [](TPascalCall& c) {
    return TPascalValue(static_cast<qint64>(ListOf(c).items.size()));
  });
  strings->AddProperty(
      QStringLiteral("property Strings[Index: Integer]: string; default"),
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        return TPascalValue(l.items[CheckedIndex(l, c.IntArg(0))]);
      },
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        l.items[CheckedIndex(l, c.IntArg(0))] = c.StringArg(1);
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property Text: string"),
      [](TPascalCall& c) { return TPascalValue(ListOf(c).Text()); },
      [](TPascalCall& c) {
        ListOf(c).SetText(c.StringArg(0));
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property CommaText: string"),
      [](TPascalCall& c) {
        // CommaText has a fixed comma, double quote and non-strict mode, whatever the list's own
        // delimiter settings are.
        return TPascalValue(ListOf(c).DelimitedText(QLatin1Char(','), QLatin1Char('"'), false));
      },
      [](TPascalCall& c) {
        ListOf(c).SetDelimitedText(c.StringArg(0), QLatin1Char(','), QLatin1Char('"'), false);
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property DelimitedText: string"),
      [](TPascalCall& c) {
        const TPascalStringList& l = ListOf(c);
        // The settings are read at the moment of conversion, so a script has to set Delimiter,
        // QuoteChar and StrictDelimiter before it uses this property.
        return TPascalValue(l.DelimitedText(l.delimiter, l.quoteChar, l.strictDelimiter));
      },
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        l.SetDelimitedText(c.StringArg(0), l.delimiter, l.quoteChar, l.strictDelimiter);
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property Delimiter: Char"),
      [](TPascalCall& c) { return TPascalValue::FromChar(ListOf(c).delimiter); },
      [](TPascalCall& c) {
        ListOf(c).delimiter = c.Arg(0).AsChar();
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property QuoteChar: Char"),
      [](TPascalCall& c) { return TPascalValue::FromChar(ListOf(c).quoteChar); },
      [](TPascalCall& c) {
        ListOf(c).quoteChar = c.Arg(0).AsChar();
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property NameValueSeparator: Char"),
      [](TPascalCall& c) { return TPascalValue::FromChar(ListOf(c).nameValueSeparator); },
      [](TPascalCall& c) {
        // The stored lines are not rewritten: after a change from = to a colon, the line a=1 no
        // longer has a name.
        ListOf(c).nameValueSeparator = c.Arg(0).AsChar();
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property StrictDelimiter: Boolean"),
      [](TPascalCall& c) { return TPascalValue(ListOf(c).strictDelimiter); },
      [](TPascalCall& c) {
        ListOf(c).strictDelimiter = c.BoolArg(0);
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property Sorted: Boolean"),
      [](TPascalCall& c) { return TPascalValue(ListOf(c).sorted); },
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        l.sorted = c.BoolArg(0);
        // Add's binary search needs ordered lines, so switching the flag on sorts at once.
        // Duplicates already present stay, and switching it off keeps the current order.
        if (l.sorted) l.Sort();
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property CaseSensitive: Boolean"),
      [](TPascalCall& c) { return TPascalValue(ListOf(c).caseSensitive); },
      [](TPascalCall& c) {
        ListOf(c).caseSensitive = c.BoolArg(0);
        return TPascalValue();
      });
  strings->AddProperty(QStringLiteral("property Names[Index: Integer]: string"),
                       [](TPascalCall& c) {
                         TPascalStringList& l = ListOf(c);
                         return TPascalValue(l.NameAt(CheckedIndex(l, c.IntArg(0))));
                       });
  strings->AddProperty(
      QStringLiteral("property ValueFromIndex[Index: Integer]: string"),
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        return TPascalValue(l.ValueAt(CheckedIndex(l, c.IntArg(0))));
      },
      [](TPascalCall& c) {
        TPascalStringList& l = ListOf(c);
        const int i = CheckedIndex(l, c.IntArg(0));
        // The name part is kept and the rest replaced. A line without a separator has no name, so
        // setting abc to 1 gives =1.
        l.items[i] = l.NameAt(i) + l.nameValueSeparator + c.StringArg(1);
        return TPascalValue();
      });
  strings->AddProperty(
      QStringLiteral("property Values[const Name: string]: string"),
      [](TPascalCall& c) {
        TPascalStringList& l = WalkedListOf(c);
        const int i = l.IndexOfName(c.StringArg(0));
        // An unknown name and a name with an empty value both read as an empty text; IndexOfName
        // tells them apart.
        return TPascalValue(i >= 0 ? l.ValueAt(i) : QString());
      },
      [](TPascalCall& c) {
        TPascalStringList& l = WalkedListOf(c);
        const QString name = c.StringArg(0);
        const QString value = c.StringArg(1);
        const int i = l.IndexOfName(name);
        // Assigning an empty value removes the first line with that name, and does nothing if
        // there is none.
        if (value.isEmpty()) {
          if (i >= 0) l.items.removeAt(i);
        } else if (i >= 0) {
          // The line is rebuilt with the name as the caller spelled it: when case is ignored,
          // setting key to 2 turns Key=1 into key=2.
          l.items[i] = name + l.nameValueSeparator + value;
        } else {
          // Going through Add puts a new pair in its place in a sorted list and applies the
          // element limit.
          l.Add(name + l.nameValueSeparator + value);
        }
        return TPascalValue();
      });
}

}  // namespace kp
