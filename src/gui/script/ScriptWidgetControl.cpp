// The widgets of script window controls.
#include "gui/script/ScriptWidgetControl.h"

#include "foundation/UserInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

namespace kp {

namespace {

// Script positions and sizes are in pixels at 96 DPI, as the forms were designed.
QWidget* NewWidget(const QString& name) {
  // The window active at this moment becomes the form's parent. ShowModal uses that parent when it
  // centres the form.
  if (name == QLatin1String("TForm")) {
    auto* form = new QDialog(QApplication::activeWindow());
    form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    form->resize(320, 240);
    return form;
  }
  if (name == QLatin1String("TLabel")) return new QLabel;
  if (name == QLatin1String("TEdit")) return new QLineEdit;
  if (name == QLatin1String("TMemo")) return new QPlainTextEdit;
  if (name == QLatin1String("TButton")) return new QPushButton;
  if (name == QLatin1String("TCheckBox")) return new QCheckBox;
  if (name == QLatin1String("TRadioButton")) return new QRadioButton;
  if (name == QLatin1String("TComboBox")) {
    auto* combo = new QComboBox;
    // Editable, because a script may set a Text that is not in the list, and setEditText works
    // only on an editable combo box.
    combo->setEditable(true);
    return combo;
  }
  if (name == QLatin1String("TListBox")) return new QListWidget;
  if (name == QLatin1String("TGroupBox")) return new QGroupBox;
  if (name == QLatin1String("TPanel")) {
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
  }
  if (name == QLatin1String("TDateTimePicker")) {
    auto* date = new QDateEdit(QDate::currentDate());
    date->setCalendarPopup(true);
    return date;
  }
  // Null tells Create that the class is unknown; Create turns it into the error text.
  return nullptr;
}

}  // namespace

// Fails with null and a text in error. The thread is checked before a widget is made, because Qt
// allows widgets only on the application's main thread. On success the returned control owns the
// widget.
std::unique_ptr<IScriptWindowControl> TScriptWidgetControl::Create(const QString& className,
                                                                   QString& error) {
  if (qApp == nullptr || QThread::currentThread() != qApp->thread()) {
    error = QStringLiteral("Windows can only be shown by scripts that run on the main thread.");
    return nullptr;
  }
  QWidget* widget = NewWidget(className);
  if (widget == nullptr) {
    error = QStringLiteral("The class ") + className + QStringLiteral(" has no window control.");
    return nullptr;
  }
  // A control starts at its natural size, as a form's controls do when dropped on it.
  if (className != QLatin1String("TForm")) widget->resize(widget->sizeHint());
  return std::make_unique<TScriptWidgetControl>(className, widget);
}

void TScriptWidgetControl::Install() { InstallScriptWindowControls(&TScriptWidgetControl::Create); }

// The object name starts as the class name without its first letter, "TButton" giving "Button",
// until the script sets Name.
TScriptWidgetControl::TScriptWidgetControl(const QString& className, QWidget* widget)
    : className_(className), widget_(widget) {
  widget_->setObjectName(className.mid(1));
  Connect();
}

// A Qt parent deletes its children, so the widget may be gone before its control is. The QPointer
// is null then, and deleting null does nothing.
TScriptWidgetControl::~TScriptWidgetControl() { delete widget_.data(); }

// Wires the widget's signal to OnClick or OnChange, which are looked up when the signal comes, so
// a script may assign them later. The widget is also the context of the connection, so no handler
// runs after it is deleted. Forms, labels, group boxes and panels get no connection.
void TScriptWidgetControl::Connect() {
  QWidget* w = widget_;
  const auto click = [this] {
    if (OnClick) OnClick();
  };
  const auto change = [this] {
    if (OnChange) OnChange();
  };
  // QPushButton must be tested before its base QAbstractButton, or push buttons would lose the
  // closing of their form.
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    // OnClick runs first, so the handler can still change modalResult_ before it is tested.
    // window() finds the form through nested panels and group boxes as well.
    QObject::connect(button, &QPushButton::clicked, button, [this, click] {
      click();
      // A button with a modal result closes its form with it.
      if (modalResult_ != 0)
        if (auto* form = qobject_cast<QDialog*>(widget_ ? widget_->window() : nullptr))
          form->done(modalResult_);
    });
  } else if (auto* check = qobject_cast<QAbstractButton*>(w)) {
    QObject::connect(check, &QAbstractButton::clicked, check, click);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, change);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, change);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, change);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    QObject::connect(list, &QListWidget::currentRowChanged, list, change);
  } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
    QObject::connect(date, &QDateEdit::dateChanged, date, change);
  }
}

