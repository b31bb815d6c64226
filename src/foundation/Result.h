// The result record every routine hands back: an error text (empty = success) and result values.
#pragma once

#include <QString>
#include <QVariant>

namespace kp {

// The error text that means the user cancelled; callers compare with it and do not show it.
inline const QString kOperationCanceledByUser = QStringLiteral("OperationCanceledByUser");

struct TResult {
  int ErrMsgType = 0;  // ordinal of TDlgType: how a failure is shown (0 = information)
  QString ErrS;        // error text; empty means success
  QVariant Val;        // main result value
  QVariant ValType;    // type tag of Val, defined by the producer
  QVariant Val2;       // second result value

  void CLear() {
    ErrMsgType = 0;
    ErrS.clear();
    Val = QVariant();
    ValType = QVariant();
    Val2 = QVariant();
  }
  bool IsOk() const { return ErrS.isEmpty(); }
};

}  // namespace kp
