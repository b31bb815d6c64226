// The window controls that Pascal scripts of data sources and tasks make (the units Controls,
// StdCtrls and Forms): the engine sees them through this seam, which the designer fills with
// widgets; without it a script that makes a control fails with a clear error.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace kp {

// One control a script made. Properties go by their script names: Left, Top, Width, Height,
// Visible, Enabled, Hint, Name, Caption, Text, ReadOnly, PasswordChar, MaxLength, Checked,
// ItemIndex, Items (a QStringList), Date (a QDate), ModalResult, Default, Cancel, ClientWidth,
// ClientHeight, Position. A property a control does not have reads as an invalid QVariant.
class IScriptWindowControl {
 public:
  virtual ~IScriptWindowControl() = default;
  virtual QVariant Get(const QString& property) const = 0;
  virtual void Set(const QString& property, const QVariant& value) = 0;
  // Puts the control into a form or another container; none takes it out.
  virtual void SetParent(IScriptWindowControl* parent) = 0;
  virtual void SetFocus() = 0;
  // Forms: shown modally until closed, the modal result (mrCancel when closed otherwise).
  virtual int ShowModal() = 0;
  virtual void Close() = 0;

  // The user clicked the control (buttons, check boxes, radio buttons) or changed its text,
  // check or item (edits, memos, check boxes, lists, date pickers).
  std::function<void()> OnClick;
  std::function<void()> OnChange;
};

// Makes a control of the class ("TForm", "TLabel", "TEdit", "TMemo", "TButton", "TCheckBox",
// "TRadioButton", "TComboBox", "TListBox", "TGroupBox", "TPanel", "TDateTimePicker"); none with
// the reason in error (an unknown class, a thread that may show no window).
using TScriptWindowControlFactory =
    std::function<std::unique_ptr<IScriptWindowControl>(const QString& className, QString& error)>;

// Installed by the program's windows before scripts run; main thread. An empty factory takes it
// out again.
void InstallScriptWindowControls(TScriptWindowControlFactory factory);
const TScriptWindowControlFactory& ScriptWindowControls();

}  // namespace kp
