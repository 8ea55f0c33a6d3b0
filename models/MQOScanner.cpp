#include "models/MQOScanner.h"

#include <cstring>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes that end a word: blanks, line feeds and the four brackets.
bool EndsWord(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '(' ||
           c == ')';
}

enum MatchKind {
    LITERAL,          // exactly `text`
    LITERAL_DIGITS,   // `text`, then one or more digits
    VERSION,          // `text`, a digit, any byte but a line feed, a digit
};

struct KeywordRule {
    int rule;
    MatchKind kind;
    const char* text;
};

// Every rule made of fixed text, by rule number.
const KeywordRule kKeywords[] = {
    {MQO_TOK_HEADER, LITERAL, "Metasequoia Document"},
    {MQO_TOK_FORMAT_TEXT, LITERAL, "Format Text"},
    {MQO_TOK_FORMAT_COMPRESS, LITERAL, "Format Compress"},
    {MQO_TOK_VERSION, VERSION, "Ver "},
    {MQO_TOK_SCENE, LITERAL, "Scene"},
    {MQO_TOK_MATERIAL, LITERAL_DIGITS, "Material "},
    {MQO_TOK_COL, LITERAL, "col"},
    {MQO_TOK_DIF, LITERAL, "dif"},
    {MQO_TOK_AMB, LITERAL, "amb"},
    {MQO_TOK_EMI, LITERAL, "emi"},
    {MQO_TOK_SPC, LITERAL, "spc"},
    {MQO_TOK_POWER, LITERAL, "power"},
    {MQO_TOK_TEX, LITERAL, "tex"},
    {MQO_TOK_OBJECT, LITERAL, "Object "},
    {MQO_TOK_COLOR, LITERAL, "color"},
    {MQO_TOK_COLOR_TYPE, LITERAL, "color_type"},
    {MQO_TOK_SCALE, LITERAL, "scale"},
    {MQO_TOK_ROTATION, LITERAL, "rotation"},
    {MQO_TOK_TRANSLATION, LITERAL, "translation"},
    {MQO_TOK_VERTEX, LITERAL_DIGITS, "vertex "},
    {MQO_TOK_FACE, LITERAL_DIGITS, "face "},
    {MQO_TOK_V, LITERAL, "V"},
    {MQO_TOK_M, LITERAL, "M"},
    {MQO_TOK_UV, LITERAL, "UV"},
    {MQO_TOK_EOF, LITERAL, "Eof"},
};

}  // namespace

MQOScanner::MQOScanner(const char* text, size_t length)
    : data(reinterpret_cast<const unsigned char*>(text)), size(length), pos(0) {}

MQOToken MQOScanner::Next() {
    const unsigned char* p = data + pos;
    const size_t left = size - pos;
    if (left == 0) return MQOToken{MQO_TOK_END, reinterpret_cast<const char*>(p), 0};

    int bestRule = 0;
    size_t bestLength = 0;
    // Rules are tried in order and only a strictly longer match replaces the
    // best, so the first listed wins a tie.
    auto offer = [&](int rule, size_t length) {
        if (length > bestLength) {
            bestRule = rule;
            bestLength = length;
        }
    };

    size_t n = 0;
    while (n < left && (p[n] == ' ' || p[n] == '\t' || p[n] == '\r')) ++n;
    offer(MQO_TOK_BLANKS, n);
    n = 0;
    while (n < left && p[n] == '\n') ++n;
    offer(MQO_TOK_LINEEND, n);

    // Only the keywords that begin with this byte can match.
    for (const KeywordRule& k : kKeywords) {
        if (k.text[0] != p[0]) continue;
        size_t t = std::strlen(k.text);
        if (t > left || std::memcmp(p, k.text, t) != 0) continue;
        if (k.kind == LITERAL) {
            offer(k.rule, t);
        } else if (k.kind == LITERAL_DIGITS) {
            n = t;
            while (n < left && IsDigit(p[n])) ++n;
            if (n > t) offer(k.rule, n);
        } else if (t + 3 <= left && IsDigit(p[t]) && p[t + 1] != '\n' && IsDigit(p[t + 2])) {
            offer(k.rule, t + 3);
        }
    }

    switch (p[0]) {
        case '{': offer(MQO_TOK_OPEN_BRACE, 1); break;
        case '}': offer(MQO_TOK_CLOSE_BRACE, 1); break;
        case '(': offer(MQO_TOK_OPEN_PAREN, 1); break;
        case ')': offer(MQO_TOK_CLOSE_PAREN, 1); break;
        default: break;
    }

    // Number: an optional "-", digits, optionally "." and more digits.
    n = (p[0] == '-') ? 1 : 0;
    size_t digitsStart = n;
    while (n < left && IsDigit(p[n])) ++n;
    if (n > digitsStart) {
        if (n < left && p[n] == '.') {
            ++n;
            while (n < left && IsDigit(p[n])) ++n;
        }
        offer(MQO_TOK_NUMBER, n);
    }

    // Quoted name: every byte up to the closing quote on the same line. The
    // modeller writes names in Shift-JIS or UTF-8 and with any punctuation;
    // a Shift-JIS second byte may be a brace, which must not open a chunk.
    if (p[0] == '"') {
        n = 1;
        while (n < left && p[n] != '"' && p[n] != '\n') ++n;
        if (n < left && p[n] == '"') offer(MQO_TOK_QUOTED, n + 1);
    }

    n = 0;
    while (n < left && !EndsWord(p[n])) ++n;
    offer(MQO_TOK_WORD, n);

    pos += bestLength;
    return MQOToken{bestRule, reinterpret_cast<const char*>(p), bestLength};
}
