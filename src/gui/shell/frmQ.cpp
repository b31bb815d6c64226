/*
 * Shows a message, question, input or selection dialog described by a record and delivers the
 * answer. Execute picks the mode: a modal dialog runs to its end and its answers are written back
 * into the record, while a modeless one takes the record over and answers through a callback. The
 * constructor builds the text and input controls first and the button row second, because the row
 * is added to the layout made by the first step. A countdown may press a button by itself, and the
 * event filter on the child controls stops it once the user reacts. Buttons, Escape, the window's
 * close button and the countdown all end in CloseWith, which lets just one answer through.
 */
#include "gui/shell/frmQ.h"

#include "foundation/LangConst.h"
#include "gui/shell/DialogLinks.h"
#include "gui/shell/DialogParent.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

constexpr int kQuestionWidth = 694;
constexpr int kIconSize = 36;
constexpr int kCopyIconSize = 20;
constexpr int kButtonWidth = 95;
constexpr int kButtonHeight = 32;
constexpr int kGap = 10;
// More items than this are offered in a drop-down list instead of radio buttons.
constexpr int kMaxRadioItems = 11;
const QString kCrLf = QStringLiteral("\r\n");

// Draws two overlapping sheets; the second is painted later and covers part of the first.
QPixmap CopyIcon() {
  QPixmap pixmap(kCopyIconSize, kCopyIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
  painter.drawRoundedRect(QRectF(7.5, 5.5, 10, 12), 1.5, 1.5);
  return pixmap;
}

QTextBrowser* NewTextBox(const QString& name, QWidget* parent) {
  auto* box = new QTextBrowser(parent);
  box->setObjectName(name);
  box->setFrameShape(QFrame::NoFrame);
  // Without this the browser would try to load a clicked link as its own document; clicks are
  // handled through anchorClicked instead.
  box->setOpenLinks(false);
  box->setOpenExternalLinks(false);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->document()->setDocumentMargin(0);
  return box;
}

// Visual lines of the box's text when wrapped at `width`.
int LineCount(const QTextBrowser* box, int width) {
  // Measured on a clone, so trying out a width does not disturb the layout of the visible box.
  std::unique_ptr<QTextDocument> doc(box->document()->clone());
  doc->setDefaultFont(box->font());
  doc->setTextWidth(width);
  // Asking for the size forces the layout to run; before that the blocks report no lines.
  doc->documentLayout()->documentSize();
  int lines = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
  return std::max(1, lines);
}

int DocumentHeight(const QTextBrowser* box, int width) {
  std::unique_ptr<QTextDocument> doc(box->document()->clone());
  doc->setDefaultFont(box->font());
  doc->setTextWidth(width);
  return static_cast<int>(std::ceil(doc->size().height()));
}

}  // namespace

// Returns the button result for a modal dialog and mrNone for a modeless one, whose answer comes
// later. In the modeless case the caller's record pointer is null afterwards.
int TfrmQ::Execute(std::unique_ptr<TQRecord>& record, bool defaultAnswerDestroys) {
  if (!record) return mrCancel;
  const TWindowHandle parentWindow =
      record->WndParent != 0 ? record->WndParent : GetDialogParentHandle();
  QWidget* owner = WindowFromHandle(parentWindow);

  if (record->IsModeless()) {
    // The reference is taken before the pointer is moved from, since both are arguments of the
    // same constructor call.
    TQRecord& request = *record;
    // Qt parent ownership when there is an owner; otherwise the window deletes itself after
    // its callback.
    auto* dialog =
        new TfrmQ(request, std::move(record), parentWindow, defaultAnswerDestroys, owner);
    dialog->show();
    return mrNone;
  }

  // Guarded because the owner may delete the dialog during exec(). In that case the answers are
  // not read and the record keeps what it held.
  QPointer<TfrmQ> dialog = new TfrmQ(*record, nullptr, parentWindow, defaultAnswerDestroys, owner);
  int result = dialog->exec();
  if (!dialog) {
    // The owner went away while the dialog was open.
    result = mrCancel;
  } else {
    dialog->ReadAnswers(*record);
    delete dialog.data();
  }
  // Yes/No has no Cancel button, so Escape or the window's close button is reported as No.
  if (record->Btns == dbYesNo && result == mrCancel) result = mrNo;
  return result;
}

