/*
 * Turns questions, progress calls and the cancel flag into calls on the installed
 * IUserInteraction, and implements the headless one that answers without a person. Each question
 * routine fills a TQRecord and hands it over by reference. A modal answer stays in that record for
 * the routine to copy out; a modeless one takes the record away, leaves the pointer null and
 * delivers the answer through a callback. The program title is shared between threads under its
 * own lock, while the cancel flag lives in the interaction object.
 */
#include "foundation/UserInteraction.h"

#include "foundation/LogSaver.h"

#include <mutex>

namespace kp {

namespace {

std::mutex programTitleLock;  // guards programTitle
QString programTitle;

// dtFace_Sad logs as a warning; types not tested here, such as dtQuest and dtAuto, log as
// information.
int LogLevelOf(TDlgType type) {
  if (type == dtError) return lmtError;
  if (type == dtWarn || type == dtFace_Sad) return lmtWarn;
  return lmtInfo;
}

// Keeps a log entry on one line. The CR LF pair goes first so that it gives one blank: "a\r\nb"
// becomes "a b", where replacing the single characters first would leave two.
QString OneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace('\n', ' ');
  text.replace('\r', ' ');
  return text;
}

// Runs the record and frees it unless the dialog went modeless and kept it.
int Run(std::unique_ptr<TQRecord>& record) { return UserInteraction().ExecuteQuestion(record); }

// The fields every question routine sets the same way.
std::unique_ptr<TQRecord> NewRequest(const QString& caption, const QString& quest, TDlgButtons btns,
                                     int wTime, int defaultBtn, TDlgType dlgType, TQEvent qEvent,
                                     TQCallbackProc qCallbackProc, TWindowHandle wndParent,
                                     TObjectsReferenceList* objectsReferenceList) {
  // Fields not set here keep the defaults of TQRecord, such as ditNone for the input type and
  // false for DefaultAnswerDestroys, so a routine adds only what differs.
  auto r = std::make_unique<TQRecord>();
  r->Title = DialogCaption(caption);
  r->Quest = quest;
  r->Btns = btns;
  r->WTime = wTime;
  r->DefaultBtn = defaultBtn;
  r->DlgType = dlgType;
  r->QEvent = std::move(qEvent);
  r->QCallbackProc = std::move(qCallbackProc);
  r->WndParent = wndParent;
  r->ObjectsReferenceList = objectsReferenceList;
  return r;
}

}  // namespace

// DefaultBtn counts from 0. For dbYesNoCancel, 1 means Cancel and 2 means No, not the order in the
// enumerator's name. A number without a case of its own gives mrOk, for example 2 with dbYesNo.
int TQRecord::DefaultButtonResult() const {
  switch (Btns) {
    case dbYes:
      return mrOk;
    case dbYesCancel:
      return DefaultBtn == 1 ? mrCancel : mrOk;
    case dbYesNoCancel:
      return DefaultBtn == 1 ? mrCancel : (DefaultBtn == 2 ? mrNo : mrOk);
    case dbYesNo:
      return DefaultBtn == 1 ? mrNo : mrOk;
  }
  // Reached only when Btns holds a value outside the enumerators.
  return mrOk;
}

// With DefaultAnswerDestroys set, DefaultBtn no longer counts: dbYesNoCancel with DefaultBtn 0
// gives mrCancel here, while DefaultButtonResult would give mrOk.
int TQRecord::UnattendedResult() const {
  if (!DefaultAnswerDestroys) return DefaultButtonResult();
  if (Btns == dbYes) return mrOk;  // a report: nothing to choose
  return Btns == dbYesNo ? mrNo : mrCancel;
}

