// The frame of the designer's small choice dialogs: a "Horizontal" and a "Vertical" group of
// radio buttons side by side, OK and Cancel.
#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;

namespace kp {

class TTwoGroupDialog : public QDialog {
 public:
  TTwoGroupDialog(const QString& caption, const QStringList& horizontal,
                  const QStringList& vertical, QWidget* parent);

  // The positions checked in the groups; each group starts at its first entry.
  int Horizontal() const;
  int Vertical() const;
  void SetChoice(int horizontal, int vertical);

 protected:
  // Shows the dialog; on OK true with the two positions, on Cancel false and both untouched.
  bool Run(int& horizontal, int& vertical);

 private:
  QButtonGroup* fHorizontal = nullptr;
  QButtonGroup* fVertical = nullptr;
};

}  // namespace kp
