/*
 * Builds the controls for orientation, page size, paper source, duplex and margins and keeps them
 * in step with the print dialog's model. Controls made by NewChoice, NewLength and NewFlag are
 * bound to a model field, so the base class fills them and hands their edits on. The page size
 * field and the paper source list are not bound: ShowOwnValues fills them, and handlers connected
 * in the constructor take the user's input. Clicks and keys in the read-only page size field
 * arrive through the event filter, which opens the pick list or steps through the formats.
 */
#include "gui/printing/dialog/PrintDialogPageTab.h"

#include "gui/datawindows/frmItemSelection.h"
#include "gui/printing/dialog/PrintDialogSetUp.h"
#include "gui/printing/dialog/PrinterPropertiesDialog.h"

#include "gui/printing/dialog/PrintDialogMarkButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kp {

using F = TPrintDialogField;

TPrintDialogPageTab::TPrintDialogPageTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsPrintOpt_Page"));
  auto* pageLayout = new QVBoxLayout(this);
  auto* orientation = new QGroupBox(QStringLiteral("Page orientation"), this);
  // A layout made with the group as its parent becomes that group's layout and belongs to it, so
  // it needs no variable of its own.
  cboxLayout_PaperOrientation =
      NewChoice(orientation, F::PaperOrientation, "cboxLayout_PaperOrientation");
  (new QVBoxLayout(orientation))->addWidget(cboxLayout_PaperOrientation);
  pageLayout->addWidget(orientation);

  auto* size = new QGroupBox(QStringLiteral("Page size"), this);
  auto* sizeLayout = new QGridLayout(size);
  edLayout_PaperSize = new QLineEdit(size);
  edLayout_PaperSize->setObjectName(QStringLiteral("edLayout_PaperSize"));
  edLayout_PaperSize->setReadOnly(true);
  edLayout_PaperSize->setToolTip(
      QStringLiteral("Choose a preset size, or enter Width and Height to use a custom size."));
  QAction* pick = edLayout_PaperSize->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                QLineEdit::TrailingPosition);
  pick->setToolTip(edLayout_PaperSize->toolTip());
  // The icon reacts through its own action and not through the event filter below, so it needs
  // this connection to open the same list.
  connect(pick, &QAction::triggered, this,
          [this] { ShowPageFormatPickList(model_, edLayout_PaperSize); });
  // A read-only field takes no typed text, so the filter turns its mouse and key events into
  // commands. Without it only the icon would open the list, and the keys could not step through
  // the formats.
  edLayout_PaperSize->installEventFilter(this);
  btnPageSize_Error = NewMark(size, TPrintDialogMarkKind::Warning, "btnPageSize_Error");
  sedLayout_PaperSize_Width = NewLength(size, F::PaperWidth, "sedLayout_PaperSize_Width");
  sedLayout_PaperSize_Height = NewLength(size, F::PaperHeight, "sedLayout_PaperSize_Height");
  btnManageSizes = new QPushButton(QStringLiteral("Manage sizes"), size);
  btnManageSizes->setObjectName(QStringLiteral("btnManageSizes"));
  btnManageSizes->setToolTip(QStringLiteral("Open printer properties to manage paper sizes."));
  connect(btnManageSizes, &QPushButton::clicked, this,
          [this] { ShowPrinterProperties(model_, this); });
  sizeLayout->addWidget(edLayout_PaperSize, 0, 0, 1, 4);
  sizeLayout->addWidget(btnPageSize_Error, 0, 4);
  sizeLayout->addWidget(btnManageSizes, 2, 0, 1, 4, Qt::AlignLeft);
  sizeLayout->addWidget(new QLabel(QStringLiteral("Width:"), size), 1, 0);
  sizeLayout->addWidget(sedLayout_PaperSize_Width, 1, 1);
  sizeLayout->addWidget(new QLabel(QStringLiteral("Height:"), size), 1, 2);
  sizeLayout->addWidget(sedLayout_PaperSize_Height, 1, 3);
  pageLayout->addWidget(size);

  auto* source = new QGroupBox(QStringLiteral("Paper source"), this);
  cboxPaperSource = new QComboBox(source);
  cboxPaperSource->setObjectName(QStringLiteral("cboxPaperSource"));
  // Must come before lineEdit() is used below: a combo box that is not editable has no line edit
  // to connect to.
  cboxPaperSource->setEditable(true);
  cboxPaperSource->setToolTip(
      QStringLiteral("Select a paper source from the list, or enter its numeric ID. Select "
                     "Default to use the printer\u2019s default paper source."));
  (new QVBoxLayout(source))->addWidget(cboxPaperSource);
  pageLayout->addWidget(source);

  // Kept as a member, unlike the other groups, because ShowStates hides the whole group with its
  // title and not just the list.
  duplex_ = new QGroupBox(QStringLiteral("Duplex printing"), this);
  cboxLayout_Duplex = NewChoice(duplex_, F::Duplex, "cboxLayout_Duplex");
  (new QVBoxLayout(duplex_))->addWidget(cboxLayout_Duplex);
  duplex_->setObjectName(QStringLiteral("gbDuplex"));
  pageLayout->addWidget(duplex_);
  chbPrintBlackAndWhite = NewFlag(QStringLiteral("Print in black and white"), this,
                                  F::PrintBlackAndWhite, "chbPrintBlackAndWhite");
  pageLayout->addWidget(chbPrintBlackAndWhite);

  auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
  auto* marginsLayout = new QGridLayout(margins);
  sedLabelLayout_Margins_Left = NewLength(margins, F::MarginLeft, "sedLabelLayout_Margins_Left");
  sedLabelLayout_Margins_Right = NewLength(margins, F::MarginRight, "sedLabelLayout_Margins_Right");
  sedLabelLayout_Margins_Top = NewLength(margins, F::MarginTop, "sedLabelLayout_Margins_Top");
  sedLabelLayout_Margins_Bottom =
      NewLength(margins, F::MarginBottom, "sedLabelLayout_Margins_Bottom");
  chboxAutoPageMargins =
      NewFlag(QStringLiteral("Auto"), margins, F::AutoPageMargins, "chboxAutoPageMargins");
  btnMargins_Error = NewMark(margins, TPrintDialogMarkKind::Error, "btnMargins_Error");
  marginsLayout->addWidget(new QLabel(QStringLiteral("Left:"), margins), 0, 0);
  marginsLayout->addWidget(sedLabelLayout_Margins_Left, 0, 1);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Right:"), margins), 0, 2);
  marginsLayout->addWidget(sedLabelLayout_Margins_Right, 0, 3);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Top:"), margins), 1, 0);
  marginsLayout->addWidget(sedLabelLayout_Margins_Top, 1, 1);
  marginsLayout->addWidget(new QLabel(QStringLiteral("Bottom:"), margins), 1, 2);
  marginsLayout->addWidget(sedLabelLayout_Margins_Bottom, 1, 3);
  marginsLayout->addWidget(chboxAutoPageMargins, 2, 0, 1, 2);
  marginsLayout->addWidget(btnMargins_Error, 2, 3);
  pageLayout->addWidget(margins);
  // Takes up the spare height, so the groups stay together at the top when the dialog grows.
  pageLayout->addStretch(1);

  // The last argument tells the model which signal the edit came from: true for a change of the
  // selected entry, false for a change of the text.
  connect(cboxPaperSource, &QComboBox::currentIndexChanged, this, Quiet([this](int index) {
            model_.EditPaperSource(index, cboxPaperSource->currentText(), true);
          }));
  // textChanged also fires when code sets the text, as ShowEntries does, so this handler relies on
  // Quiet to keep the model's own text from coming back as an edit.
  connect(cboxPaperSource->lineEdit(), &QLineEdit::textChanged, this,
          Quiet([this](const QString& text) {
            model_.EditPaperSource(cboxPaperSource->currentIndex(), text, false);
          }));
}

