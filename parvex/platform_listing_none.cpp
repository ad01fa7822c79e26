// Directory listings on systems without them (Windows, whose NTFS folds
// case, and POSIX systems other than Linux): nothing is listed, and every
// look-up is an existence test.
#include "parvex/platform.h"

DirectoryState platform_directory_stamp(const char*, DirectoryStamp&) { return DirectoryState::unknown; }

ListResult platform_list_directory(const char*, NameSink, void*, DirectoryStamp&, NameMatching&) {
  return ListResult::cannot_list;
}

bool platform_on_server_file_system(const char*) { return false; }

EntryAnswer platform_probe_entry(const char*) { return EntryAnswer::unknown; }
