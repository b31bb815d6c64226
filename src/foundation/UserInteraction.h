// The one seam through which non-GUI code asks, warns, reports and shows progress.
// The designer registers a window implementation; without one a headless implementation
// logs each call and answers with the call's default.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace kp {

enum TDlgButtons { dbYes = 0, dbYesCancel = 1, dbYesNoCancel = 2, dbYesNo = 3 };
enum TDlgType { dtInfo, dtQuest, dtWarn, dtError, dtAuto, dtNoIcon, dtFace_Sad };
enum TDlgInputType { ditNone, ditInput, ditSelect, ditSelectMulti };
enum TSelectType { stComboBox, stRadioGroup };

// Standard dialog results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrNo = 7;

using TWindowHandle = quintptr;
// Objects a modeless caller gets back in its close callback; never owned by the dialog.
using TObjectsReferenceList = QList<void*>;

using TQEvent = std::function<void(const QString& txt)>;
using TQCallbackProc = std::function<void(int btn, const QString& txt, int selectResult,
                                          TObjectsReferenceList* objectsReferenceList)>;
using TInputCallbackProc = std::function<void(int btn, const QString& val)>;
using TSelectCallbackProc = std::function<void(int btn, int selectedIndex)>;

// One request to the message dialog.
struct TQRecord {
  QString Title;
  QString Txt;
  QString Quest;
  QString Button1_text;
  QString Button2_text;
  TDlgButtons Btns = dbYesCancel;
  int WTime = 60;
  int DefaultBtn = 0;
  TDlgType DlgType = dtAuto;
  TQEvent QEvent;
  TDlgInputType DlgInputType = ditNone;
  QStringList SelectList;
  TSelectType SelectType = stComboBox;
  int SelectResult = -1;
  QList<int>* SelectResultList = nullptr;  // not owned
  bool IsPassword = false;
  TQCallbackProc QCallbackProc;
  TInputCallbackProc InputCallbackProc;
  TSelectCallbackProc SelectCallbackProc;
  TWindowHandle WndParent = 0;
  TObjectsReferenceList* ObjectsReferenceList = nullptr;  // not owned
  bool GS1InputMode = false;
  bool DontTrim = false;
  bool DontStopTimer = false;
  bool ShowAsTopMostWindow = false;
  bool UseLinkLabelInsteadOfMemoForTheText = false;
  // The default answer deletes, overwrites or discards something: a countdown (and an answer
  // given without a person) lands on the safe answer instead.
  bool DefaultAnswerDestroys = false;

  bool IsModeless() const { return QCallbackProc || InputCallbackProc || SelectCallbackProc; }
  // The result of the default button: 1 first, 2 Cancel (7 No for dbYesNo), 7 No.
  int DefaultButtonResult() const;
  // The answer given without a person: the default, or the safe answer (Cancel, or No for
  // dbYesNo) when the default destroys something.
  int UnattendedResult() const;
};

// An open progress window; 0 stands for the one shared window.
using TProgressHandle = quintptr;

class IUserInteraction {
 public:
  virtual ~IUserInteraction() = default;

  // What the program around the seam allows; the print server's seam answers false to both.
  // MayAsk false: nobody is ever asked or shown anything, so callers take their unattended
  // choice at once (or fail with a text that says so) and open no window or progress.
  virtual bool MayAsk() const { return true; }
  // False: the program has no clipboard, and copy and paste do nothing.
  virtual bool HasClipboard() const { return true; }

  // Raised by a progress window's Cancel button, read and cleared by the operation it shows;
  // any thread.
  bool CancelRequested() const { return fCancelRequested.load(); }
  void SetCancelRequested(bool requested) { fCancelRequested = requested; }

  // Shows the dialog. Modal: returns the button result and leaves the answers in the record.
  // Modeless (a callback set): takes the record, returns 0, calls the callback once when closed.
  virtual int ExecuteQuestion(std::unique_ptr<TQRecord>& record) = 0;