TfrmQ::TfrmQ(TQRecord& record, std::unique_ptr<TQRecord> owned, TWindowHandle parentWindow,
             bool defaultAnswerDestroys, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint |
                  (record.ShowAsTopMostWindow ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())),
      QRecord(record),
      ownedRecord_(std::move(owned)),
      ParentWindow(parentWindow),
      defaultAnswerDestroys_(defaultAnswerDestroys) {
  setObjectName(QStringLiteral("frmQ"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  QFont windowFont(QStringLiteral("Segoe UI"));
  windowFont.setPixelSize(13);
  setFont(windowFont);
  setWindowTitle(QRecord.Title);

  // One tick per second; the timer is started by the first show, not here.
  timerMain_.setInterval(1000);
  connect(&timerMain_, &QTimer::timeout, this, [this] { timerMainTimer(); });

  BuildControls();
  BuildButtons();

  // Has to follow both build steps, as only children that exist by now get the filter.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Without mouse tracking, moves are reported only while a button is pressed, and pointing at the
  // text would not stop the countdown.
  for (QTextBrowser* box : {memoTxt_, memoQuest_})
    if (box) box->viewport()->setMouseTracking(true);
  if (lblTxt_) lblTxt_->setMouseTracking(true);
  CenterOnParent();
}

TfrmQ::~TfrmQ() = default;

// Lays out the icon on the left and the texts and input beside it. Which controls exist afterwards
// tells the other methods the dialog's kind: they test the pointers, and those of controls not
// made must stay null.
void TfrmQ::BuildControls() {
  TQRecord& r = QRecord;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 15, 10, 10);
  root->setSpacing(kGap);
  // The dialog follows its layout's size and cannot be resized, so the fixed sizes given to the
  // children below decide how large it is.
  root->setSizeConstraint(QLayout::SetFixedSize);

  auto* top = new QHBoxLayout;
  top->setSpacing(kGap);
  root->addLayout(top);

  const bool withIcon = r.DlgType != dtNoIcon;
  if (withIcon) {
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (r.DlgType) {
      case dtQuest:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
      case dtWarn:
      case dtFace_Sad:
        icon = QStyle::SP_MessageBoxWarning;
        break;
      case dtError:
        icon = QStyle::SP_MessageBoxCritical;
        break;
      case dtAuto:
        icon = r.Btns == dbYesCancel ? QStyle::SP_MessageBoxQuestion
                                     : QStyle::SP_MessageBoxInformation;
        break;
      default:
        break;
    }
    imgIcon_ = new QLabel(this);
    imgIcon_->setObjectName(QStringLiteral("imgIcon"));
    imgIcon_->setFixedSize(kIconSize, kIconSize);
    imgIcon_->setPixmap(style()->standardIcon(icon).pixmap(kIconSize, kIconSize));
    top->addWidget(imgIcon_, 0, Qt::AlignTop);
  }
  // With an icon the text is 694 - 20 - 46 = 628 pixels wide, without one 674.
  const int mainWidth = kQuestionWidth - 20 - (withIcon ? kIconSize + kGap : 0);

  auto* mainArea = new QVBoxLayout;
  mainArea->setSpacing(kGap);
  top->addLayout(mainArea);

  // In an input dialog Txt is the initial value of the edit field, not a message, so it gets no
  // text box of its own.
  const bool showMain = r.DlgInputType != ditNone || !r.Txt.isEmpty();
  // A plain message with neither text still gets an empty question box, so there is something to
  // lay out.
  const bool showQuest = !r.Quest.isEmpty() || (r.DlgInputType == ditNone && r.Txt.isEmpty());

  if (r.DlgInputType == ditNone && showMain) {
    if (r.UseLinkLabelInsteadOfMemoForTheText) {
      lblTxt_ = new QLabel(this);
      lblTxt_->setObjectName(QStringLiteral("lblTxt"));
      lblTxt_->setTextFormat(Qt::RichText);
      lblTxt_->setWordWrap(true);
      lblTxt_->setOpenExternalLinks(false);
      lblTxt_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      lblTxt_->setText(LinkMarkupToHtml(r.Txt + QStringLiteral("\n\n "), txtLinks_));
      lblTxt_->setFixedWidth(mainWidth);
      // The height is taken for the final width, after wrapping; the label neither scrolls nor
      // grows later.
      lblTxt_->setFixedHeight(lblTxt_->heightForWidth(mainWidth));
      connect(lblTxt_, &QLabel::linkActivated, this, [this](const QString& href) {
        // The link's address is read as an index into txtLinks_, so "1" opens the second link. An
        // index outside the list is ignored.
        const int index = href.toInt();
        if (index >= 0 && index < txtLinks_.size()) memoTxtURLClick(txtLinks_.at(index));
      });
      mainArea->addWidget(lblTxt_);
    } else {
      memoTxt_ = NewTextBox(QStringLiteral("memoTxt"), this);
      FillDocumentWithLinks(*memoTxt_->document(), r.Txt, txtLinks_);
      // Filling the document may leave the cursor at its end, and a long text should open at its
      // beginning.
      memoTxt_->moveCursor(QTextCursor::Start);
      connect(memoTxt_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const int index = url.toString().toInt();
        if (index >= 0 && index < txtLinks_.size()) memoTxtURLClick(txtLinks_.at(index));
      });
      mainArea->addWidget(memoTxt_);
    }
  }

  if (showQuest) {
    memoQuest_ = NewTextBox(QStringLiteral("memoQuest"), this);
    FillDocumentWithLinks(*memoQuest_->document(), r.Quest, questLinks_);
    memoQuest_->moveCursor(QTextCursor::Start);
    connect(memoQuest_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      const int index = url.toString().toInt();
      if (index >= 0 && index < questLinks_.size()) memoQuestURLClick(questLinks_.at(index));
    });
    mainArea->addWidget(memoQuest_);
  }

  QWidget* input = nullptr;
  switch (r.DlgInputType) {
    case ditInput:
      edTxt_ = new QLineEdit(this);
      edTxt_->setObjectName(QStringLiteral("edTxt"));
      edTxt_->setText(r.Txt);
      if (r.IsPassword) {
        edTxt_->setEchoMode(QLineEdit::Password);
        edTxt_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
      }
      input = edTxt_;
      break;
    case ditSelect: {
      // A preset selection outside the list falls back to the first item.
      const int selected =
          r.SelectResult >= 0 && r.SelectResult < r.SelectList.size() ? r.SelectResult : 0;
      // 11 items still give radio buttons, 12 give the drop-down list. The choice is noted in
      // SelectType.
      if (r.SelectList.size() > kMaxRadioItems) {
        r.SelectType = stComboBox;
        cbSelect_ = new QComboBox(this);
        cbSelect_->setObjectName(QStringLiteral("cbSelect"));
        cbSelect_->addItems(r.SelectList);
        cbSelect_->setCurrentIndex(selected);
        input = cbSelect_;
      } else {
        r.SelectType = stRadioGroup;
        rgSelect_ = new QWidget(this);
        rgSelect_->setObjectName(QStringLiteral("rgSelect"));
        rgButtons_ = new QButtonGroup(rgSelect_);
        auto* column = new QVBoxLayout(rgSelect_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        int itemHeight = 0;
        for (int i = 0; i < r.SelectList.size(); ++i) {
          auto* radio = new QRadioButton(r.SelectList.at(i), rgSelect_);
          radio->setChecked(i == selected);
          // The button id is the item's index, which lets SelectedIndex return checkedId()
          // directly.
          rgButtons_->addButton(radio, i);
          column->addWidget(radio);
          itemHeight = std::max(itemHeight, radio->sizeHint().height());
        }
        // Every row is given the tallest item's height: 3 items of at most 20 pixels make 60.
        rgSelect_->setFixedHeight(static_cast<int>(r.SelectList.size()) * itemHeight);
        input = rgSelect_;
      }
      break;
    }
    case ditSelectMulti: {
      clbSelect_ = new QListWidget(this);
      clbSelect_->setObjectName(QStringLiteral("clbSelect"));
      for (int i = 0; i < r.SelectList.size(); ++i) {
        auto* item = new QListWidgetItem(r.SelectList.at(i), clbSelect_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool checked = r.SelectResultList && r.SelectResultList->contains(i);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
      }
      // An empty list has no row to measure, so the font height stands in; the box is then just
      // the 20 pixels of padding high.
      const int itemHeight = clbSelect_->count() > 0 ? clbSelect_->sizeHintForRow(0)
                                                     : clbSelect_->fontMetrics().height();
      clbSelect_->setFixedHeight(clbSelect_->count() * itemHeight + 20);
      input = clbSelect_;
      break;
    }
    case ditNone:
      break;
  }
  if (input) {
    input->setFixedWidth(mainWidth);
    mainArea->addWidget(input);
    mainArea->addSpacing(kGap);
  }
  mainArea->addStretch();
  SizeTextBoxes(mainWidth);
}

// Gives each text box its full height when they fit together in three fifths of the screen's
// available height, and otherwise divides that limit in proportion to the wanted heights, with
// scroll bars for boxes that were cut.
void TfrmQ::SizeTextBoxes(int width) {
  QList<QTextBrowser*> boxes;
  for (QTextBrowser* box : {memoTxt_, memoQuest_})
    if (box) boxes.append(box);
  if (boxes.isEmpty()) return;

  const int h = fontMetrics().height();
  QList<int> lines, wanted;
  bool multiLine = false;
  for (QTextBrowser* box : boxes) {
    box->setFont(font());
    box->setFixedWidth(width);
    lines.append(LineCount(box, width));
    multiLine = multiLine || lines.back() > 1;
    // Half a line of air on top of the lines: with a 17-pixel font, 3 lines give 8.5 + 51, rounded
    // to 60. The measured document height wins when it is larger.
    const int byFormula = static_cast<int>(std::lround(h / 2.0 + lines.back() * h));
    wanted.append(std::max(byFormula, DocumentHeight(box, width) + 2));
  }

  QList<int> heights = wanted;
  if (multiLine) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().height() * 3 / 5 : 600;
    int total = 0;
    for (int w : wanted) total += w;
    // A short box beside a very long one keeps at least its first line readable.
    const int oneLine = static_cast<int>(std::lround(h * 1.5));
    for (int i = 0; i < heights.size(); ++i) {
      // With a limit of 600 and wanted heights of 900 and 300, the shares are 450 and 150. When
      // the total is within the limit, each share is at least the wanted height and nothing is
      // cut. The 64-bit product keeps long texts from overflowing.
      const int share = static_cast<int>(static_cast<qint64>(limit) * wanted[i] / total);
      heights[i] = std::min(wanted[i], std::max(share, oneLine));
    }
  }
  for (int i = 0; i < boxes.size(); ++i) {
    boxes[i]->setFixedHeight(heights[i]);
    boxes[i]->setVerticalScrollBarPolicy(heights[i] < wanted[i] ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
  }
}

// Creates all three buttons and hides those the record does not ask for, so the comparisons in the
// event filter and ResultOf work for every button set. BuildControls must have run before.
void TfrmQ::BuildButtons() {
  TQRecord& r = QRecord;
  const QStringList pair = GetLangConst(r.DlgInputType == ditNone ? QStringLiteral("cMsgQForm01")
                                                                  : QStringLiteral("cMsgQForm04"))
                               .split('|');
  // A lone button takes the second part of the language text, or the first when there is only one
  // part; the other sets take the first part.
  QString firstCaption = r.Btns == dbYes ? pair.value(1, pair.value(0)) : pair.value(0);
  if (!r.Button1_text.isEmpty()) firstCaption = r.Button1_text;
  const QString noCaption =
      r.Button2_text.isEmpty() ? GetLangConst(QStringLiteral("cMsgQForm03")) : r.Button2_text;

  auto newButton = [this](const QString& name, const QString& caption, int result) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setMouseTracking(true);
    connect(button, &QPushButton::clicked, this, [this, result] { CloseWith(result); });
    return button;
  };
  btnOk_ = newButton(QStringLiteral("btnOk"), firstCaption, mrOk);
  btnNo_ = newButton(QStringLiteral("btnNo"), noCaption, mrNo);
  btnCancel_ =
      newButton(QStringLiteral("btnCancel"), GetLangConst(QStringLiteral("cMsgQForm02")), mrCancel);

  btnNo_->setVisible(r.Btns == dbYesNoCancel || r.Btns == dbYesNo);
  btnCancel_->setVisible(r.Btns == dbYesCancel || r.Btns == dbYesNoCancel);

  // The meaning of DefaultBtn depends on the set: 1 is Cancel where there is a Cancel button but
  // No for Yes/No, and 2 is No only in the three-button set. Other values choose the first button.
  switch (r.Btns) {
    case dbYes:
      defBtn_ = btnOk_;
      break;
    case dbYesCancel:
      defBtn_ = r.DefaultBtn == 1 ? btnCancel_ : btnOk_;
      break;
    case dbYesNoCancel:
      defBtn_ = r.DefaultBtn == 1 ? btnCancel_ : (r.DefaultBtn == 2 ? btnNo_ : btnOk_);
      break;
    case dbYesNo:
      defBtn_ = r.DefaultBtn == 1 ? btnNo_ : btnOk_;
      break;
  }
  defBtn_->setDefault(true);

  if (r.WTime > 0) {
    // The countdown normally presses the default button. When that answer destroys something, it
    // lands on Cancel if there is one, or on the other button of Yes/No; a lone button gets no
    // countdown.
    countdownBtn_ = defBtn_;
    if (defaultAnswerDestroys_ && defBtn_ != btnCancel_) {
      if (r.Btns == dbYesCancel || r.Btns == dbYesNoCancel)
        countdownBtn_ = btnCancel_;
      else if (r.Btns == dbYesNo)
        countdownBtn_ = defBtn_ == btnOk_ ? btnNo_ : btnOk_;
      else
        countdownBtn_ = nullptr;  // no safe button to land on: wait for the user
    }
  }
  // The plain caption, kept so the seconds can be appended anew on each tick and removed when the
  // countdown stops.
  DefBtnCapt = (countdownBtn_ ? countdownBtn_ : defBtn_)->text();

  btnCopyToClipboard_ = new QToolButton(this);
  btnCopyToClipboard_->setObjectName(QStringLiteral("btnCopyToClipboard"));
  btnCopyToClipboard_->setFixedSize(25, 25);
  btnCopyToClipboard_->setIcon(QIcon(CopyIcon()));
  btnCopyToClipboard_->setIconSize(QSize(kCopyIconSize, kCopyIconSize));
  btnCopyToClipboard_->setAutoRaise(true);
  btnCopyToClipboard_->setFocusPolicy(Qt::NoFocus);
  connect(btnCopyToClipboard_, &QToolButton::clicked, this, [this] { btnCopyToClipboardClick(); });

  // The copy button sits at the left; a spacer of its width on the right keeps the buttons
  // centred in the row.
  auto* row = new QHBoxLayout;
  row->setSpacing(kGap);
  row->addWidget(btnCopyToClipboard_, 0, Qt::AlignVCenter);
  row->addStretch();
  for (QPushButton* button : {btnOk_, btnNo_, btnCancel_}) row->addWidget(button);
  row->addStretch();
  row->addSpacing(25 + kGap);  // layout spacing is not put beside a spacer
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Runs in the constructor and again at the first show, when the size is final. The size is
// adjusted first, because centring depends on it.
void TfrmQ::CenterOnParent() {
  TWindowHandle parent = ParentWindow;
  if (parent == 0) parent = GetDialogParentHandle();
  if (parent != 0 && !WindowFromHandle(parent)) return;  // its rectangle cannot be read
  adjustSize();
  CenterWindowOverParent(this, parent);
}

// Moves the window up when its bottom edge is below the usable screen area, but never above the
// area's top. With the frame from 700 to 1100 and the area ending at 1039, it moves up by 61 to
// 639.
void TfrmQ::KeepOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = frameGeometry();
  const QRect area = screen->availableGeometry();
  if (frame.bottom() > area.bottom())
    move(frame.left(), std::max(area.top(), frame.top() - (frame.bottom() - area.bottom())));
}

