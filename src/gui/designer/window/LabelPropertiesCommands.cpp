/*
 * Connects the label properties dialog to the file commands: they call back with a working copy,
 * and the result tells them whether that copy should replace the label.
 */
#include "gui/designer/window/LabelPropertiesCommands.h"

#include "gui/designer/window/DesignerWindow.h"
#include "gui/designer/window/LabelFileCommands.h"

#include "gui/labelproperties/LabelProperties.h"
#include "render/VisualLabel.h"

namespace kp {

TLabelPropertiesCommands::TLabelPropertiesCommands(IDesignerWindow& window,
                                                   TLabelFileCommands& fileCommands)
    : QObject(window.Widget()), window_(window) {
  // The lambdas keep references to this object and to fileCommands, so both must live as long as
  // the handlers can run.
  setObjectName(QStringLiteral("LabelPropertiesCommands"));
  fileCommands.OnEditLabelProperties = [this](TVisualLabel& copy, bool newBlankLabel) {
    return EditLabelProperties(copy, newBlankLabel);
  };
  window.SetActionHandler(QStringLiteral("actLabelProperties"),
                          [&fileCommands] { fileCommands.ShowLabelProperties(false); });
  // Runs after the callback is installed, because the command stays hidden without it.
  fileCommands.UpdateStates();
}

bool TLabelPropertiesCommands::EditLabelProperties(TVisualLabel& copy, bool newBlankLabel) {
  const QString before = copy.ToJSON();
  const bool accepted =
      TLabelProperties::Execute(&copy, newBlankLabel, copy.DynamicData(), {}, window_.Widget());
  // A page may write to the copy at once and the dialog then be cancelled, so the JSON is compared
  // as well.
  const bool changed = accepted || copy.ToJSON() != before;
  if (changed) copy.SetModified(true);
  return changed;
}

}  // namespace kp
