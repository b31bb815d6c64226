/*
 * Answers questions, progress reports, clipboard calls and file choices with Qt widgets. A call
 * first tests whether a QApplication exists; if not, it goes to the headless member, or does
 * nothing when it has no result to give. With widgets, the dialog, progress and clipboard work
 * goes through OnGuiThread, which runs it directly on the user-interface thread or sends it there
 * and blocks the caller until it is done. The file dialogs also use two helpers that translate the
 * filter text and look for a start folder that exists.
 */
#include "gui/shell/WidgetUserInteraction.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/frmProcessState.h"
#include "gui/shell/frmQ.h"

#include "foundation/SystemUtils.h"
#include "model/settings/FolderMacros.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#include <type_traits>

namespace kp {

namespace {

// The cast also fails for a plain QGuiApplication, which an unattended run has, and for no
// application at all.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Runs `work` on the user-interface thread and hands back its result.
template <typename Work>
auto OnGuiThread(Work&& work) -> decltype(work()) {
  // Needs an application object, as its thread is read next; the callers make sure of that with
  // HaveWidgets.
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would wait for itself forever, so work
  // already on the right thread is run directly.
  if (QThread::currentThread() == app->thread()) return work();
  if constexpr (std::is_void_v<decltype(work())>) {
    // The caller sleeps until the user-interface thread's event loop has run the work. That thread
    // must therefore not be waiting for the caller at the same time, or neither goes on.
    QMetaObject::invokeMethod(app, std::forward<Work>(work), Qt::BlockingQueuedConnection);
  } else {
    // The result type must be default-constructible. Capturing this local by reference works
    // because the blocking call returns only after the work has assigned it.
    decltype(work()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace

int TWidgetUserInteraction::ExecuteQuestion(std::unique_ptr<TQRecord>& record) {
  if (!HaveWidgets()) return headless_.ExecuteQuestion(record);
  // The record is captured by reference, so whatever the dialog does to the caller's pointer is in
  // place when the call returns.
  return OnGuiThread([&] { return TfrmQ::Execute(record, record->DefaultAnswerDestroys); });
}

TProgressHandle TWidgetUserInteraction::ProgressExecute(const QString& txtTitle,
                                                        const QString& txtCaption,
                                                        bool btnCancelVisible, int progressPos,
                                                        bool createSessionForm, int aTimeMs,
                                                        TWindowHandle aParentWindow) {
  if (!HaveWidgets())
    return headless_.ProgressExecute(txtTitle, txtCaption, btnCancelVisible, progressPos,
                                     createSessionForm, aTimeMs, aParentWindow);
  return OnGuiThread([&] {
    return TfrmProcessState::Execute(txtTitle, txtCaption, btnCancelVisible, progressPos,
                                     createSessionForm, aTimeMs, aParentWindow);
  });
}

void TWidgetUserInteraction::ProgressCloseForm(TProgressHandle frm) {
  // Progress calls without a result are simply dropped when there are no widgets.
  if (HaveWidgets()) OnGuiThread([&] { TfrmProcessState::CloseForm(frm); });
}

void TWidgetUserInteraction::ProgressSetCaption(const QString& txt, TProgressHandle frm) {
  if (HaveWidgets()) OnGuiThread([&] { TfrmProcessState::SetCaption(txt, frm); });
}

QString TWidgetUserInteraction::ProgressGetCaption(TProgressHandle frm) {
  if (!HaveWidgets()) return headless_.ProgressGetCaption(frm);
  return OnGuiThread([&] { return TfrmProcessState::GetCaption(frm); });
}

void TWidgetUserInteraction::ProgressSetPos(int nowPos, TProgressHandle frm) {
  if (HaveWidgets()) OnGuiThread([&] { TfrmProcessState::SetPos(nowPos, frm); });
}

void TWidgetUserInteraction::ProgressIncPos(int by, TProgressHandle frm) {
  if (HaveWidgets()) OnGuiThread([&] { TfrmProcessState::IncPos(by, frm); });
}

void TWidgetUserInteraction::ProgressSetMaxMinPos(int maxPos, int minPos, bool setPosToMin,
                                                  TProgressHandle frm) {
  if (HaveWidgets())
    OnGuiThread([&] { TfrmProcessState::SetMaxMinPos(maxPos, minPos, setPosToMin, frm); });
}

bool TWidgetUserInteraction::ProgressIsFormShowing(TProgressHandle frm) {
  if (!HaveWidgets()) return headless_.ProgressIsFormShowing(frm);
  return OnGuiThread([&] { return TfrmProcessState::IsFormShowing(frm); });
}

QString TWidgetUserInteraction::GetClipboardText() {
  if (!HaveWidgets()) return headless_.GetClipboardText();
  return OnGuiThread([] { return QApplication::clipboard()->text(); });
}

QImage TWidgetUserInteraction::GetClipboardImage() {
  if (!HaveWidgets()) return headless_.GetClipboardImage();
  return OnGuiThread([] { return QApplication::clipboard()->image(); });
}

bool TWidgetUserInteraction::SetClipboardImage(const QByteArray& png) {
  if (!HaveWidgets()) return headless_.SetClipboardImage(png);
  // Decoded on the calling thread, before the clipboard is touched: bytes that are not a readable
  // PNG return false and leave the clipboard's content as it was.
  const QImage image = QImage::fromData(png, "PNG");
  if (image.isNull()) return false;
  OnGuiThread([&] { QApplication::clipboard()->setImage(image); });
  return true;
}

bool TWidgetUserInteraction::SetClipboardText(const QString& text) {
  if (!HaveWidgets()) return headless_.SetClipboardText(text);
  OnGuiThread([&] { QApplication::clipboard()->setText(text); });
  return true;
}

}  // namespace kp

namespace kp {

namespace {

// "Caption|*.a;*.b|All|*.*" as the file dialog's "Caption (*.a *.b);;All (*.*)".
QString DialogFilter(const QString& filter) {
  // Captions and patterns alternate, so the parts are taken in pairs.
  const QStringList parts = filter.split(u'|');
  QStringList entries;
  // The bound i + 1 drops a last caption without a pattern: "A|*.a|B" has three parts, i = 0 gives
  // "A (*.a)", and i = 2 fails 3 < 3. An empty filter splits into one part and gives an empty
  // result.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
  return entries.join(QStringLiteral(";;"));
}

// Where a file dialog opens: the folder with its folder macro expanded, else (a folder that is
// not there) its nearest parent that is, else (a macro without a folder here) the home folder;
// with the proposed file name. No folder: the dialog's own choice.
QString DialogStartPath(const QString& folder, const QString& fileName) {
  const QString expanded = ExpandFolderMacros(folder);
  // With no folder the bare file name is handed on, which may be empty too.
  if (expanded.isEmpty()) return fileName;
  // A leading bracket left after the expansion means the macro was not resolved, so the text is no
  // usable path.
  QString start = expanded.startsWith(u'[') ? QDir::homePath() : expanded;
  // Climbs one level per turn: for /data/a/b where only /data exists, it tries /data/a/b, then
  // /data/a, and stops at /data.
  for (QFileInfo at(start); !at.isDir();) {
    const QString parent = at.absolutePath();
    // The root is its own parent; without this exit a root that is not available would loop
    // forever.
    if (parent == at.absoluteFilePath()) break;
    at = QFileInfo(parent);
    start = at.absoluteFilePath();
  }
  return fileName.isEmpty() ? start : QDir(start).filePath(fileName);
}

}  // namespace

bool TWidgetUserInteraction::SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                                              const QString& filter, TWindowHandle parentWindow,
                                              QString& chosenFile) {
  if (!HaveWidgets())
    return headless_.SelectFileToOpen(initialFolder, fileName, filter, parentWindow, chosenFile);
  // Overwritten in either case: after a cancel the caller's variable is empty, and that emptiness
  // is what makes the result false.
  chosenFile = OnGuiThread([&] {
    return QFileDialog::getOpenFileName(WindowFromHandle(parentWindow), QString(),
                                        DialogStartPath(initialFolder, fileName),
                                        DialogFilter(filter));
  });
  return !chosenFile.isEmpty();
}

int TWidgetUserInteraction::SelectFileToSave(const QString& initialFolder, const QString& fileName,
                                             const QString& filter, const QString& defaultExtension,
                                             const QString& title, TWindowHandle parentWindow,
                                             QString& chosenFile) {
  if (!HaveWidgets())
    return headless_.SelectFileToSave(initialFolder, fileName, filter, defaultExtension, title,
                                      parentWindow, chosenFile);
  chosenFile = OnGuiThread([&] {
    // Built and run inside the work, because widgets may be created and used on the user-interface
    // thread only.
    QFileDialog dialog(WindowFromHandle(parentWindow), title,
                       DialogStartPath(initialFolder, fileName), DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString suffix = defaultExtension;
    // One leading dot is taken off, so ".txt" and "txt" both give the suffix "txt", which the
    // dialog adds to a name typed without one.
    if (suffix.startsWith(u'.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // A cancelled dialog can still have a file selected, so the dialog's result is tested first
    // and a cancel becomes the empty string, which turns into mrCancel below.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
  });
  return chosenFile.isEmpty() ? mrCancel : mrOk;
}

int TWidgetUserInteraction::SelectFolder(const QString& title, const QString& initialFolder,
                                         TWindowHandle parentWindow, QString& chosenFolder) {
  if (!HaveWidgets())
    return headless_.SelectFolder(title, initialFolder, parentWindow, chosenFolder);
  chosenFolder = OnGuiThread([&] {
    // No file name is proposed here, so the start path is the folder alone.
    return QFileDialog::getExistingDirectory(WindowFromHandle(parentWindow), title,
                                             DialogStartPath(initialFolder, QString()));
  });
  return chosenFolder.isEmpty() ? mrCancel : mrOk;
}

void TWidgetUserInteraction::ShowSavedFiles(const QStringList& files) {
  if (files.isEmpty() || !HaveWidgets()) return;
  // The desktop has no "select this file" verb: several files show their folder.
  const QString target =
      files.size() == 1 ? files.front() : QFileInfo(files.front()).absolutePath();
  // One file is opened itself; for /out/a.pdf and /out/b.pdf the folder /out is shown. Only the
  // first file decides which folder that is.
  ShellOpen(0, files.size() == 1 ? QStringLiteral("open") : QStringLiteral("explore"), target,
            QString(), QString(), 1, true);
}

}  // namespace kp
