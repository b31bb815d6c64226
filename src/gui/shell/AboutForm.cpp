/*
 * Shows one modeless about window with the version, the licence text and three links. Execute
 * reuses the form registered under pfAbout or builds a new one; the constructor lays out the
 * widgets but leaves the version, year and link labels empty. FillTexts then fills them from the
 * current settings and shell state, both in Execute and on show events. Closing deletes the form,
 * and its destructor clears the registration.
 */
#include "gui/shell/AboutForm.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"

#include "foundation/LangConst.h"
#include "model/settings/AppSettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kp {

namespace {

// Both parts are escaped because the label renders them as rich text. A quote in the address
// becomes an entity, so the first plain quote after href is the closing one, which LinkAddresses
// relies on.
QString Link(const QString& text, const QString& address) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped());
}

QString LicenceText() {
  return QStringLiteral(
             "Kestrelpad is licensed, not sold, under the End User License Agreement linked below. "
             "You may install and use it on the computers the agreement allows; copying, changing "
             "or "
             "passing the program on beyond what the agreement allows is not permitted.\n\n"
             "The program is provided \"as is\", without warranty of any kind, to the extent the "
             "law "
             "permits.\n\nThe libraries below keep their own licences; their authors' notices come "
             "with the program's packages.\n\n") +
         UsedLibraries().join(u'\n');
}

}  // namespace

QStringList UsedLibraries() {
  return {
      QStringLiteral("Qt %1 – LGPL-3.0").arg(QString::fromLatin1(qVersion())),
      QStringLiteral("Zint barcode library – BSD-3-Clause"),
      QStringLiteral("ZXing-C++ – Apache-2.0"),
      QStringLiteral("SQLite – public domain"),
      QStringLiteral("SpiderMonkey – MPL-2.0"),
      QStringLiteral("libcurl – curl licence (MIT-style)"),
      QStringLiteral("OpenSSL 3 – Apache-2.0"),
      QStringLiteral("JSON for Modern C++ (nlohmann) – MIT"),
      QStringLiteral("Poppler – GPL-2.0-or-later"),
      QStringLiteral("libzip – BSD-3-Clause"),
      QStringLiteral("libxlsxwriter – BSD-2-Clause"),
      QStringLiteral("FreeXL – MPL-1.1 / GPL-2.0 / LGPL-2.1"),
      QStringLiteral("mdbtools – LGPL-2.0"),
      QStringLiteral("unixODBC – LGPL-2.1"),
      QStringLiteral("CUPS – Apache-2.0"),
      QStringLiteral("Expat – MIT"),
      QStringLiteral("zlib – zlib licence"),
  };
}

// Null when no form is registered or the registered one is of another type; Execute takes null as
// the sign to build one.
TAboutForm* TAboutForm::Form() { return dynamic_cast<TAboutForm*>(ProgramForm(pfAbout)); }

TAboutForm::TAboutForm() : QDialog(WindowFromHandle(ProgramDialogParentHandle())) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About Kestrelpad"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Closing the window destroys the object, so a pointer to it must not be kept past that; fetch
  // it again through Form.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  auto* logo = new QLabel(this);
  logo->setPixmap(InterfaceIconPixmap(iiLogo, 96));
  auto* description = new QLabel(
      QStringLiteral("Design labels, bind them to data and print them to printers, PDF, images "
                     "and spreadsheets: interactively, from the command line and through the "
                     "print server."),
      this);
  description->setWordWrap(true);
  description->setFixedWidth(220);
  auto* left = new QVBoxLayout;
  left->addWidget(logo, 0, Qt::AlignHCenter);
  left->addWidget(description);
  left->addStretch(1);

  lblVersion_ = new QLabel(this);
  lblText2_ = new QLabel(QStringLiteral("Print Server (Desktop)"), this);
  auto* lblText1 = new QLabel(QStringLiteral("Kestrelpad"), this);
  QFont big = lblText1->font();
  // The title and the year share one enlarged size: a 9 point default gives 19.
  big.setPointSize(big.pointSize() + 10);
  big.setBold(true);
  lblText1->setFont(big);
  lblYear_ = new QLabel(this);
  QFont year = big;
  year.setBold(false);
  lblYear_->setFont(year);
  auto* name = new QHBoxLayout;
  name->addWidget(lblText1);
  name->addWidget(lblYear_);
  name->addStretch(1);
  auto* licence = new QPlainTextEdit(LicenceText(), this);
  licence->setObjectName(QStringLiteral("memLicence"));
  licence->setReadOnly(true);
  licence->setMinimumSize(420, 220);
  auto* right = new QVBoxLayout;
  right->addWidget(lblVersion_);
  right->addWidget(lblText2_);
  right->addLayout(name);
  right->addWidget(licence, 1);

  linkLabel4_ = new QLabel(this);
  linkLabel3_ = new QLabel(this);
  linkLabel5_ = new QLabel(this);
  auto* links = new QHBoxLayout;
  for (QLabel* link : {linkLabel4_, linkLabel3_, linkLabel5_}) {
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while openExternalLinks is off, its default, so clicks go
    // through OpenLink. The window handle is read at the click, not at construction.
    connect(link, &QLabel::linkActivated, this,
            [this](const QString& address) { OpenLink(HandleOfWindow(this), address); });
    links->addWidget(link);
    links->addSpacing(16);
  }
  links->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  links->addWidget(close);

  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addSpacing(16);
  top->addLayout(right, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top, 1);
  column->addLayout(links);
  // Registered last, when the labels that the accessors dereference already exist.
  SetProgramForm(pfAbout, this);
}

