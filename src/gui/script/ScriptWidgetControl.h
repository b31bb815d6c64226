// The widgets behind the window controls of Pascal scripts: one Qt widget per control a script
// makes, its properties read and written by their script names.
#pragma once

#include "pascalengine/ScriptWindowControls.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kp {

class TScriptWidgetControl : public IScriptWindowControl {
 public:
  // A widget of the script class; none for a class it does not know.
  static std::unique_ptr<IScriptWindowControl> Create(const QString& className, QString& error);
  // Installs Create as the engines' factory.
  static void Install();

  TScriptWidgetControl(const QString& className, QWidget* widget);
  ~TScriptWidgetControl() override;

  QVariant Get(const QString& property) const override;
  void Set(const QString& property, const QVariant& value) override;
  void SetParent(IScriptWindowControl* parent) override;
  void SetFocus() override;
  int ShowModal() override;
  void Close() override;

  QWidget* Widget() const { return widget_; }

 private:
  void Connect();

  QString className_;
  QPointer<QWidget> widget_;
  int modalResult_ = 0;
};

}  // namespace kp
