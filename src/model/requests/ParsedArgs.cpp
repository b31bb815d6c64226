/*
 * Splits the program's arguments into a command word, options, print options and positional
 * arguments. ParseCommandLine takes the command from the first argument, then walks the rest with
 * one index that each branch moves past what it has consumed. Print options go through
 * ReadPrintOptions into a map of their own. Both maps find names through FoldKey, so lookups
 * ignore case.
 */
#include "model/requests/ParsedArgs.h"

#include <QCoreApplication>

namespace kp {

namespace {

QString FoldKey(const QString& name) { return name.toCaseFolded(); }

bool IsPrintOptionsName(const QString& name) {
  return name.compare(QLatin1String("printOptions"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TCaseInsensitiveMap::Set(const QString& name, const QString& value) {
  const QString key = FoldKey(name);
  auto it = values.find(key);
  // Only the value of an existing entry is replaced: setting "Copies" and then "COPIES" leaves one
  // entry, still listed as "Copies".
  if (it == values.end())
    values.insert(key, TEntry{name, value});
  else
    it->value = value;
}

bool TCaseInsensitiveMap::Contains(const QString& name) const {
  return values.contains(FoldKey(name));
}

QString TCaseInsensitiveMap::Value(const QString& name, const QString& fallback) const {
  auto it = values.constFind(FoldKey(name));
  // The fallback serves missing names only; a stored empty value is returned as empty.
  return it == values.constEnd() ? fallback : it->value;
}

QStringList TCaseInsensitiveMap::Keys() const {
  QStringList keys;
  for (const TEntry& entry : values) keys << entry.name;
  return keys;
}

QStringList TParsedArgs::ParamStrArray() {
  QStringList args = QCoreApplication::arguments();
  // Removing from an empty list is not allowed in Qt, hence the test.
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

void TParsedArgs::ReadPrintOptions(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& piece : pieces) {
    const QStringList parts = piece.split(QLatin1Char('='));
    // Pieces without exactly one "=" are skipped: "copies=2 collate" stores only copies.
    if (parts.size() == 2) PrintOptions.Set(parts[0].toLower(), parts[1]);
  }
}

void TParsedArgs::ParseCommandLine(const QStringList& args) {
  Command.clear();
  const QLatin1String doubleDash("--");
  const QLatin1Char dash('-');
  qsizetype index = 0;
  if (!args.isEmpty()) {
    const QString& first = args.first();
    // "print" and "-print" both give the command "print"; a two-character "-p" is left to the loop
    // as an option.
    if (first.size() > 2 && !first.startsWith(doubleDash)) {
      Command = first.startsWith(dash) ? first.mid(1) : first;
      index = 1;
    }
  }

  const qsizetype count = args.size();
  // An argument starting with a dash is not taken as a value, so "--a --b" sets both to "true".
  auto nextIsValue = [&](qsizetype at) { return at + 1 < count && !args[at + 1].startsWith(dash); };

  while (index < count) {
    const QString& arg = args[index];
    // Tested before the plain "--" form, because an attached value may start with a dash: "--x=-5"
    // stores "-5".
    if (arg.startsWith(doubleDash) && arg.contains(QLatin1Char('='))) {
      const QStringList parts = arg.mid(2).split(QLatin1Char('='));
      const QString name = parts[0];
      const QString value = parts.size() > 1 ? parts[1] : QString();
      if (IsPrintOptionsName(name))
        ReadPrintOptions(value);
      else
        Options.Set(name, value);
      ++index;
    } else if (arg.startsWith(doubleDash)) {
      const QString name = arg.mid(2);
      if (IsPrintOptionsName(name)) {
        ++index;
        // Takes everything up to the next "--" argument, which is left for the outer loop to
        // handle.
        for (; index < count && !args[index].startsWith(doubleDash); ++index)
          if (args[index].contains(QLatin1Char('='))) ReadPrintOptions(args[index]);
        continue;
      }
      if (nextIsValue(index)) {
        Options.Set(name, args[index + 1]);
        index += 2;
      } else {
        Options.Set(name, QStringLiteral("true"));
        ++index;
      }
    } else if (arg.startsWith(dash)) {
      const QString name = arg.mid(1);
      if (nextIsValue(index)) {
        Options.Set(name, args[index + 1]);
        index += 2;
      } else {
        Options.Set(name, QStringLiteral("true"));
        ++index;
      }
    } else {
      PositionalArgs << arg;
      ++index;
    }
  }
}

}  // namespace kp
