// The main window's developer tools: the developer button with its list of actions and the
// test button that runs the rendering-text self-test; both show only in developer mode.
#pragma once

#include <QString>
#include <QStringList>

class QToolButton;
class QWidget;

namespace kp {

// The program-wide developer mode: off unless the start check below turned it on.
bool& DeveloperMode();
// Developer mode is asked for when Ctrl, Shift and Alt are held at the start: the pass phrase
// typed then must have the SHA-256 digest (hexadecimal) kept in the file "developer.sha256" of
// the data folder. Without that file developer mode cannot be entered.
void CheckDeveloperModeAtStart(QWidget* parent);
QString DeveloperDigestFile();

// The site addresses the developer actions switch between.
inline const QString kProductionSiteAddress = QStringLiteral("https://www.kestrelpad.com");
inline const QString kTestSiteAddress = QStringLiteral("https://test.kestrelpad.com");

class TDeveloperCommands {
 public:
  enum TAction : int {
    daSaveTemplatesAsImages,
    daSetMainDomainNormal,
    daSaveBarcodeTypesToFile,
    daCopyBarcodeTypesWithIds,
    daCopyFormulaFunctions,
    daHideDebugButtons,
    daUpgradeTemplatesInFolder,
    daAllowSaveInPredefinedLabels,
    daSetMainDomainDebug,
  };

  // Makes the two buttons on the bar (hidden until Show).
  explicit TDeveloperCommands(QWidget* bar);

  QToolButton* DeveloperButton() const { return btnDeveloper_; }
  QToolButton* TestButton() const { return btnTest_; }
  // Shows the buttons when developer mode is on.
  void Show();

  static QStringList ActionCaptions();
  // Asks for an action ("Action:") and runs it.
  void btnDeveloperClick();
  void RunAction(int index);
  // Runs the self-test and shows its outcome with the report.
  void btnTestClick();

  // The texts of the clipboard actions.
  static QString BarcodeTypesWithIds();
  static QString FormulaFunctionsJson();
  // Upgrades every label file under the folder; "Done." or "ERROR: " with the message.
  static QString UpgradeTemplatesInFolder(const QString& folder);

 private:
  QWidget* bar_;
  QToolButton* btnDeveloper_ = nullptr;
  QToolButton* btnTest_ = nullptr;
};

}  // namespace kp
