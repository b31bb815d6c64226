// Where the picture of an image element comes from: a file, the clipboard, a link, or loading
// at print time from a fixed path or a data field.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace kp {

class TFieldProps;

// The source kinds as SelectImageSource writes them.
enum TImageSourceChoice : std::uint8_t {
  iscFile = 0,
  iscClipboard = 1,
  iscLink = 2,
  iscDynamicLoading = 3,
};

// The data field picker of the dynamic choice: empty with the chosen field's template variable
// name, or an error text ("OperationCanceledByUser" when cancelled). Unset: the designer's field
// picker over every kind of field.
using TImageFieldPicker = std::function<QString(QString& templateVarName)>;

// Asks through the program's selection and input questions; with askImageType a static or
// dynamic picture first, else static only. Empty after a choice (kind and path set), else
// "OperationCanceledByUser" or an error's message; the kind is set only where a choice sets it.
QString SelectImageSource(std::uint8_t& sourceKind, QString& path, bool askImageType,
                          const TImageFieldPicker& pickField = {});

// The insertion parameter of a choice: "LoadImage_FromFile" and the file,
// "LoadImage_FromClipboard", "LoadImage_ByLink" and the link, or "LoadImage_DynamicLoading" and
// the path or field.
QString ImageSourceParameter(std::uint8_t sourceKind, const QString& path);

}  // namespace kp
