// Long runs of the tokenizer's and the text loader's agreement checks:
// `tokenizer_check [INPUTS]` (default 5000 random inputs each).  Exit status
// 0 when every input agrees.
#include <cstdlib>

#include "checks/loader_agreement.h"
#include "checks/tokenizer_agreement.h"

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 5000;
  return tokenizer_agrees(inputs, 99) && loader_agrees(inputs, 99) ? 0 : 1;
}
