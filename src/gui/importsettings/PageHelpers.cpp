/*
 * Builds the help button and keeps its hint in a dynamic property, which lets the hint change
 * after the click handler is connected.
 */
#include "gui/importsettings/PageHelpers.h"

#include <QToolButton>
#include <QVariant>

namespace kp {

namespace {

const char* const kHintProperty = "helpHint";

}  // namespace

QToolButton* NewHintButton(const QString& objectName, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setText(QStringLiteral("?"));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  SetHelpHint(*button, hint);
  QObject::connect(button, &QToolButton::clicked, button, [button] {
    // Read at click time, so the latest SetHelpHint text is shown; an empty hint opens no dialog.
    const QString text = button->property(kHintProperty).toString();
    if (!text.isEmpty()) ShowQuestion(QString(), text, QString(), dbYes, 0, 0, dtAuto);
  });
  return button;
}

void SetHelpHint(QToolButton& button, const QString& hint) {
  button.setProperty(kHintProperty, hint);
  button.setToolTip(hint);
}

TWindowHandle WindowHandleOf(QWidget* widget) {
  // winId creates the native window if it does not exist yet.
  return widget ? static_cast<TWindowHandle>(widget->window()->winId()) : 0;
}

}  // namespace kp
