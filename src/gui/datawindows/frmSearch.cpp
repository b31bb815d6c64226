/*
 * Asks for one search condition on a grid of records and turns the entries into search properties.
 * Execute picks the saved set to work on, runs the window, and on Find writes the controls back to
 * the set before Read builds the condition. Inside the window SelectLookIn picks the field,
 * LoadSearchValues fills the controls from the saved set or the focused record, and
 * UpdateValueControls shows those that fit the field's type. The set is held by reference, so it
 * must outlive the window. Look-in items map to fields through fieldIndexes_, which must stay in
 * step with the combo box.
 */
#include "gui/datawindows/frmSearch.h"

#include "foundation/Conversions.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/settings/AppSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kp {

namespace {

struct TNumberMatch {
  const char* caption;
  TSearchMatchType type;
};

// The order here is the order in the combo box, and the first entry is the one chosen when a saved
// type is not found. The type travels as item data, so entries can be reordered without changing
// what a saved type means.
constexpr TNumberMatch kNumberMatches[] = {{"=", smtEq},    {">", smtGt},
                                           {"<", smtLt},    {">=", smtGtEq},
                                           {"<=", smtLtEq}, {"In range", smtInInterval}};

// Six decimals, shown without trailing zeros and with group separators (",0.######").
class TSearchNumberBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  // With an English locale 1234.5 comes as "1,234.500000" and is cut to "1,234.5"; 2 comes as
  // "2.000000", is cut to "2." and then loses the point too.
  QString textFromValue(double value) const override {
    QString text = locale().toString(value, 'f', decimals());
    const QChar point = locale().decimalPoint().front();
    // Without this test a text with no decimals would lose real digits: "100" would become "1".
    if (text.contains(point)) {
      while (text.endsWith(u'0')) text.chop(1);
      if (text.endsWith(point)) text.chop(1);
    }
    return text;
  }
};

bool IsNumber(TFieldDataType type) { return type == ptFloat || type == ptInteger; }

QDateTime StartOfDay(const QDate& date) { return QDateTime(date, QTime(0, 0)); }
// The next day less one second.
QDateTime EndOfDay(const QDate& date) { return QDateTime(date, QTime(23, 59, 59)); }

// Tries the variant's own conversion first and only then the trimmed text. No value means that
// neither worked, which LoadSearchValues tells apart from a real 0.
std::optional<double> NumberOf(const QVariant& value) {
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (ok) return number;
  double lenient = 0;
  if (TryStrToFloat(value.toString().trimmed(), u'.', lenient)) return lenient;
  return std::nullopt;
}

// Whole day numbers as the saved set keeps them.
QVariant DayNumber(const QDate& date) {
  // The conversion gives a floating-point number, and floor makes it a whole day before it is
  // stored as an integer. DateOfDayNumber is the way back.
  return qint64(std::floor(QDateTimeToDateTime(StartOfDay(date))));
}
QDate DateOfDayNumber(const QVariant& value) {
  return DateTimeToQDateTime(double(value.toLongLong())).date();
}

}  // namespace

bool TfrmSearch::Execute(QPoint currentCell, const TDataRecords* records,
                         const std::vector<TFieldProps*>& fields, QWidget* owner,
                         TSearchProps& props, TSearchParams* params) {
  TAppSettings* settings = AppSettings();
  TSearchParams fallback;
  // The caller's set goes first, then the application's. The local fallback serves only when there
  // is neither, and what is entered there is lost on return.
  TSearchParams& set = params ? *params : settings ? settings->SearchParams : fallback;
  if (!params && settings && !set.IsLoadedFromFile) {
    QString error;
    set.LoadFromFile(QString(), error);  // a missing or bad file starts from the record
  }
  TfrmSearch window(currentCell, records, fields, set, owner);
  if (window.exec() != QDialog::Accepted) return false;
  // Must come before SaveToFile, since until here the entries exist only in the controls.
  window.SaveSearchParams();
  if (!params && settings) {
    // A failed save is only logged; the search itself still goes ahead.
    QString error;
    set.SaveToFile(QString(), error);
    if (!error.isEmpty()) AddToLog(error, lmtWarn);
  }
  // False here as well when there was no field to look in, even though Find was pressed.
  return window.Read(props);
}

