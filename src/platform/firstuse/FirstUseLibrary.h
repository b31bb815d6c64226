#pragma once

#include <cstdint>

// A shared library that the programs load when one of its functions is first called: each of its
// functions is a stub in the program that jumps through a slot, and the slot starts at a routine
// that loads the library, looks the function up, and fills the slot (cmake/KestrelpadFirstUse.cmake
// makes the stubs). A print from the command line then starts without loading the libraries of
// printers, databases, web requests, workbooks and PDF pages that it never calls.
extern "C" {

struct TFirstUseLibrary {
  const char* Soname;
  const char* const* Names;  // of the functions, by slot
  void** Slots;
  void* Handle;  // once loaded
};

// The function of the slot, looked up and kept in the slot. A library or function that cannot be
// loaded ends the program with a message: the call cannot go on without it.
void* KpFirstUseResolve(TFirstUseLibrary* library, std::uint32_t slot);
}
