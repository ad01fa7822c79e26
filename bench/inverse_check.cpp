// The long run of the check that Matrix4::inverse is bit-identical to the
// plain Gauss-Jordan elimination with full pivoting (the unit tests run a
// few thousand matrices of it).  Any optimisation of the inversion must keep
// this program passing.
//
// Usage: inverse_check [MATRICES_PER_KIND [SEED]]  (default 50000 and 2024)
// Exit status 0 when every matrix agrees, 1 at the first difference.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/inverse_agreement.h"

int main(int argc, char** argv) {
  // Enough random matrices per kind to reach every pivot order many times.
  const int per_kind = argc > 1 ? std::atoi(argv[1]) : 50000;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2024);
  InverseTally tally;
  std::string difference;
  if (!inverse_agrees_on_all(per_kind, seed, tally, difference)) {
    std::printf("%s\n", difference.c_str());
    return 1;
  }
  std::printf("Matrix4::inverse is bit-identical to the plain elimination on %ld matrices and on %ld singular ones\n",
              tally.regular, tally.singular);
  return 0;
}