// Takes the form out of the registry so that Form does not hand out a destroyed window.
TAboutForm::~TAboutForm() { ClearProgramForm(pfAbout, this); }

QString TAboutForm::VersionText() const { return lblVersion_->text(); }
// Tests the label's own hidden flag, since isVisible would also be false while the window is not
// shown. Before FillTexts has run the answer is true.
bool TAboutForm::ShowsPrintServerText() const { return !lblText2_->isHidden(); }

// Cuts the addresses out of the label markup, in the order the links stand in the window. They
// come back still HTML-escaped, and as empty strings before FillTexts has run.
QStringList TAboutForm::LinkAddresses() const {
  QStringList addresses;
  for (const QLabel* link : {linkLabel4_, linkLabel3_, linkLabel5_}) {
    const QString text = link->text();
    // The 6 skips href=" itself: in <a href="x">y</a> the match is at 3, so start is 9, the
    // closing quote is at 10 and one character is taken.
    const int start = text.indexOf(QLatin1String("href=\"")) + 6;
    addresses << text.mid(start, text.indexOf(u'"', start) - start);
  }
  return addresses;
}

// Without application settings the version and year stay empty, and the links still carry an empty
// ProgVer.
void TAboutForm::FillTexts() {
  const TAppSettings* settings = AppSettings();
  const QString version = settings ? settings->ProgramVersionText : QString();
  lblVersion_->setText(GetLangConst(QStringLiteral("cMsg185")) + u' ' + version +
                       QStringLiteral(" (Qt ") + QString::fromLatin1(qVersion()) + u')');
  lblText2_->setVisible(ShellPass().LaunchMode == lmPrintServerDesktop);
  lblYear_->setText(settings ? settings->VersionYear : QString());
  const QString site = ShellSiteAddress();
  const QString query = QStringLiteral("?ProgVer=") + version;
  const QString support = site + QStringLiteral("/support");
  const QString eula = site + QStringLiteral("/legal/eula");
  // Shows just the host when the address has one. An address without a scheme parses as a path
  // with no host and is then shown whole.
  linkLabel4_->setText(Link(QUrl(site).host().isEmpty() ? site : QUrl(site).host(), site));
  linkLabel4_->setToolTip(site);
  linkLabel3_->setText(Link(GetLangConst(QStringLiteral("cMsg607")), support + query));
  // The tooltip leaves out the version query that the link itself carries.
  linkLabel3_->setToolTip(support);
  linkLabel5_->setText(Link(GetLangConst(QStringLiteral("cMsg606")), eula + query));
  linkLabel5_->setToolTip(eula);
}

// Also refreshes the texts when the form is shown by a route other than Execute.
void TAboutForm::showEvent(QShowEvent* event) {
  FillTexts();
  QDialog::showEvent(event);
}

// The argument is ignored. Texts are filled before adjustSize because they decide the size, and
// centring needs the final size.
void TAboutForm::Execute(bool) {
  TAboutForm* form = Form();
  if (!form) form = new TAboutForm;
  QWidget* main = ProgramForm(pfMain);
  form->FillTexts();
  form->adjustSize();
  // A missing or hidden main window is passed as handle 0.
  CenterWindowOverParent(form, main && main->isVisible() ? HandleOfWindow(main) : 0);
  form->show();
  // For a form already open show changes nothing, so these two calls bring it to the front.
  form->raise();
  form->activateWindow();
}

}  // namespace kp
