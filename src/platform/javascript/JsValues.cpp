/*
 * Carries strings, variants and string lists between the script engine and Qt. The engine's calls
 * may allocate and so collect garbage, which is why objects and strings kept across such a call
 * sit in Rooted variables. Failures end in one of two ways: the functions that build or call leave
 * the engine's exception pending for the caller, while IsArray, ToStringList and ToVariant clear
 * it and report through their result alone. FromVariant has a second channel, an error text for
 * variant types it doesn't map.
 */
#include "platform/javascript/JsValues.h"

#include <QDateTime>

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/Date.h>
#include <js/String.h>
#include <jsfriendapi.h>
#include <mozilla/Range.h>

#include <cmath>
#include <limits>

namespace kp::js {

QString ToQString(JSContext* cx, JSString* str) {
  if (str == nullptr) return {};
  const size_t length = JS_GetStringLength(str);
  // Sized without being filled, since the copy below overwrites all of it; both sides count UTF-16
  // units, so one length serves both and surrogate pairs pass through unchanged.
  QString text(qsizetype(length), Qt::Uninitialized);
  mozilla::Range<char16_t> range(reinterpret_cast<char16_t*>(text.data()), length);
  if (!JS_CopyStringChars(cx, range, str)) return {};
  return text;
}

bool ValueToQString(JSContext* cx, JS::HandleValue value, QString& text) {
  JS::RootedString str(cx, JS::ToString(cx, value));
  if (!str) return false;
  text = ToQString(cx, str);
  return true;
}

JSString* NewJsString(JSContext* cx, const QString& text) {
  return JS_NewUCStringCopyN(cx, reinterpret_cast<const char16_t*>(text.constData()),
                             size_t(text.size()));
}

QVariant ToVariant(JSContext* cx, JS::HandleValue value) {
  if (value.isInt32()) return value.toInt32();
  if (value.isDouble()) return value.toDouble();
  if (value.isBoolean()) return value.toBoolean();
  if (value.isString()) return ToQString(cx, value.toString());
  if (value.isObject()) {
    JS::RootedObject obj(cx, &value.toObject());
    bool isDate = false;
    // ObjectIsDate can fail as well as say no. Both that and a date whose time is NaN fall through
    // to the clearing line and give an unassigned variant, so no exception outlives this call.
    if (JS::ObjectIsDate(cx, obj, &isDate) && isDate) {
      double ms = 0;
      if (::js::DateGetMsecSinceEpoch(cx, obj, &ms) && std::isfinite(ms))
        return QDateTime::fromMSecsSinceEpoch(qint64(ms));
    }
    JS_ClearPendingException(cx);
  }
  return {};
}

bool FromVariant(JSContext* cx, const QVariant& value, JS::MutableHandleValue out, QString& error) {
  if (!value.isValid()) {
    out.setUndefined();
    return true;
  }
  switch (value.typeId()) {
    case QMetaType::Nullptr:
      out.setNull();
      return true;
    case QMetaType::Bool:
      out.setBoolean(value.toBool());
      return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      out.setInt32(value.toInt());
      return true;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      // Goes through double because JavaScript numbers are doubles: 7 comes out as an int32,
      // 3000000000 is past the int32 maximum of 2147483647 and stays a double.
      const double number = value.toDouble();
      if (number >= std::numeric_limits<int32_t>::min() &&
          number <= std::numeric_limits<int32_t>::max())
        out.setInt32(int32_t(number));
      else
        out.setDouble(number);
      return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
      out.setDouble(value.toDouble());
      return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
      QDateTime time = value.toDateTime();
      // A bare time has no date for toDateTime to use, so it is put on 30 December 1899, day zero
      // of Delphi and OLE dates.
      if (value.typeId() == QMetaType::QTime) time = QDateTime(QDate(1899, 12, 30), value.toTime());
      JSObject* date = JS::NewDateObject(cx, JS::TimeClip(double(time.toMSecsSinceEpoch())));
      if (!date) return false;
      out.setObject(*date);
      return true;
    }
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray: {
      JSString* str = NewJsString(cx, value.toString());
      if (!str) return false;
      out.setString(str);
      return true;
    }
    default:
      // No JavaScript exception is pending on this path, unlike the other false returns; a caller
      // tells them apart by the error text.
      error = QStringLiteral("Unhandled variant type %1").arg(value.typeId());
      return false;
  }
}

bool IsArray(JSContext* cx, JS::HandleValue value) {
  bool isArray = false;
  if (!JS::IsArrayObject(cx, value, &isArray)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return isArray;
}

bool ToStringList(JSContext* cx, JS::HandleValue value, QStringList& list) {
  // Emptied first, so a failure on a later element leaves the strings read before it in the list;
  // go by the result, not by the list.
  list.clear();
  if (!IsArray(cx, value)) return false;
  JS::RootedObject array(cx, &value.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) {
    JS_ClearPendingException(cx);
    return false;
  }
  JS::RootedValue element(cx);
  for (uint32_t i = 0; i < length; ++i) {
    if (!JS_GetElement(cx, array, i, &element)) {
      JS_ClearPendingException(cx);
      return false;
    }
    if (!element.isString()) return false;
    list << ToQString(cx, element.toString());
  }
  return true;
}

JSObject* NewStringArray(JSContext* cx, const QStringList& list) {
  JS::RootedObject array(cx, JS::NewArrayObject(cx, size_t(list.size())));
  if (!array) return nullptr;
  JS::RootedValue element(cx);
  for (qsizetype i = 0; i < list.size(); ++i) {
    // The new string is unrooted only until it is stored in the rooted element on the next lines,
    // before SetElement can allocate.
    JSString* str = NewJsString(cx, list[i]);
    if (!str) return nullptr;
    element.setString(str);
    if (!JS_SetElement(cx, array, uint32_t(i), element)) return nullptr;
  }
  return array;
}

bool HasProperty(JSContext* cx, JS::HandleObject obj, const char* name, bool& found) {
  return JS_HasProperty(cx, obj, name, &found);
}

bool CallMethod(JSContext* cx, JS::HandleObject obj, const char* name,
                const JS::HandleValueArray& args, JS::MutableHandleValue result) {
  return JS_CallFunctionName(cx, obj, name, args, result);
}

}  // namespace kp::js
