/*
 * Exercises the name hash and the symbol table through the table's own fields and chain links:
 * insertion, lookup, scopes, levels, destruction and the printed report. An inserted entry goes to
 * the head of its bucket's chain, so tables of one or two buckets make every order predictable
 * from the key's first letter. The table destroys entries still linked when it goes, which is why
 * accepted entries come from new, while a local Symbol is used only where the insertion is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// An entry that logs its key when destroyed, to show which entries the table
// destroys and in what order.
struct LoggedSymbol : Symbol {
  LoggedSymbol(const char* key, std::vector<std::string>& log) : Symbol(key), log(log) {}
  // Runs when the table deletes the entry through a Symbol pointer, since the base destructor is
  // virtual. The key is still readable here because the base part is destroyed afterwards.
  ~LoggedSymbol() override { log.push_back(key); }
  // Held by reference, so the vector must outlive every entry; the tests declare it before the
  // table for that reason.
  std::vector<std::string>& log;
};

// The table prints only to a C stream, so the report goes through a temporary file. The rewind is
// required between writing and reading the same stream, and ch is an int so that EOF stays
// distinct from a byte of 255.
std::string report_of(const SymbolTable& table) {
  std::FILE* file = std::tmpfile();
  table.print_statistics(file);
  std::rewind(file);
  std::string text;
  for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
  std::fclose(file);
  return text;
}

// Keys with small hashes pick their bucket directly: "a" is 97, "b" 98, ...
TEST(HashName, MatchesTheElfHash) {
  struct Case {
    const char* text;
    std::uint32_t hash;
  };
  // Each step shifts the hash left by four bits and adds the next byte: "abc" gives 0x61, then
  // 0x610 + 0x62 = 0x672, then 0x6720 + 0x63 = 0x6783. The last text is split into two literals
  // because the hex escape would otherwise swallow the letters a to f as further digits.
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 97},
      {"abc", 0x6783},
      {RI_SPECULARCOLOR, 0x2E40F32},  // the last seven characters are folded
      {RI_AMBIENTLIGHT, 0x3317234},
      {"\xff", 255},  // bytes are unsigned
      {"\xff\xff\xff\xff\xff\xff\xff\xff", 0x10EF},
      {"\x80"
       "abcdefgh",
       0x89A3AA8},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_name(c.text), c.hash) << (c.text ? c.text : "(null)");
}

TEST(SymbolTable, RefusedDuplicateLeavesTableUnchanged) {
  SymbolTable table(7);
  auto* first = new Symbol("Kd");
  Symbol second("Kd");  // an equal text at another address; stays ours
  ASSERT_EQ(table.insert(first, 0), 0);
  // Level and scope are made nonzero first; the zeros expected in the second entry then show that
  // a refused insertion writes nothing into it.
  table.level = 3;
  table.push_scope();
  EXPECT_EQ(table.insert(&second, 0), 1);
  EXPECT_EQ(table.added, 1);
  EXPECT_EQ(table.buckets_used, 1);
  EXPECT_EQ(second.level, 0);
  EXPECT_EQ(second.scope, 0);
  EXPECT_EQ(second.link, nullptr);
  EXPECT_EQ(table.find("Kd"), first);
}

TEST(SymbolTable, AllowedDuplicateIsFoundFirst) {
  SymbolTable table(7);
  auto* first = new Symbol("Kd");
  auto* second = new Symbol("Kd");
  EXPECT_EQ(table.insert(first, 1), 0);
  // With a nonzero second argument the result 1 only reports that a namesake exists; the entry is
  // linked all the same, so the table owns both.
  EXPECT_EQ(table.insert(second, 1), 1);
  EXPECT_EQ(table.added, 2);
  EXPECT_EQ(table.buckets_used, 1);
  EXPECT_EQ(table.find("Kd"), second);
  EXPECT_EQ(table.find_next(second), first);
  EXPECT_EQ(table.find_next(first), nullptr);
}

TEST(SymbolTable, NamesakeTestIgnoresScopes) {
  SymbolTable table(7);
  table.push_scope();
  table.insert(new Symbol("Ks"), 0);
  table.pop_scope(0);
  EXPECT_EQ(table.find("Ks"), nullptr);
  // The popped "Ks" is hidden but still linked, and that is enough to refuse this one. Being
  // refused, it is never linked, so it can be a local that the table does not delete.
  Symbol later("Ks");
  EXPECT_EQ(table.insert(&later, 0), 1);
}

TEST(SymbolTable, InnerScopeHidesOuter) {
  SymbolTable table(7);
  auto* outer = new Symbol("Cs");
  table.insert(outer, 1);
  table.push_scope();
  auto* inner = new Symbol("Cs");
  table.insert(inner, 1);
  EXPECT_EQ(inner->scope, table.current_scope);
  EXPECT_EQ(table.find("Cs"), inner);
  EXPECT_EQ(table.find_next(inner), outer);
  // The result is the number of the scope that is current after the pop, here the outermost one.
  EXPECT_EQ(table.pop_scope(0), 0);
  EXPECT_EQ(table.find("Cs"), outer);
}

TEST(SymbolTable, FindNextSeesTheGivenEntrysScope) {
  SymbolTable table(7);
  table.push_scope();
  auto* older = new Symbol("Os");
  table.insert(older, 1);
  auto* newer = new Symbol("Os");
  table.insert(newer, 1);
  table.pop_scope(0);
  // Both are in a closed scope: find misses them, but find_next from one of
  // them still sees the other because it shares the given entry's scope.
  EXPECT_EQ(table.find("Os"), nullptr);
  EXPECT_EQ(table.find_next(newer), older);
}

TEST(SymbolTable, ScopesNestLikeBrackets) {
  SymbolTable table(7);
  auto* global = new Symbol("P");
  table.insert(global, 0);
  table.push_scope();
  auto* middle = new Symbol("N");
  table.insert(middle, 0);
  table.push_scope();
  EXPECT_EQ(table.current_scope, 2);
  EXPECT_EQ(table.find("N"), middle);  // an enclosing scope stays visible
  EXPECT_EQ(table.pop_scope(0), 1);
  EXPECT_EQ(table.current_scope, 1);
  EXPECT_EQ(table.pop_scope(0), 0);
  EXPECT_EQ(table.current_scope, 0);

  // One pop too many closes everything; further pops change nothing.
  EXPECT_EQ(table.pop_scope(0), -1);
  // Asking for removal with no scope open removes nothing: "P" is found again at the end of the
  // test.
  EXPECT_EQ(table.pop_scope(1), -1);
  // This field reads 0 both while scope 0 is open and when none is; the failed lookup of "P" tells
  // the two apart.
  EXPECT_EQ(table.current_scope, 0);
  EXPECT_EQ(table.find("P"), nullptr);
  EXPECT_EQ(table.find_next(global), nullptr);

  // The next push reopens scope 0 beneath a fresh scope.
  table.push_scope();
  EXPECT_EQ(table.scope_depth, 0);
  // Scope numbers are not reused. Scopes 1 and 2 were handed out above, so this one is 3 although
  // the depth is back at 0.
  EXPECT_EQ(table.current_scope, 3);
  EXPECT_EQ(table.find("P"), global);
}

TEST(SymbolTable, PushRefusesPastTheStack) {
  SymbolTable table(7);
  // Scope 0 is open from the start at depth 0, so 255 pushes reach the last depth, 255.
  for (int i = 0; i < 255; ++i) table.push_scope();
  EXPECT_EQ(table.scope_depth, 255);
  EXPECT_EQ(table.current_scope, 255);
  table.push_scope();
  EXPECT_EQ(table.scope_depth, 255);
  EXPECT_EQ(table.current_scope, 255);
  // The refused push uses up no scope number and needs no matching pop: the next pop leads to 254,
  // not 255.
  EXPECT_EQ(table.next_scope, 256);
  EXPECT_EQ(table.pop_scope(0), 254);
  EXPECT_EQ(table.current_scope, 254);
}

TEST(SymbolTable, PopWithRemovalHandsEntriesBack) {
  std::vector<std::string> destroyed;
  // Made outside the block because it outlives the table: removal by scope unlinks an entry
  // without destroying it, and the caller must then delete it.
  auto* removed = new LoggedSymbol("b", destroyed);
  {
    SymbolTable table(1);  // one chain, newest first: c, b, a
    auto* outer = new LoggedSymbol("a", destroyed);
    auto* inner = new LoggedSymbol("c", destroyed);
    table.insert(outer, 0);
    table.push_scope();
    table.insert(removed, 0);
    table.push_scope();
    table.insert(inner, 0);
    EXPECT_EQ(table.pop_scope(0), 1);
    // Only entries of the scope being closed are taken out. "c" belongs to the inner scope, closed
    // without removal, so it stays linked and "b" is cut from the middle of the chain.
    EXPECT_EQ(table.pop_scope(1), 0);

    EXPECT_EQ(removed->link, nullptr);
    EXPECT_EQ(table.chain_heads[0], inner);
    EXPECT_EQ(inner->link, outer);
    EXPECT_EQ(table.find("a"), outer);
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "a"}));
  delete removed;
}

TEST(SymbolTable, FindCountsChainSteps) {
  SymbolTable table(1);  // every key shares the one chain
  for (const char* key : {"a", "b", "c"}) table.insert(new Symbol(key), 0);
  table.push_scope();
  table.insert(new Symbol("d"), 0);
  table.pop_scope(0);  // "d" stays at the head, hidden

  struct Case {
    const char* key;
    bool hit;
    int steps;
  };
  // The chain is d, c, b, a. A match at the head would cost nothing; "c" is one link further, and
  // "zz" passes all four entries and reaches the end, which makes four steps.
  const Case cases[] = {
      {"d", false, 4},  // a hidden match is stepped over
      {"c", true, 1},
      {"b", true, 2},
      {"zz", false, 4},  // the step off the end counts too
  };
  for (const Case& c : cases) {
    // The counters run on for the table's whole life, so each case compares them with their values
    // just before its lookup.
    int lookups = table.lookups, found = table.found, misses = table.misses;
    int steps = table.chain_steps;
    EXPECT_EQ(table.find(c.key) != nullptr, c.hit) << c.key;
    EXPECT_EQ(table.lookups - lookups, 1) << c.key;
    EXPECT_EQ(table.found - found, c.hit ? 1 : 0) << c.key;
    EXPECT_EQ(table.misses - misses, c.hit ? 0 : 1) << c.key;
    EXPECT_EQ(table.chain_steps - steps, c.steps) << c.key;
  }
}

TEST(SymbolTable, MissOnEmptyChainTakesNoStep) {
  SymbolTable table(7);
  table.insert(new Symbol("a"), 0);     // bucket 97 % 7 = 6
  EXPECT_EQ(table.find("b"), nullptr);  // bucket 0
  // A step is counted for leaving an entry, and an empty chain has none to leave.
  EXPECT_EQ(table.chain_steps, 0);
  EXPECT_EQ(table.misses, 1);
}

TEST(SymbolTable, RemoveLevelDestroysOnlyThatLevel) {
  std::vector<std::string> destroyed;
  SymbolTable table(2);
  table.level = 1;
  table.insert(new LoggedSymbol("a", destroyed), 0);
  table.insert(new LoggedSymbol("b", destroyed), 0);
  table.level = 2;
  table.insert(new LoggedSymbol("c", destroyed), 0);
  table.level = 1;
  table.insert(new LoggedSymbol("e", destroyed), 0);

  // Bucket 1 holds e, c, a. "c" has level 2 and stays in place while its neighbours on both sides
  // are destroyed.
  table.remove_level(1);
  // Buckets in index order: b (98 % 2 = 0), then e and a in chain order.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "e", "a"}));
  // The level becomes one less than the one removed.
  EXPECT_EQ(table.level, 0);
  EXPECT_NE(table.find("c"), nullptr);
  // This counts insertions over the table's life, so removal does not lower it.
  EXPECT_EQ(table.added, 4);
}

TEST(SymbolTable, RemoveLevelZeroOnNewTableLowersLevel) {
  SymbolTable table(7);
  table.remove_level(0);
  EXPECT_EQ(table.level, -1);
  auto* entry = new Symbol("x");
  table.insert(entry, 0);
  EXPECT_EQ(entry->level, -1);
}

TEST(SymbolTable, RemovingTheLowestLevelKeepsItAsTheLevel) {
  SymbolTable table(7);
  table.level = INT32_MIN;
  table.insert(new Symbol("low"), 0);
  // One less than this level would overflow the integer, so the level stays put while its entries
  // are still removed.
  table.remove_level(INT32_MIN);
  EXPECT_EQ(table.level, INT32_MIN);
  EXPECT_EQ(table.find("low"), nullptr);
}

TEST(SymbolTable, DestructorDestroysLinkedEntries) {
  std::vector<std::string> destroyed;
  {
    SymbolTable table(2);
    for (const char* key : {"a", "b", "c", "d"}) table.insert(new LoggedSymbol(key, destroyed), 0);
  }
  // Bucket 0 holds d, b (100 and 98 are even) and bucket 1 holds c, a; buckets go in index order,
  // each chain from its head.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"d", "b", "c", "a"}));
}

// The visitor lambda captures nothing and so can only reach a variable of static storage. It keeps
// its text between runs, hence the clear before use.
std::string visited;

TEST(SymbolTable, ForEachVisitsBucketsInOrderNewestFirst) {
  SymbolTable table(2);
  for (const char* key : {"a", "b", "c", "d"}) table.insert(new Symbol(key), 0);
  table.push_scope();
  table.insert(new Symbol("f"), 0);
  table.pop_scope(0);  // closed scopes are still visited
  int lookups = table.lookups;

  visited.clear();
  table.for_each([](Symbol* s) { visited += s->key; });
  EXPECT_EQ(visited, "fdbca");
  EXPECT_EQ(table.lookups, lookups);
}

TEST(SymbolTable, ZeroBucketsActAsOne) {
  // A hash cannot be taken modulo zero, so a table asked for no buckets gets one, shared by both
  // keys.
  SymbolTable table(0);
  EXPECT_EQ(table.bucket_count, 1u);
  table.insert(new Symbol("a"), 0);
  table.insert(new Symbol("b"), 0);
  EXPECT_NE(table.find("a"), nullptr);
  EXPECT_EQ(table.buckets_used, 1);
}

TEST(SymbolTable, StatisticsReport) {
  SymbolTable spread(5003);
  for (const char* key : {"a", "b", "c"}) spread.insert(new Symbol(key), 0);
  for (const char* key : {"a", "b", "c", "d"}) spread.find(key);
  // Probes per lookup are steps plus lookups, divided by lookups: (0 + 4) / 4 = 1 here and (3 + 2)
  // / 2 = 2.5 for the crowded table below. The missing "d" falls in an empty bucket and adds no
  // step.
  EXPECT_EQ(report_of(spread),
            "Symbol table statistics:\n"
            "  3 entries added to table in 3 distinct buckets\n"
            "  0.059964% of buckets used, avg. 1 entries per bucket.\n"
            "  4 total lookups, 3 found, 1 misses.\n"
            "  0 extra chain walking steps (1 probes per lookup)\n");

  SymbolTable crowded(3);
  for (const char* key : {"a", "b", "d"})  // a and d share bucket 1
    crowded.insert(new Symbol(key), 0);
  crowded.find("a");  // behind d: 1 step
  crowded.find("g");  // bucket 1 again: 2 steps and a miss
  EXPECT_EQ(report_of(crowded),
            "Symbol table statistics:\n"
            "  3 entries added to table in 2 distinct buckets\n"
            "  66.6667% of buckets used, avg. 1.5 entries per bucket.\n"
            "  2 total lookups, 1 found, 1 misses.\n"
            "  3 extra chain walking steps (2.5 probes per lookup)\n");
}

TEST(SymbolTable, StatisticsReportOfUnusedTable) {
  // 0 / 0 is not a number; the C library may print it with or without a sign.
  std::string report = report_of(SymbolTable(4));
  // Erases just the minus sign, so each pass leaves one "-nan" fewer and the loop ends.
  for (std::size_t at; (at = report.find("-nan")) != std::string::npos;) report.erase(at, 1);
  EXPECT_EQ(report,
            "Symbol table statistics:\n"
            "  0 entries added to table in 0 distinct buckets\n"
            "  0% of buckets used, avg. nan entries per bucket.\n"
            "  0 total lookups, 0 found, 0 misses.\n"
            "  0 extra chain walking steps (nan probes per lookup)\n");
}

}  // namespace
