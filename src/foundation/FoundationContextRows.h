// The foundation's rows (ContextRows.h): the user-interaction seam and the log writer in the
// foundation's context, and the program title and default font family that the program sets.
#pragma once

#include "foundation/ContextRows.h"
#include "foundation/Fonts.h"
#include "foundation/FoundationContext.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"

#include <QString>

namespace kp {

template <auto Member>
using TFoundationEntry = TContextEntry<&FoundationContext, &InstallFoundationContext, Member>;

// Handed in; while none is, the headless implementation answers.
inline constexpr TCoreRow<IUserInteraction> kUserInteractionRow{
    "the user interaction", nullptr,
    &InstallIn<TFoundationEntry<&TFoundationContext::UserInteraction>>};

inline std::unique_ptr<TLogSaver> MakeLogWriter(TLogSaver::Timing timing, QString fileName) {
  auto log = std::make_unique<TLogSaver>(timing);
  log->SetLogFileName(fileName);
  return log;
}
// Taken out, the writer stops after its last block, also while a thread that is still logging
// holds it.
inline TTakeOut InstallLogWriter(const std::shared_ptr<TLogSaver>& log) {
  TTakeOut takeOut = InstallIn<TFoundationEntry<&TFoundationContext::LogSaver>>(log);
  return [takeOut, writer = log.get()] {
    takeOut();
    writer->Stop();
  };
}
inline constexpr TCoreRow<TLogSaver, TLogSaver::Timing, QString> kLogWriterRow{
    "the log writer", &MakeLogWriter, &InstallLogWriter};

// Set for the run and kept after it: the first stage of a next pass asks with the title.
inline constexpr TValueRow<QString> kProgramTitleRow{"the program title",
                                                     [](QString title) -> TTakeOut {
                                                       SetProgramTitle(title);
                                                       return {};
                                                     }};
inline constexpr TValueRow<QString> kDefaultFontFamilyRow{"the default font family",
                                                          [](QString family) -> TTakeOut {
                                                            SetDefaultFontFamily(family);
                                                            return {};
                                                          }};

}  // namespace kp
