// The designer's implementation of the user-interaction seam: the message dialog and the
// progress window as Qt widgets, always on the user-interface thread.
#pragma once

#include "foundation/UserInteraction.h"

namespace kp {

// Calls from another thread are carried out on the user-interface thread while the caller
// waits. Without a QApplication (a one-shot run before the windows exist) every call is
// answered as the headless implementation answers it.
class TWidgetUserInteraction : public IUserInteraction {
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
  QString GetClipboardText() override;
  bool SetClipboardText(const QString& text) override;
  QImage GetClipboardImage() override;
  bool SetClipboardImage(const QByteArray& png) override;
  bool SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                        const QString& filter, TWindowHandle parentWindow,
                        QString& chosenFile) override;
  int SelectFileToSave(const QString& initialFolder, const QString& fileName, const QString& filter,
                       const QString& defaultExtension, const QString& title,
                       TWindowHandle parentWindow, QString& chosenFile) override;
  int SelectFolder(const QString& title, const QString& initialFolder, TWindowHandle parentWindow,
                   QString& chosenFolder) override;
  void ShowSavedFiles(const QStringList& files) override;

 private:
  THeadlessUserInteraction headless_;
};

}  // namespace kp
