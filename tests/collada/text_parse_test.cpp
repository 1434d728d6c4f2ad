// Number lists: the fast list readers against the plain token-by-token readers they replace,
// bit for bit, over generated texts of every token shape (decimal forms, values next to float
// rounding boundaries, junk, overflow, every separator) placed at every position of a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "collada/text_parse.h"

namespace {

// The plain readers: split at separators, then read each token on its own.
namespace reference {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',';
}

template <typename Visit>
void forEachToken(const char* text, Visit&& visit) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        while (*p && isSeparator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        visit(std::string_view(start, static_cast<size_t>(p - start)));
    }
}

float leadingFloat(std::string_view token) {
    const char* first = token.data();
    const char* last = first + token.size();
    bool negative = false;
    if (first != last && *first == '+') {
        ++first;
    } else if (first != last && *first == '-') {
        negative = true;
        ++first;
    }
    if (first != last && (*first == '+' || *first == '-')) return 0;
    float value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<float>::infinity();
        for (const char* p = first; p + 1 < ptr; ++p) {
            if ((*p == 'e' || *p == 'E') && p[1] == '-') value = 0.0f;
        }
    } else if (ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

int32_t leadingInt(std::string_view token) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        return (first != last && *first == '-') ? std::numeric_limits<int32_t>::min()
                                                : std::numeric_limits<int32_t>::max();
    }
    if (ec != std::errc()) return 0;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::vector<float> parseFloatList(const char* text) {
    std::vector<float> values;
    forEachToken(text, [&](std::string_view token) { values.push_back(leadingFloat(token)); });
    return values;
}

std::vector<int32_t> parseIntList(const char* text) {
    std::vector<int32_t> values;
    forEachToken(text, [&](std::string_view token) { values.push_back(leadingInt(token)); });
    return values;
}

}  // namespace reference

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

// Compares both list readers with the reference on `text`; names the first differing token.
void expectSameAsReference(const std::string& text) {
    const std::vector<uint32_t> floats = bitsOf(parseFloatList(text.c_str()));
    const std::vector<uint32_t> expectedFloats = bitsOf(reference::parseFloatList(text.c_str()));
    ASSERT_EQ(floats.size(), expectedFloats.size()) << text;
    std::vector<std::string_view> tokens;
    reference::forEachToken(text.c_str(), [&](std::string_view token) { tokens.push_back(token); });
    for (size_t i = 0; i < floats.size(); ++i) {
        ASSERT_EQ(floats[i], expectedFloats[i]) << "float token \"" << tokens[i] << "\" at " << i;
    }
    const std::vector<int32_t> ints = parseIntList(text.c_str());
    const std::vector<int32_t> expectedInts = reference::parseIntList(text.c_str());
    ASSERT_EQ(ints.size(), expectedInts.size()) << text;
    for (size_t i = 0; i < ints.size(); ++i) {
        ASSERT_EQ(ints[i], expectedInts[i]) << "int token \"" << tokens[i] << "\" at " << i;
    }
    EXPECT_EQ(countTokens(text.c_str()), tokens.size());
}

class TokenMaker {
public:
    explicit TokenMaker(uint64_t seed) : random_(seed) {}

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    std::string digits(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += static_cast<char>('0' + below(10));
        return text;
    }

    // [sign] digits with a point somewhere or nowhere, [exponent], sometimes junk behind.
    std::string decimal() {
        std::string token;
        const size_t sign = below(10);
        if (sign < 3) token += '-';
        if (sign == 3) token += '+';
        const size_t count = 1 + below(25);
        std::string mantissa = digits(count);
        if (chance(30)) mantissa[0] = '0';
        const size_t point = below(count + 2);  // count + 1: no point
        if (point <= count) mantissa.insert(point, ".");
        token += mantissa;
        if (chance(35)) {
            token += chance(50) ? 'e' : 'E';
            const size_t exponentSign = below(3);
            if (exponentSign == 0) token += '-';
            if (exponentSign == 1) token += '+';
            const int exponent = static_cast<int>(below(51));
            if (chance(20)) token += '0';
            token += std::to_string(exponent);
        }
        if (chance(3)) token += junk();
        return token;
    }

