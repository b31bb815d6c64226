#include "jsengine/JavaScriptApi.h"

#include "foundation/Exceptions.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "jsengine/JavaScript.h"
#include "jsengine/ScriptThread.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "model/data/FieldTypes.h"
#include "platform/javascript/JsContext.h"
#include "platform/javascript/JsValues.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/Script.h"

#include <QCoreApplication>
#include <QThread>

#include <js/Array.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace kp {

namespace {

// Kinds of argument the checks tell apart, and the forms of their messages.
enum TArgKind {
  akString,
  akInteger,
  akBoolean,
  akStringOrNull,
  akList,
  akStringArray,
  akStringArrayOrNull,
  akStringOrStringArrayOrNull
};
enum TMessageForm { mfOrdinal, mfOrdinalAccepts, mfNumbered, mfAtEnd };

QString KindName(TArgKind kind) {
  switch (kind) {
    case akInteger:
      return QStringLiteral("Integer");
    case akBoolean:
      return QStringLiteral("Boolean");
    default:
      return QStringLiteral("String");
  }
}

// The message after the function's name for argument index (0-based).
QString KindMessage(TArgKind kind, TMessageForm form, int index) {
  static const char* const ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
  const QString ordinal = QString::fromLatin1(index >= 0 && index < 6 ? ordinals[index] : "");
  const QString number = QString::number(index + 1);
  switch (form) {
    case mfOrdinal:
      if (kind == akList)
        return QStringLiteral(
                   " function accept only object type of the class ListOfRecords as the ") +
               ordinal + QStringLiteral(" arg");
      return QStringLiteral(" function accept only ") + KindName(kind) +
             QStringLiteral(" type of the ") + ordinal + QStringLiteral(" arg");
    case mfOrdinalAccepts:
      return QStringLiteral(" function accepts only ") + KindName(kind) +
             QStringLiteral(" type of the ") + ordinal + QStringLiteral(" arg");
    case mfNumbered:
      if (kind == akStringOrNull)
        return QStringLiteral(" function accept only String type or Null of the ") + number +
               QStringLiteral(" arg");
      return QStringLiteral(" function accept only ") + KindName(kind) +
             QStringLiteral(" type of the ") + number + QStringLiteral(" arg");
    case mfAtEnd:
      switch (kind) {
        case akList:
          return QStringLiteral(
                     " function accept only object type of the class ListOfRecords as the arg ") +
                 number;
        case akInteger:
          return QStringLiteral(" function accept only Integer type as the arg ") + number;
        case akStringOrStringArrayOrNull:
          return QStringLiteral(
                     " function accept only string or string Array type or Null of the arg ") +
                 number;
        case akStringArrayOrNull:
          return QStringLiteral(" function accept only string Array type or Null of the arg ") +
                 number;
        case akStringArray:
          return QStringLiteral(" function accept only string Array type of the arg ") + number;
        default:
          return QStringLiteral(" function accept only ") + KindName(kind) +
                 QStringLiteral(" type of the arg ") + number;
      }
  }
  return {};
}

const QString kNotAListOfRecords =
    QStringLiteral("Arg must be an object of the ListOfRecords class.");
const QString kNotAStringArray = QStringLiteral("Arg must be a string array.");

// A JavaScript exception is pending already (the engine's own error, out of memory).
struct TJsPending {};
// Ends the script without an exception: the interrupt check said stop.
struct TJsStop {};

// One field of a ListOfRecords row, as the two sides exchange it.
struct TListField {
  QString Name;
  QVariant Value;
  bool IsBarcodeField = false;
};
using TListRows = std::vector<std::vector<TListField>>;

class TApiCall;
using TApiBody = void (*)(TApiCall& call);

struct TApiFunction {
  const char* Name;
  int MinArgs;
  const char* CountMessage;
  TApiBody Body;
};

// Lets the caller's thread handle its window messages (a test run's progress window, its
// Cancel button) while a script runs; nothing on other threads.
void ProcessEventsOnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

// One call of a `kestrelpad` function: its arguments, checks and result, on the script thread.
class TApiCall {
 public:
  TApiCall(JSContext* cx, JS::CallArgs& args, const TApiFunction& function, TJavaScript& engine,
           TScript& run)
      : cx_(cx), args_(args), function_(function), engine_(engine), run_(run) {}

  JSContext* Cx() const { return cx_; }
  TJavaScript& Engine() const { return engine_; }
  int Count() const { return int(args_.length()); }
  bool Has(int index) const { return index < Count(); }
  JS::HandleValue Arg(int index) const { return args_.get(unsigned(index)); }

  [[noreturn]] void Fail(const QString& message) const { throw TException(message); }
  [[noreturn]] void KindError(TArgKind kind, TMessageForm form, int index) const {
    Fail(QString::fromLatin1(function_.Name) + KindMessage(kind, form, index));
  }
  [[noreturn]] static void Pending() { throw TJsPending(); }

