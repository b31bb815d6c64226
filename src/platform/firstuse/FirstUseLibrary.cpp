/*
 * Fills one slot of a library that is loaded on demand: the library is opened if no earlier call
 * has done so, the function is looked up by the slot's index, and its address is stored for later
 * jumps through that slot.
 */
#include "platform/firstuse/FirstUseLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex& LoadLock() {
  static std::mutex lock;
  return lock;
}

[[noreturn]] void CannotGoOn(const char* what, const char* name, const char* soname) {
  const char* error = dlerror();
  std::fprintf(stderr, "The program cannot load %s %s%s%s: %s\n", what, name,
               soname ? " of " : "", soname ? soname : "", error ? error : "not found");
  std::abort();
}

}  // namespace

extern "C" void* KpFirstUseResolve(TFirstUseLibrary* library, std::uint32_t slot) {
  void* handle = __atomic_load_n(&library->Handle, __ATOMIC_ACQUIRE);
  if (!handle) {
    const std::lock_guard lock(LoadLock());
    // Looked at again under the lock, since another thread may have opened the library in the
    // meantime.
    handle = library->Handle;
    if (!handle) {
      // Global, as when the program is linked with it: what it loads later finds its symbols.
      handle = dlopen(library->Soname, RTLD_NOW | RTLD_GLOBAL);
      if (!handle) CannotGoOn("the library", library->Soname, nullptr);
      __atomic_store_n(&library->Handle, handle, __ATOMIC_RELEASE);
    }
  }
  // Runs outside the lock: threads that meet at one slot store the same address.
  void* function = dlsym(handle, library->Names[slot]);
  if (!function) CannotGoOn("the function", library->Names[slot], library->Soname);
  __atomic_store_n(&library->Slots[slot], function, __ATOMIC_RELEASE);
  return function;
}
