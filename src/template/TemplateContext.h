// The template layer's seam: the services the layers above give the label model (import
// settings, texts with formulas). The program's context installs them (a test's helper the
// ones it needs); TemplateServices() reads them.
#pragma once

namespace kp {

class ITemplateServices;

// Not owned.
struct TTemplateContext {
  const ITemplateServices* Services = nullptr;  // the plain services when none
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TTemplateContext& TemplateContext();
void InstallTemplateContext(const TTemplateContext& context);

}  // namespace kp
