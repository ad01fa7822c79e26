// The search cache against plain existence tests: on trees that hold what a
// listing can get wrong, a reader with the cache finds exactly what a reader
// without it finds.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace fs = std::filesystem;

namespace {

struct FreeReader {
  void operator()(slc_reader* reader) const { slc_reader_free(reader); }
};
using Reader = std::unique_ptr<slc_reader, FreeReader>;

Reader reader_with(int mode, const std::string& search) {
  Reader reader(slc_reader_new());
  slc_reader_set_listing_cache(reader.get(), mode);
  slc_reader_set_path(reader.get(), search.c_str());
  return reader;
}

// What a find gives: the kind and the found path.
std::string outcome(slc_reader* reader, const std::string& name) {
  const int kind = slc_reader_find(reader, name.c_str());
  const char* path = slc_reader_found_path(reader);
  std::string text = std::to_string(kind) + " " + (path != nullptr ? path : "-");
  slc_reader_release(reader);
  return text;
}

// Every name, `rounds` times over, through a reader in each mode and one
// without the cache; a description of the first disagreement, or "".
std::string disagreement(const std::string& search, const std::vector<std::string>& names, int rounds) {
  Reader plain = reader_with(SLC_LISTINGS_OFF, search);
  Reader when_it_pays = reader_with(SLC_LISTINGS_ON, search);
  Reader eager = reader_with(SLC_LISTINGS_EAGER, search);
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& name : names) {
      const std::string expected = outcome(plain.get(), name);
      for (slc_reader* cached : {when_it_pays.get(), eager.get()}) {
        const std::string got = outcome(cached, name);
        if (got != expected)
          return "round " + std::to_string(round) + ", '" + name + "': " + got + " against " + expected;
      }
    }
  }
  return "";
}

void make_empty(const fs::path& path) { write_file(path, ""); }

// A tree of what a listing could get wrong, in the current directory.
void make_tricky_tree() {
  make_empty("lib/plastic.slc");
  make_empty("lib/Case.slc");
  fs::create_symlink("nowhere", "lib/shadow.intelnt.slc");  // a dangling link ahead of the real file
  make_empty("lib/shadow.slc");
  make_empty("lib2/shadow.intelnt.slc");
  ASSERT_EQ(mkfifo("lib/pipe.slc", 0644), 0);
  fs::create_directories("lib/dir.slc");
  fs::create_directories("lib/dir.intelnt.slc");
  make_empty("sub/deeper/nested.slc");
  make_empty("notadir");
  make_empty("lib\\odd.slc");  // a name in the current directory, through the element 'lib\'
  make_empty(".hidden.slc");
  make_empty("big/target.slc");
  for (int i = 0; i < 20000; ++i) make_empty("big/e" + std::to_string(i) + ".slc");
  make_empty("locked/hidden.slc");
  fs::permissions("locked", fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);  // searchable, not readable
}

std::vector<std::string> tricky_names(const fs::path& root) {
  const std::string here = root.filename().string();
  return {"plastic",
          "Case",
          "case",
          "CASE",
          "shadow",
          "pipe",
          "dir",
          "hidden",
          "target",
          "e7",
          "e19999",
          "e20000",
          "nested",
          "deeper/nested",
          "sub/deeper/nested",
          "lib/plastic",
          "./lib/plastic",
          "lib/../lib/plastic",
          "../" + here + "/lib/plastic",
          (root / "lib" / "plastic").string(),
          "odd",
          ".hidden",
          "missing",
          "",
          "lib/",
          "a:b",
          "lib//plastic",
          "notadir/plastic",
          "nope/plastic"};
}

std::string tricky_search(const fs::path& root) {
  return "lib:lib2;nope:notadir::big;;sub/deeper/:lib\\:lib//:./lib/..:locked:" + (root / "lib").string() + "/";
}

class ListingCacheTest : public ReaderTest {};

TEST_F(ListingCacheTest, FindsWhatExistenceTestsFind) {
  make_tricky_tree();
  EXPECT_EQ(disagreement(tricky_search(dir.path()), tricky_names(dir.path()), 40), "");
}

