#include "parvex/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "parvex/number_text.h"

namespace {

struct Token {
  int kind;
  std::string text;
  bool operator==(const Token&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Token.
// Without it a failed comparison shows raw bytes.
void PrintTo(const Token& token, std::ostream* out) { *out << token.kind << " \"" << token.text << '"'; }

// The tokens of `input`; a number token whose value the scan converted must
// come with the value that converting its text gives.
std::vector<Token> tokens_of(const std::string& input) {
  ::Tokenizer tokenizer;
  tokenizer.reset(input.data(), input.size());
  std::vector<Token> tokens;
  for (slc_scan::Token token; (token = tokenizer.get_token()).kind != SLC_TOKEN_NONE && tokens.size() < 1000;) {
    if (token.has_value) {
      EXPECT_EQ(token.value, slc_text_to_float(token.text)) << "token \"" << token.text << '"';
    }
    tokens.push_back({token.kind, std::string(token.text)});
  }
  return tokens;
}

// Each token looked at first and then taken.
std::vector<Token> peeked_tokens_of(const std::string& input) {
  ::Tokenizer tokenizer;
  tokenizer.reset(input.data(), input.size());
  std::vector<Token> tokens;
  for (;;) {
    const slc_scan::Token peeked = tokenizer.peek_token();
    const Token seen{peeked.kind, std::string(peeked.text)};
    const slc_scan::Token token = tokenizer.get_token();
    EXPECT_EQ((Token{token.kind, std::string(token.text)}), seen);
    if (token.kind == SLC_TOKEN_NONE || tokens.size() == 1000) return tokens;
    tokens.push_back(seen);
  }
}

// A tokenizer on a text of the test's, which must outlive it.
class TokenizerTest : public ::testing::Test {
 protected:
  void open_input(const std::string& text) {
    // The copy comes first because a literal argument is a temporary string, gone once the
    // caller's statement ends. The tokenizer has to point into the member.
    input_text = text;
    input.reset(input_text.data(), input_text.size());
  }

  // Declared before input, so it is destroyed after it.
  std::string input_text;
  ::Tokenizer input;
};

struct TokenCase {
  const char* input;
  std::vector<Token> expected;
};

class TokenSplitting : public TokenizerTest, public ::testing::WithParamInterface<TokenCase> {};

// A token looked at before it is taken is the same token.
TEST_P(TokenSplitting, GivesTheExpectedTokens) {
  EXPECT_EQ(tokens_of(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
  EXPECT_EQ(peeked_tokens_of(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// The kinds are plain numbers, so a changed constant fails here too. A second point ends a number:
// 2.5.0b gives 2.5, .0 and b. An e right after digits or a sign joins the number, so 3end splits
// into 3e and nd. A lone carriage return is a token, but one before a line feed is dropped. Either
// character ends an open string, so the last quote of the stops case opens a new, empty one. High
// bytes give kinds 0x80 and 0xff, not negative values.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenSplitting,
    ::testing::Values(
        TokenCase{"2.5.0b", {{49, "2.5"}, {49, ".0"}, {65, "b"}}},
        TokenCase{"12345678901234567890 1e30 -0 5.e3 0.1e-30",
                  {{49, "12345678901234567890"}, {49, "1e30"}, {49, "-0"}, {49, "5.e3"}, {49, "0.1e-30"}}},
        TokenCase{"- . 1.", {{49, "-"}, {49, "."}, {49, "1."}}}, TokenCase{"+1", {{'+', "+"}, {49, "1"}}},
        TokenCase{"1.5e-3 1e+ 3end -else -.5E2",
                  {{49, "1.5e-3"}, {49, "1e+"}, {49, "3e"}, {65, "nd"}, {49, "-e"}, {65, "lse"}, {49, "-.5E2"}}},
        TokenCase{"Kd[4]", {{65, "Kd"}, {'[', "["}, {49, "4"}, {']', "]"}}},
        TokenCase{"9abc _a1 x_9", {{49, "9"}, {65, "abc"}, {65, "_a1"}, {65, "x_9"}}},
        TokenCase{"\"C:\\maps\\a.tx\" \"\"", {{34, "C:\\maps\\a.tx"}, {34, ""}}},
        TokenCase{"\"open\nnext", {{34, "open"}, {65, "next"}}},
        TokenCase{"\"stops\rhere\"", {{34, "stops"}, {65, "here"}, {34, ""}}},
        TokenCase{"a\rb", {{65, "a"}, {13, "\r"}, {65, "b"}}},
        TokenCase{"a\r\nb\r\n\"s\r\nt", {{65, "a"}, {65, "b"}, {34, "s"}, {65, "t"}}},
        TokenCase{"a\r", {{65, "a"}, {13, "\r"}}},
        TokenCase{"a\fb\vc", {{65, "a"}, {12, "\f"}, {65, "b"}, {11, "\v"}, {65, "c"}}},
        TokenCase{"x\x80y\xff", {{65, "x"}, {0x80, "\x80"}, {65, "y"}, {0xff, "\xff"}}},
        TokenCase{"last", {{65, "last"}}}, TokenCase{"\"unclosed at end", {{34, "unclosed at end"}}},
        TokenCase{"  \n\t ", {}}, TokenCase{"", {}}));

TEST_F(TokenizerTest, LastTokenWithoutLineFeedIsWholeAndEndIsSetWithIt) {
  open_input("version 2.5");
  EXPECT_EQ(input.get_token().kind, SLC_TOKEN_WORD);
  EXPECT_FALSE(input.at_end());
  const slc_scan::Token last = input.get_token();
  EXPECT_EQ(last.kind, SLC_TOKEN_NUMBER);
  EXPECT_EQ(last.text, "2.5");
  EXPECT_TRUE(input.at_end());
  for (int call = 0; call < 2; ++call) {
    const slc_scan::Token none = input.get_token();
    EXPECT_EQ(none.kind, SLC_TOKEN_NONE);
    EXPECT_EQ(none.text, "");
  }
}

// A token looked at and left is the next token; looking finds the end of the
// input as reading does, blanks taken.
TEST_F(TokenizerTest, ATokenLeftIsReadAgainAndTheEndIsFoundByLooking) {
  open_input("first \"\"  \n");
  for (int look = 0; look < 2; ++look) EXPECT_EQ(input.peek_token().text, "first");
  EXPECT_EQ(input.get_token().text, "first");
  const slc_scan::Token empty = input.peek_token();
  EXPECT_EQ(empty.kind, SLC_TOKEN_STRING);
  EXPECT_EQ(empty.text, "");
  input.take(empty);
  EXPECT_FALSE(input.at_end());
  EXPECT_EQ(input.peek_token().kind, SLC_TOKEN_NONE);
  EXPECT_TRUE(input.at_end());
}

// A word is told by the token's text: an identifier or a quoted string,
// never a longer word, in the block or across its end.
TEST(TokenizerWords, TakeAWordOnlyWhenTheNextTokenIsOneOfThem) {
  constexpr std::string_view words[] = {"param", "oparam"};
  const std::string far(TokenizerState::block_size - 3, ' ');
  const struct {
    std::string input;
    int taken;
    const char* next;  // the token read after the test
  } cases[] = {{"param x", 0, "x"},
               {"  \n\toparam\r\nx", 1, "x"},
               {"\"oparam\" x", 1, "x"},
               {"param[2]", 0, "["},
               {"param", 0, ""},
               {"params x", -1, "params"},
               {"param_1", -1, "param_1"},
               {"par am", -1, "par"},
               {"\"param x", -1, "param x"},
               {"1param", -1, "1"},
               {"", -1, ""},
               {"Param", -1, "Param"},
               {far + "oparam x", 1, "x"},
               {far + "oparams", -1, "oparams"}};
  for (const auto& c : cases) {
    ::Tokenizer tokenizer;
    tokenizer.reset(c.input.data(), c.input.size());
    EXPECT_EQ(tokenizer.take_word_of(words, 2), c.taken) << c.input.size() << " bytes: " << c.input.substr(0, 20);
    EXPECT_EQ(tokenizer.get_token().text, c.next) << c.input.size() << " bytes: " << c.input.substr(0, 20);
  }
}

TEST_F(TokenizerTest, CharacterAccessSeesTheBracketAfterAName) {
  open_input("Kd[4] [");
  EXPECT_EQ(input.get_token().text, "Kd");
  EXPECT_FALSE(input.take_char(']'));
  EXPECT_EQ(input.peek_char(), '[');
  EXPECT_TRUE(input.take_char('['));
  EXPECT_EQ(input.peek_char(), '4');
  EXPECT_EQ(input.get_token().text, "4");
  EXPECT_TRUE(input.take_char(']'));
  EXPECT_FALSE(input.take_char('['));  // no blank is skipped
  EXPECT_EQ(input.get_token().text, "[");
  EXPECT_TRUE(input.at_end());
  EXPECT_FALSE(input.take_char('['));  // the last character, taken already
}

// A carriage return as the last byte of a block: the byte after it, in the
// next block, decides whether it stands for a line feed; a token that
// reaches the block's end goes on in the next one, and tokens of megabytes
// are delivered whole.
TEST(TokenizerBlocks, TheEndOfABlockSplitsNothing) {
  const std::size_t block = TokenizerState::block_size;
  const std::string filler = "a" + std::string(block - 2, ' ');
  const std::string long_word(3 * block + 7, 'w');
  const std::string megabytes(4 << 20, 's');
  const std::string long_number = "1." + std::string(2 * block, '5');
  struct Case {
    std::string input;
    std::vector<Token> tokens;
  } cases[] = {
      {filler + "\r\nb", {{SLC_TOKEN_WORD, "a"}, {SLC_TOKEN_WORD, "b"}}},
      {filler + "\rb", {{SLC_TOKEN_WORD, "a"}, {'\r', "\r"}, {SLC_TOKEN_WORD, "b"}}},
      {filler + "\"q\r\nb", {{SLC_TOKEN_WORD, "a"}, {SLC_TOKEN_STRING, "q"}, {SLC_TOKEN_WORD, "b"}}},
      {filler + " 1.5e-3 x", {{SLC_TOKEN_WORD, "a"}, {SLC_TOKEN_NUMBER, "1.5e-3"}, {SLC_TOKEN_WORD, "x"}}},
      {filler + long_word + " 7", {{SLC_TOKEN_WORD, "a"}, {SLC_TOKEN_WORD, long_word}, {SLC_TOKEN_NUMBER, "7"}}},
      {"\"" + long_word + "\r", {{SLC_TOKEN_STRING, long_word}}},
      {filler + long_number + "e2", {{SLC_TOKEN_WORD, "a"}, {SLC_TOKEN_NUMBER, long_number + "e2"}}},
      {"x \"" + megabytes + "\"\r\n" + megabytes,
       {{SLC_TOKEN_WORD, "x"}, {SLC_TOKEN_STRING, megabytes}, {SLC_TOKEN_WORD, megabytes}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokens_of(c.input), c.tokens) << c.input.size() << " bytes";
    EXPECT_EQ(peeked_tokens_of(c.input), c.tokens) << c.input.size() << " bytes, each looked at first";
  }
}

}  // namespace
