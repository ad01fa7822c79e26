/*
 * Loads compiled shader modules through the process-wide reader and checks the argument records,
 * names, status codes and exact message text that come back. Tests either point ZARNSHADERS at the
 * prebuilt modules or copy one into the working directory under a new name, then call load() and
 * compare the slc_ queries with what they expect. Those queries describe the most recent load, so
 * they must run before slc_release_shader().
 */
#include "reader_fixture.h"

namespace {

constexpr ArgDetail U = ARG_DETAIL_UNIFORM;
constexpr ArgDetail V = ARG_DETAIL_VARYING;
constexpr ArgDetail Unknown = ARG_DETAIL_UNKNOWN;

class ModuleReader : public ReaderTest {
 protected:
  // Copies test module `module` into the working directory as `as`.
  static void copy_module(const char* module, const std::string& as) {
    // An existing target is replaced; without the option copy_file would fail on a name already in
    // the working directory.
    std::filesystem::copy_file(std::filesystem::path(ZAVEDO_TEST_MODULE_DIR) / (std::string(module) + ".intelnt.slc"),
                               as, std::filesystem::copy_options::overwrite_existing);
  }
  void use_module_dir() { set_variable("ZARNSHADERS", ZAVEDO_TEST_MODULE_DIR); }
  // Must spell the path just as the reader joins it from the search directory, since it is
  // compared inside whole messages.
  static std::string module_path(const char* module) {
    return std::string(ZAVEDO_TEST_MODULE_DIR) + "/" + module + ".intelnt.slc";
  }
};

TEST_F(ModuleReader, ConvertsEveryRecordOfTheTable) {
  use_module_dir();
  ASSERT_EQ(load("fullshader"), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_STREQ(slc_shader_name(), "fullshader");
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_SURFACE);
  // Stops the test on a wrong count, because the lookups below dereference records by position,
  // counted from 1.
  ASSERT_EQ(slc_arg_count(), 13);
  const ArgStorage P = ARG_STORAGE_PARAMETER, O = ARG_STORAGE_OUTPUTPARAMETER;
  expect_arg(1, {"Kd", ARG_TYPE_FLOAT, U, {0.25f}});
  expect_arg(2, {"from", ARG_TYPE_POINT, U, {1, 2, 3}, "world"});
  expect_arg(3, {"tint", ARG_TYPE_COLOR, V, {0.5f, 0.25f, 0.125f}});
  expect_arg(4, {"mapname", ARG_TYPE_STRING, U, {}});
  expect_arg(5, {"samples", ARG_TYPE_UNKNOWN, U, {}});
  expect_arg(6, {"up", ARG_TYPE_VECTOR, V, {0, 1, 0}, "object", 2});
  expect_arg(7, {"facing", ARG_TYPE_NORMAL, V, {0, 0, -1}, std::nullopt, 0, O});
  expect_arg(8, {"hp", ARG_TYPE_UNKNOWN, Unknown, {}});
  expect_arg(9, {"placement", ARG_TYPE_MATRIX, U, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
  expect_arg(10, {"skipped", ARG_TYPE_FLOAT, Unknown, {0}});
  expect_arg(11, {"nodefault", ARG_TYPE_COLOR, U, {0, 0, 0}, std::nullopt, 0, O, 0});
  expect_arg(12, {"nolabel", ARG_TYPE_STRING, U, {}, std::nullopt, 0, P, 0});
  expect_arg(13, {"oddtype", ARG_TYPE_UNKNOWN, U, {}});

  EXPECT_STREQ(static_cast<const char*>(slc_arg_by_index(4)->default_value), "maps/wood.tx");
  // A numeric default points into the record's own values array, while the string default above is
  // read as text through the same pointer.
  EXPECT_EQ(slc_arg_by_index(1)->default_value, slc_arg_by_index(1)->values);
  for (int unset : {5, 8, 10, 11, 12, 13}) EXPECT_EQ(slc_arg_by_index(unset)->default_value, nullptr) << unset;
  slc_release_shader();
  // Release must also clear the module handle, not just the records.
  EXPECT_EQ(slc_default_reader()->shader.module, nullptr);
}

TEST_F(ModuleReader, WithoutShadernameTheFoundPathIsTheName) {
  copy_module("noname", "plastic.intelnt.slc");
  ASSERT_EQ(load("plastic"), 0) << errors;
  // A file found by search keeps its "./" prefix in the name, whereas the explicit name ".hidden"
  // in the next test gains none.
  EXPECT_STREQ(slc_shader_name(), "./plastic.intelnt.slc");
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_LIGHT);
  EXPECT_EQ(slc_arg_count(), 1);
}

TEST_F(ModuleReader, ExplicitNameWithoutSlashLoadsTheFileItself) {
  copy_module("noname", ".hidden.intelnt.slc");
  ASSERT_EQ(load(".hidden"), 0) << errors;
  EXPECT_STREQ(slc_shader_name(), ".hidden.intelnt.slc");
}

TEST_F(ModuleReader, ModuleIsPreferredToTextFileInTheSameDirectory) {
  copy_module("variant", "s.intelnt.slc");
  write_file("s.slc", "surface s\n");
  ASSERT_EQ(load("s"), 0) << errors;
  // The module is a light and the text file a surface, so the type tells which of them was loaded.
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_LIGHT);
}

struct FaultCase {
  const char* module;
  int status;
  const char* message;  // %s stands for the found path
  // Stays 0 for rows that omit it; only imagerkind loads with an argument.
  int arg_count = 0;
};

TEST_F(ModuleReader, RefusesFaultyModules) {
  use_module_dir();
  // Failure and message are independent: notype and badkind give -1 silently, while emptytable
  // succeeds with no arguments.
  const FaultCase cases[] = {
      {"notype", -1, ""},
      {"badkind", -1, ""},
      {"nosize", -1,
       "parvex error: Compiled shader %s reports a different size of the\n\tPARAM_INFO structure.  Recompile!"},
      {"oldsize", -1,
       "parvex error: Compiled shader %s reports a different size of the\n\tPARAM_INFO structure.  Recompile!"},
      {"notable", -1, "parvex error: Compiled shader %s exports no param_info table\n"},
      {"emptytable", 0, ""},
      {"imagerkind", 0, "", 1},
  };
  for (const FaultCase& c : cases) {
    std::string message = c.message;
    // An empty message has no "%s", so find gives npos and the text stays empty.
    if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, module_path(c.module));
    EXPECT_EQ(load(c.module), c.status) << c.module;
    EXPECT_EQ(errors, message) << c.module;
    EXPECT_EQ(slc_arg_count(), c.arg_count) << c.module;
    slc_release_shader();
  }
}