// Reads a property by its script name. A name that is unknown, or does not fit the kind of widget,
// gives an invalid QVariant, and so does a widget that is already deleted.
QVariant TScriptWidgetControl::Get(const QString& p) const {
  QWidget* w = widget_;
  if (w == nullptr) return {};
  if (p == QLatin1String("Left")) return w->x();
  if (p == QLatin1String("Top")) return w->y();
  if (p == QLatin1String("Width")) return w->width();
  if (p == QLatin1String("Height")) return w->height();
  // Qt's width and height leave out the window frame, so the client size and the size are the same
  // numbers here.
  if (p == QLatin1String("ClientWidth")) return w->width();
  if (p == QLatin1String("ClientHeight")) return w->height();
  // A control placed in a form that is not shown yet is not visible to Qt, but it is not hidden
  // either, so it reads as true.
  if (p == QLatin1String("Visible")) return w->isVisible() || !w->isHidden();
  if (p == QLatin1String("Enabled")) return w->isEnabled();
  if (p == QLatin1String("Hint")) return w->toolTip();
  if (p == QLatin1String("Name")) return w->objectName();
  if (p == QLatin1String("ModalResult")) {
    // A form answers with its dialog result; other controls answer with the value that a click
    // will pass on.
    if (auto* form = qobject_cast<QDialog*>(w)) return form->result();
    return modalResult_;
  }
  if (p == QLatin1String("Caption") || p == QLatin1String("Text")) {
    if (auto* form = qobject_cast<QDialog*>(w)) return form->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    // Qt separates the lines of a memo with a line feed alone; the script gets CR LF, so two lines
    // "a" and "b" come back as "a\r\nb".
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
      return memo->toPlainText().replace(u'\n', QLatin1String("\r\n"));
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* list = qobject_cast<QListWidget*>(w))
      return list->currentItem() ? list->currentItem()->text() : QString();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return {};
  }
  if (p == QLatin1String("Checked")) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked();
  } else if (p == QLatin1String("ItemIndex")) {
    // Both kinds of list give -1 when no item is selected.
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(w)) return list->currentRow();
  } else if (p == QLatin1String("Date")) {
    if (auto* date = qobject_cast<QDateEdit*>(w)) return date->date();
  } else if (p == QLatin1String("ReadOnly")) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->isReadOnly();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->isReadOnly();
  } else if (p == QLatin1String("PasswordChar")) {
    // Only hidden or not is kept in the widget, so an asterisk comes back whichever character was
    // set.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      return edit->echoMode() == QLineEdit::Password ? QStringLiteral("*") : QString();
  } else if (p == QLatin1String("MaxLength")) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->maxLength();
  } else if (p == QLatin1String("Default") || p == QLatin1String("Cancel")) {
    if (auto* button = qobject_cast<QPushButton*>(w))
      return p == QLatin1String("Default") ? button->isDefault() : button->property("kpCancel");
  } else if (p == QLatin1String("Position")) {
    return w->property("kpPosition");
  }
  return {};
}