// Builds the controls first, then fills the Look-in list, then connects the signals, and loads the
// values last. The field pointers are copied but not owned, and the fields and records must stay
// alive as long as the window.
TfrmSearch::TfrmSearch(QPoint currentCell, const TDataRecords* records,
                       const std::vector<TFieldProps*>& fields, TSearchParams& params,
                       QWidget* owner)
    : QDialog(owner),
      CurrentCell(currentCell),
      DataRecords(records),
      fields_(fields),
      SearchParams(params) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("Search"));
  setMinimumSize(500, 265);
  auto* layout = new QVBoxLayout(this);

  auto* lookIn = new QGroupBox(QStringLiteral("Look in"), this);
  cboxSearchWhere = new QComboBox(lookIn);
  cboxSearchWhere->setObjectName(QStringLiteral("cboxSearchWhere"));
  cboxSearchWhere->setMaxVisibleItems(24);
  (new QVBoxLayout(lookIn))->addWidget(cboxSearchWhere);
  layout->addWidget(lookIn);

  auto* findWhat = new QGroupBox(QStringLiteral("Find what"), this);
  auto* findLayout = new QVBoxLayout(findWhat);
  auto* kinds = new QHBoxLayout;
  rbtnSearchKind_Value = new QRadioButton(QStringLiteral("Value"), findWhat);
  rbtnSearchKind_Value->setObjectName(QStringLiteral("rbtnSearchKind_Value"));
  rbtnSearchKind_Value->setChecked(true);
  rbtnSearchKind_Empty = new QRadioButton(QStringLiteral("Empty"), findWhat);
  rbtnSearchKind_Empty->setObjectName(QStringLiteral("rbtnSearchKind_Empty"));
  rbtnSearchKind_NotEmpty = new QRadioButton(QStringLiteral("Not empty"), findWhat);
  rbtnSearchKind_NotEmpty->setObjectName(QStringLiteral("rbtnSearchKind_NotEmpty"));
  for (QRadioButton* kind : {rbtnSearchKind_Value, rbtnSearchKind_Empty, rbtnSearchKind_NotEmpty})
    kinds->addWidget(kind);
  kinds->addStretch(1);
  findLayout->addLayout(kinds);

  panSearchParams = new QWidget(findWhat);
  panSearchParams->setObjectName(QStringLiteral("panSearchParams"));
  auto* params_ = new QVBoxLayout(panSearchParams);
  params_->setContentsMargins(0, 0, 0, 0);
  edSearchValue = new QLineEdit(panSearchParams);
  edSearchValue->setObjectName(QStringLiteral("edSearchValue"));
  QAction* clear = edSearchValue->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                            QLineEdit::LeadingPosition);
  clear->setToolTip(QStringLiteral("Clear"));
  connect(clear, &QAction::triggered, this, [this] {
    edSearchValue->clear();
    edSearchValue->setFocus();
  });
  params_->addWidget(edSearchValue);
  panSearchMatch_String = new QWidget(panSearchParams);
  panSearchMatch_String->setObjectName(QStringLiteral("panSearchMatch_String"));
  auto* strings = new QHBoxLayout(panSearchMatch_String);
  strings->setContentsMargins(0, 0, 0, 0);
  rbtnSearchMatchBegin = new QRadioButton(QStringLiteral("Match start of string"), this);
  rbtnSearchMatchBegin->setObjectName(QStringLiteral("rbtnSearchMatchBegin"));
  rbtnSearchMatchAny = new QRadioButton(QStringLiteral("Match any part of string"), this);
  rbtnSearchMatchAny->setObjectName(QStringLiteral("rbtnSearchMatchAny"));
  rbtnSearchMatchAny->setChecked(true);
  rbtnSearchMatchExact = new QRadioButton(QStringLiteral("Match whole string"), this);
  rbtnSearchMatchExact->setObjectName(QStringLiteral("rbtnSearchMatchExact"));
  // Adding the buttons to this layout makes the panel their parent. Radio buttons exclude one
  // another among siblings, so these three form a group apart from the kind buttons, which belong
  // to findWhat.
  for (QRadioButton* match : {rbtnSearchMatchBegin, rbtnSearchMatchAny, rbtnSearchMatchExact})
    strings->addWidget(match);
  strings->addStretch(1);
  params_->addWidget(panSearchMatch_String);
  panSearchMatch_Number = new QWidget(panSearchParams);
  panSearchMatch_Number->setObjectName(QStringLiteral("panSearchMatch_Number"));
  auto* numbers = new QHBoxLayout(panSearchMatch_Number);
  numbers->setContentsMargins(0, 0, 0, 0);
  cboxSearchNumMatchType = new QComboBox(panSearchMatch_Number);
  cboxSearchNumMatchType->setObjectName(QStringLiteral("cboxSearchNumMatchType"));
  for (const TNumberMatch& match : kNumberMatches)
    cboxSearchNumMatchType->addItem(QString::fromLatin1(match.caption), int(match.type));
  numbers->addWidget(cboxSearchNumMatchType);
  // Whole numbers up to 1e15 are exact in a double, whose limit is 2^53 or about 9e15, and they
  // fit the qint64 that Read makes of them. A value from outside the range is set to the nearest
  // bound.
  const auto number = [this](const char* name) {
    auto* box = new TSearchNumberBox(panSearchMatch_Number);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(6);
    box->setRange(-1e15, 1e15);
    box->setGroupSeparatorShown(true);
    return box;
  };
  cedNumber1 = number("cedNumber1");
  cedNumber2 = number("cedNumber2");
  const auto date = [this](const char* name) {
    auto* box = new QDateEdit(panSearchMatch_Number);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDate(QDate::currentDate());
    return box;
  };
  dtpDate1 = date("dtpDate1");
  dtpDate2 = date("dtpDate2");
  // The list type is spelled out because the boxes have two different pointer types, from which
  // the loop could not deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{cedNumber1, cedNumber2, dtpDate1, dtpDate2})
    numbers->addWidget(w, 1);
  params_->addWidget(panSearchMatch_Number);
  chboxSearchValue = new QCheckBox(QStringLiteral("Yes"), panSearchParams);
  chboxSearchValue->setObjectName(QStringLiteral("chboxSearchValue"));
  params_->addWidget(chboxSearchValue);
  findLayout->addWidget(panSearchParams);
  layout->addWidget(findWhat);
  layout->addStretch(1);

  auto* bottom = new QHBoxLayout;
  lblResetSearchHistory =
      new QLabel(QStringLiteral("<a href=\"#\">Reset saved values (Ctrl+C)</a>"), this);
  lblResetSearchHistory->setObjectName(QStringLiteral("lblResetSearchHistory"));
  // Stays hidden until SelectLookIn or LoadSearchValues comes upon a saved value.
  lblResetSearchHistory->hide();
  connect(lblResetSearchHistory, &QLabel::linkActivated, this, [this] { ResetSearchParams(); });
  bottom->addWidget(lblResetSearchHistory);
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("Find"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnApply);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  // Look in: the searchable fields, without the print mark, BLOB fields and fields without a
  // caption; the focused column or the first quick-search field, whichever comes first.
  const TModelContext& model = ModelContext();
  // Null when the model has no AllFields; then no field is left out as the print mark.
  const TFieldProps* printMark = model.AllFields ? model.AllFields->IsSelectedForPrint : nullptr;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    TFieldProps* field = fields_[i];
    if (!field || field == printMark) continue;
    // Column numbers start at 1, so x = 3 means fields_[2]. The count is taken before the field is
    // added, which is the item number it will get. If the field is then skipped, for example as a
    // BLOB, the number falls to the next field listed.
    if (SearchWhereInitIndex == -1 && static_cast<int>(i) == CurrentCell.x() - 1)
      SearchWhereInitIndex = cboxSearchWhere->count();
    if (field->FieldDataType() == ptBLOB || field->Caption.isEmpty()) continue;
    cboxSearchWhere->addItem(field->GetCaptionOrTemplateVarName());
    fieldIndexes_.push_back(static_cast<int>(i));
    // Only applies while no start item is known. With the focus on the third field and a
    // quick-search field in second place, the second wins because the loop meets it first.
    if (field->IsQuickSearchField && SearchWhereInitIndex < 0)
      SearchWhereInitIndex = cboxSearchWhere->count() - 1;
  }
  // Happens when the focused column was skipped and no listed field came after it.
  if (SearchWhereInitIndex >= cboxSearchWhere->count()) SearchWhereInitIndex = 0;

  // Connected only after the list is filled: the first addItem makes item 0 current and would
  // otherwise load values for a list still being built.
  connect(cboxSearchWhere, &QComboBox::currentIndexChanged, this, [this] { LoadSearchValues(); });
  connect(cboxSearchNumMatchType, &QComboBox::currentIndexChanged, this,
          [this] { UpdateValueControls(); });
  for (QRadioButton* kind : {rbtnSearchKind_Value, rbtnSearchKind_Empty, rbtnSearchKind_NotEmpty})
    connect(kind, &QRadioButton::toggled, this, [this] { UpdateValueControls(); });
  SelectLookIn();
}

