/*
 * Keeps the program's windows in an array of guarded pointers, so an entry turns null by itself
 * when its window is destroyed elsewhere.
 */
#include "gui/shell/ProgramForms.h"

#include <QCoreApplication>

#include <array>

namespace kp {

namespace {

// Main thread only, as every window.
std::array<QPointer<QWidget>, kProgramFormSlots> forms;

bool InRange(int slot) { return slot >= 0 && slot < kProgramFormSlots; }

}  // namespace

// Reads as null once the form was destroyed, even if nobody cleared the slot.
QWidget* ProgramForm(int slot) {
  return InRange(slot) ? forms[static_cast<std::size_t>(slot)].data() : nullptr;
}

void SetProgramForm(int slot, QWidget* form) {
  if (InRange(slot)) forms[static_cast<std::size_t>(slot)] = form;
}

void ClearProgramForm(int slot, const QWidget* only) {
  if (!InRange(slot)) return;
  QPointer<QWidget>& entry = forms[static_cast<std::size_t>(slot)];
  // A window that goes away late passes itself as `only`, so it cannot wipe out a successor
  // already in its slot.
  if (!only || entry == only) entry = nullptr;
}

void CloseProgramForm(int slot) {
  QWidget* form = ProgramForm(slot);
  if (!form) return;
  // Emptied before the close, so that code run by closing or deleting the form no longer finds it
  // here.
  ClearProgramForm(slot);
  form->close();
  if (slot != pfPreview) delete form;
  QCoreApplication::processEvents();
}

void FreeProgramForms() {
  for (int slot = 0; slot < kProgramFormSlots; ++slot) {
    QWidget* form = ProgramForm(slot);
    ClearProgramForm(slot);
    delete form;
  }
}

}  // namespace kp
