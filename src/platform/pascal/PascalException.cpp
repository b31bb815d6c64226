/*
 * Sets up the script exception classes in a library. Exception gets two constructors and a Message
 * property, and the run-time error classes are added beneath it with no members of their own here.
 * Both constructors build a TPascalExceptionObject, whose message field the property reads and
 * writes.
 */
#include "platform/pascal/PascalException.h"

#include "platform/pascal/PascalFormat.h"
#include "platform/pascal/PascalLibrary.h"

namespace kp {

void RegisterPascalExceptionClasses(TPascalLibrary& library) {
  TPascalClass* exception = library.AddClass(QStringLiteral("Exception"), QString(), nullptr);
  exception->AddConstructor(
      QStringLiteral("constructor Create(const Msg: string);"), [](TPascalCall& c) {
        // The object takes the class the call is constructing, not a fixed Exception, so a
        // descendant can share this constructor and keep its own class.
        return TPascalValue::FromObject(
            std::make_shared<TPascalExceptionObject>(c.ConstructedClass(), c.StringArg(0)));
      });
  exception->AddConstructor(
      QStringLiteral("constructor CreateFmt(const Msg: string; const Args: array of const);"),
      [](TPascalCall& c) {
        const TPascalValue args = c.Arg(1);
        std::vector<TPascalValue> values;
        // Without array data the list stays empty, and a specifier in Msg that needs an argument
        // then makes PascalFormat throw.
        if (const TPascalArrayData* data = args.Array()) values = data->items;
        return TPascalValue::FromObject(std::make_shared<TPascalExceptionObject>(
            c.ConstructedClass(), PascalFormat(c.StringArg(0), values)));
      });
  exception->AddProperty(
      QStringLiteral("property Message: string"),
      [](TPascalCall& c) {
        const auto* e = c.SelfAs<TPascalExceptionObject>();
        return TPascalValue(e ? e->message : QString());
      },
      [](TPascalCall& c) {
        if (auto* e = c.SelfAs<TPascalExceptionObject>()) e->message = c.StringArg(0);
        return TPascalValue();
      });
  for (const char* name :
       {"EConvertError", "EDivByZero", "ERangeError", "EInvalidCast", "EInvalidOp",
        "EStackOverflow", "EVariantError", "EIntOverflow", "EOutOfMemory"})
    library.AddClass(QLatin1String(name), QStringLiteral("Exception"), nullptr);
}

}  // namespace kp