// Picks the Look-in item and loads its values, both on opening and after a reset. The combo box is
// kept quiet and LoadSearchValues is called directly, so it runs exactly once, also when the index
// does not change and no signal would come.
void TfrmSearch::SelectLookIn() {
  const QSignalBlocker quiet(cboxSearchWhere);
  if (cboxSearchWhere->count() == 0) {
    TargetFP = nullptr;
    UpdateValueControls();
    return;
  }
  int item = SearchWhereInitIndex >= 0 && SearchWhereInitIndex < cboxSearchWhere->count()
                 ? SearchWhereInitIndex
                 : 0;
  // A saved choice beats the focused column. It is a position in the list, not a field, so with
  // other fields it can mean another one. Out of range, such as 7 with five items, it gives the
  // first item and not SearchWhereInitIndex.
  if (SearchParams.SearchWhere.isValid()) {
    lblResetSearchHistory->show();
    const int saved = SearchParams.SearchWhere.toInt();
    item = saved > -1 && saved < cboxSearchWhere->count() ? saved : 0;
  }
  cboxSearchWhere->setCurrentIndex(item);
  LoadSearchValues();
}

// Fills the controls for the current Look-in item; a saved value comes before the focused record's
// value. It also runs when the user picks another field, so the kind and match types go back to
// the saved ones and values already typed are replaced.
void TfrmSearch::LoadSearchValues() {
  const int item = cboxSearchWhere->currentIndex();
  TargetFP = item >= 0 && item < static_cast<int>(fieldIndexes_.size())
                 ? fields_[std::size_t(fieldIndexes_[std::size_t(item)])]
                 : nullptr;
  if (!TargetFP) return UpdateValueControls();
  {
    // Keeps UpdateValueControls from running while some controls hold new states and others old
    // ones; it is called once at the end. The string match buttons are not connected to anything
    // here and need no blocker.
    const QSignalBlocker a(rbtnSearchKind_Value), b(rbtnSearchKind_Empty),
        c(rbtnSearchKind_NotEmpty), d(cboxSearchNumMatchType);
    (SearchParams.SearchKind == skEmpty      ? rbtnSearchKind_Empty
     : SearchParams.SearchKind == skNotEmpty ? rbtnSearchKind_NotEmpty
                                             : rbtnSearchKind_Value)
        ->setChecked(true);
    (SearchParams.SearchStrMatchType == smtEq       ? rbtnSearchMatchExact
     : SearchParams.SearchStrMatchType == smtStarts ? rbtnSearchMatchBegin
                                                    : rbtnSearchMatchAny)
        ->setChecked(true);
    // findData gives -1 for a type that is not in the list, and the first entry, "=", is used.
    const int match = cboxSearchNumMatchType->findData(int(SearchParams.SearchNumMatchType));
    cboxSearchNumMatchType->setCurrentIndex(match >= 0 ? match : 0);
  }
  // The focused record of the print data; none gives empty values.
  const TDataRec* record = nullptr;
  // Data rows count from 1, so y = 1 is Items[0]. A y of 0 or one past the last record leaves the
  // record null.
  const int row = CurrentCell.y() - 1;
  if (DataRecords && row >= 0 && row < DataRecords->Count())
    record = DataRecords->Items[std::size_t(row)].get();
  const QVariant value = record ? record->GetValue(TargetFP) : QVariant();
  // Besides testing the value this shows the reset link, so the link appears as soon as one saved
  // value is used.
  const auto saved = [this](const QVariant& v) {
    if (v.isValid()) lblResetSearchHistory->show();
    return v.isValid();
  };
  const QSignalBlocker e(cedNumber1), f(cedNumber2), g(dtpDate1), h(dtpDate2), i(edSearchValue),
      j(chboxSearchValue);
  switch (TargetFP->FieldDataType()) {
    case ptFloat:
    case ptInteger: {
      const std::optional<double> fromRecord = NumberOf(value);
      const std::optional<double> one =
          saved(SearchParams.ValNum1) ? NumberOf(SearchParams.ValNum1) : fromRecord;
      const std::optional<double> two =
          saved(SearchParams.ValNum2) ? NumberOf(SearchParams.ValNum2) : fromRecord;
      // Both numbers must be readable or both boxes show 0. With 5 saved for the first, nothing
      // saved for the second and no number in the record, the 5 is not shown either.
      cedNumber1->setValue(one && two ? *one : 0);
      cedNumber2->setValue(one && two ? *two : 0);
      break;
    }
    case ptDate: {
      // A saved day number wins; otherwise the record's value is taken as a date and time, as a
      // date, or as text to be parsed. An empty variant gives no date, whatever the parser makes
      // of its empty text.
      const auto dateOf = [&](const QVariant& savedDay) {
        if (saved(savedDay)) return DateOfDayNumber(savedDay);
        const QDateTime read = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                               : value.typeId() == QMetaType::QDate
                                   ? value.toDate().startOfDay()
                                   : DateTimeToQDateTime(TextToDateTime(value.toString(), false));
        return read.isValid() && value.isValid() ? read.date() : QDate();
      };
      const QDate one = dateOf(SearchParams.ValDT1);
      const QDate two = dateOf(SearchParams.ValDT2);
      // A picker left at no date gets today's.
      dtpDate1->setDate(one.isValid() && one.year() > 1900 ? one : QDate::currentDate());
      // The year test covers saved days too: 31 December 1900 is replaced by today, 1 January 1901
      // is kept.
      dtpDate2->setDate(two.isValid() && two.year() > 1900 ? two : QDate::currentDate());
      break;
    }
    case ptBoolean:
      // With neither a saved value nor a filled field in the record, the box keeps the state it
      // has.
      if (saved(SearchParams.ValBool))
        chboxSearchValue->setChecked(SearchParams.ValBool.toBool());
      else if (record && record->IsValFilled(TargetFP))
        chboxSearchValue->setChecked(value.toBool());
      break;
    // Every type not handled above is treated as text, as it is in UpdateValueControls and Read; a
    // new type needs a case in all three.
    default:
      edSearchValue->setText(saved(SearchParams.ValStr) ? SearchParams.ValStr.toString()
                                                        : value.toString());
  }
  UpdateValueControls();
}

