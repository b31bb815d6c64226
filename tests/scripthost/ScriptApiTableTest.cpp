// The rules of the script API's table that the engines' bindings rely on: a row's arguments are
// the parameters of its Pascal declaration (count, types, var parameters, result), JavaScript's
// argument counts and result forms fit the row's arguments, and names and places are unique.
#include "scripthost/ScriptApiTable.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace kp {
namespace {

using K = TScriptValueKind;

struct TDeclaredParameter {
  QString type;  // lower case
  bool isVar = false;
};

// "(a, b: integer; var c: string): variant;" gives a and b of integer and the var c of string,
// with the result type "variant" (empty for a procedure's declaration).
std::vector<TDeclaredParameter> DeclaredParameters(const QString& declaration, QString& result) {
  std::vector<TDeclaredParameter> parameters;
  QString rest = declaration;
  const qsizetype open = declaration.indexOf(u'(');
  const qsizetype close = declaration.lastIndexOf(u')');
  if (open >= 0 && close > open) {
    for (const QString& group : declaration.mid(open + 1, close - open - 1).split(u';')) {
      if (group.trimmed().isEmpty()) continue;
      QString names = group.section(u':', 0, 0).trimmed();
      const QString type = group.section(u':', 1).trimmed().toLower();
      const bool isVar = names.startsWith(QLatin1String("var "), Qt::CaseInsensitive);
      if (isVar) names = names.mid(4);
      for (qsizetype n = names.split(u',', Qt::SkipEmptyParts).size(); n > 0; --n)
        parameters.push_back({type, isVar});
    }
    rest = declaration.mid(close + 1);
  }
  result = rest.contains(u':') ? rest.section(u':', 1).remove(u';').trimmed().toLower() : QString();
  return parameters;
}

// The Pascal types an argument or result of the kind may be declared as.
QStringList PascalTypesOf(K kind) {
  switch (kind) {
    case K::Text:
      return {"string", "variant"};  // a variant parameter read as its text
    case K::Integer:
      return {"integer"};
    case K::Float:
      return {"double"};
    case K::Boolean:
      return {"boolean"};
    case K::Variant:
      return {"variant", "array of const"};
    case K::TextList:
      return {"tstringlist"};
    case K::Records:
      return {"tlistofrecords"};
    case K::Routine:
      return {"tinputcallbackproc", "tselectcallbackproc"};
    case K::None:
      return {"", "variant"};  // a procedure, or a function whose result is unassigned
  }
  return {};
}

bool IsScalar(K kind) {
  return kind == K::Text || kind == K::Integer || kind == K::Float || kind == K::Boolean;
}

TEST(ScriptApiTableTest, PascalRowsMatchTheirDeclarations) {
  int rows = 0;
  for (const TScriptApiFunction& f : ScriptApiFunctions()) {
    if (f.Pascal.Name == nullptr) continue;
    ++rows;
    const std::string name = f.Pascal.Name;
    QString result;
    const std::vector<TDeclaredParameter> declared =
        DeclaredParameters(QString::fromLatin1(f.Pascal.Declaration), result);
    ASSERT_EQ(int(declared.size()), f.PascalArgCount()) << name;
    EXPECT_EQ(f.Pascal.IsFunction, !result.isEmpty()) << name;
    EXPECT_TRUE(PascalTypesOf(f.Result).contains(result)) << name << ": " << result.toStdString();
    int index = 0;
    for (const TScriptApiArg& arg : f.Args) {
      if (arg.Languages == TScriptArgLanguages::JavaScriptOnly) continue;
      const TDeclaredParameter& parameter = declared[std::size_t(index++)];
      EXPECT_TRUE(PascalTypesOf(arg.Kind).contains(parameter.type))
          << name << " argument " << index << ": " << parameter.type.toStdString();
      // What the call writes back into a plain value needs a var parameter, and only that.
      if (IsScalar(arg.Kind)) {
        EXPECT_EQ(parameter.isVar, arg.Flow != TScriptArgFlow::In) << name << " " << index;
      }
    }
  }
  EXPECT_EQ(rows, 63);  // and the engine's own JSONParse
}

TEST(ScriptApiTableTest, JavaScriptRowsFitTheirArguments) {
  int rows = 0;
  for (const TScriptApiFunction& f : ScriptApiFunctions()) {
    const TScriptApiJavaScript& js = f.JavaScript;
    if (js.Name == nullptr) continue;
    ++rows;
    const std::string name = js.Name;
    const bool intoList = js.Result == TJsResult::ResultIntoListArg;
    const bool rest = std::any_of(f.Args.begin(), f.Args.end(), [](const TScriptApiArg& arg) {
      return arg.JsAccepts == TJsAccepts::Rest;
    });
    EXPECT_TRUE(js.MinArgs <= f.JavaScriptArgCount() + (intoList ? 1 : 0) || rest) << name;
    EXPECT_EQ(js.MinArgs == 0, QString::fromLatin1(js.CountMessage).isEmpty()) << name;
    EXPECT_TRUE(!intoList || f.Result == K::Records) << name;
    const auto written = std::find_if(f.Args.begin(), f.Args.end(), [](const TScriptApiArg& arg) {
      return arg.Flow != TScriptArgFlow::In;
    });
    // The answer made of a written argument: a plain value or a text list.
    if (js.Result == TJsResult::OutArg || js.Result == TJsResult::OutArgAndResult) {
      ASSERT_NE(written, f.Args.end()) << name;
      EXPECT_NE(written->Kind, K::Records) << name;
    }
    for (const TScriptApiArg& arg : f.Args) {
      if (arg.Languages == TScriptArgLanguages::PascalOnly) continue;
      // JavaScript has no floats of their own and passes no routines.
      EXPECT_NE(arg.Kind, K::Float) << name;
      EXPECT_NE(arg.Kind, K::Routine) << name;
      // A plain value the call writes reaches JavaScript only as the call's answer.
      if (arg.Kind != K::Records && arg.Flow != TScriptArgFlow::In) {
        EXPECT_TRUE(&arg == &*written && js.Result == TJsResult::OutArg) << name;
      }
    }
  }
  EXPECT_EQ(rows, 61);  // and the engine's own checkForInterrupt
}

TEST(ScriptApiTableTest, EveryRowHasACallAndANameUniqueInItsLanguage) {
  QSet<QString> pascal;
  QSet<QString> javaScript;
  QSet<int> places;
  for (const TScriptApiFunction& f : ScriptApiFunctions()) {
    EXPECT_NE(f.Call, nullptr);
    ASSERT_TRUE(f.Pascal.Name || f.JavaScript.Name);
    if (f.Pascal.Name) {
      const QString name = QString::fromLatin1(f.Pascal.Name).toLower();
      EXPECT_FALSE(pascal.contains(name)) << f.Pascal.Name;
      pascal.insert(name);
    }
    if (f.JavaScript.Name) {
      EXPECT_FALSE(javaScript.contains(QString::fromLatin1(f.JavaScript.Name)))
          << f.JavaScript.Name;
      javaScript.insert(QString::fromLatin1(f.JavaScript.Name));
      EXPECT_FALSE(places.contains(f.JavaScript.Place)) << f.JavaScript.Name;
      places.insert(f.JavaScript.Place);
    }
  }
  // The places of `kestrelpad`'s functions count from 0 and leave one for the engine's own
  // checkForInterrupt.
  for (const int place : places) EXPECT_TRUE(place >= 0 && place <= places.size()) << place;
}

}  // namespace
}  // namespace kp