    // A random finite float printed the ways exporters print, or a value halfway between
    // two neighbouring floats, or just beside such a value.
    std::string nearRounding() {
        float value;
        do {
            const auto bits = static_cast<uint32_t>(random_());
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        if (chance(50)) {
            const float fraction = std::fabs(value) - std::floor(std::fabs(value));
            value = std::ldexp(fraction, static_cast<int>(below(40)) - 20);
        }
        char text[64];
        switch (below(6)) {
        case 0: std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value)); break;
        case 1: std::snprintf(text, sizeof text, "%.8e", static_cast<double>(value)); break;
        case 2: std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value)); break;
        default: {
            const double next = static_cast<double>(std::nextafter(value, std::numeric_limits<float>::infinity()));
            const double halfway = (static_cast<double>(value) + next) / 2;
            static const char* const kFormats[] = {"%.17g", "%.16g", "%.12g", "%.10g"};
            std::snprintf(text, sizeof text, kFormats[below(4)], halfway);
        }
        }
        return text;
    }

    // Integers halfway between two floats (above 2^24 floats are spaced 2, 4, 8, ...).
    std::string integerHalfway() {
        const int scale = static_cast<int>(below(30));
        const uint64_t spacing = uint64_t{2} << scale;
        const uint64_t base = (uint64_t{1} << (24 + scale)) + spacing * below(uint64_t{1} << 23);
        const int64_t nudge = chance(20) ? static_cast<int64_t>(below(3)) - 1 : 0;
        std::string token = std::to_string(static_cast<int64_t>(base + spacing / 2) + nudge);
        if (chance(30)) {
            // The same value written with a point and an exponent.
            const size_t point = 1 + below(token.size() - 1);
            token = token.substr(0, point) + "." + token.substr(point) + "e" + std::to_string(token.size() - point);
        }
        return chance(30) ? "-" + token : token;
    }

    std::string integer() {
        std::string token;
        const size_t sign = below(10);
        if (sign < 3) token += '-';
        if (sign == 3) token += '+';
        token += digits(1 + below(chance(80) ? 9 : 22));
        if (chance(3)) token += junk();
        return token;
    }

    std::string junk() {
        static const char* const kPieces[] = {"x", "e", "E", ".", "+", "-", "e+", "e-",
                                              "/", ":", "\x80", "..", "0", "a", "\xc3\xa9"};
        return kPieces[below(std::size(kPieces))];
    }

    std::string special() {
        static const char* const kTokens[] = {
            "0", "-0", "+0", "0.0", "-0.0", "00000", ".0", "0.", "-.0", "+.5", "-.5", ".5", "5.", "-5.", ".",
            "-", "+", "+-1", "-+1", "--1", "++1", "1.2.3", "1e5e5", "e5", ".e5", "1.e5", "-1.e-5", "1e", "1e+",
            "1e-", "1E", "inf", "-inf", "+inf", "infinity", "INF", "nan", "-nan", "NaN", "nan(1)", "0x10", "0x1p3",
            "1e38", "3.4028235e38", "3.4028236e38", "3.5e38", "1e39", "-1e39", "1e-37", "1.17549435e-38",
            "1e-38", "1e-40", "1.4e-45", "7e-46", "1e-46", "1e-400", "1e400", "0e999", "0e-999", "0.000e-30",
            "16777216", "16777217", "16777218", "16777219", "33554434", "9007199254740992", "9007199254740993",
            "123456789012345678901234567890", "0.000000000000000000000000000001", "1e0000000000000000005",
            "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999", "-99999999999999999999",
            "999999999", "1000000000", "-999999999", "12345678", "123456789", "-12345678", "000000001",
            "0.29975", "-0.12463", "1.00000", "0.123456789", "1e-05", "-3.5E+02", "12", "1.5e2", "3abc", "x"};
        return kTokens[below(std::size(kTokens))];
    }

    std::string token() {
        switch (below(8)) {
        case 0: return special();
        case 1: return integer();
        case 2: return nearRounding();
        case 3: return integerHalfway();
        default: return decimal();
        }
    }

    std::string separators() {
        static const char kSeparators[] = {' ', '\t', '\n', '\r', '\v', '\f', ','};
        std::string text(1, kSeparators[below(std::size(kSeparators))]);
        while (chance(15)) text += kSeparators[below(std::size(kSeparators))];
        return text;
    }

    // Tokens joined by separator runs, with or without separators at either end.
    std::string text(size_t tokens) {
        std::string text = chance(50) ? separators() : "";
        for (size_t i = 0; i < tokens; ++i) {
            if (i > 0) text += separators();
            text += token();
        }
        if (chance(50)) text += separators();
        return text;
    }

private:
    std::mt19937_64 random_;
};

TEST(TextParse, ListsReadLikeTheTokenByTokenReaders) {
    TokenMaker maker(20261213);
    // Long texts, where most tokens are read in blocks; short ones, read near a text's end.
    for (int i = 0; i < 1000; ++i) expectSameAsReference(maker.text(2000));
    for (int i = 0; i < 20000; ++i) expectSameAsReference(maker.text(maker.below(12)));
}

