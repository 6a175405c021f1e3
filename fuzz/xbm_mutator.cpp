// A mutator that edits XBM text by its tokens rather than its bytes: numbers
// in every base and size, separators, comments, line ends, the declaration's
// words, the define lines, and lines and numbers at the reader's limits.
// Byte mutations alone rarely keep a file well-formed enough to reach the
// line reader's cuts and the row decoder's fast steps; these edits do.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct Random {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
    template <size_t N> const char* pick(const char* const (&words)[N]) {
        return words[below(N)];
    }
};

enum TokenKind { NUMBER, WORD, BLANKS, LINE_END, COMMENT, OTHER };

struct Token {
    size_t at;
    size_t length;
    TokenKind kind;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || isDigit(c);
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::vector<Token> tokenise(const std::string& s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        TokenKind kind = OTHER;
        const char c = s[i];
        if (isDigit(c) || ((c == '-' || c == '+') && i + 1 < s.size() && isDigit(s[i + 1]))) {
            kind = NUMBER;
            ++i;
            if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) ++i;
            while (i < s.size() && isHexDigit(s[i]))
                ++i;
        } else if (isWordChar(c)) {
            kind = WORD;
            while (i < s.size() && isWordChar(s[i]))
                ++i;
        } else if (c == ' ' || c == '\t') {
            kind = BLANKS;
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
                ++i;
        } else if (c == '\n' || c == '\r') {
            kind = LINE_END;
            ++i;
            if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            kind = COMMENT;
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else {
            ++i;
        }
        tokens.push_back({start, i - start, kind});
    }
    return tokens;
}

// A literal as files and hostile inputs hold them.
std::string number(Random* r) {
    static const char* const edges[] = {
        "0",           "0x",          "0X",           "0xg",          "00",
        "0x0",         "0xff",        "0xFF",         "0x100",        "0xffff",
        "0x10000",     "0x7fffffff",  "0x80000000",   "0xffffffff",   "0x100000000",
        "0x100000008", "040000000010", "037777777777", "4294967295",  "4294967296",
        "-4294967296", "2147483647",  "2147483648",   "-2147483648",  "-2147483649",
        "-1",          "08",          "09",           "1x12",         "0x00000001",
        "99999999999999999999",
    };
    char text[48];
    switch (r->below(6)) {
    case 0: return r->pick(edges);
    case 1: { // hex of one to ten digits, either case
        const int digits = 1 + static_cast<int>(r->below(10));
        std::string s = r->below(4) == 0 ? "0X" : "0x";
        const char* set = r->below(2) == 0 ? "0123456789abcdef" : "0123456789ABCDEF";
        for (int k = 0; k < digits; ++k)
            s += set[r->below(16)];
        return s;
    }
    case 2:
        snprintf(text, sizeof text, "%u", r->next() >> r->below(32));
        return text;
    case 3:
        snprintf(text, sizeof text, "0%o", r->next() >> r->below(32));
        return text;
    case 4:
        snprintf(text, sizeof text, "-%u", r->next() >> r->below(32));
        return text;
    default: { // a long run of digits
        std::string s = r->below(2) == 0 ? "0x" : "";
        s.append(1 + r->below(300), static_cast<char>('0' + r->below(10)));
        return s;
    }
    }
}

const char* const SEPARATORS[] = {",", ", ", " ,", " , ", ",,", " ", "", ",\n", ", \n",
                                  "\t,", ",\r\n", ",\r", " ,\n", "};", "}", "{"};