TEST_F(ModuleReader, FileThatIsNoLibraryReportsTheLoadersReason) {
  write_file("junk.intelnt.slc", "this is not a shared object\n");
  EXPECT_EQ(load("junk"), -1);
  const std::string prefix = "find_dso error: ";
  // Searching backwards from position 0 tests for a prefix. It must hold before substr, which
  // throws if the text is shorter than the prefix.
  ASSERT_EQ(errors.rfind(prefix, 0), 0u) << errors;
  const std::string reason = errors.substr(prefix.size(), errors.find('\n') - prefix.size());
  EXPECT_NE(reason.find("junk.intelnt.slc"), std::string::npos) << reason;
  // The loader's wording varies by platform, so it is cut from the first line and must reappear
  // unchanged in the second.
  EXPECT_EQ(errors,
            "find_dso error: " + reason + "\nFound DSO ./junk.intelnt.slc, but couln't dlopen: " + reason + "\n");
  EXPECT_EQ(slc_default_reader()->shader.module, nullptr);
}

TEST_F(ModuleReader, FindDsoReportsAMissingFile) {
  // Starts non-null, like the "stale" text below, so the checks prove that find_dso resets both
  // outputs.
  void* module = &module;
  std::string loader_error = "stale";
  EXPECT_EQ(find_dso(*slc_default_reader(), "./gone.intelnt.slc", &module, loader_error), DsoStatus::not_found);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(loader_error, "");
}

}  // namespace
