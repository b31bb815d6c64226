/*
 * Shows the designs of the host's current label twice, as tabs and as rows of a preview list, and
 * runs the commands that change them. Both controls follow the order of the label's visual
 * designs, so one index serves tab, row and design. A picked row sets the tab, the tab sets the
 * label's design index, and then the host is told. Adding, renaming, duplicating and pasting edit
 * the label between BeginUpdate and EndUpdate; deleting and moving edit a copy that the host puts
 * in its place. These commands end in AfterDesignChange, which rebuilds both controls from the
 * label.
 */
#include "gui/designer/panels/DesignTabs.h"

#include "gui/designer/panels/DesignerPanelHost.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "print/job/MetaLabelPrintData.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelFileReader.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kp {
namespace {

// A small picture per design kind: a label outline, or a form with two input lines.
QIcon DesignPicture(TDesignType type) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0x40, 0x40, 0x40));
  if (type == dtForm) {
    painter.setBrush(QColor(0xFF, 0xF4, 0xD6));
    // With a pen one pixel wide, a rectangle of size 13 at 1 covers pixels 1 to 14, so a
    // transparent border of one pixel stays free inside the 16 pixels.
    painter.drawRect(1, 1, 13, 13);
    painter.drawLine(4, 5, 11, 5);
    painter.drawLine(4, 9, 11, 9);
  } else {
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(1, 3, 13, 9, 2, 2);
  }
  return QIcon(pixmap);
}

}  // namespace

