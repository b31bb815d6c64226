// What scripts show that only the window layer can: the data entry form of showEntryForm. The
// window layer sets the hook when it starts; without it the form cannot be shown.
#pragma once

#include <QString>

#include <functional>

namespace kp {

// Shows the form (caption, HTML, size in pixels) and returns its result text.
using TScriptEntryFormHook =
    std::function<QString(const QString& caption, const QString& html, int width, int height)>;

// Set before scripts run and not replaced while they run; an empty hook takes it out.
void SetScriptEntryFormHook(TScriptEntryFormHook hook);
const TScriptEntryFormHook& ScriptEntryFormHook();

}  // namespace kp
