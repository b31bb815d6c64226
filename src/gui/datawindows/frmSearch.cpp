#include "gui/datawindows/frmSearch.h"

#include "foundation/Conversions.h"
#include "model/data/FieldProps.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace kp {

namespace {

struct TMatchItem {
  const char* caption;
  TSearchMatchType type;
};

constexpr TMatchItem kMatchTypes[] = {
    {"Equal to", smtEq},
    {"Contains", smtContains},
    {"Starts with", smtStarts},
    {"Greater than", smtGt},
    {"Less than", smtLt},
    {"Greater than or equal to", smtGtEq},
    {"Less than or equal to", smtLtEq},
    {"Between", smtInInterval},
    {"Empty", smtEmpty},
    {"Not empty", smtNotEmpty},
};

// The typed text as a value of the field's type: dates in the local short form or ISO 8601,
// numbers leniently; a text that does not read stays text.
QVariant TypedValue(const QString& text, TFieldDataType type) {
  switch (type) {
    case ptDate: {
      QDateTime date = QLocale().toDateTime(text, QLocale::ShortFormat);
      if (!date.isValid()) date = QDateTime(QLocale().toDate(text, QLocale::ShortFormat), QTime());
      if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate);
      return date.isValid() ? QVariant(date) : QVariant(text);
    }
    case ptFloat: {
      double value = 0;
      return TryStrToFloat(text, QLocale().decimalPoint().front(), value) ||
                     TryStrToFloat(text, u'.', value)
                 ? QVariant(value)
                 : QVariant(text);
    }
    case ptInteger: {
      qint64 value = 0;
      return TryStrToInt64(text, value) ? QVariant(value) : QVariant(text);
    }
    default:
      return text;
  }
}

}  // namespace

bool TfrmSearch::Execute(int startColumn, const std::vector<TFieldProps*>& fields, QWidget* owner,
                         TSearchProps& props) {
  TfrmSearch window(startColumn, fields, owner);
  if (window.exec() != QDialog::Accepted) return false;
  return window.Read(props);
}

TfrmSearch::TfrmSearch(int startColumn, const std::vector<TFieldProps*>& fields, QWidget* owner)
    : QDialog(owner), fields_(fields) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("Search"));
  auto* form = new QFormLayout(this);
  cboxColumn = new QComboBox(this);
  cboxColumn->setObjectName(QStringLiteral("cboxColumn"));
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldProps* field = fields[i];
    if (!field || field->FieldDataType() == ptBLOB) continue;
    cboxColumn->addItem(field->GetCaptionOrTemplateVarName());
    columns_.push_back(static_cast<int>(i) + 1);
    if (static_cast<int>(i) + 1 == startColumn)
      cboxColumn->setCurrentIndex(cboxColumn->count() - 1);
  }
  cboxMatchType = new QComboBox(this);
  cboxMatchType->setObjectName(QStringLiteral("cboxMatchType"));
  for (const TMatchItem& item : kMatchTypes)
    cboxMatchType->addItem(QString::fromLatin1(item.caption), int(item.type));
  edValue = new QLineEdit(this);
  edValue->setObjectName(QStringLiteral("edValue"));
  edValue2 = new QLineEdit(this);
  edValue2->setObjectName(QStringLiteral("edValue2"));
  form->addRow(QStringLiteral("Column:"), cboxColumn);
  form->addRow(QStringLiteral("Match:"), cboxMatchType);
  form->addRow(QStringLiteral("Value:"), edValue);
  form->addRow(QStringLiteral("and:"), edValue2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Search"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(cboxMatchType, &QComboBox::currentIndexChanged, this, [this] { MatchTypeChanged(); });
  MatchTypeChanged();
  resize(380, sizeHint().height());
}

void TfrmSearch::MatchTypeChanged() {
  const auto type = static_cast<TSearchMatchType>(cboxMatchType->currentData().toInt());
  edValue->setEnabled(type != smtEmpty && type != smtNotEmpty);
  edValue2->setEnabled(type == smtInInterval);
}

bool TfrmSearch::Read(TSearchProps& props) const {
  const int item = cboxColumn->currentIndex();
  if (item < 0 || item >= static_cast<int>(columns_.size())) return false;
  props.Clear();
  props.Column = columns_[static_cast<size_t>(item)];
  const TFieldProps* field = fields_[static_cast<size_t>(props.Column - 1)];
  props.ValueType = field->FieldDataType();
  props.SearchMatchType = static_cast<TSearchMatchType>(cboxMatchType->currentData().toInt());
  props.Value = TypedValue(edValue->text(), props.ValueType);
  if (props.SearchMatchType == smtInInterval)
    props.Value2 = TypedValue(edValue2->text(), props.ValueType);
  return true;
}

}  // namespace kp
