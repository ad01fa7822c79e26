#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "parvex/parvex_internal.h"

namespace {

struct Token {
  int kind;
  std::string text;
  bool operator==(const Token&) const = default;
};

void PrintTo(const Token& token, std::ostream* out) { *out << token.kind << " \"" << token.text << '"'; }

// Opens `input` as the reader's text file and resets the tokenizer on it.
void open_input(const std::string& input) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(input.data(), 1, input.size(), file);
  std::rewind(file);
  slc_state.slc_file = file;
  slc_reset_tokenizer();
}

std::vector<Token> tokens_of(const std::string& input) {
  open_input(input);
  std::vector<Token> tokens;
  std::string_view text;
  for (int kind; (kind = slc_get_token(text)) != SLC_TOKEN_NONE && tokens.size() < 1000;) {
    tokens.push_back({kind, std::string(text)});
  }
  slc_release_shader();
  return tokens;
}

// The tokens by the value getter, each checked to come with the value that
// converting its text gives.
std::vector<Token> value_tokens_of(const std::string& input) {
  open_input(input);
  std::vector<Token> tokens;
  std::string_view text;
  float value;
  for (int kind; (kind = slc_get_value_token(text, value)) != SLC_TOKEN_NONE && tokens.size() < 1000;) {
    EXPECT_EQ(value, slc_text_to_float(text)) << "token \"" << text << '"';
    tokens.push_back({kind, std::string(text)});
  }
  EXPECT_EQ(value, 0.0f) << "at the end of the input";
  slc_release_shader();
  return tokens;
}

class Tokenizer : public ::testing::Test {
 protected:
  void TearDown() override { slc_release_shader(); }
};

struct TokenCase {
  const char* input;
  std::vector<Token> expected;
};

class TokenSplitting : public Tokenizer, public ::testing::WithParamInterface<TokenCase> {};

// The getter for declaration values splits the same way.
TEST_P(TokenSplitting, GivesTheExpectedTokens) {
  EXPECT_EQ(tokens_of(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
  EXPECT_EQ(value_tokens_of(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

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

TEST_F(Tokenizer, LastTokenWithoutLineFeedIsWholeAndEndIsSetWithIt) {
  open_input("version 2.5");
  std::string_view text;
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(slc_state.slc_at_end, 0);
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_NUMBER);
  EXPECT_EQ(text, "2.5");
  EXPECT_EQ(slc_state.slc_at_end, 1);
  text = "untouched";
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_NONE);
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_NONE);
  EXPECT_EQ(text, "untouched");
}

TEST_F(Tokenizer, PushBackHoldsOneTokenAndSurvivesTheEndOfInput) {
  open_input("next");
  std::string_view text;
  slc_unget_token("first", SLC_TOKEN_WORD);
  slc_unget_token("\"second", SLC_TOKEN_STRING);
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_STRING);
  EXPECT_EQ(text, "\"second");
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(text, "next");
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_NONE);
  slc_unget_token("again", '[');
  EXPECT_EQ(slc_get_token(text), '[');
  EXPECT_EQ(text, "again");
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_NONE);
}

// The loader pushes back the token it has just been given: a text that views
// the read block and one built by the scans (here across a lone carriage
// return) must both come back whole.
TEST_F(Tokenizer, TheTokenJustDeliveredCanBePushedBack) {
  open_input("param\r\rdefault next");
  std::string_view text;
  for (const char* expected : {"param", "\r", "\r", "default"}) {
    const int kind = slc_get_token(text);
    ASSERT_EQ(text, expected);
    slc_unget_token(text, kind);
    EXPECT_EQ(slc_get_token(text), kind);
    EXPECT_EQ(text, expected);
  }
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(text, "next");
}

TEST_F(Tokenizer, EmptyTextCannotBePushedBack) {
  open_input("file");
  std::string_view text;
  slc_unget_token("", SLC_TOKEN_STRING);
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(text, "file");
}

TEST_F(Tokenizer, LongTokensAreKeptWhole) {
  const std::string word(100000, 'w');
  const std::string quoted(5000, 'q');
  EXPECT_EQ(tokens_of(word + " \"" + quoted + "\""),
            (std::vector<Token>{{SLC_TOKEN_WORD, word}, {SLC_TOKEN_STRING, quoted}}));
  open_input("x");
  std::string_view text;
  slc_unget_token(word, SLC_TOKEN_WORD);
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(text, word);
}

TEST_F(Tokenizer, CharacterAccessSeesTheBracketAfterAName) {
  open_input("Kd[4]");
  std::string_view text;
  EXPECT_EQ(slc_get_token(text), SLC_TOKEN_WORD);
  EXPECT_EQ(slc_peek_char(), '[');
  EXPECT_EQ(slc_get_char(), '[');
  EXPECT_EQ(slc_peek_char(), '4');
}

}  // namespace
