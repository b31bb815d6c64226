// Pictures of the element-kind and edit commands, drawn at the tool bar's size.
#pragma once

#include <QIcon>
#include <QString>

namespace kp {

// The picture of a command by its name ("ObjectsEllipse", "EditBringToFront"); a null icon for
// a name without one.
QIcon CommandIcon(const QString& name);

}  // namespace kp
