// A user interaction for window tests: records every question and answers it from a script
// (then with the default button), picks scripted files in the open and save dialogs, and keeps
// the clipboard text; and waiting for a condition while the events run.
#pragma once

#include "foundation/UserInteraction.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kp {

// Records every question and answers from a script (then with the default button).
class TScriptedInteraction : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Texts.append(record->Txt);
    Types.push_back(record->DlgType);
    Last = {record->Quest, record->Button1_text, record->Button2_text, record->Btns, record->WTime};
    if (record->DlgInputType == ditInput && !Inputs.empty()) {
      record->Txt = Inputs.front();
      Inputs.pop_front();
    }
    if (record->DlgInputType == ditSelect && !Selects.empty()) {
      record->SelectResult = Selects.front();
      Selects.pop_front();
    }
    if (Answers.empty()) return record->DefaultButtonResult();
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // The open dialog picks the next scripted file; none left: cancelled.
  bool SelectFileToOpen(const QString& folder, const QString& fileName, const QString& filter,
                        TWindowHandle parent, QString& chosenFile) override {
    OpenFolders.append(folder);
    if (FilesToOpen.empty())
      return THeadlessUserInteraction::SelectFileToOpen(folder, fileName, filter, parent,
                                                        chosenFile);
    chosenFile = FilesToOpen.front();
    FilesToOpen.pop_front();
    return true;
  }
  QString GetClipboardText() override { return Clipboard; }
  bool SetClipboardText(const QString& text) override {
    Clipboard = text;
    return true;
  }
  // The save dialog picks the next scripted file; none left: cancelled.
  int SelectFileToSave(const QString&, const QString&, const QString&, const QString&,
                       const QString&, TWindowHandle, QString& chosenFile) override {
    if (FilesToSave.empty()) return mrCancel;
    chosenFile = FilesToSave.front();
    FilesToSave.pop_front();
    return mrOk;
  }
  std::deque<QString> FilesToSave;
  std::deque<QString> FilesToOpen;
  QStringList OpenFolders;  // the folder each open dialog was asked to start in
  QString Clipboard;
  QStringList Texts;
  std::vector<TDlgType> Types;  // each question's kind, beside its text
  std::deque<int> Answers;
  std::deque<QString> Inputs;  // texts typed into input questions
  std::deque<int> Selects;     // items chosen in selection questions
  struct {
    QString question, button1, button2;
    TDlgButtons buttons = dbYes;
    int seconds = 0;
  } Last;
};

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace kp
