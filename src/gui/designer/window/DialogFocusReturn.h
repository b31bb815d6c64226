// Gives the keyboard focus back to the widget that had it when a dialog or message box opened,
// once that dialog closes, so that the designer's keys work again without a click.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace kp {

// Watches every dialog window of the application while it lives (an application event filter).
class TDialogFocusReturn : public QObject {
 public:
  explicit TDialogFocusReturn(QObject* parent = nullptr);
  ~TDialogFocusReturn() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TOpenDialog {
    QPointer<QWidget> Dialog;
    QPointer<QWidget> WindowBefore;  // the window that had the focus when the dialog opened
  };
  void DialogShown(QWidget& dialog);
  void DialogHidden(QWidget& dialog);

  std::vector<TOpenDialog> open_;
};

}  // namespace kp