  QString Str(int index, TMessageForm form) const {
    if (!Arg(index).isString()) KindError(akString, form, index);
    return js::ToQString(cx_, Arg(index).toString());
  }
  QString StrOrNull(int index, TMessageForm form) const {
    if (Arg(index).isNull()) return {};
    if (!Arg(index).isString()) KindError(akStringOrNull, form, index);
    return js::ToQString(cx_, Arg(index).toString());
  }
  int Int(int index, TMessageForm form) const {
    if (!Arg(index).isInt32()) KindError(akInteger, form, index);
    return Arg(index).toInt32();
  }
  bool Bool(int index, TMessageForm form) const {
    if (!Arg(index).isBoolean()) KindError(akBoolean, form, index);
    return Arg(index).toBoolean();
  }
  QVariant Any(int index) const { return js::ToVariant(cx_, Arg(index)); }
  // Any value as text (through its Variant): what the host takes as a text argument.
  QString Text(int index) const { return VariantToText(Any(index)); }
  // akStringArray or akStringArrayOrNull.
  QStringList StrArray(int index, TArgKind kind, TMessageForm form) const {
    if (kind == akStringArrayOrNull && Arg(index).isNull()) return {};
    if (!js::IsArray(cx_, Arg(index))) KindError(kind, form, index);
    QStringList list;
    if (!js::ToStringList(cx_, Arg(index), list)) Fail(kNotAStringArray);
    return list;
  }
  // The argument must be an object (null is refused) before it is read as a list.
  void CheckList(int index, TMessageForm form) const {
    if (!Arg(index).isObject()) KindError(akList, form, index);
  }
  TListRows List(int index, TMessageForm form) const {
    CheckList(index, form);
    return ReadList(Arg(index));
  }

  TListRows ReadList(JS::HandleValue value) const;
  void WriteList(JS::HandleValue value, const TListRows& rows, bool replace) const;

  // Runs the body on the caller's thread (the script API bodies touch the caller's objects
  // under the caller's locks); its exception comes back here.
  template <typename F>
  void Host(F&& body) const {
    const std::function<void()> call = [&] { body(run_); };
    engine_.Thread().CallHost(call);
  }

  void Return(const QVariant& value) const {
    QString error;
    if (js::FromVariant(cx_, value, args_.rval(), error)) return;
    if (error.isEmpty()) Pending();
    Fail(error);
  }
  void ReturnText(const QString& text) const {
    JSString* str = js::NewJsString(cx_, text);
    if (!str) Pending();
    args_.rval().setString(str);
  }
  void ReturnInt(qint64 value) const {
    if (value >= INT32_MIN && value <= INT32_MAX)
      args_.rval().setInt32(int32_t(value));
    else
      args_.rval().setDouble(double(value));
  }
  void ReturnBool(bool value) const { args_.rval().setBoolean(value); }
  void ReturnObject(JSObject* obj) const {
    if (!obj) Pending();
    args_.rval().setObject(*obj);
  }

