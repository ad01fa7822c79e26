// The tokenizer against a plain character-at-a-time scanner written from the
// token rules; shared by the unit tests (a bounded run) and bench/ (long runs).
#ifndef ZAVEDO_TESTS_TOKENIZER_AGREEMENT_H
#define ZAVEDO_TESTS_TOKENIZER_AGREEMENT_H

// Runs `input_count` random inputs from `seed` through both; false, with the
// first difference printed on standard output, when they part.
bool tokenizer_agrees(int input_count, unsigned seed);

#endif  // ZAVEDO_TESTS_TOKENIZER_AGREEMENT_H
