// Failed loads that only Linux gives: a FIFO and a socket named like a
// shader, and a module whose exported record size is an object too small
// for it, as the ELF symbol table tells.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reader_cases.h"

namespace {

// A Unix socket: present for the search, yet no file can be opened on it.
void make_socket(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

class LinuxReasons : public ReaderTest {};

TEST_F(LinuxReasons, EachFailedLoadTellsItsReason) {
  const ReasonCase cases[] = {
      {"FIFO", [] { ASSERT_EQ(mkfifo("s.slc", 0600), 0); }, SLC_REASON_NOT_REGULAR_FILE,
       "parvex error: ./s.slc is not a regular file\n"},
      {"socket", [] { make_socket("s.slc"); }, SLC_REASON_OPEN_FAILED,
       "parvex error: cannot open ./s.slc: No such device or address\n", ENXIO},
      {"size object too small", [] { copy_test_module("shortsize", "s.intelnt.slc"); }, SLC_REASON_RECORD_SIZE,
       nullptr},
  };
  expect_reasons(cases);
}

}  // namespace