TSearchMatchType TfrmSearch::NumberMatchType() const {
  return static_cast<TSearchMatchType>(cboxSearchNumMatchType->currentData().toInt());
}

// Works out what is visible from the kind buttons, the match type and TargetFP alone, so it can be
// called at any time and as often as needed.
void TfrmSearch::UpdateValueControls() {
  // "Empty" and "Not empty" need no value, so the whole panel goes; its controls keep their
  // contents for a return to "Value".
  if (!rbtnSearchKind_Value->isChecked()) {
    panSearchParams->hide();
    return;
  }
  panSearchParams->show();
  const TFieldDataType type = TargetFP ? TargetFP->FieldDataType() : ptString;
  const bool range = NumberMatchType() == smtInInterval;
  if (!TargetFP || type == ptString || (!IsNumber(type) && type != ptDate && type != ptBoolean)) {
    edSearchValue->show();
    panSearchMatch_String->show();
    panSearchMatch_Number->hide();
    chboxSearchValue->hide();
  } else if (IsNumber(type) || type == ptDate) {
    edSearchValue->hide();
    panSearchMatch_String->hide();
    panSearchMatch_Number->show();
    chboxSearchValue->hide();
    cedNumber1->setVisible(IsNumber(type));
    // Dates share this panel and its match types with numbers. The second box of either pair shows
    // only for "In range".
    cedNumber2->setVisible(IsNumber(type) && range);
    dtpDate1->setVisible(type == ptDate);
    dtpDate2->setVisible(type == ptDate && range);
  } else {
    edSearchValue->hide();
    panSearchMatch_String->hide();
    panSearchMatch_Number->hide();
    chboxSearchValue->show();
  }
}

