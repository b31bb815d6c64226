/*
 * Looks up members of parsed JSON, converts them to C++ types and parses text through
 * TJSONBuilder. The ReadJSON functions report success and write the value only then, the GetJSON
 * functions return a default, and both raise EJSONError for a missing member when canBeMissing is
 * false. The LenientJSON functions leave the caller's value alone when the member is missing.
 * Lookups by exact key end in JSONMember, and most conversions start from the text of
 * JSONValueText, so a change to either reaches nearly every reader here.
 */
#include "foundation/JsonHelpers.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Conversions.h"
#include "foundation/JsonBuilder.h"
#include "foundation/LogSaver.h"

#include <limits>

namespace kp {

namespace {

// Only trailing null characters go; one in the middle of the text stays.
QString StripNulls(QString text) {
  while (!text.isEmpty() && text.back() == QChar(0)) text.chop(1);
  return text;
}

const Json* FindPair(const Json& obj, const QString& name) {
  return JSONMember(obj, name.toStdString());
}

const Json* MemberOfType(const Json& obj, std::string_view key, Json::value_t type) {
  const Json* member = JSONMember(obj, key);
  return member && member->type() == type ? member : nullptr;
}

constexpr int kMaxNameSearchDepth = 20;

// Searches depth first: a member's name is tested before its value is entered, and its value
// before the next member. A match deep inside an earlier member therefore wins over a direct
// member that comes later. The root is depth 0, and containers below depth 20 are not looked into.
// The pointer refers into root and holds only while root is unchanged.
const Json* FindByName(const Json& root, const QString& name, TJSONNameSearch search, int depth) {
  if (depth > kMaxNameSearchDepth) return nullptr;
  if (root.is_object()) {
    // When only arrays are wanted, a member with the right name but another type is no match, yet
    // its value is still searched.
    for (auto it = root.begin(); it != root.end(); ++it) {
      if ((search == jnsAnyValue || it.value().is_array()) &&
          QString::fromStdString(it.key()).compare(name, Qt::CaseInsensitive) == 0)
        return &it.value();
      if (const Json* found = FindByName(it.value(), name, search, depth + 1)) return found;
    }
  } else if (root.is_array()) {
    for (const Json& element : root)
      if (const Json* found = FindByName(element, name, search, depth + 1)) return found;
  }
  return nullptr;
}

// A text the typed lenient readers refuse is logged and leaves the value.
template <typename T, typename Convert>
bool ConvertOrLog(std::string_view key, const QString& text, T& value, Convert convert) {
  try {
    // The assignment happens only after convert has returned, so an exception leaves the old value
    // in place.
    value = convert(text);
    return true;
  } catch (...) {
    AddToLog(QStringLiteral("Error reading \"%1\": %2")
                 .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                      CurrentExceptionMessage()),
             lmtError);
    return false;
  }
}

// The files a user hands the program (labels, requests) nest at most this deep; deeper text is
// refused with its place. No document of the program comes near it.
constexpr int kMaxJSONDepth = 512;

// Where the text first nests deeper than kMaxJSONDepth (line and column from 1, as the parser
// counts them); false when it never does. Brackets inside strings do not count.
bool FindTooDeepNesting(const std::string& text, int& line, int& column) {
  // This is a plain scan and not a syntax check: unbalanced brackets are left for the parser to
  // refuse.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  line = 1;
  column = 0;
  for (const char c : text) {
    // Columns count bytes of UTF-8, so a two-byte letter moves the column by two.
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    } else if (inString) {
      // The character after a backslash is skipped, so \" does not end the string, while in \\"
      // the second backslash is the escaped one and the quote does end it.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The 513th open bracket is the first one refused, and line and column then point at it.
      if (++depth > kMaxJSONDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

[[noreturn]] void RaiseMissing(const QString& name) {
  throw EJSONError(QStringLiteral("Error: missing ") + name);
}
[[noreturn]] void RaiseImpossible(const QString& name) {
  throw EJSONError(QStringLiteral("impossible to get ") + name);
}
[[noreturn]] void RaiseEmpty(const QString& name) {
  throw EJSONError(QStringLiteral("empty value ") + name);
}

// Text of the pair as the ReadJSON getters see it: empty (and untouched flag) when missing.
bool ReadText(const Json& obj, const QString& name, QString& text, bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return false;
  }
  // A null, object or array has no text, so it counts as present but empty.
  text = StripNulls(JSONValueText(*pair));
  return true;
}

// Text of a value that must not be empty (number and Boolean ReadJSON getters).
bool ReadNonEmptyText(const Json& obj, const QString& name, QString& text, bool canBeMissing) {
  // The result can be ignored: a missing pair leaves the text empty, provided the caller passed it
  // in empty, and the check below covers both cases. When the pair is required, a missing one has
  // already raised "missing" here, so "empty value" is raised only for a pair that exists.
  ReadText(obj, name, text, canBeMissing);
  if (text.isEmpty()) {
    if (!canBeMissing) RaiseEmpty(name);
    return false;
  }
  return true;
}

// The lenient number readers: `fromText(text, raise)` is the lenient conversion of a text,
// `fromNumber(json, value)` takes a JSON number.
template <typename T, typename FromText, typename FromNumber>
bool ReadLenientNumber(const Json& obj, std::string_view key, T& value, TJSONValueRead read,
                       FromText fromText, FromNumber fromNumber) {
  const Json* member = JSONMember(obj, key);
  if (!member) return false;
  // In this mode the member's type does not matter: null, objects and arrays are converted as
  // empty text, and the value is overwritten whenever the member exists.
  if (read == jvrText) {
    value = fromText(JSONValueText(*member), false);
    return true;
  }
  // Otherwise numbers are taken directly, strings are converted with failures logged, and other
  // types return false with the value unchanged.
  if (member->is_number()) return fromNumber(*member, value);
  if (!member->is_string()) return false;
  return ConvertOrLog(key, JSONValueText(*member), value,
                      [&fromText](const QString& text) { return fromText(text, true); });
}

}  // namespace

// Numbers are written as JSON writes them, so the float 1.0 gives "1.0" and not "1". Null, objects
// and arrays give an empty text, which callers cannot tell from an empty string.
QString JSONValueText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return BoolToText(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return QString::fromStdString(value.dump());
    default:
      return {};
  }
}

// Unlike the number getters, this one accepts an empty text: a pair holding "" or null sets the
// value to empty and returns true.
bool ReadJSONStr(const Json& obj, const QString& name, QString& value, bool canBeMissing) {
  QString text;
  if (!ReadText(obj, name, text, canBeMissing)) return false;
  value = text;
  return true;
}

// With canBeMissing, an empty text or one that is no integer is treated like a missing pair:
// false, and the value stays. Without it, each of the three cases raises its own message.
bool ReadJSONInt(const Json& obj, const QString& name, int& value, bool canBeMissing) {
  QString text;
  if (!ReadNonEmptyText(obj, name, text, canBeMissing)) return false;
  int v = 0;
  if (TryStrToInt(text, v)) {
    value = v;
    return true;
  }
  if (!canBeMissing) RaiseImpossible(name);
  return false;
}

bool ReadJSONInt64(const Json& obj, const QString& name, qint64& value, bool canBeMissing) {
  QString text;
  if (!ReadNonEmptyText(obj, name, text, canBeMissing)) return false;
  qint64 v = 0;
  if (TryStrToInt64(text, v)) {
    value = v;
    return true;
  }
  if (!canBeMissing) RaiseImpossible(name);
  return false;
}

// Only a missing or empty pair can return false. Any other text stores whatever the lenient
// conversion returns, and there is no "impossible to get" as in the integer getters.
bool ReadJSONSingle(const Json& obj, const QString& name, float& value, bool canBeMissing) {
  QString text;
  if (!ReadNonEmptyText(obj, name, text, canBeMissing)) return false;
  value = static_cast<float>(StrToFloatLenient(text, false));
  return true;
}

bool ReadJSONDouble(const Json& obj, const QString& name, double& value, bool canBeMissing) {
  QString text;
  if (!ReadNonEmptyText(obj, name, text, canBeMissing)) return false;
  value = StrToFloatLenient(text, false);
  return true;
}

// As with the floating-point getters, a text that is not empty counts as read, whatever the
// lenient conversion makes of it.
bool ReadJSONBool(const Json& obj, const QString& name, bool& value, bool canBeMissing) {
  QString text;
  if (!ReadNonEmptyText(obj, name, text, canBeMissing)) return false;
  value = StrToBoolLenient(text, false);
  return true;
}

// The default stands in for a missing pair only; a pair holding null gives an empty text.
QString GetJSONStr(const Json& obj, const QString& name, const QString& defaultValue,
                   bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return defaultValue;
  }
  return StripNulls(JSONValueText(*pair));
}

