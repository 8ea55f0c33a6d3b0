// The scanner's rules: longest match, the lower rule on a tie, every byte a
// character.
#include "models/MQOScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Calls Next until it returns MQO_TOK_END and gathers each token as a pair of its rule and its
// text. The end token is left out of the result, so a row of the table lists just the tokens
// before it.
Tokens Scan(const std::string& text) {
    // The length is passed beside the pointer so that a NUL byte inside the text counts as input
    // and does not end it.
    MQOScanner scanner(text.data(), text.size());
    Tokens out;
    for (;;) {
        MQOToken tok = scanner.Next();
        if (tok.rule == MQO_TOK_END) break;
        // Copied by length, because a token's text may hold a NUL byte: "a\0b" has to come back as
        // three bytes, and building the string from the pointer alone would stop after "a".
        out.emplace_back(tok.rule, std::string(tok.text, tok.length));
        // Checked after the append, so a stuck scanner yields 101 tokens and the row fails its
        // comparison, where the test would otherwise loop forever. The longest row expects 14
        // tokens; a row that needs more than 101 would be cut short here.
        if (out.size() > 100) break;  // a scanner that stops moving
    }
    return out;
}

struct ScanCase {
    const char* what;
    // A std::string, so that a row can hold a NUL byte by giving its length, as in
    // std::string("a\0b c", 5). A plain literal converts just up to its first NUL.
    std::string text;
    // The tokens in order. Blanks and line ends are tokens too, so the texts joined give back the
    // whole input: "Ver 1.05" is "Ver 1.0" and then "5".
    Tokens expected;
};

const int BL = MQO_TOK_BLANKS;
const int LE = MQO_TOK_LINEEND;
const int NUM = MQO_TOK_NUMBER;
const int WORD = MQO_TOK_WORD;

