/*
 * Ties page ids to functions that build the matching text, border and background pages.
 * Registering creates no page: each function makes a new one when it is called with a dialog.
 */
#include "gui/designer/propertypages/TextPropertyPages.h"

#include "gui/designer/propertypages/BackgroundPage.h"
#include "gui/designer/propertypages/BorderPage.h"
#include "gui/designer/propertypages/TextFormattingPage.h"
#include "gui/designer/propertypages/TextStylePage.h"

namespace kp {

void RegisterTextPropertyPages() {
  // No parent widget is passed, so the page's parent parameter takes its null default.
  RegisterElementPropertyPage(
      QString::fromLatin1(PropertyPageIds::TextFormatting),
      [](TElementProperties* dialog) { return new TTextFormattingPage(dialog); });
  RegisterElementPropertyPage(
      QString::fromLatin1(PropertyPageIds::TextStyle),
      [](TElementProperties* dialog) { return new TTextStylePage(dialog); });
  RegisterElementPropertyPage(QString::fromLatin1(PropertyPageIds::Border),
                              [](TElementProperties* dialog) { return new TBorderPage(dialog); });
  RegisterElementPropertyPage(
      QString::fromLatin1(PropertyPageIds::Background),
      [](TElementProperties* dialog) { return new TBackgroundPage(dialog); });
}

}  // namespace kp
