/*
 * Holds the one implementation that answers for the windows during a load. It sits in a
 * function-local static that starts out headless, so a load can ask before anything is registered.
 */
#include "printdata/ImportUserInteraction.h"

#include "foundation/LogSaver.h"

namespace kp {

namespace {

std::unique_ptr<IImportUserInteraction>& Slot() {
  static std::unique_ptr<IImportUserInteraction> implementation =
      std::make_unique<THeadlessImportUserInteraction>();
  return implementation;
}

}  // namespace

bool THeadlessImportUserInteraction::ClipboardText(QString& text) {
  text.clear();
  return false;
}

bool THeadlessImportUserInteraction::SelectFileToOpen(const QString& initialFolder,
                                                      const QString& fileName,
                                                      const QString& filter,
                                                      TWindowHandle parentWindow,
                                                      QString& chosenFile) {
  (void)initialFolder;
  (void)fileName;
  (void)filter;
  (void)parentWindow;
  chosenFile.clear();
  // The caller sees the same result as a cancelled dialog; the log line is the only trace that
  // nobody was asked.
  AddToLog(QStringLiteral("No window can ask for the data source file."), lmtInfo);
  return false;
}

IImportUserInteraction& ImportUserInteraction() { return *Slot(); }

// Replacing destroys the previous implementation, so a reference obtained earlier must not be kept
// across this call.
void SetImportUserInteraction(std::unique_ptr<IImportUserInteraction> implementation) {
  Slot() = implementation ? std::move(implementation)
                          : std::make_unique<THeadlessImportUserInteraction>();
}

}  // namespace kp
