// What loading print data asks of the windows beyond the message dialog and the progress
// window: the clipboard text and the open dialog for a source file. The designer registers a
// window implementation; without one there is no clipboard text and the dialog is cancelled.
#pragma once

#include "foundation/UserInteraction.h"

#include <QString>

#include <memory>

namespace kp {

class IImportUserInteraction {
 public:
  virtual ~IImportUserInteraction() = default;
  // False when the clipboard holds no text.
  virtual bool ClipboardText(QString& text) = 0;
  // The open dialog; filter as "Caption|*.a;*.b|All files|*.*". False when cancelled.
  virtual bool SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                                const QString& filter, TWindowHandle parentWindow,
                                QString& chosenFile) = 0;
};

class THeadlessImportUserInteraction : public IImportUserInteraction {
 public:
  bool ClipboardText(QString& text) override;
  bool SelectFileToOpen(const QString& initialFolder, const QString& fileName,
                        const QString& filter, TWindowHandle parentWindow,
                        QString& chosenFile) override;
};

// The registered implementation (the headless one until another is set; none restores it).
IImportUserInteraction& ImportUserInteraction();
void SetImportUserInteraction(std::unique_ptr<IImportUserInteraction> implementation);

}  // namespace kp
