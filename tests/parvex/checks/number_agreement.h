// The reader's number conversion against the full decimal conversion
// (std::from_chars, then rounded to float); shared by the unit tests (a
// bounded run) and bench/ (long runs).
#ifndef ZAVEDO_TESTS_NUMBER_AGREEMENT_H
#define ZAVEDO_TESTS_NUMBER_AGREEMENT_H

// Converts `text_count` random number texts from `seed`; false, with the first
// difference printed on standard output, when one converts otherwise.
bool numbers_agree(int text_count, unsigned seed);

#endif  // ZAVEDO_TESTS_NUMBER_AGREEMENT_H