TEST(TextParse, TokensAtEveryPositionOfATextAndItsBlocks) {
    TokenMaker maker(77);
    // One token behind every number of spaces (any position in a 64-byte block and before
    // the text's end), then again at every distance from the end.
    for (int round = 0; round < 40; ++round) {
        const std::string token = maker.token();
        for (size_t lead = 0; lead < 160; ++lead) {
            expectSameAsReference(std::string(lead, ' ') + token);
            expectSameAsReference(std::string(lead, ' ') + token + " 1 " + token + std::string(lead % 19, ','));
        }
    }
    // Many one-byte tokens: every count lane of the token counter fills up.
    std::string ones;
    for (int i = 0; i < 20000; ++i) ones += i % 7 ? "1 " : "1,";
    expectSameAsReference(ones);
    // The densest texts (one-byte tokens, none behind the last) on both sides of the length up
    // to which lists are read into a buffer that holds half as many values as bytes, plus one.
    for (size_t length : {size_t(262143), size_t(262145)}) {
        std::string dense(length, ' ');
        for (size_t i = 0; i < length; i += 2) dense[i] = '7';
        expectSameAsReference(dense);
    }
    // Tokens of 15, 16, 17, 63, 64 and 65 bytes and longer, inside a long text.
    for (size_t length : {15, 16, 17, 63, 64, 65, 80, 200}) {
        std::string text;
        for (int i = 0; i < 20; ++i) text += "0." + maker.digits(length - 2) + " -" + maker.digits(length - 1) + " ";
        expectSameAsReference(text);
    }
}

TEST(TextParse, ExporterShapesAndTheirNeighbours) {
    // Every five-decimal value in [-1, 1] the way most exporters write it, which covers
    // every halfway-point refusal of the fast path in that range.
    std::string text;
    char token[32];
    for (int i = -100000; i <= 100000; ++i) {
        std::snprintf(token, sizeof token, "%.5f ", i / 100000.0);
        text += token;
    }
    expectSameAsReference(text);
    // Short integers with every digit count and sign.
    text.clear();
    for (int64_t value = 1; value < 100000000000; value = value * 10 + 7) {
        text += std::to_string(value) + " -" + std::to_string(value) + " " + std::to_string(value - 1) + " ";
    }
    expectSameAsReference(text + text + text);
}

TEST(TextParse, TableCases) {
    struct Case {
        const char* text;
        std::vector<float> floats;
        std::vector<int32_t> ints;
    } cases[] = {
        {"1,2 3", {1, 2, 3}, {1, 2, 3}},
        {" \t\r\n1 ,, 2\v\f", {1, 2}, {1, 2}},
        {"1.5e2 -0.25 +7", {150, -0.25f, 7}, {1, 0, 7}},
        {"3abc x .5", {3, 0, 0.5f}, {3, 0, 0}},
        {"16777217 -16777219", {16777216.0f, -16777220.0f}, {16777217, -16777219}},
        {"1e39 1e-46 -1e39", {INFINITY, 0, -INFINITY}, {1, 1, -1}},
        {"0.29975 -0.12463 1.00000 1e-05 -3.5E+02", {0.29975f, -0.12463f, 1.0f, 1e-05f, -350.0f}, {0, 0, 1, 1, -3}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        // Alone, and inside a long text where the block reader takes them.
        const std::string padded = std::string(100, ' ') + c.text + std::string(100, ' ');
        for (const std::string& text : {std::string(c.text), padded}) {
            EXPECT_EQ(parseFloatList(text.c_str()), c.floats) << text;
            EXPECT_EQ(parseIntList(text.c_str()), c.ints) << text;
        }
    }
    EXPECT_TRUE(parseFloatList(nullptr).empty());
    EXPECT_TRUE(parseIntList(nullptr).empty());
    EXPECT_TRUE(std::signbit(parseFloatList("-0")[0]));
    EXPECT_TRUE(std::signbit(parseFloatList((std::string(80, ' ') + "-0.0 1").c_str())[0]));
}

// A list text handed to the list readers in parts of the lengths `partLength()` gives.
template <typename T, typename PartLength>
std::vector<T> readInParts(ListTextReader<T>& reader, const std::string& text, PartLength&& partLength) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = std::min(text.size() - at, partLength());
        // A copy without a null behind it, as the XML parser's parts come.
        const std::vector<char> part(text.begin() + static_cast<std::ptrdiff_t>(at),
                                     text.begin() + static_cast<std::ptrdiff_t>(at + length));
        reader.add(part.data(), part.size());
        at += length;
    }
    return reader.finish();
}

// Both readers, fed `text` in parts, read what the whole-text readers read.
template <typename PartLength>
void expectPartsReadLikeTheWhole(ListTextReader<float>& floats, ListTextReader<int32_t>& ints, const std::string& text,
                                 PartLength&& partLength) {
    ASSERT_EQ(bitsOf(readInParts(floats, text, partLength)), bitsOf(parseFloatList(text.c_str())))
        << text.substr(0, 200);
    ASSERT_EQ(readInParts(ints, text, partLength), parseIntList(text.c_str())) << text.substr(0, 200);
}

