// The label properties page "Events": the scripts that run on print data preparation, before
// and after printing a design, and before a form shows; an edited script is written at once.
#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QPushButton;

namespace kp {

struct TLabelPageContext;

class TLabelEventsPage : public QWidget {
 public:
  enum TEvent { evPrintPrepare, evBeforePrint, evAfterPrint, evBeforeFormShow };

  TLabelEventsPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  void Load();
  // Label designs show the three print events, form designs the form event alone.
  void ShowFor(bool formDesign);
  void EditEventScript(TEvent event);
  // Runs after an edited script was written (the dialog writes back and reloads).
  std::function<void()> AfterScriptEdit;

  QWidget* panPrintEvents = nullptr;
  QGroupBox* gbOnPrintPrepare = nullptr;
  QGroupBox* gbOnBeforePrint = nullptr;
  QGroupBox* gbOnAfterPrint = nullptr;
  QGroupBox* gbBeforeFormShow = nullptr;
  QPushButton* btnOnPrintPrepare_EditScript = nullptr;
  QPushButton* btnOnBeforePrint_EditScript = nullptr;
  QPushButton* btnOnAfterPrint_EditScript = nullptr;
  QPushButton* btnOnBeforeFormShow_EditScript = nullptr;

 private:
  QString ScriptOf(TEvent event) const;
  void SetScript(TEvent event, const QString& script);
  QPushButton* ButtonOf(TEvent event) const;

  const TLabelPageContext& context_;
};

}  // namespace kp
