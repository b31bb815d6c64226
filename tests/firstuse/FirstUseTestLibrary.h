/*
 * Declares C functions whose arguments and results exercise the first-use stubs, from plain
 * integers to variadic calls.
 */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Takes 40 bytes on x86-64, too many to be returned in registers.
struct TKpFirstUseBig {
  long Values[4];
  double Scaled;
};

long KpFirstUseIntegers(long a, long b, long c, long d, long e, long f, long g, long h);
double KpFirstUseDoubles(double a, double b, double c, double d, double e, double f, double g,
                         double h, double i, double j);
double KpFirstUseVariadic(int count, ...);
struct TKpFirstUseBig KpFirstUseBig(long seed, double scale);
int KpFirstUseCalls(void);
long KpFirstUseRace(long value);
// Stubs whose library, or function, does not exist.
int KpFirstUseMissing(void);
int KpFirstUseUnknown(void);

#ifdef __cplusplus
}
#endif
