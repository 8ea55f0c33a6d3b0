// Cuts MQO text into tokens by fixed rules: the longest text that some rule
// matches wins, and between rules matching the same length the lower number
// wins. Every byte is an ordinary 8-bit character (a NUL included), so no
// byte is ever unexpected: what nothing else takes is a word.
#pragma once

#include <cstddef>

enum MQOTokenRule {
    MQO_TOK_END = 0,          // end of the input
    MQO_TOK_BLANKS = 1,       // spaces, tabs, carriage returns
    MQO_TOK_LINEEND = 2,      // a run of line feeds
    MQO_TOK_HEADER = 3,       // "Metasequoia Document"
    MQO_TOK_FORMAT_TEXT = 4,
    MQO_TOK_FORMAT_COMPRESS = 5,
    MQO_TOK_VERSION = 6,      // "Ver " digit, any but a line feed, digit
    MQO_TOK_SCENE = 7,
    MQO_TOK_MATERIAL = 8,     // "Material " digits
    MQO_TOK_COL = 9,
    MQO_TOK_DIF = 10,
    MQO_TOK_AMB = 11,
    MQO_TOK_EMI = 12,
    MQO_TOK_SPC = 13,
    MQO_TOK_POWER = 14,
    MQO_TOK_TEX = 15,
    MQO_TOK_OBJECT = 16,      // "Object "
    MQO_TOK_COLOR = 17,
    MQO_TOK_COLOR_TYPE = 18,
    MQO_TOK_SCALE = 19,
    MQO_TOK_ROTATION = 20,
    MQO_TOK_TRANSLATION = 21,
    MQO_TOK_VERTEX = 22,      // "vertex " digits
    MQO_TOK_FACE = 23,        // "face " digits
    MQO_TOK_V = 24,
    MQO_TOK_M = 25,
    MQO_TOK_UV = 26,
    MQO_TOK_EOF = 27,
    MQO_TOK_OPEN_BRACE = 28,
    MQO_TOK_CLOSE_BRACE = 29,
    MQO_TOK_OPEN_PAREN = 30,
    MQO_TOK_CLOSE_PAREN = 31,
    MQO_TOK_NUMBER = 32,      // -? digits, optionally "." and digits
    MQO_TOK_QUOTED = 33,      // a name in double quotes, all on one line
    MQO_TOK_WORD = 34,        // anything else up to a blank or a bracket
};

struct MQOToken {
    int rule;            // an MQOTokenRule
    const char* text;    // points into the scanned buffer
    size_t length;
};

class MQOScanner {
public:
    // The buffer must outlive the scanner.
    MQOScanner(const char* data, size_t size);
    // The next token; rule MQO_TOK_END (length 0) at the end of the input.
    MQOToken Next();

private:
    const unsigned char* data;
    size_t size;
    size_t pos;
};
