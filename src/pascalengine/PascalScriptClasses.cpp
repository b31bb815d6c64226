/*
 * Gives scripts parsed JSON and record lists as objects of classes registered with the
 * interpreter. PascalJSONParse wraps the root of a document in a TPascalJSONValue; GetValue and
 * Items then hand out further wrappers that point into the same document and share its ownership,
 * so nothing is copied on the way down. RegisterPascalScriptClasses has to run first, because it
 * fills the class table from which new objects take their class. The bindings reach their C++
 * object through NodeOf or ListOf, which raise a script error when self is not what they need.
 */
#include "pascalengine/PascalScriptClasses.h"

#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "pascalengine/PascalVariants.h"
#include "scripthost/ListOfRecords.h"

#include <cmath>
#include <limits>

namespace kp {

namespace {

// One value of a parsed document; every value keeps the whole document alive.
class TPascalJSONValue : public TPascalObject {
 public:
  // node must belong to document: the const tree is held for the life of this object, which is
  // what keeps the raw pointer into it valid.
  TPascalJSONValue(const TPascalClass* cls, std::shared_ptr<const Json> document, const Json* node)
      : TPascalObject(cls), document_(std::move(document)), node_(node) {}
  const Json& Node() const { return *node_; }
  const std::shared_ptr<const Json>& Document() const { return document_; }

 protected:
  // Releases nothing early. The document goes with the last value that shares it, so freeing one
  // value cannot pull the tree from under the others.
  void Free() override {}

 private:
  std::shared_ptr<const Json> document_;
  const Json* node_;
};

// Picks the script class from the node's JSON type. What matches none of the tests becomes a plain
// TJSONValue, which is registered without members of its own.
const TPascalClass* ClassOfNode(const TPascalScriptClasses& classes, const Json& node) {
  if (node.is_object()) return classes.JSONObject;
  if (node.is_array()) return classes.JSONArray;
  if (node.is_string()) return classes.JSONString;
  if (node.is_boolean()) return classes.JSONBool;
  if (node.is_number()) return classes.JSONNumber;
  return classes.JSONValue;  // null
}

// Makes a new wrapper on each call, so asking twice for the same member gives two script objects
// over one node. A wrapper costs a reference to the document, not a copy of the subtree.
TPascalValue NodeValue(const TPascalScriptClasses& classes,
                       const std::shared_ptr<const Json>& document, const Json* node) {
  return TPascalValue::FromObject(
      std::make_shared<TPascalJSONValue>(ClassOfNode(classes, *node), document, node));
}

// The reference points into the document and is good while self exists. A self that is no JSON
// value ends in a script error instead of a null dereference.
const Json& NodeOf(TPascalCall& call) {
  const auto* value = call.SelfAs<TPascalJSONValue>();
  if (value == nullptr) throw TException(QStringLiteral("Invalid class typecast"));
  return value->Node();
}

// dump writes the number as JSON does: 42 becomes "42", while a float of 2.0 keeps its fraction
// and becomes "2.0".
QString NumberText(const Json& node) { return QString::fromStdString(node.dump()); }

// Strings come back decoded and without quotes; dump would add quotes and escapes. The last return
// serves null. An object or array would end there too, but the Value method that calls this is
// registered for strings, numbers and Booleans only.
QString ValueText(const Json& node) {
  if (node.is_string()) return QString::fromStdString(node.get<std::string>());
  if (node.is_boolean()) return node.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (node.is_number()) return NumberText(node);
  return QStringLiteral("null");
}

// The number as an integer within the range; a fraction or a number beyond it is a
// conversion error, as reading its text as an integer would be.
qint64 NumberAsInteger(const Json& node, qint64 low, qint64 high) {
  // The unsigned test comes first because is_number_integer is true for unsigned numbers as well,
  // and reading 2^63 or more as a signed 64-bit value would wrap to a negative one. An unsigned
  // number needs no check against low, since both callers pass a negative low.
  if (node.is_number_unsigned()) {
    const auto n = node.get<std::uint64_t>();
    if (n <= std::uint64_t(high)) return qint64(n);
  } else if (node.is_number_integer()) {
    const auto n = node.get<std::int64_t>();
    if (n >= low && n <= high) return n;
  } else if (node.is_number_float()) {
    const double d = node.get<double>();
    // A float counts as an integer when it has no fraction: 1e3 gives 1000, while 2.5 differs from
    // its truncated value 2 and goes on to the error.
    if (std::trunc(d) == d && d >= double(low) && d <= double(high)) return qint64(d);
  }
  // A number that failed its check arrives here, and the message carries its own text, as in '2.5'
  // is not a valid integer value.
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ValueText(node)));
}