// Writes a property by its script name, converting the value to the type the widget needs. Names
// that do not fit the widget are ignored without an error.
void TScriptWidgetControl::Set(const QString& p, const QVariant& v) {
  QWidget* w = widget_;
  if (w == nullptr) return;
  if (p == QLatin1String("Left")) return w->move(v.toInt(), w->y());
  if (p == QLatin1String("Top")) return w->move(w->x(), v.toInt());
  if (p == QLatin1String("Width") || p == QLatin1String("ClientWidth"))
    return w->resize(v.toInt(), w->height());
  if (p == QLatin1String("Height") || p == QLatin1String("ClientHeight"))
    return w->resize(w->width(), v.toInt());
  if (p == QLatin1String("Visible")) return w->setVisible(v.toBool());
  if (p == QLatin1String("Enabled")) return w->setEnabled(v.toBool());
  if (p == QLatin1String("Hint")) return w->setToolTip(v.toString());
  if (p == QLatin1String("Name")) return w->setObjectName(v.toString());
  if (p == QLatin1String("Position")) {
    // Kept as a dynamic property and without effect until ShowModal reads it.
    w->setProperty("kpPosition", v);
    return;
  }
  if (p == QLatin1String("ModalResult")) {
    if (auto* form = qobject_cast<QDialog*>(w)) {
      // On a form a value other than 0 ends the dialog at once, and 0 does nothing. On other
      // controls the value is stored for the click handler.
      if (v.toInt() != 0) form->done(v.toInt());
    } else {
      modalResult_ = v.toInt();
    }
    return;
  }
  const QString text = v.toString();
  if (p == QLatin1String("Caption") || p == QLatin1String("Text")) {
    if (auto* form = qobject_cast<QDialog*>(w)) return form->setWindowTitle(text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setText(text);
      // The label is fitted to its new text, which replaces a width or height set before; a script
      // that wants a fixed size must set it after the caption.
      label->adjustSize();
      return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->setText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->setText(text);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->setPlainText(text);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->setEditText(text);
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->setTitle(text);
    return;
  }
  if (p == QLatin1String("Checked")) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // A push button is not checkable by default, and setChecked would have no effect on it.
      button->setCheckable(true);
      button->setChecked(v.toBool());
    }
  } else if (p == QLatin1String("Items")) {
    const QStringList items = v.toStringList();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QStringList shown;
      for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
      // An unchanged list is left alone, so setting the same items again keeps the selection and
      // sends no change signal.
      if (shown == items) return;
      // clear() empties the edit field too, and adding items to an empty combo box selects the
      // first one. So the typed text is saved, the index put back to -1 and the text restored:
      // "abc" stays "abc" with ItemIndex -1.
      const QString edited = combo->currentText();
      combo->clear();
      combo->addItems(items);
      combo->setCurrentIndex(-1);
      combo->setEditText(edited);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      QStringList shown;
      for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
      if (shown == items) return;
      list->clear();
      list->addItems(items);
    }
  } else if (p == QLatin1String("ItemIndex")) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(v.toInt());
    if (auto* list = qobject_cast<QListWidget*>(w)) list->setCurrentRow(v.toInt());
  } else if (p == QLatin1String("Date")) {
    if (auto* date = qobject_cast<QDateEdit*>(w)) date->setDate(v.toDate());
  } else if (p == QLatin1String("ReadOnly")) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(v.toBool());
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) memo->setReadOnly(v.toBool());
  } else if (p == QLatin1String("PasswordChar")) {
    // An empty text or the Pascal notation #0 means no password character and shows the input;
    // other texts hide it.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      edit->setEchoMode(text.isEmpty() || text == QLatin1String("#0") ? QLineEdit::Normal
                                                                      : QLineEdit::Password);
  } else if (p == QLatin1String("MaxLength")) {
    // Zero or less means no limit of the script's own and sets 32767, the default of QLineEdit; 10
    // stays 10.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      edit->setMaxLength(v.toInt() > 0 ? v.toInt() : 32767);
  } else if (p == QLatin1String("Default")) {
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setAutoDefault(v.toBool());
      button->setDefault(v.toBool());
    }
  } else if (p == QLatin1String("Cancel")) {
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setProperty("kpCancel", v.toBool());
      // A cancel button without a modal result gets mrCancel, so a click closes its form. A result
      // set before is kept.
      if (v.toBool() && modalResult_ == 0) modalResult_ = mrCancel;
    }
  }
}

// Qt's setParent hides the widget and may move it, so position and size are saved before and put
// back after, and the widget is shown again inside its container. With a null parent, the widget
// is left without one and stays hidden.
void TScriptWidgetControl::SetParent(IScriptWindowControl* parent) {
  if (!widget_) return;
  auto* container = dynamic_cast<TScriptWidgetControl*>(parent);
  const QPoint at = widget_->pos();
  const QSize size = widget_->size();
  widget_->setParent(container ? container->Widget() : nullptr);
  widget_->move(at);
  widget_->resize(size);
  if (container) widget_->show();
}

void TScriptWidgetControl::SetFocus() {
  if (widget_) widget_->setFocus();
}

// Runs the form until it is closed and returns its result; a control that is not a form gives
// mrCancel at once.
int TScriptWidgetControl::ShowModal() {
  auto* form = qobject_cast<QDialog*>(widget_.data());
  if (form == nullptr) return mrCancel;
  const int position = form->property("kpPosition").toInt();
  // Position 4 centres on the screen, 6 and 7 on the parent window, or on the screen when there is
  // no parent. With other values, or none set, the form is not moved here.
  if (position == 4 || position == 6 || position == 7) {
    const QWidget* owner = form->parentWidget();
    const QRect area = position != 4 && owner ? owner->frameGeometry()
                       : form->screen()       ? form->screen()->availableGeometry()
                                              : QRect();
    // A form of 320 by 240 on an area of 1920 by 1080 at 0,0 has the centre 959,539 and goes to
    // 799,419.
    if (area.isValid()) form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
  }
  const int result = form->exec();
  // Rejected is 0, the result of Esc or the window's close button; the script gets mrCancel for
  // it.
  return result == QDialog::Rejected ? mrCancel : result;
}

// A result the form already has is kept, and only 0 becomes mrCancel. Widgets that are not forms
// are just closed.
void TScriptWidgetControl::Close() {
  if (auto* form = qobject_cast<QDialog*>(widget_.data()))
    form->done(form->result() != 0 ? form->result() : mrCancel);
  else if (widget_)
    widget_->close();
}

}  // namespace kp
