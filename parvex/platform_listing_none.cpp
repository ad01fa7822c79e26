// Directory listings on systems without them (Windows, whose NTFS folds
// case, and POSIX systems other than Linux): nothing is listed, and every
// look-up is an existence test.
#include "parvex/platform.h"

DirectoryState platform_directory_stamp(const char*, DirectoryStamp&) { return DirectoryState::unknown; }

ListResult platform_list_directory(const char*, NameSink, void*, DirectoryStamp&, bool&) {
  return ListResult::cannot_list;
}
