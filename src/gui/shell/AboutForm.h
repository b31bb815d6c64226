// The About window: the program's name, year and version, whether it runs as the desktop print
// server, links to the vendor's site, support and the licence agreement, the licence text and
// the libraries the program uses with their licences. One modeless window, in slot 7.
#pragma once

#include <QDialog>

class QLabel;

namespace kp {

class TAboutForm : public QDialog {
 public:
  // Opens the window, or brings the open one forward with fresh texts.
  static void Execute(bool dontCheckProgramWasInit);
  static TAboutForm* Form();

  QString VersionText() const;
  bool ShowsPrintServerText() const;
  // The addresses of the site, support and licence links, as opened.
  QStringList LinkAddresses() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TAboutForm();
  ~TAboutForm() override;
  void FillTexts();

  QLabel* lblVersion_ = nullptr;
  QLabel* lblText2_ = nullptr;
  QLabel* lblYear_ = nullptr;
  QLabel* linkLabel4_ = nullptr;
  QLabel* linkLabel3_ = nullptr;
  QLabel* linkLabel5_ = nullptr;
};

// The libraries the program uses, "name – licence" a line.
QStringList UsedLibraries();

}  // namespace kp