// The rows set rules against each other by length. In "cols" the word is four characters and the
// keyword three, so the word wins; in "col(" both match three and the keyword, the lower rule,
// wins. Likewise "\"ab\"cd" is a word of six characters against a quoted name of four, while in
// "\"a b\"cd" the word stops at the blank after two and the quoted name of five wins.
TEST(MQOScanner, CutsTextByItsRules) {
    // Mind the escapes when adding a row: \x takes every hex digit that follows it and \0 up to
    // two more octal digits, so a literal may have to be split after one.
    const ScanCase cases[] = {
        {"blanks and carriage returns", " \t\r ", {{BL, " \t\r "}}},
        {"a run of line feeds is one line end", "\n\n\n", {{LE, "\n\n\n"}}},
        {"crlf", "1\r\n", {{NUM, "1"}, {BL, "\r"}, {LE, "\n"}}},
        {"header", "Metasequoia Document", {{MQO_TOK_HEADER, "Metasequoia Document"}}},
        {"header with two blanks is two words", "Metasequoia  Document",
         {{WORD, "Metasequoia"}, {BL, "  "}, {WORD, "Document"}}},
        {"format text", "Format Text", {{MQO_TOK_FORMAT_TEXT, "Format Text"}}},
        {"a longer word after a two-word keyword starts a token", "Format CompressX",
         {{MQO_TOK_FORMAT_COMPRESS, "Format Compress"}, {WORD, "X"}}},
        {"version", "Ver 1.0", {{MQO_TOK_VERSION, "Ver 1.0"}}},
        {"version takes three characters", "Ver 1.05",
         {{MQO_TOK_VERSION, "Ver 1.0"}, {NUM, "5"}}},
        {"version with two major digits", "Ver 10.0",
         {{WORD, "Ver"}, {BL, " "}, {NUM, "10.0"}}},
        {"version never spans a line feed", "Ver 1\n0",
         {{WORD, "Ver"}, {BL, " "}, {NUM, "1"}, {LE, "\n"}, {NUM, "0"}}},
        {"scene", "Scene {", {{MQO_TOK_SCENE, "Scene"}, {BL, " "}, {MQO_TOK_OPEN_BRACE, "{"}}},
        {"material and its number", "Material 12abc",
         {{MQO_TOK_MATERIAL, "Material 12"}, {WORD, "abc"}}},
        {"material with two blanks", "Material  2",
         {{WORD, "Material"}, {BL, "  "}, {NUM, "2"}}},
        {"material keywords before a bracket", "col(dif(amb(emi(spc(power(tex(",
         {{MQO_TOK_COL, "col"}, {MQO_TOK_OPEN_PAREN, "("}, {MQO_TOK_DIF, "dif"},
          {MQO_TOK_OPEN_PAREN, "("}, {MQO_TOK_AMB, "amb"}, {MQO_TOK_OPEN_PAREN, "("},
          {MQO_TOK_EMI, "emi"}, {MQO_TOK_OPEN_PAREN, "("}, {MQO_TOK_SPC, "spc"},
          {MQO_TOK_OPEN_PAREN, "("}, {MQO_TOK_POWER, "power"}, {MQO_TOK_OPEN_PAREN, "("},
          {MQO_TOK_TEX, "tex"}, {MQO_TOK_OPEN_PAREN, "("}}},
        {"a keyword followed by a letter is a word", "cols texture",
         {{WORD, "cols"}, {BL, " "}, {WORD, "texture"}}},
        {"object keywords", "color color_type scale rotation translation",
         {{MQO_TOK_COLOR, "color"}, {BL, " "}, {MQO_TOK_COLOR_TYPE, "color_type"}, {BL, " "},
          {MQO_TOK_SCALE, "scale"}, {BL, " "}, {MQO_TOK_ROTATION, "rotation"}, {BL, " "},
          {MQO_TOK_TRANSLATION, "translation"}}},
        {"object takes one blank", "Object  \"o\"",
         {{MQO_TOK_OBJECT, "Object "}, {BL, " "}, {MQO_TOK_QUOTED, "\"o\""}}},
        {"object alone is a word", "Object", {{WORD, "Object"}}},
        {"vertex and face blocks", "vertex 8{face 12",
         {{MQO_TOK_VERTEX, "vertex 8"}, {MQO_TOK_OPEN_BRACE, "{"}, {MQO_TOK_FACE, "face 12"}}},
        {"face keywords", "V(M)UV}VV",
         {{MQO_TOK_V, "V"}, {MQO_TOK_OPEN_PAREN, "("}, {MQO_TOK_M, "M"},
          {MQO_TOK_CLOSE_PAREN, ")"}, {MQO_TOK_UV, "UV"}, {MQO_TOK_CLOSE_BRACE, "}"},
          {WORD, "VV"}}},
        {"eof", "Eof Eofs", {{MQO_TOK_EOF, "Eof"}, {BL, " "}, {WORD, "Eofs"}}},
        {"numbers", "-1.5 1. 007 -3",
         {{NUM, "-1.5"}, {BL, " "}, {NUM, "1."}, {BL, " "}, {NUM, "007"}, {BL, " "},
          {NUM, "-3"}}},
        {"what is not a number is a word", "1e5 +1 .5 1.2.3 - 2x",
         {{WORD, "1e5"}, {BL, " "}, {WORD, "+1"}, {BL, " "}, {WORD, ".5"}, {BL, " "},
          {WORD, "1.2.3"}, {BL, " "}, {WORD, "-"}, {BL, " "}, {WORD, "2x"}}},
        {"a number before a bracket", "0.5)", {{NUM, "0.5"}, {MQO_TOK_CLOSE_PAREN, ")"}}},
        {"quoted name with brackets", "\"a(b)[c]~{d}_.-\"",
         {{MQO_TOK_QUOTED, "\"a(b)[c]~{d}_.-\""}}},
        {"quoted name with a directory", "\"dir/t.png\"", {{MQO_TOK_QUOTED, "\"dir/t.png\""}}},
        {"quoted name with blanks, a colon and a hash", "\"left arm: #2\"\t1",
         {{MQO_TOK_QUOTED, "\"left arm: #2\""}, {BL, "\t"}, {NUM, "1"}}},
        // Shift-JIS "bo" and "ma" end in the bytes of "{" and "}".
        {"Shift-JIS name with brace bytes", "\"\x83\x7b\x83\x7d\"{",
         {{MQO_TOK_QUOTED, "\"\x83\x7b\x83\x7d\""}, {MQO_TOK_OPEN_BRACE, "{"}}},
        {"UTF-8 name", "\"\xe8\x83\xb4 1\"", {{MQO_TOK_QUOTED, "\"\xe8\x83\xb4 1\""}}},
        {"the first closing quote ends the name", "\"a\" \"b c\"",
         {{MQO_TOK_QUOTED, "\"a\""}, {BL, " "}, {MQO_TOK_QUOTED, "\"b c\""}}},
        {"empty quotes", "\"\"", {{MQO_TOK_QUOTED, "\"\""}}},
        {"a longer word wins over a quoted name", "\"ab\"cd", {{WORD, "\"ab\"cd"}}},
        {"a quoted name longer than the word", "\"a b\"cd",
         {{MQO_TOK_QUOTED, "\"a b\""}, {WORD, "cd"}}},
        {"a line end before the closing quote", "\"a b\n\"",
         {{WORD, "\"a"}, {BL, " "}, {WORD, "b"}, {LE, "\n"}, {WORD, "\""}}},
        {"the end of the text before the closing quote", "\"a{b",
         {{WORD, "\"a"}, {MQO_TOK_OPEN_BRACE, "{"}, {WORD, "b"}}},
        {"a NUL byte is a character", std::string("a\0b c", 5),
         {{WORD, std::string("a\0b", 3)}, {BL, " "}, {WORD, "c"}}},
        {"a NUL byte between quotes belongs to the name", std::string("\"a\0b\"", 5),
         {{MQO_TOK_QUOTED, std::string("\"a\0b\"", 5)}}},
        {"high bytes are word characters", "\xff\x80", {{WORD, "\xff\x80"}}},
    };
    for (const ScanCase& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row,
        // each named by its `what`.
        EXPECT_EQ(Scan(c.text), c.expected) << c.what;
    }
}

TEST(MQOScanner, EndsAtTheEndOfTheBuffer) {
    // The buffer is cut inside a keyword: nothing past the end is read.
    const char text[] = "vertex 8";
    // Six of the eight characters: " 8" still lies in memory behind the cut. A scanner that read
    // on would find the whole "vertex 8" and return MQO_TOK_VERTEX, as the table's row for that
    // text does.
    MQOScanner scanner(text, 6);
    MQOToken tok = scanner.Next();
    EXPECT_EQ(tok.rule, MQO_TOK_WORD);
    EXPECT_EQ(std::string(tok.text, tok.length), "vertex");
    EXPECT_EQ(scanner.Next().rule, MQO_TOK_END);
    // Asked again at the end, the scanner must repeat the end token, not move on.
    EXPECT_EQ(scanner.Next().rule, MQO_TOK_END);
}

}  // namespace