void TfrmQ::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Countdown, focus and scroll connections are set up once; a repeated show must not restart the
  // seconds or connect twice.
  if (!FirstActivate) return;
  FirstActivate = false;
  T = QRecord.WTime;

  // The input control gets the focus if there is one, otherwise the default button. A text box is
  // not chosen, since focus arriving there counts as user activity.
  QWidget* focus = defBtn_;
  if (edTxt_) {
    focus = edTxt_;
  } else if (cbSelect_) {
    focus = cbSelect_;
  } else if (rgButtons_ && rgButtons_->checkedButton()) {
    focus = rgButtons_->checkedButton();
  } else if (clbSelect_) {
    focus = clbSelect_;
  }
  focus->setFocus();

  if (T > 0 && countdownBtn_) timerMain_.start();
  CenterOnParent();
  KeepOnScreen();
  // Only scrolling from here on is the user's.
  for (QTextBrowser* box : {memoTxt_, memoQuest_})
    if (box)
      connect(box->verticalScrollBar(), &QScrollBar::valueChanged, this,
              [this] { UserActivity(); });
}

// With WTime 5 the caption first appears without a number, then shows 4 after one second, and the
// fifth tick reaches 0 and answers with this button.
void TfrmQ::timerMainTimer() {
  if (!countdownBtn_ || closing_) return;
  --T;
  countdownBtn_->setText(DefBtnCapt % QStringLiteral(" (") % QString::number(T) %
                         QStringLiteral(")"));
  if (T <= 0) CloseWith(ResultOf(countdownBtn_));
}