  virtual TProgressHandle ProgressExecute(const QString& txtTitle, const QString& txtCaption,
                                          bool btnCancelVisible, int progressPos,
                                          bool createSessionForm, int aTimeMs,
                                          TWindowHandle aParentWindow) = 0;
  virtual void ProgressCloseForm(TProgressHandle frm) = 0;
  virtual void ProgressSetCaption(const QString& txt, TProgressHandle frm) = 0;
  virtual QString ProgressGetCaption(TProgressHandle frm) = 0;
  virtual void ProgressSetPos(int nowPos, TProgressHandle frm) = 0;
  virtual void ProgressIncPos(int by, TProgressHandle frm) = 0;
  virtual void ProgressSetMaxMinPos(int maxPos, int minPos, bool setPosToMin,
                                    TProgressHandle frm) = 0;
  virtual bool ProgressIsFormShowing(TProgressHandle frm) = 0;

  // The system clipboard's plain text; empty when it holds none or there is no clipboard.
  virtual QString GetClipboardText() = 0;
  // Puts plain text on the system clipboard; false when there is no clipboard.
  virtual bool SetClipboardText(const QString& text) = 0;
  // The open dialog; filter as "Caption|*.a;*.b|All files|*.*". False when cancelled or when
  // no window can ask.
  virtual bool SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                                const QString& filter, TWindowHandle parentWindow,
                                QString& chosenFile) = 0;
  // The save dialog; filter as for SelectFileToOpen, the default extension with its dot. mrOk
  // with the chosen file, mrCancel when the user cancelled, mrNone when no window can ask (this
  // default: the print server and runs without windows).
  virtual int SelectFileToSave(const QString& initialFolder, const QString& fileName,
                               const QString& filter, const QString& defaultExtension,
                               const QString& title, TWindowHandle parentWindow,
                               QString& chosenFile) {
    Q_UNUSED(initialFolder);
    Q_UNUSED(fileName);
    Q_UNUSED(filter);
    Q_UNUSED(defaultExtension);
    Q_UNUSED(title);
    Q_UNUSED(parentWindow);
    chosenFile.clear();
    return mrNone;
  }
  // The folder picker (with a new-folder button and an edit box); results as for
  // SelectFileToSave, mrNone by default.
  virtual int SelectFolder(const QString& title, const QString& initialFolder,
                           TWindowHandle parentWindow, QString& chosenFolder) {
    Q_UNUSED(title);
    Q_UNUSED(initialFolder);
    Q_UNUSED(parentWindow);
    chosenFolder.clear();
    return mrNone;
  }
  // Shows files a print wrote: one file opened with its application, several as their folder
  // with the first selected. Nothing by default.
  virtual void ShowSavedFiles(const QStringList& files) { Q_UNUSED(files); }
  // The clipboard's picture, and a PNG picture put on it; without a clipboard (this default)
  // a null image and false.
  virtual QImage GetClipboardImage() { return QImage(); }
  virtual bool SetClipboardImage(const QByteArray& png) {
    Q_UNUSED(png);
    return false;
  }

 private:
  std::atomic<bool> fCancelRequested{false};
};

// Logs every call and answers with its default; keeps the state a caller can read back.
class THeadlessUserInteraction : public IUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override;
  TProgressHandle ProgressExecute(const QString& txtTitle, const QString& txtCaption,
                                  bool btnCancelVisible, int progressPos, bool createSessionForm,
                                  int aTimeMs, TWindowHandle aParentWindow) override;
  void ProgressCloseForm(TProgressHandle frm) override;
  void ProgressSetCaption(const QString& txt, TProgressHandle frm) override;
  QString ProgressGetCaption(TProgressHandle frm) override;
  void ProgressSetPos(int nowPos, TProgressHandle frm) override;
  void ProgressIncPos(int by, TProgressHandle frm) override;
  void ProgressSetMaxMinPos(int maxPos, int minPos, bool setPosToMin, TProgressHandle frm) override;
  bool ProgressIsFormShowing(TProgressHandle frm) override;
  // No clipboard: reads nothing, writes nothing.
  QString GetClipboardText() override;
  bool SetClipboardText(const QString& text) override;
  // No window: logs and answers "cancelled".
  bool SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                        const QString& filter, TWindowHandle parentWindow,
                        QString& chosenFile) override;
};

// The implementation of the foundation's context (FoundationContext.h); the headless one when
// none is installed.
IUserInteraction& UserInteraction();