 private:
  JSContext* cx_;
  JS::CallArgs& args_;
  const TApiFunction& function_;
  TJavaScript& engine_;
  TScript& run_;
};

TListRows TApiCall::ReadList(JS::HandleValue value) const {
  if (!value.isObject()) Fail(kNotAListOfRecords);
  JS::RootedObject obj(cx_, &value.toObject());
  bool hasClear = false;
  bool hasRecords = false;
  if (!js::HasProperty(cx_, obj, "clear", hasClear) ||
      !js::HasProperty(cx_, obj, "records", hasRecords))
    Pending();
  if (!hasClear || !hasRecords) Fail(kNotAListOfRecords);
  JS::RootedValue records(cx_);
  if (!JS_GetProperty(cx_, obj, "records", &records)) Pending();
  if (!js::IsArray(cx_, records)) Fail(kNotAListOfRecords);
  JS::RootedObject rowsArray(cx_, &records.toObject());
  uint32_t rowCount = 0;
  if (!JS::GetArrayLength(cx_, rowsArray, &rowCount)) Pending();
  TListRows rows;
  JS::RootedValue row(cx_);
  JS::RootedValue element(cx_);
  JS::RootedValue part(cx_);
  for (uint32_t r = 0; r < rowCount; ++r) {
    if (!JS_GetElement(cx_, rowsArray, r, &row)) Pending();
    if (!js::IsArray(cx_, row)) Fail(kNotAListOfRecords);
    JS::RootedObject rowArray(cx_, &row.toObject());
    uint32_t fieldCount = 0;
    if (!JS::GetArrayLength(cx_, rowArray, &fieldCount)) Pending();
    std::vector<TListField>& fields = rows.emplace_back();
    for (uint32_t f = 0; f < fieldCount; ++f) {
      if (!JS_GetElement(cx_, rowArray, f, &element)) Pending();
      if (!element.isObject()) Fail(kNotAListOfRecords);
      JS::RootedObject fieldObject(cx_, &element.toObject());
      TListField field;
      if (!JS_GetProperty(cx_, fieldObject, "value", &part)) Pending();
      field.Value = js::ToVariant(cx_, part);
      if (!JS_GetProperty(cx_, fieldObject, "name", &part)) Pending();
      field.Name = VariantToText(js::ToVariant(cx_, part));
      fields.push_back(std::move(field));
    }
  }
  return rows;
}

void TApiCall::WriteList(JS::HandleValue value, const TListRows& rows, bool replace) const {
  if (!value.isObject()) Fail(kNotAListOfRecords);
  JS::RootedObject obj(cx_, &value.toObject());
  bool hasClear = false;
  if (!js::HasProperty(cx_, obj, "clear", hasClear)) Pending();
  if (!hasClear) Fail(kNotAListOfRecords);
  JS::RootedValue result(cx_);
  if (replace && !js::CallMethod(cx_, obj, "clear", JS::HandleValueArray::empty(), &result))
    Pending();
  if (!js::CallMethod(cx_, obj, "count", JS::HandleValueArray::empty(), &result)) Pending();
  int n = result.isNumber() ? int(result.toNumber()) : 0;
  JS::RootedValueArray<4> args(cx_);
  for (const std::vector<TListField>& row : rows) {
    if (!js::CallMethod(cx_, obj, "add", JS::HandleValueArray::empty(), &result)) Pending();
    for (const TListField& field : row) {
      args[0].setInt32(n);
      JSString* name = js::NewJsString(cx_, field.Name);
      if (!name) Pending();
      args[1].setString(name);
      QString error;
      if (!js::FromVariant(cx_, field.Value, args[2], error)) {
        if (error.isEmpty()) Pending();
        Fail(error);
      }
      args[3].setBoolean(field.IsBarcodeField);
      if (!js::CallMethod(cx_, obj, "setFieldValue", args, &result)) Pending();
    }
    ++n;
  }
}

// The host's list of the rows, owned by the script's caller when that is a data source.
std::unique_ptr<TListOfRecords> MakeList(TScript& run, const TListRows& rows) {
  auto list = std::make_unique<TListOfRecords>(run.ScriptContext.Caller.DataSource);
  for (const std::vector<TListField>& row : rows) {
    const int index = list->Add();
    for (const TListField& field : row) list->SetFieldValue(index, field.Name, field.Value);
  }
  return list;
}

// The rows of a host list: the fields that have a template variable name.
TListRows RowsOf(const TListOfRecords& list) {
  TListRows rows;
  for (const std::unique_ptr<TDataRec>& record : list.Items()) {
    std::vector<TListField>& row = rows.emplace_back();
    if (!record) continue;
    for (const TFieldValue& value : record->FieldsValues) {
      if (value.Field == nullptr) continue;
      const QString name = value.Field->TemplateVarName();
      if (!name.isEmpty()) row.push_back({name, value.Value, value.Field->IsBarcodeField});
    }
  }
  return rows;
}

// The interrupt check a script asks for: cancellation is recorded as the exit code (and stops
// a test run); the time limit stops any run.
void CheckForInterrupt(TApiCall& c) {
  bool stop = false;
  bool timeLimit = false;
  c.Host([&](TScript& s) {
    ProcessEventsOnGuiThread();
    if (ProgressCancelRequested()) {
      s.ExitCode = kOperationCanceledByUser;
      stop = s.IsTestMode;
    } else if (s.TimeLimitExceeded()) {
      stop = timeLimit = true;
    }
  });
  if (timeLimit) c.Engine().MarkTimeLimitExceeded();
  if (stop) throw TJsStop();
}

void HttpRequest(TApiCall& c) {
  THTTPRequestArgs a;
  a.URI = c.Str(0, mfNumbered);
  a.RequestType = c.StrOrNull(1, mfNumbered);
  const JS::HandleValue data = c.Arg(2);
  if (data.isString())
    a.RequestDataList << js::ToQString(c.Cx(), data.toString());
  else if (js::IsArray(c.Cx(), data))
    a.RequestDataList = c.StrArray(2, akStringArray, mfAtEnd);
  else if (!data.isNull())
    c.KindError(akStringOrStringArrayOrNull, mfAtEnd, 2);
  a.CustomHeaders_Names = c.StrArray(3, akStringArrayOrNull, mfAtEnd);
  a.CustomHeaders_Values = c.StrArray(4, akStringArrayOrNull, mfAtEnd);
  a.AcceptString = c.StrOrNull(5, mfNumbered);
  a.Encoding = c.StrOrNull(6, mfNumbered);
  a.UserAgent = c.StrOrNull(7, mfNumbered);
  a.HandleRedirects = c.Bool(8, mfNumbered);
  a.RedirectMaximum = c.Int(9, mfNumbered);
  a.ConnectTimeout = c.Int(10, mfNumbered);
  a.ReadTimeout = c.Int(11, mfNumbered);
  a.IsBasicAuth = c.Bool(12, mfNumbered);
  a.BasicAuth_Name = c.StrOrNull(13, mfNumbered);
  a.BasicAuth_Pass = c.StrOrNull(14, mfNumbered);
  // Fifteen arguments are enough: the content type then counts as null.
  if (c.Has(15)) a.requestContentType = c.StrOrNull(15, mfNumbered);
  int code = 0;
  QString text;
  c.Host([&](TScript& s) { text = s.FuncHTTPRequest(a, code); });
  JS::RootedObject answer(c.Cx(), JS::NewArrayObject(c.Cx(), 2));
  if (!answer) c.Pending();
  JS::RootedValue element(c.Cx(), JS::Int32Value(code));
  JSString* body = js::NewJsString(c.Cx(), text);
  if (!body || !JS_SetElement(c.Cx(), answer, 0, element)) c.Pending();
  element.setString(body);
  if (!JS_SetElement(c.Cx(), answer, 1, element)) c.Pending();
  c.ReturnObject(answer);
}

int OptionalIndex(const TApiCall& c, int index) {
  return c.Has(index) ? c.Int(index, mfOrdinal) : -1;
}

// The functions of `kestrelpad`, in the order of the catalogue; the last four are not in it.
const TApiFunction kApiFunctions[] = {
    {"getFieldValue", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const int record = OptionalIndex(c, 1);
       QVariant value;
       c.Host([&](TScript& s) { value = s.FuncGetFieldValueEx(name, record); });
       c.Return(value);
     }},
    {"setFieldValue", 2, " function need at least two args",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QVariant value = c.Any(1);
       const int record = c.Has(2) ? c.Int(2, mfOrdinal) : -1;
       c.Host([&](TScript& s) { s.FuncSetFieldValueEx(name, value, record); });
     }},
    {"getCounter", 2, " function need two arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const int label = c.Int(1, mfOrdinal);
       QVariant value;
       c.Host([&](TScript& s) { value = s.FuncGetLabelFieldValue(name, label); });
       c.Return(value);
     }},
    {"setCounter", 3, " function need three args",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QVariant value = c.Any(1);
       const int label = c.Int(2, mfOrdinal);
       c.Host([&](TScript& s) { s.FuncSetLabelFieldValue(name, value, label); });
     }},
    {"getLabelFieldValue", 2, " function need two arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const int label = c.Int(1, mfOrdinal);
       QVariant value;
       c.Host([&](TScript& s) { value = s.FuncGetLabelFieldValue(name, label); });
       c.Return(value);
     }},
    {"setLabelFieldValue", 3, " function need three args",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QVariant value = c.Any(1);
       const int label = c.Int(2, mfOrdinal);
       c.Host([&](TScript& s) { s.FuncSetLabelFieldValue(name, value, label); });
     }},
    {"getRecordCount", 0, "",
     [](TApiCall& c) {
       int count = 0;
       c.Host([&](TScript& s) { count = s.FuncGetRecordCount(); });
       c.ReturnInt(count);
     }},
    {"insertRecord", 1, " function needs one arg",
     [](TApiCall& c) {
       const int record = c.Int(0, mfOrdinalAccepts);
       c.Host([&](TScript& s) { s.FuncInsertRecord(record); });
     }},
    {"deleteRecord", 1, " function needs one arg",
     [](TApiCall& c) {
       const int record = c.Int(0, mfOrdinalAccepts);
       c.Host([&](TScript& s) { s.FuncDeleteRecord(record); });
     }},
    {"clearRecords", 0, "", [](TApiCall& c) { c.Host([&](TScript& s) { s.FuncClearRecords(); }); }},
    {"swapRecords", 2, " function need two args",
     [](TApiCall& c) {
       const int first = c.Int(0, mfOrdinalAccepts);
       const int second = c.Int(1, mfOrdinalAccepts);
       c.Host([&](TScript& s) { s.FuncSwapRecords(first, second); });
     }},
    {"duplicateRecord", 1, " function needs one arg",
     [](TApiCall& c) {
       const int record = c.Int(0, mfOrdinalAccepts);
       c.Host([&](TScript& s) { s.FuncDuplicateRecord(record); });
     }},
    {"importRecords", 1, " function need1 1 arg",
     [](TApiCall& c) {
       const QString location = c.Str(0, mfAtEnd);
       c.Host([&](TScript& s) { s.FuncImportRecords(location); });
     }},
    {"getProperty", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       QVariant value;
       c.Host([&](TScript& s) { value = s.FuncGetProperty(name); });
       c.Return(value);
     }},
    {"setProperty", 2, " function need two args",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QVariant value = c.Any(1);
       c.Host([&](TScript& s) { s.FuncSetProperty(name, value); });
     }},
    {"getGlobalFieldValue", 2, " function needs two arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QString scope = c.Str(1, mfOrdinal);
       QVariant value;
       c.Host([&](TScript& s) { value = s.FuncGetGlobalFieldValue(name, scope); });
       c.Return(value);
     }},
    {"setGlobalFieldValue", 3, " function needs three arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const QVariant value = c.Any(1);
       const QString scope = c.Str(2, mfOrdinal);
       c.Host([&](TScript& s) { s.FuncSetGlobalFieldValue(name, value, scope); });
     }},
    {"write", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       c.Host([&](TScript& s) { s.FuncWrite(value); });
     }},
    {"writeLn", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       c.Host([&](TScript& s) { s.FuncWriteLn(value); });
     }},
    {"checkForInterrupt", 0, "", &CheckForInterrupt},
    {"log", 1, " function need at least one arg",
     [](TApiCall& c) {
       QVariant value;
       if (c.Arg(0).isUndefined())
         value = QStringLiteral("undefined");
       else if (c.Arg(0).isNull())
         value = QStringLiteral("null");
       else
         value = c.Any(0);
       c.Host([&](TScript& s) { s.FuncLog(value); });
     }},
    {"format", 2, " function needs two args",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       const QString format = c.Str(1, mfOrdinal);
       const QString options = c.Has(2) ? c.Str(2, mfOrdinal) : QString();
       QString text;
       c.Host([&](TScript& s) { text = s.FuncFormat(value, format, options); });
       c.ReturnText(text);
     }},
    {"sprintf", 2, " function need at least two args",
     [](TApiCall& c) {
       const QString format = c.Str(0, mfOrdinal);
       QVariantList values;
       for (int i = 1; i < c.Count(); ++i) values << c.Any(i);
       QString text;
       c.Host([&](TScript& s) { text = s.FuncSPrintF(format, values); });
       c.ReturnText(text);
     }},
    {"counter", 5, " function need five args",
     [](TApiCall& c) {
       int a[5];
       for (int i = 0; i < 5; ++i) a[i] = c.Int(i, mfNumbered);
       int value = 0;
       c.Host([&](TScript& s) { value = s.FuncCounter(a[0], a[1], a[2], a[3], a[4]); });
       c.ReturnInt(value);
     }},
    {"makeBarcode", 2, " function need at least two args",
     [](TApiCall& c) {
       const QVariant data = c.Any(0);
       const QString prefix = c.Text(1);
       const QString type = c.Has(2) ? c.Str(2, mfOrdinal) : QStringLiteral("EAN-13");
       QString text;
       c.Host([&](TScript& s) { text = s.FuncMakeBarcode(data, prefix, type); });
       c.ReturnText(text);
     }},
    {"printers", 0, "",
     [](TApiCall& c) {
       QString text;
       c.Host([&](TScript& s) { text = s.FuncPrinters(); });
       c.ReturnText(text);
     }},
    {"labelTemplates", 0, "",
     [](TApiCall& c) {
       const QString folder = c.Has(0) ? c.Str(0, mfOrdinal) : QString();
       QString text;
       c.Host([&](TScript& s) { text = s.FuncLabelTemplates(folder); });
       c.ReturnText(text);
     }},
    {"setError", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       c.Host([&](TScript& s) { s.FuncSetError(value); });
     }},
    {"setWordWrappingCharacters", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       c.Host([&](TScript& s) { s.FuncSetWordWrappingCharacters(value); });
     }},
    {"isEditorMode", 0, "",
     [](TApiCall& c) {
       bool value = false;
       c.Host([&](TScript& s) { value = s.FuncIsEditorMode(); });
       c.ReturnBool(value);
     }},
    {"getGS1ParsedData", 2, " function need two args",
     [](TApiCall& c) {
       const QString gs1 = c.Str(0, mfOrdinal);
       const QString ai = c.Str(1, mfOrdinal);
       QString text;
       c.Host([&](TScript& s) { text = s.FuncGetGS1ParsedData(gs1, ai); });
       c.ReturnText(text);
     }},
    {"getGS1HumanReadableInterpretation", 2, " function need two args",
     [](TApiCall& c) {
       const QString gs1 = c.Str(0, mfOrdinal);
       const QString delimiter = c.Str(1, mfOrdinal);
       QString text;
       c.Host([&](TScript& s) { text = s.FuncGetGS1HumanReadableInterpretation(gs1, delimiter); });
       c.ReturnText(text);
     }},
    {"numberToX", 2, " function need two args",
     [](TApiCall& c) {
       const int number = c.Int(0, mfOrdinal);
       const int base = c.Int(1, mfOrdinal);
       QString text;
       c.Host([&](TScript& s) { text = s.FuncNumberToX(number, base); });
       c.ReturnText(text);
     }},
    {"xToNumber", 2, " function need two args",
     [](TApiCall& c) {
       const QString number = c.Str(0, mfOrdinal);
       const int base = c.Int(1, mfOrdinal);
       qint64 value = 0;
       c.Host([&](TScript& s) { value = s.FuncXToNumber(number, base); });
       c.ReturnInt(value);
     }},
    {"md5", 1, " function need one arg",
     [](TApiCall& c) {
       const QString text = c.Str(0, mfOrdinal);
       QString digest;
       c.Host([&](TScript& s) { digest = s.FuncMD5(text); });
       c.ReturnText(digest);
     }},
    {"isVarEmptyOrNull", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QVariant value = c.Any(0);
       bool empty = false;
       c.Host([&](TScript& s) { empty = s.FuncIsVarEmptyOrNull(value); });
       c.ReturnBool(empty);
     }},
    {"setExitCode", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QString code = c.Text(0);
       c.Host([&](TScript& s) { s.FuncSetExitCode(code); });
     }},
    {"isTestRun", 0, "",
     [](TApiCall& c) {
       bool value = false;
       c.Host([&](TScript& s) { value = s.FuncIsTestRun(); });
       c.ReturnBool(value);
     }},
    {"showMessage", 6, " function need 6 args",
     [](TApiCall& c) {
       const QString title = c.Str(0, mfNumbered);
       const QString caption = c.Str(1, mfNumbered);
       int n[4];
       for (int i = 0; i < 4; ++i) n[i] = c.Int(2 + i, mfNumbered);
       int answer = 0;
       c.Host(
           [&](TScript& s) { answer = s.FuncShowMessage(title, caption, n[0], n[1], n[2], n[3]); });
       c.ReturnInt(answer);
     }},
    {"showInput", 6, " function need 6 args",
     [](TApiCall& c) {
       QString value = c.Str(0, mfNumbered);
       const QString title = c.Str(1, mfNumbered);
       const QString caption = c.Str(2, mfNumbered);
       const bool isPassword = c.Bool(3, mfNumbered);
       const bool gs1Mode = c.Bool(4, mfNumbered);
       const bool dontTrim = c.Bool(5, mfNumbered);
       c.Host([&](TScript& s) {
         s.FuncShowInput(value, title, caption, isPassword, gs1Mode, dontTrim);
       });
       c.ReturnText(value);
     }},
    {"showSelect", 4, " function need 4 args",
     [](TApiCall& c) {
       int selected = c.Int(0, mfNumbered);
       const QString title = c.Str(1, mfNumbered);
       const QString caption = c.Str(2, mfNumbered);
       const QStringList items = c.StrArray(3, akStringArray, mfAtEnd);
       c.Host([&](TScript& s) { s.FuncShowSelect(selected, title, caption, items); });
       c.ReturnInt(selected);
     }},
    {"progressShow", 3, " function need 3 args",
     [](TApiCall& c) {
       const QString title = c.Str(0, mfNumbered);
       const QString caption = c.Str(1, mfNumbered);
       const bool cancel = c.Bool(2, mfNumbered);
       c.Host([&](TScript& s) { s.FuncProgressShow(title, caption, cancel); });
     }},
    {"progressIsShowing", 0, "",
     [](TApiCall& c) {
       bool showing = false;
       c.Host([&](TScript& s) { showing = s.FuncProgressIsShowing(); });
       c.ReturnBool(showing);
     }},
    {"progressClose", 0, "",
     [](TApiCall& c) { c.Host([&](TScript& s) { s.FuncProgressClose(); }); }},
    {"progressSetCaption", 1, " function need 1 arg",
     [](TApiCall& c) {
       const QString caption = c.Str(0, mfNumbered);
       c.Host([&](TScript& s) { s.FuncProgressSetCaption(caption); });
     }},
    {"progressGetCaption", 0, "",
     [](TApiCall& c) {
       QString caption;
       c.Host([&](TScript& s) { caption = s.FuncProgressGetCaption(); });
       c.ReturnText(caption);
     }},
    {"progressSetMaxAndMinPosition", 2, " function need 2 args",
     [](TApiCall& c) {
       const int max = c.Int(0, mfNumbered);
       const int min = c.Int(1, mfNumbered);
       c.Host([&](TScript& s) { s.FuncProgressSetMaxAndMinPosition(max, min); });
     }},
    {"progressSetPosition", 1, " function need 1 arg",
     [](TApiCall& c) {
       const int position = c.Int(0, mfNumbered);
       c.Host([&](TScript& s) { s.FuncProgressSetPosition(position); });
     }},
    {"httpRequest", 15, " function need 15 args", &HttpRequest},
    {"setPrintData", 1, " function need 1 arg",
     [](TApiCall& c) {
       const TListRows rows = c.List(0, mfAtEnd);
       c.Host([&](TScript& s) { s.FuncSetPrintData(MakeList(s, rows).get()); });
     }},
    {"getPrintData", 1, " function need 1 arg",
     [](TApiCall& c) {
       c.CheckList(0, mfAtEnd);
       TListRows rows;
       c.Host([&](TScript& s) { rows = RowsOf(*s.FuncGetPrintData()); });
       c.WriteList(c.Arg(0), rows, true);
     }},
    {"copyRowFromOneListToAnother", 4, " function need 4 args",
     [](TApiCall& c) {
       const TListRows source = c.List(0, mfAtEnd);
       const int sourceRow = c.Int(1, mfAtEnd);
       TListRows target = c.List(2, mfAtEnd);
       const int targetRow = c.Int(3, mfAtEnd);
       c.Host([&](TScript& s) {
         const std::unique_ptr<TListOfRecords> from = MakeList(s, source);
         const std::unique_ptr<TListOfRecords> to = MakeList(s, target);
         s.FuncCopyRowFromOneListToAnother(from.get(), sourceRow, to.get(), targetRow);
         target = RowsOf(*to);
       });
       c.WriteList(c.Arg(2), target, true);
     }},
    {"loadFromImportSettings", 2, " function need 2 args",
     [](TApiCall& c) {
       c.CheckList(0, mfAtEnd);
       const QString location = c.Str(1, mfAtEnd);
       TListRows rows;
       c.Host([&](TScript& s) {
         TListOfRecords list(s.ScriptContext.Caller.DataSource);
         s.FuncLoadFromImportSettings(&list, location);
         rows = RowsOf(list);
       });
       c.WriteList(c.Arg(0), rows, false);
     }},
    {"printLabels", 6, " function need 6 args",
     [](TApiCall& c) {
       // The list is read before the other arguments are checked.
       const TListRows rows = c.List(0, mfOrdinal);
       const QString templateLocation = c.Str(1, mfOrdinal);
       const QString printerName = c.Str(2, mfOrdinal);
       const QString printToFilePath = c.Str(3, mfOrdinal);
       const bool enableUI = c.Bool(4, mfOrdinal);
       const bool showSettings = c.Bool(5, mfOrdinal);
       c.Host([&](TScript& s) {
         s.FuncPrintLabels(MakeList(s, rows).get(), templateLocation, printerName, printToFilePath,
                           enableUI, showSettings, true);
       });
     }},
    {"getPrinterNames", 0, "",
     [](TApiCall& c) {
       QStringList names;
       c.Host([&](TScript& s) { s.FuncGetPrinterNames(names); });
       c.ReturnObject(js::NewStringArray(c.Cx(), names));
     }},
    {"performTask", 1, " function need 1 args",
     [](TApiCall& c) {
       const QString task = c.Str(0, mfAtEnd);
       c.Host([&](TScript& s) { s.FuncPerformTask(task); });
     }},
    {"loadTextFromFile", 1, " function need 1 arg at least",
     [](TApiCall& c) {
       const QString path = c.Str(0, mfAtEnd);
       const QString encoding = c.Has(1) ? c.Text(1) : QStringLiteral("utf-8");
       QString text;
       c.Host([&](TScript& s) { text = s.FuncLoadTextFromFile(path, encoding); });
       c.ReturnText(text);
     }},
    {"saveTextToFile", 2, " function need 2 args at least",
     [](TApiCall& c) {
       const QString text = c.Str(0, mfAtEnd);
       const QString path = c.Str(1, mfAtEnd);
       const QString encoding = c.Has(2) ? c.Text(2) : QStringLiteral("utf-8");
       c.Host([&](TScript& s) { s.FuncSaveTextToFile(text, path, encoding); });
       c.ReturnText(QString());
     }},
    {"getFieldCount", 0, "",
     [](TApiCall& c) {
       const int record = OptionalIndex(c, 0);
       int count = 0;
       c.Host([&](TScript& s) { count = s.FuncGetFieldCount(record); });
       c.ReturnInt(count);
     }},
    {"getFieldIndex", 1, " function need at least one arg",
     [](TApiCall& c) {
       const QString name = c.Str(0, mfOrdinal);
       const int record = OptionalIndex(c, 1);
       int index = 0;
       c.Host([&](TScript& s) { index = s.FuncGetFieldIndex(name, record); });
       c.ReturnInt(index);
     }},
    {"getFieldName", 1, " function need at least one arg",
     [](TApiCall& c) {
       const int field = c.Int(0, mfOrdinal);
       const int record = OptionalIndex(c, 1);
       QString name;
       c.Host([&](TScript& s) { name = s.FuncGetFieldName(field, record); });
       c.ReturnText(name);
     }},
    {"showEntryForm", 4, " function need 4 args at least",
     [](TApiCall& c) {
       const QString caption = c.Str(0, mfAtEnd);
       const QString html = c.Str(1, mfAtEnd);
       const int width = c.Int(2, mfNumbered);
       const int height = c.Int(3, mfNumbered);
       QString text;
       c.Host([&](TScript& s) { text = s.FuncShowEntryForm(caption, html, width, height); });
       c.ReturnText(text);
     }},
};