void TPrintDialogPageTab::ShowOwnValues() {
  const QStringList& names = model_.PageFormatNames();
  const int shown = model_.PageFormatIndex();
  // An index outside the list leaves the field empty: with three names, -1 and 3 both show
  // nothing.
  edLayout_PaperSize->setText(shown >= 0 && shown < names.size() ? names[shown] : QString());
  ShowEntries(cboxPaperSource, model_.PaperSourceNames(), model_.PaperSourceIndex(),
              model_.PaperSourceText());
}

// Returning true ends the event here, so the field never sees it; whatever is not handled goes on
// to the base class.
bool TPrintDialogPageTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edLayout_PaperSize) return TPrintDialogTab::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease) {
    ShowPageFormatPickList(model_, edLayout_PaperSize);
    return true;
  }
  if (event->type() != QEvent::KeyPress) return TPrintDialogTab::eventFilter(watched, event);
  switch (PickListKeyOf(*static_cast<QKeyEvent*>(event))) {
    case TPickListKey::Open:
      ShowPageFormatPickList(model_, edLayout_PaperSize);
      return true;
    case TPickListKey::Previous:
      // The flag means up, towards the start of the list: from format 3 this goes to 2, and the
      // Next case below goes to 4.
      StepPageFormat(model_, true);
      return true;
    case TPickListKey::Next:
      StepPageFormat(model_, false);
      return true;
    // The key does nothing here but is still kept from the field.
    case TPickListKey::Taken:
      return true;
    case TPickListKey::Pass:
      break;
  }
  return TPrintDialogTab::eventFilter(watched, event);
}

// Changes only marks and visibility, never values, so it needs no quiet around it.
void TPrintDialogPageTab::ShowStates(const TPrintDialogStates& states) {
  btnPageSize_Error->Show(states.pageSizeMark);
  btnMargins_Error->Show(states.marginsMark);
  duplex_->setVisible(states.duplexShown);
  chbPrintBlackAndWhite->setVisible(states.blackAndWhiteShown);
}

}  // namespace kp