const char* const LINE_ENDS[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", " \n", "\t\n"};
const char* const WORDS[] = {"static", "unsigned", "char", "short", "int", "long",
                             "const", "_bits", "_bits[]", "_width", "_height", "#define",
                             "#definet", "SECTION", "999", "x_bits", "a_bits[] = {",
                             "static unsigned char", "static short", "="};
const char* const COMMENTS[] = {"/* , */", "/**/", "/* 0x12, */", "/*", "*/", "/* { */"};
const char* const DEFINES[] = {
    "#define a_width 8\n",  "#define a_height 1\n", "#define a_width 16\n",
    "#define a_width 0\n",  "#definet i\n",         "#define _width 8\n",
    "#define a_width\n",    "#define\n",            "#define a_x_width 9\n",
    "#define a_width -1\n", "#define a_height 2147483647\n", "#define a_width 0x10 /* c */\n",
};

// A whole file of one style, for an input that holds no XBM yet.
std::string structured(Random* r) {
    const uint32_t width = 1 + r->below(40);
    const uint32_t height = 1 + r->below(6);
    const bool sixteen = r->below(3) == 0;
    std::string s = "#define a_width " + std::to_string(width) + LINE_ENDS[r->below(3)] +
                    "#define a_height " + std::to_string(height) + LINE_ENDS[r->below(3)] +
                    (sixteen ? "static short a_bits[] = {" : "static unsigned char a_bits[] = {");
    const uint32_t rowLength = (width + 7) / 8;
    const uint32_t items = height * (sixteen ? (rowLength + 1) / 2 : rowLength);
    const uint32_t perLine = 1 + r->below(40);
    char item[16];
    for (uint32_t k = 0; k < items; ++k) {
        if (k % perLine == 0) s += LINE_ENDS[r->below(3)];
        snprintf(item, sizeof item, r->below(2) == 0 ? " 0x%02x ," : " 0x%02x,",
                 sixteen ? r->below(0x10000) : r->below(0x100));
        s += item;
    }
    return s + " };\n";
}

// One edit of the token at index t.
void edit(std::string* s, const std::vector<Token>& tokens, Random* r) {
    const Token& t = tokens[r->below(static_cast<uint32_t>(tokens.size()))];
    const std::string original = s->substr(t.at, t.length);
    switch (r->below(11)) {
    case 0: // another literal in place of a number, or beside anything else
        if (t.kind == NUMBER) {
            s->replace(t.at, t.length, number(r));
        } else {
            s->insert(t.at, number(r));
        }
        break;
    case 1: s->insert(t.at + t.length, r->pick(SEPARATORS)); break;
    case 2: // a line end of another kind, or a new one
        if (t.kind == LINE_END) {
            s->replace(t.at, t.length, r->pick(LINE_ENDS));
        } else {
            s->insert(t.at, r->pick(LINE_ENDS));
        }
        break;
    case 3: s->insert(t.at, r->pick(COMMENTS)); break;
    case 4:
        if (t.kind == WORD) {
            s->replace(t.at, t.length, r->pick(WORDS));
        } else {
            s->insert(t.at, r->pick(WORDS));
        }
        break;
    case 5: { // a define line at the start of a line
        size_t at = s->rfind('\n', t.at);
        at = at == std::string::npos ? 0 : at + 1;
        s->insert(at, r->pick(DEFINES));
        break;
    }
    case 6: s->erase(t.at, t.length); break;
    case 7: { // the token again, up to the line reader's 255 bytes and past them
        const size_t times = 1 + r->below(300 / (t.length + 1) + 1);
        std::string run;
        for (size_t k = 0; k < times; ++k)
            run += original;
        s->insert(t.at, run);
        break;
    }
    case 8: { // a line of exactly the reader's limit, give or take one
        const size_t length = 252 + r->below(6);
        std::string line(length, ' ');
        for (size_t k = 0; k + 6 <= length; k += 6)
            memcpy(&line[k], r->below(2) == 0 ? "0x5a, " : " 0x5a,", 6);
        s->insert(t.at, line);
        break;
    }
    case 9: // blanks and tabs
        s->insert(t.at, r->below(2) == 0 ? std::string(1 + r->below(20), ' ') : "\t");
        break;
    default: { // swap with another token
        const Token& u = tokens[r->below(static_cast<uint32_t>(tokens.size()))];
        if (u.at > t.at + t.length) {
            const std::string other = s->substr(u.at, u.length);
            s->replace(u.at, u.length, original);
            s->replace(t.at, t.length, other);
        }
        break;
    }
    }
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    Random r = {seed | 1u};
    // Half the time the plain byte mutations, with the dictionary and the
    // comparisons libFuzzer traces, which find what no token edit would.
    if (r.below(2) == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::string s(reinterpret_cast<const char*>(data), size);
    // Large inputs run slowly and grow no further: cut a span out instead.
    if (s.size() > 2048 && r.below(2) == 0) {
        const size_t at = r.below(static_cast<uint32_t>(s.size()));
        s.erase(at, 1 + r.below(static_cast<uint32_t>(s.size() - at)));
    }
    if (s.find('{') == std::string::npos && r.below(2) == 0) s = structured(&r) + s;
    const int edits = 1 + static_cast<int>(r.below(3));
    for (int k = 0; k < edits; ++k) {
        const std::vector<Token> tokens = tokenise(s);
        if (tokens.empty()) {
            s = structured(&r);
            continue;
        }
        edit(&s, tokens, &r);
    }
    const size_t n = s.size() < maxSize ? s.size() : maxSize;
    memcpy(data, s.data(), n);
    return n;
}