// The result is fixed and logged before the record is tidied, so the log shows the text as the
// caller passed it, apart from line breaks and passwords. The reference r stays usable until the
// record may be moved away below.
int THeadlessUserInteraction::ExecuteQuestion(std::unique_ptr<TQRecord>& record) {
  TQRecord& r = *record;
  const int result = r.UnattendedResult();
  // In a password input Txt is the password itself, so the log gets three asterisks instead.
  const QString shownText =
      r.IsPassword && r.DlgInputType == ditInput ? QStringLiteral("***") : OneLine(r.Txt);
  AddToLog(QStringLiteral("dialog::answeredByDefault::caption=") % OneLine(r.Title) %
               QStringLiteral("; text=") % shownText % QStringLiteral("; quest=") %
               OneLine(r.Quest) % QStringLiteral("; result=") % QString::number(result),
           LogLevelOf(r.DlgType));
  // Brings the preselection into the list's range: with three items, -1 or 3 becomes 0 and 2
  // stays. An empty list gives -1, so a caller must test the index before using it.
  if (r.DlgInputType == ditSelect && (r.SelectResult < 0 || r.SelectResult >= r.SelectList.size()))
    r.SelectResult = r.SelectList.isEmpty() ? -1 : 0;
  // DontTrim counts for text input only; in the other dialog types Txt is trimmed regardless.
  if (!r.DontTrim || r.DlgInputType != ditInput) r.Txt = r.Txt.trimmed();
  // A modal caller still owns the record and reads Txt and SelectResult from it.
  if (!r.IsModeless()) return result;

  // Modeless: the "window" closes at once with its default button.
  std::unique_ptr<TQRecord> owned = std::move(record);
  // At most one callback runs, and QCallbackProc wins when several are set. The local owner keeps
  // the record alive during the call and frees it on return.
  if (owned->QCallbackProc)
    owned->QCallbackProc(result, owned->Txt, owned->SelectResult, owned->ObjectsReferenceList);
  else if (owned->InputCallbackProc)
    owned->InputCallbackProc(result, owned->Txt);
  else if (owned->SelectCallbackProc)
    owned->SelectCallbackProc(result, owned->SelectResult);
  // The real result went to the callback, before this return, so a headless "modeless" caller is
  // called back while still inside its own call.
  return mrNone;
}

// Logs only the beginning. The position and caption calls below do nothing, so a loop that reports
// each step does not fill the log.
TProgressHandle THeadlessUserInteraction::ProgressExecute(const QString& txtTitle,
                                                          const QString& txtCaption, bool, int,
                                                          bool, int, TWindowHandle) {
  AddToLog(QStringLiteral("progress::begin::title=") % OneLine(txtTitle) %
           QStringLiteral("; text=") % OneLine(txtCaption));
  return 0;
}

void THeadlessUserInteraction::ProgressCloseForm(TProgressHandle) {}

void THeadlessUserInteraction::ProgressSetCaption(const QString&, TProgressHandle) {}

QString THeadlessUserInteraction::ProgressGetCaption(TProgressHandle) { return {}; }

void THeadlessUserInteraction::ProgressSetPos(int, TProgressHandle) {}

void THeadlessUserInteraction::ProgressIncPos(int, TProgressHandle) {}

void THeadlessUserInteraction::ProgressSetMaxMinPos(int, int, bool, TProgressHandle) {}

bool THeadlessUserInteraction::ProgressIsFormShowing(TProgressHandle) { return false; }

QString THeadlessUserInteraction::GetClipboardText() { return QString(); }

bool THeadlessUserInteraction::SetClipboardText(const QString&) {
  AddToLog(QStringLiteral("clipboard::unavailable::text not copied"), lmtWarn);
  return false;
}

// The path is cleared so that a value left from an earlier call cannot pass for a choice.
bool THeadlessUserInteraction::SelectFileToOpen(const QString&, const QString&, const QString&,
                                                TWindowHandle, QString& chosenFile) {
  chosenFile.clear();
  AddToLog(QStringLiteral("No window can ask for a file to open."), lmtInfo);
  return false;
}