// With DontStopTimer the timer keeps running, so the plain caption lasts only until the next tick
// writes the seconds again.
void TfrmQ::UserActivity() {
  if (!countdownBtn_ || closing_) return;
  if (!QRecord.DontStopTimer) timerMain_.stop();
  countdownBtn_->setText(DefBtnCapt);
}

bool TfrmQ::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // Only a real move counts: a window that opens under a resting pointer gets Enter events.
    case QEvent::MouseMove: {
      const bool overButton = watched == btnOk_ || watched == btnNo_ || watched == btnCancel_;
      const bool overText = (memoTxt_ && watched == memoTxt_->viewport()) || watched == lblTxt_ ||
                            (memoQuest_ && watched == memoQuest_->viewport());
      if (overButton || overText) UserActivity();
      break;
    }
    case QEvent::FocusIn:
      if ((memoTxt_ && watched == memoTxt_) || (memoQuest_ && watched == memoQuest_))
        UserActivity();
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Caught before the child sees it, so the copy shortcut takes the whole dialog's text and
      // not a selection inside a control.
      if (key->matches(QKeySequence::Copy)) {
        btnCopyToClipboardClick();
        return true;
      }
      if (watched == edTxt_ && QRecord.GS1InputMode && (key->modifiers() & Qt::ControlModifier) &&
          (key->key() == Qt::Key_BracketRight || key->nativeVirtualKey() == 221)) {
        // The control character 0x1D goes to the end of the text wherever the cursor stands, and
        // the cursor follows it there.
        edTxt_->setText(edTxt_->text() + QChar(0x1D));
        edTxt_->end(false);
        return true;
      }
      // Only keys that move through or confirm the dialog count as activity. They are not
      // consumed, so the control still acts on them.
      switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
          UserActivity();
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