// The default also covers a pair whose text is no integer, unless canBeMissing is false, which
// makes that case raise "impossible to get".
int GetJSONInt(const Json& obj, const QString& name, int defaultValue, bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return defaultValue;
  }
  int v = 0;
  if (TryStrToInt(JSONValueText(*pair), v)) return v;
  if (!canBeMissing) RaiseImpossible(name);
  return defaultValue;
}

qint64 GetJSONInt64(const Json& obj, const QString& name, qint64 defaultValue, bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return defaultValue;
  }
  qint64 v = 0;
  if (TryStrToInt64(JSONValueText(*pair), v)) return v;
  if (!canBeMissing) RaiseImpossible(name);
  return defaultValue;
}

// Here the default is for a missing pair only; text that exists goes to the lenient conversion,
// whose result is returned as it is.
float GetJSONSingle(const Json& obj, const QString& name, float defaultValue, bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return defaultValue;
  }
  return static_cast<float>(StrToFloatLenient(JSONValueText(*pair), false));
}

bool GetJSONBool(const Json& obj, const QString& name, bool defaultValue, bool canBeMissing) {
  const Json* pair = FindPair(obj, name);
  if (!pair) {
    if (!canBeMissing) RaiseMissing(name);
    return defaultValue;
  }
  return StrToBoolLenient(JSONValueText(*pair), false);
}

