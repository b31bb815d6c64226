// Conversions between JavaScript values and Qt values: strings (UTF-16 both ways), Variants,
// string arrays.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <jsapi.h>

namespace kp::js {

QString ToQString(JSContext* cx, JSString* str);
// JavaScript's own String(value); false with a pending exception.
bool ValueToQString(JSContext* cx, JS::HandleValue value, QString& text);
JSString* NewJsString(JSContext* cx, const QString& text);

// undefined, null, objects (but dates), functions and symbols give an unassigned Variant;
// 32-bit integers an int, other numbers a double, dates a QDateTime.
QVariant ToVariant(JSContext* cx, JS::HandleValue value);
// Unassigned gives undefined, a null Variant null, numbers, dates, texts and Booleans their
// JavaScript values; false with error "Unhandled variant type %d" for any other kind.
bool FromVariant(JSContext* cx, const QVariant& value, JS::MutableHandleValue out, QString& error);

bool IsArray(JSContext* cx, JS::HandleValue value);
// An array whose elements are all strings; false (no exception) for anything else.
bool ToStringList(JSContext* cx, JS::HandleValue value, QStringList& list);
JSObject* NewStringArray(JSContext* cx, const QStringList& list);

// A property of an object; false with a pending exception.
bool HasProperty(JSContext* cx, JS::HandleObject obj, const char* name, bool& found);
// Calls the object's method; false with a pending exception.
bool CallMethod(JSContext* cx, JS::HandleObject obj, const char* name,
                const JS::HandleValueArray& args, JS::MutableHandleValue result);

}  // namespace kp::js