// The script object can outlive its list: after Free the object is still there but List() is null.
// Both are tested here, so the list methods below need no check of their own.
TPascalListOfRecords& ListOf(TPascalCall& call) {
  auto* list = call.SelfAs<TPascalListOfRecords>();
  if (list == nullptr || list->List() == nullptr)
    throw TException(QStringLiteral("The list of records is not assigned."));
  return *list;
}

// Each registration of a member; the first error is kept.
class TRegistration {
 public:
  // Later errors are dropped, so the text names the first cause and not a failure that follows
  // from it, such as a child class whose parent could not be registered.
  void Check(const QString& what, const QString& error) {
    if (!error.isEmpty() && error_.isEmpty()) error_ = what + QStringLiteral(": ") + error;
  }
  // Remembers the class for Last(), which hands it out non-const so that members can be added; the
  // class table holds const pointers. The pointer can be null after a failure, hence the tests
  // before members are added.
  const TPascalClass* Class(TPascalEngine& engine, const QString& name, const QString& parent) {
    QString error;
    TPascalClass* cls = engine.AddClass(name, parent, &error);
    Check(name, error);
    last_ = cls;
    return cls;
  }
  TPascalClass* Last() const { return last_; }
  QString Error() const { return error_; }

 private:
  QString error_;
  TPascalClass* last_ = nullptr;
};

}  // namespace

TPascalListOfRecords::TPascalListOfRecords(const TPascalClass* cls,
                                           std::unique_ptr<TListOfRecords> list)
    : TPascalObject(cls), list_(std::move(list)) {}

// Defined here because the header only declares TListOfRecords by name, and unique_ptr needs the
// complete type to delete it.
TPascalListOfRecords::~TPascalListOfRecords() = default;

// Only the list goes. The script's references stay valid, and using the object afterwards raises
// an error in ListOf.
void TPascalListOfRecords::Free() { list_.reset(); }

