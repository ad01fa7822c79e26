// slc_found_path(): the file the last load found, kept until the release.
#include "reader_fixture.h"

namespace {

using FoundPath = ReaderTest;

// The expected path and status are separate because a load can fail after its file was found:
// "broken" gives -1 and still has a path.
struct FoundCase {
  const char* name;    // asked for
  const char* search;  // ZARNSHADERS, or null
  const char* found;   // expected found path, or null
  int status;          // expected load status
};

TEST_F(FoundPath, IsThePathUnderWhichTheFileWasFound) {
  write_file("here.slc", "surface here\n");
  write_file("lib/far.slc", "light far\n");
  write_file("lib/both.slc", "light both_text\n");
  // Expected to be picked ahead of both.slc beside it; since this is no loadable module, the load
  // then gives -1 and does not fall back to the text file.
  write_file("lib/both.intelnt.slc", "not a library");
  write_file("sub/deep.slc", "volume deep\n");
  write_file("broken.slc", "version ZARN 9.0.0b\nsurface broken\n");
  const FoundCase cases[] = {
      {"here", nullptr, "./here.slc", 0},
      {"far", "elsewhere:lib", "lib/far.slc", 0},
      {"sub/deep", nullptr, "./sub/deep.slc", 0},
      {"../nothere", nullptr, nullptr, -1},
      {"nowhere", "lib", nullptr, -1},
      // Found, but loading failed: the path stays until the release.
      {"broken", nullptr, "./broken.slc", -1},
      {"both", "lib", "lib/both.intelnt.slc", -1},
  };
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.search != nullptr) {
      set_variable("ZARNSHADERS", c.search);
    } else {
      // Without this, "sub/deep" would still run with the "elsewhere:lib" that "far" set.
      unset_variable("ZARNSHADERS");
    }
    EXPECT_EQ(load(c.name), c.status);
    if (c.found == nullptr) {
      EXPECT_EQ(slc_found_path(), nullptr);
    } else {
      EXPECT_STREQ(slc_found_path(), c.found);
    }
    // Releasing after failed loads too shows that the path is cleared whatever the status was, and
    // lets the next case start from null.
    slc_release_shader();
    EXPECT_EQ(slc_found_path(), nullptr);
  }
}

TEST_F(FoundPath, ExplicitNamesGetNoDotSlash) {
  write_file("sub/here.slc", "surface here\n");
  // From inside sub, "../sub/here" leads back to the same file; its path keeps the leading "../",
  // where "sub/deep" above gains "./".
  std::filesystem::current_path("sub");
  EXPECT_EQ(load("../sub/here"), 0);
  EXPECT_STREQ(slc_found_path(), "../sub/here.slc");
}

// Both directories hold an s.slc, so only the search order decides; the shader name confirms that
// the text loaded came from the reported path.
TEST_F(FoundPath, UserPathComesBeforeTheEnvironment) {
  write_file("user/s.slc", "surface user\n");
  write_file("env/s.slc", "surface env\n");
  set_variable("ZARNSHADERS", "env");
  slc_set_path("user");
  EXPECT_EQ(load("s"), 0);
  EXPECT_STREQ(slc_found_path(), "user/s.slc");
  EXPECT_STREQ(slc_shader_name(), "user");
}

TEST_F(FoundPath, ModuleInTheSearchPath) {
  set_variable("ZARNSHADERS", ZAVEDO_TEST_MODULE_DIR);
  // Must stop the test on failure: a null found path cannot be made into the std::string below.
  ASSERT_EQ(load("fullshader"), 0);
  EXPECT_EQ(std::string(slc_found_path()), std::string(ZAVEDO_TEST_MODULE_DIR) + "/fullshader.intelnt.slc");
}

TEST_F(FoundPath, NothingBeforeTheFirstLoad) { EXPECT_EQ(slc_found_path(), nullptr); }

}  // namespace