// Needed for key presses that reach the dialog itself, since the event filter watches only its
// children.
void TfrmQ::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    btnCopyToClipboardClick();
    return;
  }
  QDialog::keyPressEvent(event);  // Escape rejects, Enter presses the default button
}

// QDialog calls this for Escape and for the window's close button, so both take the common way
// out.
void TfrmQ::reject() { CloseWith(mrCancel); }

int TfrmQ::ResultOf(const QPushButton* button) const {
  if (button == btnNo_) return mrNo;
  if (button == btnCancel_) return mrCancel;
  return mrOk;
}

// The single exit of the dialog. A modal dialog only ends exec(), and Execute reads the answers; a
// modeless one collects them here, hides, and then calls back.
void TfrmQ::CloseWith(int result) {
  // Events are processed below, so a second click or a timer tick could arrive while the first
  // answer is still being delivered.
  if (closing_) return;
  closing_ = true;
  timerMain_.stop();
  if (!ownedRecord_) {
    done(result);
    return;
  }

  // Modeless: answer once through the first callback that is set, then go.
  const QString text = AnswerText();
  // Text and index are read before events are processed, while the controls are certain to exist.
  const int index = SelectedIndex();
  if (QRecord.Btns == dbYesNo && result == mrCancel) result = mrNo;
  done(result);
  QPointer<TfrmQ> self(this);
  QCoreApplication::processEvents();
  // The owner may have destroyed the dialog during event processing; its members must not be
  // touched then, and no callback is made.
  if (!self) return;
  if (!CallbackHasAlredyBeen) {
    CallbackHasAlredyBeen = true;
    if (QRecord.QCallbackProc)
      QRecord.QCallbackProc(result, text, index, QRecord.ObjectsReferenceList);
    else if (QRecord.InputCallbackProc)
      QRecord.InputCallbackProc(result, text);
    else if (QRecord.SelectCallbackProc)
      QRecord.SelectCallbackProc(result, index);
  }
  // Checked again, because the callback itself may have destroyed the dialog. Deletion is
  // deferred, as this usually runs inside a button's click handler.
  if (self) deleteLater();
}