// A directory with search but no read permission cannot be listed; as root
// every directory can, so the check runs as an unprivileged user.
TEST_F(ListingCacheTest, UnreadableDirectoryIsSearchedByExistenceTests) {
  make_tricky_tree();
  const std::string search = tricky_search(dir.path());
  const std::vector<std::string> names = tricky_names(dir.path());
  if (geteuid() != 0) {
    EXPECT_EQ(disagreement(search, names, 40), "");
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run as";
  fs::permissions(dir.path(), fs::perms::all);
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped = setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
    const std::string failure = dropped ? disagreement(search, names, 40) : "privileges not dropped";
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A file made after its directory was read is missed until a library is
// loaded or unloaded, by any reader, or the cache is set again.
TEST_F(ListingCacheTest, ListingsAreDroppedAfterAnyModuleAndWhenSetAgain) {
  make_empty("lib/plastic.slc");
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "lib");
  Reader other = reader_with(SLC_LISTINGS_OFF, "");
  const std::string found_later = "2 lib/later.slc";
  const std::string not_found = "0 -";

  EXPECT_EQ(outcome(cached.get(), "later"), not_found);
  make_empty("lib/later.slc");
  EXPECT_EQ(outcome(cached.get(), "later"), not_found) << "the listing answers";
  const std::string module = std::string(ZAVEDO_TEST_MODULE_DIR) + "/variant";
  ASSERT_EQ(slc_reader_load(other.get(), module.c_str()), 0);
  EXPECT_EQ(outcome(cached.get(), "later"), found_later) << "after another reader's load";

  fs::remove("lib/later.slc");
  EXPECT_EQ(outcome(cached.get(), "later"), not_found) << "a listed name is still tested";
  make_empty("lib/again.slc");
  EXPECT_EQ(outcome(cached.get(), "again"), not_found);
  slc_reader_release(other.get());
  EXPECT_EQ(outcome(cached.get(), "again"), "2 lib/again.slc") << "after another reader's unload";

  fs::remove("lib/later.slc");
  make_empty("lib/other.slc");
  EXPECT_EQ(outcome(cached.get(), "other"), not_found);
  slc_reader_set_listing_cache(cached.get(), SLC_LISTINGS_EAGER);
  EXPECT_EQ(outcome(cached.get(), "other"), "2 lib/other.slc") << "after the cache was set again";
}

TEST_F(ListingCacheTest, MissingDirectoryStaysMissingUntilDropped) {
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "made");
  EXPECT_EQ(outcome(cached.get(), "s"), "0 -");
  make_empty("made/s.slc");
  EXPECT_EQ(outcome(cached.get(), "s"), "0 -");
  slc_reader_set_listing_cache(cached.get(), SLC_LISTINGS_EAGER);
  EXPECT_EQ(outcome(cached.get(), "s"), "2 made/s.slc");
}

// A directory whose names do not fit the cache's budget is searched by
// existence tests, which see a file made later.
TEST_F(ListingCacheTest, DirectoryPastTheBudgetIsNotListed) {
  for (int i = 0; i < 100; ++i) make_empty("lib/s" + std::to_string(i) + ".slc");
  for (const auto& [budget, listed] : {std::pair{std::size_t{1024}, true}, std::pair{std::size_t{512}, false}}) {
    ListingCache cache(budget);
    cache.set_mode(ListingMode::always);
    EXPECT_FALSE(cache.exists("lib/later.slc"));
    make_empty("lib/later.slc");
    EXPECT_EQ(cache.exists("lib/later.slc"), !listed) << "budget " << budget;
    EXPECT_TRUE(cache.exists("lib/s7.slc"));
    fs::remove("lib/later.slc");
  }
}

TEST_F(ListingCacheTest, PathsNamingADirectoryItselfAreTested) {
  make_empty("lib/s.slc");
  ListingCache cache;
  cache.set_mode(ListingMode::always);
  for (const char* path : {"./", "lib/", "lib/.", "lib/..", "lib//", "lib/s.slc/", "nope/", "nope/.."}) {
    EXPECT_EQ(cache.exists(path), platform_path_exists(path)) << path;
  }
}

TEST_F(ListingCacheTest, OffMeansExistenceTestsOnly) {
  ListingCache cache;
  EXPECT_EQ(cache.mode(), ListingMode::off);
  cache.set_mode(ListingMode::always);
  EXPECT_FALSE(cache.exists("lib/s.slc"));
  make_empty("lib/s.slc");
  cache.set_mode(ListingMode::off);
  EXPECT_TRUE(cache.exists("lib/s.slc"));
}

TEST(NameSet, AnswersAbsentOnlyForNamesNotBuiltIn) {
  std::vector<std::uint32_t> prints;
  for (int i = 0; i < 5000; ++i) prints.push_back(NameSet::fingerprint("n" + std::to_string(i) + ".slc"));
  NameSet names;
  EXPECT_FALSE(names.may_contain("n1.slc"));
  names.build(prints);
  EXPECT_EQ(names.bytes(), NameSet::bytes_for(5000));
  EXPECT_EQ(NameSet::bytes_for(5000), 16384u * 4);
  int present = 0;
  for (int i = 0; i < 5000; ++i) present += names.may_contain("n" + std::to_string(i) + ".slc");
  EXPECT_EQ(present, 5000);
  int false_positives = 0;
  for (int i = 5000; i < 25000; ++i) false_positives += names.may_contain("n" + std::to_string(i) + ".slc");
  EXPECT_LE(false_positives, 1);
}

}  // namespace
