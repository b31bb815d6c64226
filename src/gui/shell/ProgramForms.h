// The global form table: fixed slots through which the program's windows find each other. It
// lives for the whole process; windows put themselves into their slot and clear it when freed.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kp {

inline constexpr int kProgramFormSlots = 50;

// The slots in use; numbers stay below kProgramFormSlots.
enum TProgramFormSlot : int {
  pfMain = 0,
  pfDesigner = 2,
  pfPreview = 3,
  pfAPIServer = 6,
  pfAbout = 7,
  pfPrintServerManager = 10,
  pfBatchPrinting = 11,
  pfPrintLog = 12,
  pfSplash = 40,
};

// Null for an empty or out-of-range slot.
QWidget* ProgramForm(int slot);
void SetProgramForm(int slot, QWidget* form);
// Empties the slot; with `only`, only while the slot holds that form.
void ClearProgramForm(int slot, const QWidget* only = nullptr);

// Empties the slot, closes its form and processes pending events; the preview (slot 3) is only
// closed, every other form is also freed. An empty or out-of-range slot does nothing.
void CloseProgramForm(int slot);
// Frees every occupied slot, 0 to 49 (the end of a pass).
void FreeProgramForms();

}  // namespace kp
