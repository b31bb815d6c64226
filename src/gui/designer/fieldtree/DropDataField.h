// A data field dragged from the designer's field tree: what the drag carries, and the routine
// that turns a dropped field into label content (on an element or as a new element).
#pragma once

#include "gui/designer/surface/InsertElementParams.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;

namespace kp {

class TFieldProps;
class TLabelDesigner;
class TVisualLabel;
class TVisualLabelElement;

// A drag of a field node carries "<index in the tree's field list>\t<template variable name>"
// (UTF-8) under this type, and no plain text, so that the surface's own text drop ignores it.
inline constexpr char kDataFieldMimeType[] = "application/x-kestrelpad-data-field";

QMimeData* CreateDataFieldMimeData(int fieldIndex, const QString& templateVarName);
// False when the data holds no field of this kind.
bool ReadDataFieldMimeData(const QMimeData* data, int& fieldIndex, QString& templateVarName);

struct TDropDataFieldOptions {
  // Where a new element goes (surface pixels); negative: the surface's last mouse position.
  QPoint InsertionPoint{-1, -1};
  // The window's completion of a new element (tool bar format, defaults of its kind, the
  // properties dialog of a barcode); runs after the element got the field.
  TAfterCreateElementEvent AfterCreateElementEvent;
  // Barcode type 34 instead of 13 (the user's unit of length is the inch); unset: asks the
  // user settings.
  std::optional<bool> UnitIsInch;
};

// Drops the field on the target element, or on an empty place of the current design when
// there is none (asking which kind of element to add). The whole drop is one label update, so
// one undo step. Errors are logged and swallowed.
void DropDataField(TLabelDesigner& surface, TVisualLabel* label, const TFieldProps& field,
                   TVisualLabelElement* target, const TDropDataFieldOptions& options = {});

// A double click on a field: the field dropped on the one selected element of the current
// design; nothing unless exactly one element is selected.
void InsertDataFieldIntoSelection(TLabelDesigner& surface, TVisualLabel* label,
                                  const TFieldProps& field);

// Lets the surface take field drags: a drag of a field is accepted over it, and a drop calls
// onDrop with the field's index and name, the element under the mouse (or none) and the point.
// The filter belongs to the surface.
void InstallDataFieldDropTarget(TLabelDesigner& surface,
                                std::function<void(int fieldIndex, const QString& templateVarName,
                                                   TVisualLabelElement* target, const QPoint& at)>
                                    onDrop);

}  // namespace kp