// Returns a copy made under the lock, so the caller may use it while another thread sets a new
// title.
QString ProgramTitle() {
  std::lock_guard lock(programTitleLock);
  return programTitle;
}

void SetProgramTitle(const QString& title) {
  std::lock_guard lock(programTitleLock);
  programTitle = title;
}

// Reads the title once, so the test and the joined text agree even if the title changes meanwhile.
// With "App" and "Save" the result is "App - Save"; with one of them empty, just the other.
QString DialogCaption(const QString& caption) {
  const QString title = ProgramTitle();
  if (!title.isEmpty() && !caption.isEmpty()) return title % QStringLiteral(" - ") % caption;
  return title + caption;
}

int ShowQuestion(const QString& caption, const QString& txt, const QString& quest, TDlgButtons btns,
                 int wTime, int defaultBtn, TDlgType dlgType, TQEvent qEvent,
                 TQCallbackProc qCallbackProc, TWindowHandle wndParent,
                 TObjectsReferenceList* objectsReferenceList, bool dontStopTimer,
                 bool showAsTopMostWindow, const QString& button1Text, const QString& button2Text,
                 bool useLinkLabelInsteadOfMemoForTheText) {
  auto r = NewRequest(caption, quest, btns, wTime, defaultBtn, dlgType, std::move(qEvent),
                      std::move(qCallbackProc), wndParent, objectsReferenceList);
  r->Txt = txt;
  r->DontStopTimer = dontStopTimer;
  r->ShowAsTopMostWindow = showAsTopMostWindow;
  r->Button1_text = button1Text;
  r->Button2_text = button2Text;
  r->UseLinkLabelInsteadOfMemoForTheText = useLinkLabelInsteadOfMemoForTheText;
  return Run(r);
}

int ShowResultQuestion(const QString& caption, const TResult& r, const QString& quest,
                       TDlgButtons btns, int wTime, int defaultBtn, TQEvent qEvent,
                       TQCallbackProc qCallbackProc, TWindowHandle wndParent,
                       TObjectsReferenceList* objectsReferenceList, bool dontStopTimer,
                       bool showAsTopMostWindow, const QString& button1Text,
                       const QString& button2Text, bool useLinkLabelInsteadOfMemoForTheText) {
  // ErrMsgType is checked against the first and last enumerator before the cast; a number outside
  // them, such as -1 or 7, shows as dtInfo.
  const TDlgType type = r.ErrMsgType >= dtInfo && r.ErrMsgType <= dtFace_Sad
                            ? static_cast<TDlgType>(r.ErrMsgType)
                            : dtInfo;
  return ShowQuestion(caption, r.ErrS, quest, btns, wTime, defaultBtn, type, std::move(qEvent),
                      std::move(qCallbackProc), wndParent, objectsReferenceList, dontStopTimer,
                      showAsTopMostWindow, button1Text, button2Text,
                      useLinkLabelInsteadOfMemoForTheText);
}

// `value` is both the initial text and the answer. It is written back whichever button ended the
// dialog, so the caller must check the result before relying on it.
int ShowInputQuestion(const QString& caption, QString& value, const QString& quest,
                      TDlgButtons btns, int wTime, int defaultBtn, TDlgType dlgType, TQEvent qEvent,
                      bool isPassword, TQCallbackProc qCallbackProc, TWindowHandle wndParent,
                      TObjectsReferenceList* objectsReferenceList, bool gs1InputMode,
                      bool dontTrim) {
  auto r = NewRequest(caption, quest, btns, wTime, defaultBtn, dlgType, std::move(qEvent),
                      std::move(qCallbackProc), wndParent, objectsReferenceList);
  r->Txt = value;
  r->DlgInputType = ditInput;
  r->IsPassword = isPassword;
  r->GS1InputMode = gs1InputMode;
  r->DontTrim = dontTrim;
  const int result = Run(r);
  // After a modeless call the record is null: `value` stays as it was and the callback brings the
  // text.
  if (r) value = r->Txt;
  return result;
}

