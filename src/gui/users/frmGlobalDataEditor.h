// The global data editor: the persistent and session values every label, formula and script
// sees, as two lists of names and values.
#pragma once

#include "foundation/UserInteraction.h"

#include <QDialog>
#include <QStringList>

class QTabWidget;
class QTableWidget;

namespace kp {

class TGlobalData;

class TfrmGlobalDataEditor : public QDialog {
 public:
  // Needs the right to change data (else the refusal is shown and 2 returned); 1 after OK, 2
  // after Cancel. The parent is the host window, else the dialog parent.
  static int Execute(TWindowHandle hostWindowHandle);

  TfrmGlobalDataEditor(TGlobalData& globalData, QWidget* parent = nullptr);

  void btnAddClick();
  void btnDeleteClick();
  // Writes the lists into the global data and its file; closes with OK.
  void btnOKClick();

  QTabWidget* pcMain = nullptr;
  QTableWidget* sgPersistent = nullptr;
  QTableWidget* sgSession = nullptr;

 private:
  QTableWidget* ShownList() const;
  void Apply(QTableWidget* list, const QStringList& deleted, const QString& scope);

  TGlobalData& globalData_;
  QStringList deletedPersistent_;
  QStringList deletedSession_;
};

// Makes the editor the main menu's "Global data editor".
void InstallGlobalDataEditor();

}  // namespace kp