// The title that begins every dialog and progress caption; set once at start-up.
QString ProgramTitle();
void SetProgramTitle(const QString& title);
// ProgramTitle, " - " when both are set, then caption.
QString DialogCaption(const QString& caption);

// The cancel flag of the installed user interaction: raised by the progress window's Cancel
// button; operations poll it and end with kOperationCanceledByUser.
bool ProgressCancelRequested();
void RequestProgressCancel();
void ClearProgressCancel();

int ShowQuestion(const QString& caption, const QString& txt, const QString& quest = {},
                 TDlgButtons btns = dbYes, int wTime = 0, int defaultBtn = 0,
                 TDlgType dlgType = dtAuto, TQEvent qEvent = {}, TQCallbackProc qCallbackProc = {},
                 TWindowHandle wndParent = 0, TObjectsReferenceList* objectsReferenceList = nullptr,
                 bool dontStopTimer = false, bool showAsTopMostWindow = false,
                 const QString& button1Text = {}, const QString& button2Text = {},
                 bool useLinkLabelInsteadOfMemoForTheText = false);

int ShowResultQuestion(const QString& caption, const TResult& r, const QString& quest = {},
                       TDlgButtons btns = dbYes, int wTime = 0, int defaultBtn = 0,
                       TQEvent qEvent = {}, TQCallbackProc qCallbackProc = {},
                       TWindowHandle wndParent = 0,
                       TObjectsReferenceList* objectsReferenceList = nullptr,
                       bool dontStopTimer = false, bool showAsTopMostWindow = false,
                       const QString& button1Text = {}, const QString& button2Text = {},
                       bool useLinkLabelInsteadOfMemoForTheText = false);

int ShowInputQuestion(const QString& caption, QString& value, const QString& quest = {},
                      TDlgButtons btns = dbYesCancel, int wTime = 0, int defaultBtn = 0,
                      TDlgType dlgType = dtAuto, TQEvent qEvent = {}, bool isPassword = false,
                      TQCallbackProc qCallbackProc = {}, TWindowHandle wndParent = 0,
                      TObjectsReferenceList* objectsReferenceList = nullptr,
                      bool gs1InputMode = false, bool dontTrim = false);

int ShowSelectQuestion(const QString& caption, const QString& quest, const QStringList& items,
                       int& selectedIndex, TDlgButtons btns = dbYesCancel, int wTime = 0,
                       int defaultBtn = 0, TDlgType dlgType = dtAuto, TQEvent qEvent = {},
                       TQCallbackProc qCallbackProc = {}, TWindowHandle wndParent = 0,
                       TObjectsReferenceList* objectsReferenceList = nullptr,
                       const QString& button1Text = {}, const QString& button2Text = {});

int ShowSelectQuestionFromText(const QString& caption, const QString& quest,
                               const QString& itemsText, int& selectedIndex,
                               TDlgButtons btns = dbYesCancel, int wTime = 0, int defaultBtn = 0,
                               TDlgType dlgType = dtAuto, TQEvent qEvent = {},
                               TQCallbackProc qCallbackProc = {}, TWindowHandle wndParent = 0,
                               TObjectsReferenceList* objectsReferenceList = nullptr,
                               const QString& button1Text = {}, const QString& button2Text = {});

// The progress window routines; frm 0 is the shared window.
namespace Progress {
TProgressHandle Execute(const QString& txtTitle, const QString& txtCaption,
                        bool btnCancelVisible = false, int progressPos = -1,
                        bool createSessionForm = false, int aTimeMs = 0,
                        TWindowHandle aParentWindow = 0);
bool CloseForm(TProgressHandle frm = 0);
void SetCaption(const QString& txt, TProgressHandle frm = 0);
// Called by the scripts' ProgressGetCaption, which comes with the script host.
QString GetCaption(TProgressHandle frm = 0);
void SetPos(int nowPos, TProgressHandle frm = 0);
void IncPos(int by, TProgressHandle frm = 0);
void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin, TProgressHandle frm = 0);
bool IsFormShowing(TProgressHandle frm = 0);
}  // namespace Progress

}  // namespace kp