constexpr size_t kApiFunctionSlot = 0;

// The dialog and progress functions, which the print server's `kestrelpad` leaves out: it has no
// window to show them in.
bool IsWindowFunction(const char* name) {
  static const char* const names[] = {"showMessage",        "showInput",
                                      "showSelect",         "showEntryForm",
                                      "progressShow",       "progressIsShowing",
                                      "progressClose",      "progressSetCaption",
                                      "progressGetCaption", "progressSetMaxAndMinPosition",
                                      "progressSetPosition"};
  return std::any_of(std::begin(names), std::end(names),
                     [name](const char* n) { return std::strcmp(n, name) == 0; });
}

// The native of every `kestrelpad` function: the function's index is in its reserved slot.
bool CallApiFunction(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const int index = ::js::GetFunctionNativeReserved(&args.callee(), kApiFunctionSlot).toInt32();
  const TApiFunction& function = kApiFunctions[index];
  js::TJsContext* context = js::TJsContext::From(cx);
  auto* engine = context ? static_cast<TJavaScript*>(context->HostData) : nullptr;
  TScript* run = engine ? engine->CurrentRun() : nullptr;
  args.rval().setUndefined();
  if (run == nullptr) {
    JS_ReportErrorUTF8(cx, "%s can only be called while a script runs.", function.Name);
    return false;
  }
  try {
    if (int(argc) < function.MinArgs)
      throw TException(QString::fromLatin1(function.Name) +
                       QString::fromLatin1(function.CountMessage));
    TApiCall call(cx, args, function, *engine, *run);
    function.Body(call);
    return true;
  } catch (const TJsPending&) {
  } catch (const TJsStop&) {
  } catch (const std::bad_alloc&) {
    JS_ReportOutOfMemory(cx);
  } catch (...) {
    JS_ReportErrorUTF8(cx, "%s", CurrentExceptionMessage().toUtf8().constData());
  }
  args.rval().setUndefined();
  return false;
}

}  // namespace

