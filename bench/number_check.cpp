// Long runs of the number conversion's agreement check: `number_check [TEXTS]`
// (default 3,000,000 random texts).  Exit status 0 when all agree.
#include <cstdlib>

#include "checks/number_agreement.h"

int main(int argc, char** argv) {
  const int texts = argc > 1 ? std::atoi(argv[1]) : 3000000;
  return numbers_agree(texts, 5) ? 0 : 1;
}