void TfrmSearch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const TFieldDataType type = TargetFP ? TargetFP->FieldDataType() : ptString;
  // The text box is the default, also without a field, which matches what UpdateValueControls
  // shows then.
  QWidget* focus = edSearchValue;
  if (IsNumber(type)) focus = cedNumber1;
  if (type == ptDate) focus = dtpDate1;
  if (type == ptBoolean) focus = chboxSearchValue;
  focus->setFocus();
}

void TfrmSearch::keyPressEvent(QKeyEvent* event) {
  // Gets only the keys that the focused control left unhandled. The modifiers must be exactly
  // Ctrl, so Ctrl+Shift+C is passed on. The reset works even while its link is hidden.
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C) {
    ResetSearchParams();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Stores every control, hidden ones included. After a text search the set therefore holds numbers
// and dates too, and a number field is next offered the saved number instead of the record's.
void TfrmSearch::SaveSearchParams() {
  SearchParams.SearchKind = rbtnSearchKind_Empty->isChecked()      ? skEmpty
                            : rbtnSearchKind_NotEmpty->isChecked() ? skNotEmpty
                                                                   : skValue;
  SearchParams.SearchStrMatchType = rbtnSearchMatchBegin->isChecked()   ? smtStarts
                                    : rbtnSearchMatchExact->isChecked() ? smtEq
                                                                        : smtContains;
  // Is -1 when the list is empty, which SelectLookIn later reads as the first item.
  SearchParams.SearchWhere = cboxSearchWhere->currentIndex();
  SearchParams.SearchNumMatchType = NumberMatchType();
  SearchParams.ValBool = chboxSearchValue->isChecked();
  SearchParams.ValStr = edSearchValue->text();
  SearchParams.ValNum1 = cedNumber1->value();
  SearchParams.ValNum2 = cedNumber2->value();
  SearchParams.ValDT1 = DayNumber(dtpDate1->date());
  SearchParams.ValDT2 = DayNumber(dtpDate2->date());
}

// The link is hidden first because SelectLookIn shows it again if it finds a saved value. Clear
// acts at once on the set behind the reference, and closing the window does not bring the values
// back.
void TfrmSearch::ResetSearchParams() {
  lblResetSearchHistory->hide();
  SearchParams.Clear();
  SelectLookIn();
}

bool TfrmSearch::Read(TSearchProps& props) const {
  // Returns before Clear, so props keeps its contents when there is no field.
  if (!TargetFP) return false;
  props.Clear();
  const int item = cboxSearchWhere->currentIndex();
  // A field stored at index 2 is column 3, the same counting as in CurrentCell. A TargetFP that is
  // set means LoadSearchValues found this item in fieldIndexes_, so the index is in range.
  props.Column = fieldIndexes_[std::size_t(item)] + 1;
  props.ValueType = TargetFP->FieldDataType();
  if (rbtnSearchKind_Empty->isChecked()) {
    props.SearchMatchType = smtEmpty;
    return true;
  }
  if (rbtnSearchKind_NotEmpty->isChecked()) {
    props.SearchMatchType = smtNotEmpty;
    return true;
  }
  const TSearchMatchType numberMatch = NumberMatchType();
  switch (props.ValueType) {
    case ptFloat:
      props.SearchMatchType = numberMatch;
      props.Value = cedNumber1->value();
      // Filled for every match type, although only "In range" has a second box on screen;
      // SearchMatchType tells whether it counts.
      props.Value2 = cedNumber2->value();
      break;
    case ptInteger:
      props.SearchMatchType = numberMatch;
      // Cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2.
      props.Value = qint64(std::trunc(cedNumber1->value()));
      props.Value2 = qint64(std::trunc(cedNumber2->value()));
      break;
    case ptDate: {
      // Whole days: "=" spans the day, ">" starts after its last second, "<" before its start.
      const QDate day = dtpDate1->date();
      switch (numberMatch) {
        // 5 March becomes the interval from 5 March 00:00:00 to 5 March 23:59:59, so a time within
        // the day still matches.
        case smtEq:
          props.SearchMatchType = smtInInterval;
          props.Value = StartOfDay(day);
          props.Value2 = EndOfDay(day);
          break;
        // Both compare with 23:59:59 of the day: ">" leaves the whole day out and "<=" takes all
        // of it in.
        case smtGt:
        case smtLtEq:
          props.SearchMatchType = numberMatch;
          props.Value = EndOfDay(day);
          break;
        // Runs from the start of the first day to the end of the second, both included. The dates
        // are passed on in the order entered.
        case smtInInterval:
          props.SearchMatchType = smtInInterval;
          props.Value = StartOfDay(day);
          props.Value2 = EndOfDay(dtpDate2->date());
          break;
        // "<" and ">=" compare with midnight at the start of the day, so "<" leaves the whole day
        // out and ">=" takes it in.
        default:
          props.SearchMatchType = numberMatch;
          props.Value = StartOfDay(day);
      }
      break;
    }
    case ptBoolean:
      props.SearchMatchType = smtEq;
      props.Value = chboxSearchValue->isChecked();
      break;
    default:
      props.SearchMatchType = rbtnSearchMatchBegin->isChecked()   ? smtStarts
                              : rbtnSearchMatchExact->isChecked() ? smtEq
                                                                  : smtContains;
      props.Value = edSearchValue->text();
  }
  return true;
}

}  // namespace kp