TEST(TextParse, ListsReadInPartsLikeTheWholeText) {
    TokenMaker maker(1414);
    // One reader pair for every text: what finish() leaves behind must not leak into the next.
    ListTextReader<float> floats;
    ListTextReader<int32_t> ints;
    // Short texts cut at every position, in one-byte parts, and whole.
    for (int i = 0; i < 300; ++i) {
        const std::string text = maker.text(maker.below(6));
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            size_t part = 0;
            expectPartsReadLikeTheWhole(floats, ints, text, [&] { return part++ == 0 && cut > 0 ? cut : text.size(); });
        }
        expectPartsReadLikeTheWhole(floats, ints, text, [] { return size_t{1}; });
    }
    // Long texts in parts of random lengths, a few bytes to several blocks.
    for (int i = 0; i < 100; ++i) {
        const std::string text = maker.text(3000);
        expectPartsReadLikeTheWhole(floats, ints, text, [&] { return 1 + maker.below(maker.chance(50) ? 24 : 9000); });
    }
}

TEST(TextParse, LongTokensReadInPartsLikeTheWholeText) {
    TokenMaker maker(99);
    const std::string zeros(20000, '0');
    const std::string digits = maker.digits(20000);
    const std::string junk(30000, 'x');
    // Tokens beyond the length at which a cut token is looked at again: numbers that end
    // early, runs of leading zeros (shortened), runs of digits (kept whole), exponents and
    // endings placed across that length.
    std::vector<std::string> tokens = {
        "12" + junk, "-" + junk, "+-5" + junk, "1e" + junk, "1e-" + junk, "inf" + junk, "infinity" + junk,
        "nan(" + junk, "nan(" + junk + ")", "nan(" + junk + ")5", "-nan(" + junk + " 1",
        zeros, "-" + zeros, "+-" + zeros + "7", "--" + zeros, zeros + "5", "-" + zeros + ".5e3", zeros + "1" + zeros,
        zeros + "12345678901234567890", "+" + zeros + "x", "." + zeros + "1", "0." + zeros + "1",
        "1" + zeros + "e-19990", "1" + zeros + "e-" + zeros + "19990", "1" + zeros, "-9" + zeros, digits,
        digits + "." + digits + "e-20000", "0." + zeros + "1e" + std::to_string(20005), "1." + zeros + "1",
    };
    for (size_t at : {4080, 4090, 4093, 4094, 4095, 4096, 4097, 8191, 8192}) {
        for (const char* ending : {"e5", "e-5", "e+", "e", ".5", "inf", "x", "5"}) {
            tokens.push_back(std::string(at - 1, '1').insert(0, "0") + ending + junk);
            tokens.push_back(std::string(at, '0') + ending);
        }
    }
    ListTextReader<float> floats;
    ListTextReader<int32_t> ints;
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token.substr(0, 12) + "... (" + std::to_string(token.size()) + " bytes) ..." +
                     token.substr(token.size() - std::min<size_t>(token.size(), 12)));
        const std::string text = "1 " + token + " 2 " + token;
        for (size_t most : {1, 7, 100, 4096, 50000}) {
            expectPartsReadLikeTheWhole(floats, ints, text, [&] { return 1 + maker.below(most); });
        }
    }
}

TEST(TextParse, EndlessTokensKeepLittle) {
    // Junk behind a number, or leading zeros, fed a megabyte at a time in small parts: the
    // value is known early, so the reader keeps only the bytes since its last look.
    for (const std::string& head : {std::string("12x"), std::string("-0"), std::string("0")}) {
        const char fill = head == "12x" ? 'y' : '0';
        ListTextReader<float> floats;
        ListTextReader<int32_t> ints;
        floats.add(head.data(), head.size());
        ints.add(head.data(), head.size());
        const std::string part(1000, fill);
        for (int i = 0; i < 1000; ++i) {
            floats.add(part.data(), part.size());
            ints.add(part.data(), part.size());
            ASSERT_LE(floats.keptBytes(), 8192u) << head;
            ASSERT_LE(ints.keptBytes(), 8192u) << head;
        }
        floats.add(" 3", 2);
        ints.add(" 3", 2);
        const float value = head == "12x" ? 12.0f : 0.0f;
        EXPECT_EQ(floats.finish(), (std::vector<float>{value, 3.0f})) << head;
        EXPECT_EQ(ints.finish(), (std::vector<int32_t>{static_cast<int32_t>(value), 3})) << head;
    }
}

}  // namespace