TDesignTabs::TDesignTabs(IDesignerPanelHost* host, QWidget* parent) : QWidget(parent), fHost(host) {
  setObjectName(QStringLiteral("panDesigns"));

  fTabs = new QTabBar(this);
  fTabs->setObjectName(QStringLiteral("tabctrlDesigns"));
  fTabs->setToolTip(QStringLiteral("Label designs & data entry forms"));
  fTabs->setShape(QTabBar::RoundedSouth);
  fTabs->setMovable(true);
  fTabs->setExpanding(false);
  fTabs->setDocumentMode(true);
  fTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  // The tab bar handles its own mouse events; the filter lets this widget see the release that
  // ends a drag.
  fTabs->installEventFilter(this);

  fAddDesign = new QAction(this);
  fAddDesign->setObjectName(QStringLiteral("actAddDesign"));
  fAddDesign->setText(QStringLiteral("+"));
  fAddDesign->setToolTip(QStringLiteral("Add a new label design or data entry form"));
  fAddButton = new QToolButton(this);
  fAddButton->setObjectName(QStringLiteral("btnAdd"));
  // The button takes text, tooltip and enabled state from the action, so UpdateActions has to set
  // just the action.
  fAddButton->setDefaultAction(fAddDesign);
  fAddButton->setAutoRaise(true);

  fMenu = new QMenu(this);
  fMenu->setObjectName(QStringLiteral("pmenuDesigns"));
  fRename = fMenu->addAction(QStringLiteral("Rename..."));
  fRename->setObjectName(QStringLiteral("menuRenameDesign"));
  fDuplicate = fMenu->addAction(QStringLiteral("Create a copy..."));
  fDuplicate->setObjectName(QStringLiteral("menuDuplicateDesign"));
  fMenu->addSeparator();
  fCopy = fMenu->addAction(QStringLiteral("Copy"));
  fCopy->setObjectName(QStringLiteral("menuCopyDesign"));
  fPaste = fMenu->addAction(QStringLiteral("Paste"));
  fPaste->setObjectName(QStringLiteral("menuPasteDesign"));
  fMenu->addSeparator();
  fDelete = fMenu->addAction(QStringLiteral("Delete..."));
  fDelete->setObjectName(QStringLiteral("menuDeleteDesign"));
  // Rights, clipboard target or number of designs may have changed since the last refill, so the
  // states are computed again each time the menu opens.
  connect(fMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

  fTabsRow = new QWidget(this);
  auto* row = new QHBoxLayout(fTabsRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(fTabs);
  row->addWidget(fAddButton);
  row->addStretch(1);

  fPreviewPanel = new QWidget(this);
  fPreviewPanel->setObjectName(QStringLiteral("panTemplatePreview"));
  auto* preview = new QHBoxLayout(fPreviewPanel);
  preview->setContentsMargins(0, 0, 0, 0);
  fPreviewList = new QListWidget(fPreviewPanel);
  fPreviewList->setObjectName(QStringLiteral("lvDesignsPreview"));
  fPreviewList->setSelectionMode(QAbstractItemView::SingleSelection);
  fPreviewList->setMaximumWidth(180);
  fPreviewImage = new QLabel(fPreviewPanel);
  fPreviewImage->setObjectName(QStringLiteral("imgTemplatePreview"));
  fPreviewImage->setAlignment(Qt::AlignCenter);
  fPreviewImage->setMinimumSize(120, 80);
  fPreviewImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  fPreviewMemo = new QPlainTextEdit(fPreviewPanel);
  fPreviewMemo->setObjectName(QStringLiteral("memoTemplatePreview"));
  fPreviewMemo->setReadOnly(true);
  fPreviewMemo->hide();
  preview->addWidget(fPreviewList);
  preview->addWidget(fPreviewImage, 1);
  preview->addWidget(fPreviewMemo, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fPreviewPanel, 1);
  layout->addWidget(fTabsRow);
  // Starts in the edit mode layout; SetEditMode later shows either this panel or the row of tabs.
  fPreviewPanel->hide();

  connect(fAddDesign, &QAction::triggered, this, [this] { AddDesign(); });
  connect(fRename, &QAction::triggered, this, [this] { RenameDesign(); });
  connect(fDuplicate, &QAction::triggered, this, [this] { DuplicateDesign(); });
  connect(fCopy, &QAction::triggered, this, [this] { CopyDesign(); });
  connect(fPaste, &QAction::triggered, this, [this] { PasteDesign(); });
  connect(fDelete, &QAction::triggered, this, [this] { DeleteDesign(); });
  connect(fTabs, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
  // Qt reports index -1 for a double click beside the tabs, which must not rename the current
  // design.
  connect(fTabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
    if (index >= 0) RenameDesign();
  });
  // The menu's commands act on the current design, so a right click first makes the tab under the
  // pointer current. Beside the tabs the current design stays and the menu still opens.
  connect(fTabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int index = fTabs->tabAt(at);
    if (index >= 0 && index != fTabs->currentIndex()) fTabs->setCurrentIndex(index);
    fMenu->popup(fTabs->mapToGlobal(at));
  });
  connect(fPreviewList, &QListWidget::currentRowChanged, this,
          [this](int row) { PreviewListChanged(row); });
  UpdateActions();
}

// Asked from the host on each use and not stored, because ReplaceCurrentLabel can put another
// label in place between two calls.
TVisualLabel* TDesignTabs::Label() const { return fHost ? fHost->CurrentLabel() : nullptr; }

// A true result also proves that the host and the label exist, so callers use both without a
// further null check.
bool TDesignTabs::CanChange() const { return Label() != nullptr && fHost->CanDesign(); }

// Copying needs just a label, while the other commands also need design rights. Deleting has the
// extra rules that more than one design exists and that the last label design stays: with one
// label design and two forms, either form can go but the label design can't.
void TDesignTabs::UpdateActions() {
  const TVisualLabel* label = Label();
  const bool canChange = CanChange();
  fAddDesign->setEnabled(canChange);
  fRename->setEnabled(canChange);
  fDuplicate->setEnabled(canChange);
  fCopy->setEnabled(label != nullptr);
  fPaste->setEnabled(canChange);
  bool canDelete = canChange && label->Designs().Count() > 1;
  if (canDelete) {
    // The label keeps at least one label design.
    const TDesign* current =
        label->Designs().Items(std::clamp(label->DesignIndex(), 0, label->Designs().Count() - 1));
    // Counted over all designs, since forms don't count towards the label design that must remain.
    int labelDesigns = 0;
    for (const TDesign* design : label->Designs())
      if (design->DesignType() == dtLabel) ++labelDesigns;
    if (current->DesignType() == dtLabel && labelDesigns <= 1) canDelete = false;
  }
  fDelete->setEnabled(canDelete);
}

void TDesignTabs::FillDesignTabs() {
  TVisualLabel* label = Label();
  // Removing and adding tabs shifts the current index. Handled as a user's choice, that would
  // overwrite the label's design index in the middle of the rebuild, so the handlers return while
  // the flag is set and the blockers hold the signals back.
  fFilling = true;
  {
    const QSignalBlocker tabsBlocker(fTabs);
    const QSignalBlocker listBlocker(fPreviewList);
    while (fTabs->count() > 0) fTabs->removeTab(fTabs->count() - 1);
    fPreviewList->clear();
    if (label && label->VisualDesigns) {
      for (const TVisualDesign* design : *label->VisualDesigns) {
        const TDesignType type = design->Source->DesignType();
        const int index = fTabs->addTab(DesignPicture(type), design->Source->Name());
        fTabs->setTabToolTip(index, type == dtForm ? LangConst("cMsg653") : LangConst("cMsg652"));
        new QListWidgetItem(DesignPicture(type), design->Source->Name(), fPreviewList);
      }
      // The label decides which design is current. A result of -1 means that it has none in the
      // list, and then no tab or row is chosen here.
      const int current = label->VisualDesigns->IndexOf(label->GetDesign());
      if (current >= 0) {
        fTabs->setCurrentIndex(current);
        fPreviewList->setCurrentRow(current);
      }
    }
  }
  fFilling = false;
  fPreviewList->setVisible(label && label->Designs().Count() > 1);
  UpdateActions();
  // Without a host the tabs are shown, as in edit mode. In view mode this call also draws the
  // preview again, so a refill leaves no outdated picture.
  SetEditMode(!fHost || fHost->IsEditMode());
}

// The preview is rendered just for view mode; in edit mode its panel is hidden and the work is
// saved.
void TDesignTabs::SetEditMode(bool editMode) {
  fTabsRow->setVisible(editMode);
  fPreviewPanel->setVisible(!editMode);
  if (!editMode) RefreshDesignsPreview();
}

// Runs for a click on a tab, for a row picked in the preview list and for SelectDesign. The index
// is valid for the label because the tabs were added in the order of its visual designs.
void TDesignTabs::TabChanged(int index) {
  TVisualLabel* label = Label();
  if (fFilling || label == nullptr || index < 0) return;
  label->SetDesignIndex(index);
  {
    // Without the blocker the new row would call PreviewListChanged, which would set the tab again
    // and draw the preview once more.
    const QSignalBlocker blocker(fPreviewList);
    fPreviewList->setCurrentRow(index);
  }
  UpdateActions();
  fHost->CurrentDesignChanged();
}

// Setting the tab runs TabChanged at once, so the label already has its new design index when the
// preview is drawn.
void TDesignTabs::PreviewListChanged(int row) {
  if (fFilling || Label() == nullptr || row < 0) return;
  fTabs->setCurrentIndex(row);
  RefreshDesignsPreview();
}

void TDesignTabs::SelectDesign(int index) {
  // QTabBar sends no currentChanged when the index stays the same, so the handler is called
  // directly. The label and the host then get the design even if the tab was already current.
  if (index == fTabs->currentIndex())
    TabChanged(index);
  else
    fTabs->setCurrentIndex(index);
}

void TDesignTabs::RefreshDesignsPreview() {
  TVisualLabel* label = Label();
  if (label == nullptr) return;
  fPreviewList->setVisible(label->Designs().Count() > 1);
  fPreviewImage->clear();
  try {
    // Each case shows its own viewer and hides the other, because the preview drawn before may
    // have been for a label of another template type.
    switch (label->TemplateType()) {
      case ttPrinterLanguage: {
        fPreviewImage->hide();
        fPreviewMemo->show();
        fPreviewMemo->clear();
        const TVisualDesign* design = label->GetDesign();
        if (design == nullptr) break;
        TResult result;
        // The memo shows the evaluated result of the printer script with the label's current data,
        // not the script's source.
        EvaluateContent(design->Source->PrinterScript(), label->DynamicData(), nullptr, ctUnknown,
                        nullptr, nullptr, result);
        fPreviewMemo->setPlainText(result.Val.toString());
        break;
      }
      case ttMeta:
        fPreviewImage->hide();
        fPreviewMemo->show();
        fPreviewMemo->setPlainText(LangConst("cTemplateType_meta") + QStringLiteral("\n\n") +
                                   DescribeMetaLabelStructure(label->MetaLabelStructure()));
        break;
      default: {
        fPreviewMemo->hide();
        fPreviewImage->show();
        // An image with a side of zero would be a null image that can't be painted on, so each
        // side is at least one pixel.
        const QSize size = fPreviewImage->size().expandedTo(QSize(1, 1));
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        const QColor back = fPreviewPanel->palette().color(QPalette::Window);
        picture.fill(back);
        // 3 % of the height, 3 to 10 pixels at 96 pixels per inch.
        const double scale = logicalDpiY() / 96.0;
        // At 96 pixels per inch a height of 200 gives 6 pixels. A height of 80 would give 2.4 and
        // is raised to 3; a height of 400 would give 12 and is cut to 10.
        const float margins =
            static_cast<float>(std::clamp(size.height() * 0.03, 3 * scale, 10 * scale));
        // Rendering works on a copy, so whatever it changes in the label object doesn't reach the
        // label being edited.
        TVisualLabel copy;
        copy.Assign(label);
        // Red goes into the lowest byte and blue into the third, the reverse of QRgb: red F0,
        // green E0 and blue D0 become 0xD0E0F0.
        const TColor background = static_cast<TColor>(back.red()) |
                                  (static_cast<TColor>(back.green()) << 8) |
                                  (static_cast<TColor>(back.blue()) << 16);
        copy.RenderLabelPreviewOnCanvas(picture, size.width(), size.height(), label->DynamicData(),
                                        background, false, true, margins);
        fPreviewImage->setPixmap(QPixmap::fromImage(picture));
        break;
      }
    }
  } catch (...) {
    // The preview stays as far as it got.
    AddToLog(QStringLiteral("RefreshDesignsPreview error. ") + CurrentExceptionMessage(), lmtError);
  }
}

// The name is both the dialog's proposal and its result. "  Box " comes back as "Box", and a name
// of spaces counts as a cancel. After false the callers drop the text.
bool TDesignTabs::AskDesignName(const QString& caption, const QString& prompt,
                                QString& name) const {
  if (ShowInputQuestion(caption, name, prompt) != mrOk) return false;
  name = name.trimmed();
  return !name.isEmpty();
}

// The refill keeps its signals from TabChanged, so the host wouldn't learn of the new current
// design without the explicit call. It comes second, when tabs and list already match the label.
void TDesignTabs::AfterDesignChange() {
  FillDesignTabs();
  fHost->CurrentDesignChanged();
}

// Asks for the kind first, since the prompt for the name depends on it. Both questions come before
// BeginUpdate, so a cancel leaves the label untouched and no update open.
void TDesignTabs::AddDesign() {
  TVisualLabel* label = Label();
  if (!CanChange()) return;
  const QString hint = fAddDesign->toolTip();
  int kind = 0;
  if (ShowSelectQuestion(hint, hint, {LangConst("cMsg165"), LangConst("cMsg654")}, kind,
                         dbYesCancel) != mrOk ||
      kind < 0)
    return;
  // The answer is the index into the two choices above: 0 is a label design, 1 a form.
  const bool form = kind == 1;
  QString name;
  if (!AskDesignName(form ? LangConst("cMsg654") : LangConst("cMsg165"),
                     form ? LangConst("cMsg655") : LangConst("cMsg166"), name))
    return;
  label->BeginUpdate();
  try {
    auto design = std::make_unique<TDesign>(label);
    design->SetDesignType(form ? dtForm : dtLabel);
    design->SetName(name);
    // A form has print settings of its own.
    TLabelPrintSettings& settings = design->ActualPrintSettings();
    // A width of 1 or less counts as not set, and the form starts at 150 by 130. A larger width is
    // kept together with its height.
    if (form && settings.Width() <= 1) {
      settings.SetWidth(150);
      settings.SetHeight(130);
    }
    // The list takes over ownership; if something throws before this, the unique_ptr frees the
    // design.
    label->Designs().Add(std::move(design));
    // The visual designs must be rebuilt before the index is set, because the index of the new
    // design is taken from their count. It was added last, so it is Count() - 1.
    label->CreateVisualDesigns();
    label->SetDesignIndex(label->VisualDesigns->Count() - 1);
  } catch (...) {
    AddToLog(QStringLiteral("AddDesign error. ") + CurrentExceptionMessage(), lmtError);
  }
  // Placed after the catch, so the update is closed after a failure as well.
  label->EndUpdate();
  AfterDesignChange();
}

void TDesignTabs::RenameDesign() {
  TVisualLabel* label = Label();
  if (!CanChange() || label->GetDesign() == nullptr) return;
  TDesign* design = label->GetDesign()->Source;
  QString name = design->Name();
  const QString prompt = LangConst("cMsg166");
  if (!AskDesignName(prompt, prompt, name)) return;
  label->BeginUpdate();
  design->SetName(name);
  label->EndUpdate();
  AfterDesignChange();
}

void TDesignTabs::DuplicateDesign() {
  TVisualLabel* label = Label();
  if (!CanChange() || label->GetDesign() == nullptr) return;
  const TDesign* source = label->GetDesign()->Source;
  QString name = source->Name();
  const QString prompt = LangConst("cMsg166");
  if (!AskDesignName(prompt, prompt, name)) return;
  label->BeginUpdate();
  try {
    auto copy = std::make_unique<TDesign>(label);
    copy->Assign(*source);  // keeps the source's GUID
    // Set after Assign, which would otherwise replace the entered name with the source's.
    copy->SetName(name);
    label->Designs().Add(std::move(copy));
    label->CreateVisualDesigns();
    label->SetDesignIndex(label->VisualDesigns->Count() - 1);
  } catch (...) {
    AddToLog(QStringLiteral("DuplicateDesign error. ") + CurrentExceptionMessage(), lmtError);
  }
  label->EndUpdate();
  AfterDesignChange();
}

// Leaves the label unchanged, so it asks for no design rights.
void TDesignTabs::CopyDesign() {
  if (TVisualLabel* label = Label()) label->CopySelectedDesignToClipboard();
}

// Takes the first design of the label on the clipboard and appends it under a name the user
// confirms. The reader returns an error text, so an empty text means success.
void TDesignTabs::PasteDesign() {
  TVisualLabel* label = Label();
  if (!CanChange()) return;
  TLabelTemplate clipboardLabel;
  // Anything but a label with designs is ignored without a message.
  if (!LabelTemplateFromJSONText(UserInteraction().GetClipboardText(), clipboardLabel).isEmpty() ||
      clipboardLabel.Designs().IsEmpty())
    return;
  // Refers into clipboardLabel, which has to live until Assign has copied the design.
  const TDesign& pasted = *clipboardLabel.Designs().First();
  QString name = pasted.Name();
  const QString prompt = LangConst("cMsg166");
  if (AskDesignName(prompt, prompt, name)) {
    label->BeginUpdate();
    try {
      auto copy = std::make_unique<TDesign>(label);
      copy->Assign(pasted);  // keeps the pasted design's GUID
      copy->SetName(name);
      label->Designs().Add(std::move(copy));
      label->CreateVisualDesigns();
      label->SetDesignIndex(label->VisualDesigns->Count() - 1);
    } catch (...) {
      AddToLog(QStringLiteral("PasteDesign error. ") + CurrentExceptionMessage(), lmtError);
    }
    label->EndUpdate();
  }
  AfterDesignChange();
}

void TDesignTabs::DeleteDesign() {
  TVisualLabel* label = Label();
  // Brings the enabled state up to date, so a call that doesn't come from the menu obeys the same
  // rules. An enabled action also implies that there is a label.
  UpdateActions();
  if (!fDelete->isEnabled() || label->GetDesign() == nullptr) return;
  const int index = label->VisualDesigns->IndexOf(label->GetDesign());
  const QString question = LangConst("cMsg142").replace(
      QStringLiteral("%s"), u'"' + label->GetDesign()->Source->Name() + u'"');
  if (ShowQuestion(QString(), question, QString(), dbYesNo) != mrOk) return;
  TVisualLabel copy;
  copy.Assign(label);
  // One index serves both lists because they have the same order. The visual design goes first, as
  // it refers to its design through Source.
  copy.VisualDesigns->Delete(index);
  copy.Designs().Delete(index);
  copy.SetDesignIndex(0);
  // The old label pointer isn't used after this call; AfterDesignChange asks the host for the new
  // one.
  fHost->ReplaceCurrentLabel(copy);
  AfterDesignChange();
}

void TDesignTabs::MoveDesign(int from, int to) {
  TVisualLabel* label = Label();
  if (!CanChange()) return;
  const int count = label->Designs().Count();
  // Nothing to move, but the tabs may already stand in a dragged order, so they are rebuilt in the
  // label's order.
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) {
    FillDesignTabs();
    return;
  }
  TVisualLabel copy;
  copy.Assign(label);
  // The target position counts after the design was taken out. Moving A from 0 to 2 in A B C D
  // first leaves B C D and then gives B C A D, so the design ends at exactly that index.
  copy.Designs().Insert(to, copy.Designs().Extract(from));
  copy.CreateVisualDesigns();
  copy.SetDesignIndex(to);
  fHost->ReplaceCurrentLabel(copy);
  AfterDesignChange();
}

bool TDesignTabs::eventFilter(QObject* watched, QEvent* event) {
  // A dragged tab is applied once it is dropped: the label's designs follow the tab order.
  if (watched == fTabs && event->type() == QEvent::MouseButtonRelease) {
    const int current = fTabs->currentIndex();
    TVisualLabel* label = Label();
    if (label && current >= 0 && current != label->DesignIndex()) {
      const int from = label->DesignIndex();
      // Queued, because MoveDesign removes and rebuilds the tabs, and the tab bar hasn't handled
      // this release yet. Both indexes are captured now, since they may differ by the time the
      // call runs.
      QMetaObject::invokeMethod(
          this, [this, from, current] { MoveDesign(from, current); }, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kp