const Json* FindJSONValueByName(const Json& root, const QString& name, TJSONNameSearch search) {
  return FindByName(root, name, search, 0);
}

// A value that is not an object gives nullptr rather than an exception, so callers may pass any
// JSON value. The pointer refers into obj, so changing or destroying obj can invalidate it.
const Json* JSONMember(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const Json* JSONObjectMember(const Json& obj, std::string_view key) {
  return MemberOfType(obj, key, Json::value_t::object);
}

const Json* JSONArrayMember(const Json& obj, std::string_view key) {
  return MemberOfType(obj, key, Json::value_t::array);
}

const Json* JSONStringMember(const Json& obj, std::string_view key) {
  return MemberOfType(obj, key, Json::value_t::string);
}

// A member that is null, an object or an array still counts as found and empties the value; only a
// missing one leaves it unchanged.
bool LenientJSONText(const Json& obj, std::string_view key, QString& value, TJSONTextForm form) {
  const Json* member = JSONMember(obj, key);
  if (!member) return false;
  value = JSONValueText(*member);
  if (form == jtfTrimmed) value = value.trimmed();
  return true;
}

bool LenientJSONBool(const Json& obj, std::string_view key, bool& value, TJSONValueRead read) {
  const Json* member = JSONMember(obj, key);
  if (!member) return false;
  if (read == jvrText) {
    // Numbers go through their text here, while the branches below judge them by value.
    value = StrToBoolLenient(JSONValueText(*member));
  } else if (member->is_boolean()) {
    value = member->get<bool>();
  } else if (member->is_number()) {
    // Read as double so that fractions count too: 0.5 and -1 are true, and 0 and 0.0 are false.
    value = member->get<double>() != 0;
  } else if (member->is_string()) {
    value = StrToBoolLenient(JSONValueText(*member));
  } else {
    return false;
  }
  return true;
}

// A JSON integer outside the int range is refused by JSONNumberToInt: the result is false, the
// value stays and nothing is logged. Only a string that fails to convert leaves a log line.
bool LenientJSONInt(const Json& obj, std::string_view key, int& value, TJSONValueRead read) {
  return ReadLenientNumber(
      obj, key, value, read,
      [](const QString& text, bool raise) { return StrToIntLenient(text, raise); },
      JSONNumberToInt);
}

bool LenientJSONDouble(const Json& obj, std::string_view key, double& value, TJSONValueRead read) {
  return ReadLenientNumber(
      obj, key, value, read,
      [](const QString& text, bool raise) { return StrToFloatLenient(text, raise); },
      [](const Json& number, double& result) {
        result = number.get<double>();
        return true;
      });
}

// False means only that the member is missing; one that exists but cannot be read raises
// EConvertError with its text.
bool StrictJSONInt(const Json& obj, std::string_view key, int& value) {
  QString text;
  if (!LenientJSONText(obj, key, text)) return false;
  if (!TryStrToInt(text, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return true;
}

bool JSONNumberToInt(const Json& number, int& value) {
  qint64 whole = 0;
  // Unsigned must be tested first, because is_number_integer is true for unsigned numbers as well.
  // Read as qint64, 18446744073709551615 would become -1 and pass the range check below.
  if (number.is_number_unsigned()) {
    if (number.get<quint64>() > quint64(std::numeric_limits<int>::max())) return false;
    whole = static_cast<qint64>(number.get<quint64>());
  } else if (number.is_number_integer()) {
    whole = number.get<qint64>();
  } else if (number.is_number()) {
    return TryFloatToInt(number.get<double>(), value);
  } else {
    return false;
  }
  if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(whole);
  return true;
}

void AddJSONStringArray(Json& obj, const QString& name, const QStringList& list) {
  Json array = Json::array();
  for (const QString& text : list) array.push_back(text.toStdString());
  // Replaces a member that already has this name. A null obj becomes an object, while any other
  // type that is not an object makes the library throw.
  obj[name.toStdString()] = std::move(array);
}

void ReadJSONStringArray(const Json& obj, const QString& name, QStringList& list) {
  // Cleared before the lookup, so a missing or non-array member yields an empty list. Elements
  // without text are kept as empty strings, so positions match those of the array.
  list.clear();
  const Json* pair = FindPair(obj, name);
  if (!pair || !pair->is_array()) return;
  for (const Json& element : *pair) list.append(JSONValueText(element));
}

void LenientJSONTrimmedList(const Json& obj, std::string_view key, QStringList& list) {
  const Json* member = JSONMember(obj, key);
  if (!member) return;
  // Cleared only once the member is known to exist: a missing one keeps the caller's list, whereas
  // one that is not an array empties it. Blank elements are dropped, so positions may differ from
  // the array's.
  list.clear();
  if (!member->is_array()) return;
  for (const Json& element : *member) {
    const QString text = JSONValueText(element).trimmed();
    if (!text.isEmpty()) list.append(text);
  }
}

// An empty list, or one of blank lines only, gives [] and not null; " a " and "  " together give
// ["a"].
Json TrimmedListToJSON(const QStringList& list) {
  Json array = Json::array();
  for (const QString& line : list) {
    const QString text = line.trimmed();
    if (!text.isEmpty()) array.push_back(text.toStdString());
  }
  return array;
}

bool ParseJSONText(const QString& text, Json& value, QString& error) {
  // A leading byte-order mark is not part of the JSON text.
  const QString body = WithoutByteOrderMark(text);
  TJSONBuilder builder(kMaxGeneralJSONDepth);
  // Also false when the builder stops at its depth limit, so too deep text gets the same message
  // as a syntax error. The value is assigned only after success.
  if (!Json::sax_parse(body.toStdString(), &builder)) {
    error = QStringLiteral("Error parsing JSON");
    return false;
  }
  value = std::move(builder.Result());
  error.clear();
  return true;
}

bool ParseJSONTextWithReason(const QString& text, Json& value, QString& reason) {
  const QString body = WithoutByteOrderMark(text);
  const std::string bytes = body.toStdString();
  int line = 0;
  int column = 0;
  // Runs before the parser because the builder stops at its depth limit without a message or a
  // position. As a result, too deep nesting is reported even when a syntax error comes earlier in
  // the text.
  if (FindTooDeepNesting(bytes, line, column)) {
    reason = QStringLiteral("line %1, column %2: the text nests deeper than %3 levels")
                 .arg(line)
                 .arg(column)
                 .arg(kMaxJSONDepth);
    return false;
  }
  TJSONBuilder builder(kMaxJSONDepth);
  if (!Json::sax_parse(bytes, &builder)) {
    // The message reads "[json.exception.parse_error.101] parse error at line 1, column 14: ...".
    QString message = QString::fromStdString(builder.ErrorMessage());
    const qsizetype at = message.indexOf(QLatin1String("line "));
    if (at >= 0) {
      message = message.mid(at);
    } else {
      // Messages without a position, such as the one for a number too large for a double, lose
      // only the bracketed identifier; the 2 skips the bracket and the space.
      const qsizetype bracket = message.indexOf(QLatin1String("] "));
      if (bracket >= 0) message = message.mid(bracket + 2);
    }
    reason = message;
    return false;
  }
  value = std::move(builder.Result());
  reason.clear();
  return true;
}

QString JSONReadingError(const QString& typeName, const QString& message) {
  return QStringLiteral("Error reading ") % typeName % QStringLiteral(": ") % message;
}

}  // namespace kp