// A failure does not stop the registration: a class that could not be made is left out with its
// members, the rest still goes in, and the caller gets the first error at the end.
QString RegisterPascalScriptClasses(TPascalEngine& engine, TPascalScriptClasses& classes) {
  TRegistration r;
  // GetValue and Items capture this pointer and not a copy of the table, because the table is
  // still being filled here. They read it when a script calls them, by which time the later
  // classes are set too.
  const TPascalScriptClasses* known = &classes;
  // Adds Value to one class at a time instead of to TJSONValue, so objects, arrays and null do not
  // have it.
  const auto valueMethod = [&r](TPascalClass* cls) {
    if (cls == nullptr) return;
    r.Check(cls->Name(),
            cls->AddMethod(QStringLiteral("function Value: string;"),
                           [](TPascalCall& c) { return TPascalValue(ValueText(NodeOf(c))); }));
  };

  classes.JSONValue = r.Class(engine, QStringLiteral("TJSONValue"), QString());

  classes.JSONString = r.Class(engine, QStringLiteral("TJSONString"), QStringLiteral("TJSONValue"));
  valueMethod(r.Last());

  classes.JSONNumber = r.Class(engine, QStringLiteral("TJSONNumber"), QStringLiteral("TJSONValue"));
  if (TPascalClass* number = r.Last()) {
    valueMethod(number);
    // get converts from whichever form the number is stored in, so an integer 7 reads as 7.0.
    r.Check(QStringLiteral("AsDouble"),
            number->AddProperty(QStringLiteral("property AsDouble: Double"), [](TPascalCall& c) {
              return TPascalValue(NodeOf(c).get<double>());
            }));
    // AsInt and AsInt64 differ only in the range they allow: 3000000000 raises a conversion error
    // through AsInt and is returned by AsInt64.
    r.Check(QStringLiteral("AsInt"),
            number->AddProperty(QStringLiteral("property AsInt: Integer"), [](TPascalCall& c) {
              return TPascalValue(NumberAsInteger(NodeOf(c), std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
            }));
    r.Check(QStringLiteral("AsInt64"),
            number->AddProperty(QStringLiteral("property AsInt64: Int64"), [](TPascalCall& c) {
              return TPascalValue(NumberAsInteger(NodeOf(c), std::numeric_limits<qint64>::min(),
                                                  std::numeric_limits<qint64>::max()));
            }));
  }

  classes.JSONBool = r.Class(engine, QStringLiteral("TJSONBool"), QStringLiteral("TJSONValue"));
  if (TPascalClass* boolean = r.Last()) {
    valueMethod(boolean);
    r.Check(QStringLiteral("AsBoolean"),
            boolean->AddProperty(QStringLiteral("property AsBoolean: Boolean"), [](TPascalCall& c) {
              return TPascalValue(NodeOf(c).get<bool>());
            }));
  }

  classes.JSONObject = r.Class(engine, QStringLiteral("TJSONObject"), QStringLiteral("TJSONValue"));
  if (TPascalClass* object = r.Last())
    r.Check(QStringLiteral("GetValue"),
            object->AddMethod(QStringLiteral("function GetValue(const Name: string): TJSONValue;"),
                              [known](TPascalCall& c) {
                                // Self is needed besides its node because the child's wrapper must
                                // share the same document. NodeOf raises when self is null, so the
                                // later use of self is reached with a valid pointer.
                                const auto* self = c.SelfAs<TPascalJSONValue>();
                                const Json& node = NodeOf(c);
                                // The name is looked up as UTF-8, the encoding in which
                                // PascalJSONParse gave the text to the parser. A missing name
                                // yields nil, whereas a member that is there with the value null
                                // yields a TJSONValue object, so a script can tell the two apart.
                                const auto found = node.find(c.StringArg(0).toStdString());
                                if (found == node.end()) return TPascalValue::NilObject();
                                return NodeValue(*known, self->Document(), &*found);
                              }));

  classes.JSONArray = r.Class(engine, QStringLiteral("TJSONArray"), QStringLiteral("TJSONValue"));
  if (TPascalClass* array = r.Last()) {
    r.Check(QStringLiteral("Count"),
            array->AddProperty(QStringLiteral("property Count: Integer"), [](TPascalCall& c) {
              return TPascalValue(qint64(NodeOf(c).size()));
            }));
    r.Check(
        QStringLiteral("Items"),
        array->AddProperty(
            QStringLiteral("property Items[Index: Integer]: TJSONValue"), [known](TPascalCall& c) {
              const auto* self = c.SelfAs<TPascalJSONValue>();
              const Json& node = NodeOf(c);
              const qint64 index = c.IntArg(0);
              // operator[] on a const array checks nothing, so the range has to be tested first.
              // With three items the indexes 0 to 2 pass, and -1 or 3 raises.
              if (index < 0 || index >= qint64(node.size()))
                throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
              return NodeValue(*known, self->Document(), &node[std::size_t(index)]);
            }));
  }

  classes.ListOfRecords = r.Class(engine, QStringLiteral("TListOfRecords"), QString());
  if (TPascalClass* list = r.Last()) {
    // The new script object owns the list, just as it does for a list that a binding hands over
    // through PascalListOfRecordsValue.
    r.Check(QStringLiteral("Create"),
            list->AddConstructor(QStringLiteral("constructor Create;"), [](TPascalCall& c) {
              return TPascalValue::FromObject(std::make_shared<TPascalListOfRecords>(
                  c.ConstructedClass(), std::make_unique<TListOfRecords>()));
            }));
    r.Check(QStringLiteral("Clear"),
            list->AddMethod(QStringLiteral("procedure Clear;"), [](TPascalCall& c) {
              ListOf(c).List()->Clear();
              return TPascalValue();
            }));
    r.Check(QStringLiteral("Count"),
            list->AddMethod(QStringLiteral("function Count: integer;"), [](TPascalCall& c) {
              return TPascalValue(ListOf(c).List()->Count());
            }));
    r.Check(QStringLiteral("Add"),
            list->AddMethod(QStringLiteral("function Add: integer;"),
                            [](TPascalCall& c) { return TPascalValue(ListOf(c).List()->Add()); }));
    r.Check(
        QStringLiteral("Insert"),
        list->AddMethod(QStringLiteral("procedure Insert(RowIndex: integer);"), [](TPascalCall& c) {
          ListOf(c).List()->Insert(int(c.IntArg(0)));
          return TPascalValue();
        }));
    r.Check(
        QStringLiteral("Delete"),
        list->AddMethod(QStringLiteral("procedure Delete(RowIndex: integer);"), [](TPascalCall& c) {
          ListOf(c).List()->Delete(int(c.IntArg(0)));
          return TPascalValue();
        }));
    // The value passes through PascalToVariant, so the list gets it in the host's types, for
    // example an int for a small integer.
    r.Check(QStringLiteral("SetFieldValue"),
            list->AddMethod(QStringLiteral("procedure SetFieldValue(RowIndex: integer; FieldName: "
                                           "string; FieldValue: variant);"),
                            [](TPascalCall& c) {
                              ListOf(c).List()->SetFieldValue(int(c.IntArg(0)), c.StringArg(1),
                                                              PascalToVariant(c.Arg(2)));
                              return TPascalValue();
                            }));
    // The way back from SetFieldValue: VariantToPascal turns the field into a script value, so a
    // date-time field reaches the script as a TDateTime float.
    r.Check(QStringLiteral("GetFieldValue"),
            list->AddMethod(QStringLiteral("function GetFieldValue(RowIndex: integer; FieldName: "
                                           "string): variant;"),
                            [](TPascalCall& c) {
                              return VariantToPascal(ListOf(c).List()->GetFieldValue(
                                  int(c.IntArg(0)), c.StringArg(1)));
                            }));
  }
  return r.Error();
}

TPascalValue PascalJSONParse(const TPascalScriptClasses& classes, const QString& data) {
  // The parser reads through pointers into this buffer, so it must stay alive until parse returns.
  const QByteArray bytes = data.toUtf8();
  // The last argument switches parse exceptions off: a bad text gives a discarded value, which the
  // next test recognises, instead of throwing through the interpreter.
  auto document = std::make_shared<Json>(
      Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false));
  // An empty text or a lone "{" ends here as nil, while "[1]" is well-formed and raises in the
  // following check.
  if (document->is_discarded()) return TPascalValue::NilObject();
  if (!document->is_object()) throw TException(QStringLiteral("Invalid class typecast"));
  // From here on the tree is shared as const. The root wrapper takes its own reference, so the
  // document survives the end of this function.
  const std::shared_ptr<const Json> shared = std::move(document);
  return NodeValue(classes, shared, shared.get());
}

// Ownership passes from the caller to the new script object. The class comes from the table, so
// the classes must have been registered.
TPascalValue PascalListOfRecordsValue(const TPascalScriptClasses& classes,
                                      std::unique_ptr<TListOfRecords> list) {
  if (!list) return TPascalValue::NilObject();
  return TPascalValue::FromObject(
      std::make_shared<TPascalListOfRecords>(classes.ListOfRecords, std::move(list)));
}

// The pointer is borrowed: the script's object keeps the list, and the pointer is good only until
// that object is freed or goes away. dynamic_cast lets null through and refuses an object of
// another class, so both give null.
TListOfRecords* PascalListOfRecordsArg(const TPascalValue& value) {
  const auto* list = dynamic_cast<const TPascalListOfRecords*>(value.Object());
  return list ? list->List() : nullptr;
}

}  // namespace kp
