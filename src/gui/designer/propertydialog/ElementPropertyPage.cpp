// The page base and the table from page id to the routine that makes the page.
#include "gui/designer/propertydialog/ElementPropertyPage.h"

#include "gui/designer/propertydialog/ElementProperties.h"

#include <QHash>

namespace kp {

namespace {

// Filled at program start and by tests, before any dialog opens; read on the GUI thread only.
QHash<QString, TElementPropertyPageFactory>& PageFactories() {
  static QHash<QString, TElementPropertyPageFactory> factories;
  return factories;
}

}  // namespace

TElementPropertyPage::TElementPropertyPage(TElementProperties* dialog, QWidget* parent)
    : QWidget(parent), fDialog(dialog) {}

void TElementPropertyPage::Changed() {
  if (fDialog) fDialog->PageChanged();
}

TElementProperties* TElementPropertyPage::Dialog() const { return fDialog; }

void RegisterElementPropertyPage(const QString& pageId, TElementPropertyPageFactory factory) {
  if (factory)
    PageFactories().insert(pageId, std::move(factory));
  else
    PageFactories().remove(pageId);
}

TElementPropertyPageFactory ElementPropertyPageFactory(const QString& pageId) {
  return PageFactories().value(pageId);
}

}  // namespace kp
