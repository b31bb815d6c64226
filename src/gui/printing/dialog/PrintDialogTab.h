// What every tab of the print dialog shares: the model it shows, controls bound to the model's
// fields (shown from it, their edits handed to it), and the quiet while the tab shows the model,
// in which no edit is handed on.
#pragma once

#include "gui/printing/dialog/PrintDialogModel.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace kp {

class TPrintDialogMarkButton;

class TPrintDialogTab : public QWidget {
 public:
  TPrintDialogTab(TPrintDialogModel& model, QWidget* parent);

  // The model's values in the tab's controls.
  void ShowValues();
  virtual void ShowStates(const TPrintDialogStates& states) = 0;

 protected:
  // The values of the controls that no field binds.
  virtual void ShowOwnValues() {}

  // Controls bound to a field, named.
  QDoubleSpinBox* NewLength(QWidget* parent, TPrintDialogField field, const char* name);
  QSpinBox* NewWhole(QWidget* parent, TPrintDialogField field, const char* name);
  QCheckBox* NewFlag(const QString& text, QWidget* parent, TPrintDialogField field,
                     const char* name);
  QComboBox* NewChoice(QWidget* parent, TPrintDialogField field, const char* name);
  // Unbound controls.
  static QSpinBox* NewWhole(QWidget* parent, int minimum, int maximum, const char* name);
  static TPrintDialogMarkButton* NewMark(QWidget* parent, TPrintDialogMarkKind kind,
                                         const char* name);

  // The handler runs only for the user's edits, not while the tab shows the model.
  template <typename Handler>
  auto Quiet(Handler handler) {
    return [this, handler](auto&&... arguments) {
      if (showing_ == 0) handler(arguments...);
    };
  }
  // A list's entries, the entry selected and, in an editable list, its text.
  static void ShowEntries(QComboBox* box, const QStringList& entries, int index,
                          const QString& text = QString());

  TPrintDialogModel& model_;

 private:
  struct TBinding {
    QWidget* control;
    TPrintDialogField field;
  };
  void Bind(QWidget* control, TPrintDialogField field);
  void Edit(TPrintDialogField field, double value);

  std::vector<TBinding> bindings_;
  int showing_ = 0;
};

}  // namespace kp
