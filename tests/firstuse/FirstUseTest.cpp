// Calls through the first-use stubs: the library is loaded at the first call, every argument
// arrives as passed, and a library or function that cannot be loaded ends the program with its
// name.
#include "FirstUseTestLibrary.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kp {

namespace {

bool TestLibraryLoaded() {
  void* handle = dlopen(KP_FIRST_USE_TEST_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(FirstUseTest, ArgumentsInRegistersAndOnTheStackReachTheFunction) {
  // The first call of this program into the library: it is not loaded before.
  EXPECT_FALSE(TestLibraryLoaded());
  EXPECT_EQ(KpFirstUseIntegers(1, 2, 3, 4, 5, 6, 7, 8), 204);
  EXPECT_TRUE(TestLibraryLoaded());
  EXPECT_EQ(KpFirstUseIntegers(-1, 0, 0, 0, 0, 0, 0, 10), 79);
  EXPECT_DOUBLE_EQ(KpFirstUseDoubles(1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10.25), 1.5 + 2 * 2 + 3 * 3 +
                                                                            4 * 4 + 5 * 5 + 6 * 6 +
                                                                            7 * 7 + 8 * 8 + 9 * 9 +
                                                                            10 * 10.25);
  // A variadic call counts its vector registers in %rax.
  EXPECT_DOUBLE_EQ(KpFirstUseVariadic(3, 1.0, 2.0, 4.0), 1 + 4 + 12);
  EXPECT_DOUBLE_EQ(KpFirstUseVariadic(10, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0), 55);
  // A structure returned in memory: its address is the hidden first argument.
  const TKpFirstUseBig big = KpFirstUseBig(7, 0.5);
  EXPECT_EQ(big.Values[0], 7);
  EXPECT_EQ(big.Values[3], 28);
  EXPECT_DOUBLE_EQ(big.Scaled, 3.5);
  // The library's own state: one library however often its functions are called.
  EXPECT_EQ(KpFirstUseCalls(), 1);
  EXPECT_EQ(KpFirstUseCalls(), 2);
}

TEST(FirstUseTest, ThreadsThatCallAFunctionFirstAtOnceAllReachIt) {
  std::vector<long> results(16, 0);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < results.size(); ++k)
    threads.emplace_back([&results, k] { results[k] = KpFirstUseRace(static_cast<long>(k)); });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k], 3 * static_cast<long>(k));
}

TEST(FirstUseTest, ALibraryOrFunctionThatCannotBeLoadedEndsTheProgramWithItsName) {
  EXPECT_DEATH(KpFirstUseMissing(), "cannot load the library libkp-firstuse-missing.so.0");
  EXPECT_DEATH(KpFirstUseUnknown(), "cannot load the function KpFirstUseUnknown of .*testlib");
}

}  // namespace

}  // namespace kp
