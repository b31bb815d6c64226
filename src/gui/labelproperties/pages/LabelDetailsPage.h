// The label properties page "Details": the label's location, time of change, identity, type
// and whole JSON text, shown only, and the design's description.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kp {

struct TLabelPageContext;

class TLabelDetailsPage : public QWidget {
 public:
  TLabelDetailsPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  void Load();

  QPlainTextEdit* memoDescription = nullptr;
  QLineEdit* edLocation = nullptr;
  QLabel* lblModifiedDateTime = nullptr;
  QLineEdit* edGuid = nullptr;
  QLabel* lblLabelType = nullptr;
  QPlainTextEdit* memoLabelSource = nullptr;

 private:
  const TLabelPageContext& context_;
};

}  // namespace kp
