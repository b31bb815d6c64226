// Functions whose arguments fill the integer and vector argument registers and go on on the
// stack, for the tests of the first-use stubs.
#include "FirstUseTestLibrary.h"

#include <stdarg.h>

long KpFirstUseIntegers(long a, long b, long c, long d, long e, long f, long g, long h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double KpFirstUseDoubles(double a, double b, double c, double d, double e, double f, double g,
                         double h, double i, double j) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

double KpFirstUseVariadic(int count, ...) {
  va_list arguments;
  va_start(arguments, count);
  double sum = 0;
  for (int k = 0; k < count; ++k) sum += (k + 1) * va_arg(arguments, double);
  va_end(arguments);
  return sum;
}

struct TKpFirstUseBig KpFirstUseBig(long seed, double scale) {
  struct TKpFirstUseBig big;
  for (int k = 0; k < 4; ++k) big.Values[k] = seed * (k + 1);
  big.Scaled = seed * scale;
  return big;
}

static int calls;
int KpFirstUseCalls(void) { return ++calls; }

long KpFirstUseRace(long value) { return value * 3; }
