// The user account editor: one account of the users folder, opened by the built-in
// administrator from the catalogue.
#pragma once

#include "model/users/User.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kp {

class TfrmUser : public QDialog {
 public:
  // location: the user's file, or for a new user the users folder (with a trailing '/'); it
  // receives the file saved. Error text: empty after Save or delete (and after a refusal for
  // missing rights, which is shown), kOperationCanceledByUser after Cancel, or the load error.
  static QString Execute(QString& location, QWidget* owner);

  // Shown in both password fields while the stored password stays.
  static inline const QString kPasswordPlaceholder = QStringLiteral("|||||||||||||");

  TfrmUser(const QString& location, QWidget* owner = nullptr);

  QString Load();
  // The checks and the save of the "Save" button; the error text (not shown).
  QString SaveUser();
  void btnSaveClick();
  void btnGenerateClick();
  void btnDeleteClick();

  TUser& User() { return user_; }
  const QString& Location() const { return location_; }
  bool IsNewElement() const { return isNewElement_; }

  QLineEdit* edName = nullptr;
  QCheckBox* chbIndependentSettingsAndDataFiles = nullptr;
  QCheckBox* chbAllowUserToOverrideLabelPrintSettings = nullptr;
  QLabel* btnDelete = nullptr;
  QTabWidget* pcMain = nullptr;
  QLineEdit* medPassword = nullptr;
  QLineEdit* medPasswordConfirm = nullptr;
  QListWidget* chlbUserRoles = nullptr;
  QPlainTextEdit* memoAllowedLabelsForUser = nullptr;
  QPlainTextEdit* memoAllowedPrinters = nullptr;
  QPlainTextEdit* memoStartupTasks = nullptr;
  QLineEdit* edAPIKey = nullptr;
  QPushButton* btnSave = nullptr;

 private:
  QWidget* MakeSecurityPage();
  QWidget* MakeListPage(QPlainTextEdit*& memo, const QString& name, int catalogKind);
  QWidget* MakeApiPage();
  void UserToControls();
  void AddFromCatalog(QPlainTextEdit* memo, int kind);
  bool IsBuiltInAdministrator() const;

  TUser user_;
  QString location_;
  QString loadedFrom_;
  bool isNewElement_ = false;
  QString newApiKey_;  // generated in this window, shown until saved; only its digest is kept
};

// Makes the user editor the catalogue's editor of users.
void InstallUserEditor();

}  // namespace kp
