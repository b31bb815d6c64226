/*
 * Checks how a command line is split into a command, options, print options and positional
 * arguments. Each case is parsed into a fresh TParsedArgs, so nothing carries over. The first
 * argument may be the command; after that a leading dash starts an option, which takes the next
 * argument as its value unless that one starts with a dash too. What is left over is positional,
 * and --printOptions gathers name=value pieces into a list of its own.
 */
#include "model/requests/ParsedArgs.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TParsedArgs Parse(const QStringList& args) {
  TParsedArgs parsed;
  parsed.ParseCommandLine(args);
  return parsed;
}

TEST(ParsedArgsTest, CommandWordForms) {
  struct Case {
    QStringList args;
    const char* command;
  };
  // A first argument loses one leading dash and becomes the command. With two dashes it is an
  // option instead, and "pr" is too short to be a command, so both leave Command empty.
  const Case cases[] = {
      {{"print", "--label", "Box"}, "print"},
      {{"-print", "-label", "Box"}, "print"},
      {{"-simulatePrint"}, "simulatePrint"},
      {{"/data/Labels/Box.kplabel"}, "/data/Labels/Box.kplabel"},
      {{"pr", "--label", "Box"}, ""},
      {{"--print", "--label", "Box"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Parse(c.args).Command, QString::fromLatin1(c.command))
        << c.args.join(' ').toStdString();
}

TEST(ParsedArgsTest, OptionValuesInEachWrittenForm) {
  struct Case {
    QStringList args;
    const char* name;
    const char* value;
  };
  // The inline form is split at "=" and only the first piece after the name is kept, so
  // "--label=Box=2" gives "Box". In "--copies -5" the -5 looks like another option, so copies
  // becomes "true"; a negative value needs "--copies=-5". A lone "-" or "--=x" yields an option
  // with an empty name.
  const Case cases[] = {
      {{"print", "--label", "Box", "--printQuantity", "5"}, "printQuantity", "5"},
      {{"print", "--label", "Box"}, "label", "Box"},
      {{"-print", "-label", "Box"}, "label", "Box"},
      {{"print", "--label=Box"}, "label", "Box"},
      {{"print", "--label=Box=2"}, "label", "Box"},
      {{"print", "--label="}, "label", ""},
      {{"print", "-simulatePrint", "-label", "Box"}, "simulatePrint", "true"},
      {{"print", "--copies", "-5"}, "copies", "true"},
      {{"print", "--copies=-5"}, "copies", "-5"},
      {{"--print"}, "print", "true"},
      {{"--print", "Box"}, "print", "Box"},
      {{"print", "--=x"}, "", "x"},
      {{"print", "-", "y"}, "", "y"},
      {{"print", "--LABEL", "X", "--label", "Y"}, "label", "Y"},
      {{"print", "-printOptions", "{\"copies\":2}"}, "printOptions", "{\"copies\":2}"},
  };
  for (const auto& c : cases) {
    const TParsedArgs parsed = Parse(c.args);
    const QString context = c.args.join(' ');
    // Tells an option with an empty value, as in "--label=", from one that is absent.
    ASSERT_TRUE(parsed.Options.Contains(QString::fromLatin1(c.name))) << context.toStdString();
    EXPECT_EQ(parsed.Options.Value(QString::fromLatin1(c.name)), QString::fromLatin1(c.value))
        << context.toStdString();
  }
}

TEST(ParsedArgsTest, LaterOptionReplacesEarlierWhateverItsCase) {
  const TParsedArgs parsed = Parse({"print", "--LABEL", "X", "--label", "Y"});
  // Names are compared without case, so LABEL and label share one entry and the last value stays.
  EXPECT_EQ(parsed.Options.Count(), 1);
  EXPECT_EQ(parsed.Options.Value("Label"), "Y");
}

TEST(ParsedArgsTest, PrintOptionsAfterDoubleDashName) {
  // After the double-dash name, pieces are collected until the next argument with a dash.
  // "skipped" has no "=" and is dropped; it does not turn into a positional argument.
  const TParsedArgs parsed =
      Parse({"print", "--printOptions", "Copies=2", "Landscape=true", "skipped", "--label", "Box"});
  EXPECT_EQ(parsed.PrintOptions.Count(), 2);
  EXPECT_EQ(parsed.PrintOptions.Value("copies"), "2");
  EXPECT_EQ(parsed.PrintOptions.Value("LANDSCAPE"), "true");
  // Keys are stored in lower case, whatever was typed.
  EXPECT_EQ(parsed.PrintOptions.Keys(), QStringList({"copies", "landscape"}));
  EXPECT_EQ(parsed.Options.Value("label"), "Box");
  EXPECT_FALSE(parsed.Options.Contains("printOptions"));
  EXPECT_TRUE(parsed.PositionalArgs.isEmpty());
}

TEST(ParsedArgsTest, PrintOptionsPiecesInOneArgument) {
  // One quoted argument is split at spaces, and the doubled space adds no entry. "c=1=2" has two
  // "=" signs and is dropped, which leaves a and b.
  const TParsedArgs quoted = Parse({"print", "--printOptions", "a=1  b=2 c=1=2"});
  EXPECT_EQ(quoted.PrintOptions.Count(), 2);
  EXPECT_EQ(quoted.PrintOptions.Value("a"), "1");
  EXPECT_EQ(quoted.PrintOptions.Value("b"), "2");

  // The value is cut at its second "=", leaving a piece without "=".
  const TParsedArgs inlined = Parse({"print", "--printOptions=Copies=2"});
  EXPECT_EQ(inlined.PrintOptions.Count(), 0);
  // The name is still consumed as print options, even though no piece was usable.
  EXPECT_FALSE(inlined.Options.Contains("printOptions"));
}

TEST(ParsedArgsTest, PositionalArgumentsKeepTheirOrder) {
  // "Box" goes to label, so "two" is free and becomes positional. -x is followed by another option
  // and gets "true", -y takes "three", and "pr" is left over.
  const TParsedArgs parsed =
      Parse({"print", "one", "--label", "Box", "two", "-x", "-y", "three", "pr"});
  EXPECT_EQ(parsed.PositionalArgs, QStringList({"one", "two", "pr"}));
  EXPECT_EQ(parsed.Options.Value("x"), "true");
  EXPECT_EQ(parsed.Options.Value("y"), "three");
}

TEST(ParsedArgsTest, TwoCharacterFirstArgumentIsPositional) {
  // The short word is refused as a command but not lost: it moves to the positional arguments, and
  // the option after it is still parsed.
  const TParsedArgs parsed = Parse({"pr", "--label", "Box"});
  EXPECT_TRUE(parsed.Command.isEmpty());
  EXPECT_EQ(parsed.PositionalArgs, QStringList({"pr"}));
}

}  // namespace
}  // namespace kp