// `selectedIndex` goes in as the preselection and comes back as the choice, on the same terms as
// `value` in ShowInputQuestion.
int ShowSelectQuestion(const QString& caption, const QString& quest, const QStringList& items,
                       int& selectedIndex, TDlgButtons btns, int wTime, int defaultBtn,
                       TDlgType dlgType, TQEvent qEvent, TQCallbackProc qCallbackProc,
                       TWindowHandle wndParent, TObjectsReferenceList* objectsReferenceList,
                       const QString& button1Text, const QString& button2Text) {
  auto r = NewRequest(caption, quest, btns, wTime, defaultBtn, dlgType, std::move(qEvent),
                      std::move(qCallbackProc), wndParent, objectsReferenceList);
  r->SelectList = items;
  r->SelectResult = selectedIndex;
  r->DlgInputType = ditSelect;
  r->Button1_text = button1Text;
  r->Button2_text = button2Text;
  const int result = Run(r);
  if (r) selectedIndex = r->SelectResult;
  return result;
}

int ShowSelectQuestionFromText(const QString& caption, const QString& quest,
                               const QString& itemsText, int& selectedIndex, TDlgButtons btns,
                               int wTime, int defaultBtn, TDlgType dlgType, TQEvent qEvent,
                               TQCallbackProc qCallbackProc, TWindowHandle wndParent,
                               TObjectsReferenceList* objectsReferenceList,
                               const QString& button1Text, const QString& button2Text) {
  QStringList items = itemsText.split('\n');
  // Drops the empty piece after a final line feed, and only one: "a\nb\n" gives two items, "a\n\n"
  // gives "a" and an empty item. An empty text gives no items.
  if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
  return ShowSelectQuestion(caption, quest, items, selectedIndex, btns, wTime, defaultBtn, dlgType,
                            std::move(qEvent), std::move(qCallbackProc), wndParent,
                            objectsReferenceList, button1Text, button2Text);
}

namespace Progress {

// Every routine here asks UserInteraction() anew, so a handle must go back to the same
// implementation that issued it.
TProgressHandle Execute(const QString& txtTitle, const QString& txtCaption, bool btnCancelVisible,
                        int progressPos, bool createSessionForm, int aTimeMs,
                        TWindowHandle aParentWindow) {
  return UserInteraction().ProgressExecute(txtTitle, txtCaption, btnCancelVisible, progressPos,
                                           createSessionForm, aTimeMs, aParentWindow);
}

// The false is constant and does not tell whether a window was closed.
bool CloseForm(TProgressHandle frm) {
  UserInteraction().ProgressCloseForm(frm);
  return false;
}

void SetCaption(const QString& txt, TProgressHandle frm) {
  UserInteraction().ProgressSetCaption(txt, frm);
}

QString GetCaption(TProgressHandle frm) { return UserInteraction().ProgressGetCaption(frm); }

void SetPos(int nowPos, TProgressHandle frm) { UserInteraction().ProgressSetPos(nowPos, frm); }

void IncPos(int by, TProgressHandle frm) { UserInteraction().ProgressIncPos(by, frm); }

void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin, TProgressHandle frm) {
  UserInteraction().ProgressSetMaxMinPos(maxPos, minPos, setPosToMin, frm);
}

bool IsFormShowing(TProgressHandle frm) { return UserInteraction().ProgressIsFormShowing(frm); }

}  // namespace Progress

// The flag stays raised after being read, so several nested loops can each see the same request.
bool ProgressCancelRequested() { return UserInteraction().CancelRequested(); }

// Only raises the flag; the work goes on until the operation polls it.
void RequestProgressCancel() { UserInteraction().SetCancelRequested(true); }

// Needed between operations, as a request left over from one would otherwise cancel the next.
void ClearProgressCancel() { UserInteraction().SetCancelRequested(false); }

}  // namespace kp