bool DefineKestrelpadObject(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject kestrelpad(cx, JS_NewPlainObject(cx));
  if (!kestrelpad) return false;
  const bool printServer = TScript::PrintServerBuild();
  for (size_t i = 0; i < std::size(kApiFunctions); ++i) {
    if (printServer && IsWindowFunction(kApiFunctions[i].Name)) continue;
    JSFunction* fn =
        ::js::NewFunctionWithReserved(cx, &CallApiFunction, 0, 0, kApiFunctions[i].Name);
    if (!fn) return false;
    JS::RootedObject fnObject(cx, JS_GetFunctionObject(fn));
    ::js::SetFunctionNativeReserved(fnObject, kApiFunctionSlot, JS::Int32Value(int32_t(i)));
    if (!JS_DefineProperty(cx, kestrelpad, kApiFunctions[i].Name, fnObject,
                           JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
      return false;
  }
  return JS_DefineProperty(cx, global, "kestrelpad", kestrelpad,
                           JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT);
}

const QString& ListOfRecordsModuleText() {
  // The rows mirror TListOfRecords: a new row has the fields of row 0 without values, and a
  // field given to one row is added (without a value) to every row.
  static const QString text = QStringLiteral(R"js('use strict';

function checkIndex(rowIndex, last) {
  if (!Number.isInteger(rowIndex) || rowIndex < 0 || rowIndex > last)
    throw new RangeError('List index out of bounds (' + rowIndex + ')');
}

class ListOfRecords {
  constructor() {
    this.records = [];
  }
  clear() {
    this.records = [];
  }
  count() {
    return this.records.length;
  }
  add() {
    this.insert(this.records.length);
    return this.records.length - 1;
  }
  insert(rowIndex) {
    checkIndex(rowIndex, this.records.length);
    const first = this.records[0] || [];
    const row = first.map(f => ({name: f.name, value: undefined, isBarcodeField: f.isBarcodeField}));
    this.records.splice(rowIndex, 0, row);
  }
  delete(rowIndex) {
    checkIndex(rowIndex, this.records.length - 1);
    this.records.splice(rowIndex, 1);
  }
  setFieldValue(rowIndex, fieldName, fieldValue, isBarcodeField) {
    checkIndex(rowIndex, this.records.length - 1);
    const name = String(fieldName);
    for (const row of this.records) {
      if (!row.some(f => f.name === name))
        row.push({name: name, value: undefined, isBarcodeField: !!isBarcodeField});
    }
    const field = this.records[rowIndex].find(f => f.name === name);
    field.value = fieldValue;
    if (isBarcodeField !== undefined) field.isBarcodeField = !!isBarcodeField;
  }
  getFieldValue(rowIndex, fieldName) {
    checkIndex(rowIndex, this.records.length - 1);
    const field = this.records[rowIndex].find(f => f.name === String(fieldName));
    return field ? field.value : undefined;
  }
}

exports.ListOfRecords = ListOfRecords;
)js");
  return text;
}

}  // namespace kp
