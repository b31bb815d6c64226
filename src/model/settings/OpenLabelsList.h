// What the user settings need of the designer's list of open labels; the program's context
// installs the designer's list in the model context while it exists.
#pragma once

#include <QStringList>

namespace kp {

class IDesignerTemplateList {
 public:
  virtual ~IDesignerTemplateList() = default;
  // The label locations to open when the designer starts; the user settings fill it.
  virtual QStringList& LocationsToOpen() = 0;
  // The locations of the labels open in the designer, in their order.
  virtual QStringList OpenLabelLocations() const = 0;
  // Set when the open labels are to be remembered in the user settings.
  virtual bool StoreOpenLabels() const = 0;
};

// The list of the model context (ModelContext.h), or none.
IDesignerTemplateList* DesignerTemplateList();

}  // namespace kp