// DontTrim applies to the edit field only; without a field the record's own text is returned
// trimmed.
QString TfrmQ::AnswerText() const {
  if (edTxt_) return QRecord.DontTrim ? edTxt_->text() : edTxt_->text().trimmed();
  return QRecord.Txt.trimmed();
}

// Gives -1 when the dialog offers no single choice or nothing is chosen.
int TfrmQ::SelectedIndex() const {
  if (cbSelect_) return cbSelect_->currentIndex();
  if (rgButtons_) return rgButtons_->checkedId();
  return -1;
}

QList<int> TfrmQ::CheckedIndices() const {
  QList<int> checked;
  if (!clbSelect_) return checked;
  for (int i = 0; i < clbSelect_->count(); ++i)
    if (clbSelect_->item(i)->checkState() == Qt::Checked) checked.append(i);
  return checked;
}

// Used after a modal run. It overwrites the record's inputs with the answers, so SelectResult
// becomes -1 in dialogs without a single choice, and the list of checked items is replaced, not
// extended.
void TfrmQ::ReadAnswers(TQRecord& record) const {
  record.Txt = AnswerText();
  record.SelectResult = SelectedIndex();
  if (record.SelectResultList) *record.SelectResultList = CheckedIndices();
}

// Puts title, text, question, offered items and the current answer on separate lines. For a
// password both the preset text and the typed input are left out, while title and question remain.
QString TfrmQ::ClipboardText() const {
  const TQRecord& r = QRecord;
  QString text = r.Title;
  // A password never goes to the clipboard, where every program can read it.
  const bool secret = r.DlgInputType == ditInput && r.IsPassword;
  if (!r.Txt.isEmpty() && !secret) text += kCrLf + r.Txt;
  if (!r.Quest.isEmpty()) text += kCrLf + r.Quest;
  if (!r.SelectList.isEmpty()) {
    text += kCrLf + QStringLiteral("SELECT LIST:") + kCrLf;
    for (const QString& item : r.SelectList) text += item + kCrLf;
  }
  switch (r.DlgInputType) {
    case ditInput:
      if (!secret) text += kCrLf + QStringLiteral("INPUT:") + kCrLf + edTxt_->text();
      break;
    case ditSelect: {
      const int index = SelectedIndex();
      // Shows "---" when no item is selected, so the heading is not left without an answer.
      text += kCrLf + QStringLiteral("SELECTED:") + kCrLf +
              (index >= 0 && index < r.SelectList.size() ? r.SelectList.at(index)
                                                         : QStringLiteral("---"));
      break;
    }
    case ditSelectMulti:
      text += kCrLf + QStringLiteral("SELECTED:");
      for (int i : CheckedIndices()) text += kCrLf + r.SelectList.value(i);
      break;
    case ditNone:
      break;
  }
  return text;
}

void TfrmQ::btnCopyToClipboardClick() { QGuiApplication::clipboard()->setText(ClipboardText()); }

// A link containing DoQEvent goes to the record's handler when one is set; others, and such links
// without a handler, are opened by the shell. The dialog stays open either way.
void TfrmQ::memoTxtURLClick(const QString& link) {
  if (link.contains(QStringLiteral("DoQEvent")) && QRecord.QEvent) {
    QRecord.QEvent(link);
    return;
  }
  OpenLinkInShell(link);
}

void TfrmQ::memoQuestURLClick(const QString& link) { OpenLinkInShell(link); }

}  // namespace kp
