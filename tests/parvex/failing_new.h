// A replaced operator new whose calls a test can make fail: the Kth call
// after arm(), once or from then on.  A program that links failing_new.cpp
// allocates through it everywhere, the reader included.  Single-threaded.
#ifndef ZAVEDO_TESTS_FAILING_NEW_H
#define ZAVEDO_TESTS_FAILING_NEW_H

enum class FaultMode { off, once, from };

// Makes call `number` of operator new from now on fail (counted from 1), and
// with FaultMode::from every call after it as well.  A number of 0 fails
// none: the calls are only counted.
void arm(FaultMode mode, long number);
// Stops failing; gives the calls made since arm().
long disarm();

#endif  // ZAVEDO_TESTS_FAILING_NEW_H
