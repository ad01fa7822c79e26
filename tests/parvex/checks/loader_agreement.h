// The text loader, with its whole-declaration path, against the plain model
// of the format that the fuzz target uses; shared by the unit tests (a
// bounded run) and bench/ (long runs).
#ifndef ZAVEDO_TESTS_LOADER_AGREEMENT_H
#define ZAVEDO_TESTS_LOADER_AGREEMENT_H

// Loads `input_count` random shader texts from `seed` with a reader and with
// the model; false, with the first difference printed on standard output,
// when they part.
bool loader_agrees(int input_count, unsigned seed);

#endif  // ZAVEDO_TESTS_LOADER_AGREEMENT_H
