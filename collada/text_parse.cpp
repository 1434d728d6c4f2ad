#include "collada/text_parse.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define MW_TEXT_SSE2 1
#endif

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a token may end: at a separator or at the terminating null.
constexpr auto kTokenEnds = [] {
    std::array<bool, 256> table = kListSeparators;
    table[0] = true;
    return table;
}();

bool isTokenEnd(char c) { return kTokenEnds[static_cast<unsigned char>(c)]; }

// Index of the lowest set bit of a nonzero mask (std::countr_zero also handles zero, with a
// test the loops below need not pay for).
unsigned lowestSetBit(uint64_t mask) {
    assert(mask != 0);
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

// 0 to 9 for a digit, above 9 for anything else.
unsigned digitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'}; }

// ---------------------------------------------------------------------------------------------
// Number tokens are read by the general functions leadingFloat and leadingInt. Long number
// lists take a faster road for the token forms exporters write, which yields exactly what the
// general functions yield and hands every other token to them.

// Eight digits less '0' (each byte 0 to 9) as loaded from text on a little-endian machine,
// the first, most significant digit in the lowest byte: pairs, quads, then the octet.
[[gnu::always_inline]] inline uint64_t eightDigitValue(uint64_t digits) {
    digits = (digits * 2561) >> 8;
    digits = ((digits & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((digits & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// Bytes before the first non-digit neither borrow nor carry, so the lowest byte flagged
// here is exactly the first non-digit (bytes after it may be flagged or not). Takes the
// eight bytes less '0' in each byte.
[[gnu::always_inline]] inline uint64_t nonDigitBytes(uint64_t lessZero) {
    return (lessZero | (lessZero + 0x7676767676767676ull)) & 0x8080808080808080ull;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The leading decimal digits of eight bytes: how many there are (0 to 8) and their value.
struct DigitRun {
    unsigned count;
    uint64_t value;
};

// Reads eight bytes at once; the caller guarantees that all eight are readable.
[[gnu::always_inline]] inline DigitRun eightDigits(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const uint64_t lessZero = word - 0x3030303030303030ull;
    const uint64_t nonDigit = nonDigitBytes(lessZero);
    const unsigned count = nonDigit ? lowestSetBit(nonDigit) / 8 : 8;
    if (count == 0) return {0, 0};
    // Zeros in front of the digits; whatever followed them is shifted out.
    return {count, eightDigitValue(lessZero << (8 * (8 - count)))};
}

constexpr uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,       100000,       1000000,
                                     10000000, 100000000, 1000000000, 10000000000, 100000000000, 1000000000000,
                                     10000000000000, 100000000000000, 1000000000000000, 10000000000000000,
                                     100000000000000000, 1000000000000000000, 10000000000000000000ull};

// Significant digits that fit a uint64 whatever they are.
constexpr int kMaxDigits = 19;

// 1e-37 to 1e22 as doubles, each with its negation: the non-negative powers are exact
// (5^22 < 2^53), the negative ones correctly rounded, so within half a unit in the last
// place. A negative number is scaled by the negated power, which keeps -0 as -0.
constexpr int kSmallestPowerOfTen = -37;
constexpr int kLargestPowerOfTen = 22;
constexpr int kPowerCount = kLargestPowerOfTen - kSmallestPowerOfTen + 1;
constexpr double kSignedPowersOfTen[kPowerCount][2] = {
    {1e-37, -1e-37}, {1e-36, -1e-36}, {1e-35, -1e-35}, {1e-34, -1e-34}, {1e-33, -1e-33},
    {1e-32, -1e-32}, {1e-31, -1e-31}, {1e-30, -1e-30}, {1e-29, -1e-29}, {1e-28, -1e-28},
    {1e-27, -1e-27}, {1e-26, -1e-26}, {1e-25, -1e-25}, {1e-24, -1e-24}, {1e-23, -1e-23},
    {1e-22, -1e-22}, {1e-21, -1e-21}, {1e-20, -1e-20}, {1e-19, -1e-19}, {1e-18, -1e-18},
    {1e-17, -1e-17}, {1e-16, -1e-16}, {1e-15, -1e-15}, {1e-14, -1e-14}, {1e-13, -1e-13},
    {1e-12, -1e-12}, {1e-11, -1e-11}, {1e-10, -1e-10}, {1e-9, -1e-9}, {1e-8, -1e-8},
    {1e-7, -1e-7}, {1e-6, -1e-6}, {1e-5, -1e-5}, {1e-4, -1e-4}, {1e-3, -1e-3},
    {1e-2, -1e-2}, {1e-1, -1e-1}, {1e0, -1e0}, {1e1, -1e1}, {1e2, -1e2},
    {1e3, -1e3}, {1e4, -1e4}, {1e5, -1e5}, {1e6, -1e6}, {1e7, -1e7},
    {1e8, -1e8}, {1e9, -1e9}, {1e10, -1e10}, {1e11, -1e11}, {1e12, -1e12},
    {1e13, -1e13}, {1e14, -1e14}, {1e15, -1e15}, {1e16, -1e16}, {1e17, -1e17},
    {1e18, -1e18}, {1e19, -1e19}, {1e20, -1e20}, {1e21, -1e21}, {1e22, -1e22}};

bool isTabledPower(int exponent) { return exponent >= kSmallestPowerOfTen && exponent <= kLargestPowerOfTen; }

// Values below this are integers that a double holds exactly.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// The float nearest to mantissa * 10^exponent, negated when `negative` (ties to even), as
// the general reader finds it, when that can be had cheaply and surely; false otherwise.
// Takes an integer mantissa below 2^53 and an exponent with isTabledPower.
//
// The double d = m * 10^q (m exact, 10^q within half an ulp, one rounding of the product)
// lies within two double ulps of the exact value x. Rounding d to float gives the float
// nearest to x unless a rounding boundary, a value halfway between two floats, lies between
// x and d. Halfway points are the doubles whose 29 low fraction bits are 1 followed by 28
// zeros, so a d more than a few ulps away from that pattern rounds exactly like x; the rest,
// about one value in 2^26, is refused. A nonzero x lies between 1e-37 and 1e38, inside the
// normal range of both types, where this bit layout holds.
[[gnu::always_inline]] inline bool nearestFloat(double mantissa, int exponent, bool negative, float& out) {
    const double approximate = mantissa * kSignedPowersOfTen[exponent - kSmallestPowerOfTen][negative];
    constexpr uint64_t kHalfway = 0x10000000u, kMargin = 4;
    if (((std::bit_cast<uint64_t>(approximate) & 0x1FFFFFFFu) - (kHalfway - kMargin)) <= 2 * kMargin) return false;
    out = static_cast<float>(approximate);
    return true;
}

// Appends the digits at `p` to `value`, counting them in `count`. Returns the first byte
// after them, or null when the total would exceed kMaxDigits. `end` is the terminating null.
[[gnu::always_inline]] inline const char* appendDigits(const char* p, const char* end, uint64_t& value, int& count) {
    if constexpr (kLittleEndian) {
        while (end - p >= 8) {
            const DigitRun run = eightDigits(p);
            if (count + static_cast<int>(run.count) > kMaxDigits) return nullptr;
            value = value * kPowersOfTen[run.count] + run.value;
            count += static_cast<int>(run.count);
            p += run.count;
            if (run.count < 8) return p;
        }
    }
    for (unsigned digit; (digit = digitValue(*p)) <= 9; ++p) {
        if (++count > kMaxDigits) return nullptr;
        value = value * 10 + digit;
    }
    return p;
}

// Reads the exponent digits [p, tokenEnd) after an 'e' or 'E': an optional sign and at
// least one digit. False for anything else. Large exponents are clamped (they fail the
// range test later).
[[gnu::always_inline]] inline bool readExponent(const char* p, const char* tokenEnd, int& exponent) {
    const bool negative = *p == '-';
    p += negative | (*p == '+');
    if (p == tokenEnd) return false;
    int written = 0;
    for (; p != tokenEnd; ++p) {
        const unsigned digit = digitValue(*p);
        if (digit > 9) return false;
        if (written < 100000) written = written * 10 + static_cast<int>(digit);
    }
    exponent = negative ? -written : written;
    return true;
}

// Reads the float token [p, tokenEnd) when it has the common form
// [+-]digits[.digits][(e|E)[+-]digits] (at least one mantissa digit) and nearestFloat can
// round it; false otherwise. `end` is the terminating null of the text.
[[gnu::always_inline]] inline bool readCommonFloat(const char* p, const char* tokenEnd, const char* end, float& out) {
    // Branch-free sign: exporters mix signs at random.
    const bool negative = *p == '-';
    p += negative | (*p == '+');
    uint64_t mantissa = 0;
    int digits = 0;
    p = appendDigits(p, end, mantissa, digits);
    if (!p) return false;
    int exponent = 0;
    if (*p == '.') {
        const int integerDigits = digits;
        p = appendDigits(p + 1, end, mantissa, digits);
        if (!p) return false;
        exponent = integerDigits - digits;
    }
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        int written = 0;
        if (!readExponent(p + 1, tokenEnd, written)) return false;
        exponent += written;
        p = tokenEnd;
    }
    return p == tokenEnd && mantissa < (uint64_t{1} << 53) && isTabledPower(exponent) &&
           nearestFloat(static_cast<double>(mantissa), exponent, negative, out);
}

// Reads the integer token [p, tokenEnd) when it is an optional minus and one to nine
// digits (which cannot overflow); false otherwise.
[[gnu::always_inline]] inline bool readCommonInt(const char* p, const char* tokenEnd, int32_t& out) {
    const bool negative = *p == '-';
    p += negative;
    const auto digits = tokenEnd - p;
    if (digits < 1 || digits > 9) return false;
    int32_t value = 0;
    for (; p != tokenEnd; ++p) {
        const unsigned digit = digitValue(*p);
        if (digit > 9) return false;
        value = value * 10 + static_cast<int32_t>(digit);
    }
    out = negative ? -value : value;
    return true;
}

#if defined(MW_TEXT_SSE2)
// 0xFF for each of the 16 bytes at `p` that is a list separator, 0 for the others.
[[gnu::always_inline]] inline __m128i separatorBytes16(const char* p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Tab to carriage return is one range; bytes from 0x80 compare negative and fall outside.
    const __m128i separator =
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8(',')));
    return _mm_or_si128(separator, _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('\t' - 1)),
                                                 _mm_cmplt_epi8(c, _mm_set1_epi8('\r' + 1))));
}

// Bit i set when byte i of the 16 at `p` is a list separator.
[[gnu::always_inline]] inline unsigned separatorMask16(const char* p) {
    return static_cast<unsigned>(_mm_movemask_epi8(separatorBytes16(p)));
}

// Sixteen set bytes, then sixteen clear ones: the 16 bytes from kPrefixBytes + 16 - n set
// exactly their first n bytes.
alignas(64) constexpr unsigned char kPrefixBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

[[gnu::always_inline]] inline __m128i firstBytes(unsigned n) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPrefixBytes + 16 - n));
}

// Sixteen digits (bytes 0 to 9, the first the most significant) as a double: pairs, then
// quads and octets by multiply-add, then the two octets joined. The result is the exact
// integer when it is below kExactIntegerLimit (both steps are then exact), and at least that
// limit otherwise.
[[gnu::always_inline]] inline double sixteenDigitValue(__m128i digits) {
    const __m128i tens = _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10));
    const __m128i pairs = _mm_add_epi16(tens, _mm_srli_epi16(digits, 8));
    const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32((1 << 16) | 100));
    const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_set1_epi32((1 << 16) | 10000));
    const __m128d halves = _mm_cvtepi32_pd(octets);
    return _mm_cvtsd_f64(_mm_add_sd(_mm_mul_sd(halves, _mm_set_sd(1e8)), _mm_unpackhi_pd(halves, halves)));
}

// Per byte: bit 0 for a sign, bit 1 for a minus.
constexpr auto kSigns = [] {
    std::array<unsigned char, 256> table{};
    table['+'] = 1;
    table['-'] = 3;
    return table;
}();

// The classes of the 16 bytes at a token, as bit masks (bit i for byte i).
struct ByteClasses {
    __m128i bytes;
    // Below '0': the sign, the dot and bytes that are never part of a number (bytes from
    // 0x80 compare negative, so they count as below too). Above '9': the exponent mark and
    // more bytes that are never part of a number.
    unsigned below;
    unsigned above;
    unsigned dots;
};

[[gnu::always_inline]] inline ByteClasses classify16(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {bytes, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8('0')))),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('9')))),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))))};
}

// Reads the mantissa [p, p + mantissaEnd) (bits `mantissaBits`) of a float token,
// [+-]digits[.digits], scaled by 10^exponent, when nearestFloat can round it; false
// otherwise. The mantissa's digits, the dot closed up and the sign read as a leading zero,
// fill the register from the front and the bytes behind them are zeroed, so that it holds
// the mantissa times 10^(16 - mantissaEnd) as sixteen digits.
[[gnu::always_inline]] inline bool readMantissa16(const char* p, const ByteClasses& classes, unsigned mantissaEnd,
                                                  unsigned mantissaBits, int exponent, float& out) {
    const unsigned signBits = kSigns[static_cast<unsigned char>(p[0])];
    const unsigned sign = signBits & 1u;
    const unsigned dot = classes.dots & mantissaBits;
    const unsigned hasDot = dot != 0;
    // Digits only, besides a leading sign and at most one dot, and at least one digit.
    if ((classes.above & mantissaBits) != 0 || (classes.below & mantissaBits) != (dot | sign) ||
        (dot & (dot - 1)) != 0 || mantissaEnd <= sign + hasDot) {
        return false;
    }
    // Saturating: the sign and the dot read as zeros.
    __m128i digits = _mm_subs_epu8(classes.bytes, _mm_set1_epi8('0'));
    // Bytes up to and with the dot move one on (none without a dot).
    const auto throughDot = static_cast<unsigned>(std::bit_width(dot));
    const __m128i moved = firstBytes(throughDot);
    digits = _mm_or_si128(_mm_and_si128(moved, _mm_slli_si128(digits, 1)), _mm_andnot_si128(moved, digits));
    digits = _mm_and_si128(digits, firstBytes(mantissaEnd));
    const unsigned fractionDigits = dot != 0 ? mantissaEnd - throughDot : 0;
    exponent += static_cast<int>(mantissaEnd) - 16 - static_cast<int>(fractionDigits);
    if (!isTabledPower(exponent)) return false;
    const double mantissa = sixteenDigitValue(digits);
    return mantissa < kExactIntegerLimit && nearestFloat(mantissa, exponent, (signBits >> 1) != 0, out);
}

// readCommonFloat for a token with an exponent mark; see readCommonFloat16.
[[gnu::noinline]] bool readExponentFloat16(const char* p, unsigned length, float& out) {
    const ByteClasses classes = classify16(p);
    const unsigned tokenBits = (1u << length) - 1;
    const auto marks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(classes.bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));
    const auto mantissaEnd = static_cast<unsigned>(std::countr_zero((marks & tokenBits) | (1u << length)));
    int exponent = 0;
    return mantissaEnd != length && readExponent(p + mantissaEnd + 1, p + length, exponent) &&
           readMantissa16(p, classes, mantissaEnd, (1u << mantissaEnd) - 1, exponent, out);
}

// readCommonFloat for a token of `length` (1 to 15) bytes at `p` with 16 bytes readable
// there: the whole token is checked and read in one 16-byte register, without a loop per
// digit.
[[gnu::always_inline]] inline bool readCommonFloat16(const char* p, unsigned length, float& out) {
    const ByteClasses classes = classify16(p);
    const unsigned tokenBits = (1u << length) - 1;
    if ((classes.above & tokenBits) != 0) return readExponentFloat16(p, length, out);
    return readMantissa16(p, classes, length, tokenBits, 0, out);
}

// readCommonInt for a token of `length` (1 to 15) bytes at `p` with 16 bytes readable there;
// up to eight digits are checked and read at once, nine go through readCommonInt.
[[gnu::always_inline]] inline bool readCommonInt16(const char* p, unsigned length, int32_t& out) {
    const bool negative = p[0] == '-';
    const unsigned count = length - negative;
    if (count - 1 >= 8) return readCommonInt(p, p + length, out);
    uint64_t word;
    std::memcpy(&word, p + negative, sizeof word);
    const uint64_t lessZero = word - 0x3030303030303030ull;
    if ((nonDigitBytes(lessZero) & (~uint64_t{0} >> (64 - 8 * count))) != 0) return false;
    const auto value = static_cast<int32_t>(eightDigitValue(lessZero << (64 - 8 * count)));
    out = negative ? -value : value;
    return true;
}
#endif

// Counts the tokens of `length` bytes of text.
size_t countTokens(const char* text, size_t length) {
    // A token starts wherever a non-separator follows a separator or the start of the text.
    // This pass sizes every number list of a document, so it runs over 16 bytes at a time
    // where the processor allows, with the starts summed per byte lane and the lanes added
    // up before any of them can overflow.
    size_t n = 0;
    unsigned previousSeparator = 1;
    size_t i = 0;
#if defined(MW_TEXT_SSE2)
    __m128i previous = _mm_set1_epi8(-1);  // the start of the text counts as a separator
    while (i + 16 <= length) {
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= length; ++round, i += 16) {
            const __m128i separators = separatorBytes16(text + i);
            // Separator flags moved one byte on, with the previous block's last byte in front.
            const __m128i before = _mm_or_si128(_mm_slli_si128(separators, 1), _mm_srli_si128(previous, 15));
            // A start is 0xFF, so subtracting it adds one to its lane.
            lanes = _mm_sub_epi8(lanes, _mm_andnot_si128(separators, before));
            previous = separators;
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        n += static_cast<size_t>(_mm_cvtsi128_si64(sums));
        n += static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    previousSeparator = static_cast<unsigned>(_mm_movemask_epi8(previous) >> 15) & 1u;
#endif
    for (; i < length; ++i) {
        const unsigned separator = isListSeparator(text[i]) ? 1u : 0u;
        n += previousSeparator & (separator ^ 1u);
        previousSeparator = separator;
    }
    return n;
}

#if defined(MW_TEXT_SSE2)
// Bit i set when byte i of the 64 at `p` is a list separator.
[[gnu::always_inline]] inline uint64_t separatorMask64(const char* p) {
    return uint64_t{separatorMask16(p)} | uint64_t{separatorMask16(p + 16)} << 16 |
           uint64_t{separatorMask16(p + 32)} << 32 | uint64_t{separatorMask16(p + 48)} << 48;
}
#endif

// Hands each token of the text ending at `end` (its terminating null) to `reader`, as long as
// `reader.room()` (the values it can still store) allows: `reader.readShort(start, length)`
// for a token shorter than 16 bytes with 16 bytes readable at its start,
// `reader.read(start, tokenEnd)` for any other.
//
// Most of the text is walked in blocks of 64 bytes whose separator bits sit in one register:
// a token's end and the next token's start are then found by bit arithmetic alone, so the
// walk runs ahead of the reads and the reads of neighbouring tokens overlap. A block starts
// at a token and needs 80 bytes of text, so that every token starting in it has 16 readable
// bytes. The last bytes are walked 16 at a time, then byte by byte.
// Returns where it stopped: `end`, or the start of the first token left unread.
template <typename Reader>
[[gnu::always_inline]] inline const char* walkTokens(const char* text, const char* end, Reader& reader) {
    const char* p = text;
    while (isListSeparator(*p)) ++p;
#if defined(MW_TEXT_SSE2)
    // A block holds at most 32 tokens, so while more are allowed the block needs no count.
    while (end - p >= 80 && reader.room() >= 32) {
        const uint64_t separators = separatorMask64(p);
        // Bits of the token starts and of the separators that end a token. The block starts
        // at a token, so bit 0 is a start; the k-th end closes the k-th start, and a start
        // left over runs past the block.
        uint64_t starts = ~separators & ((separators << 1) | 1);
        uint64_t ends = separators & ~(separators << 1);
        while (ends != 0) {
            const unsigned start = lowestSetBit(starts);
            const unsigned length = lowestSetBit(ends) - start;
            if (length < 16) {
                reader.readShort(p + start, length);
            } else {
                reader.read(p + start, p + start + length);
            }
            starts &= starts - 1;
            ends &= ends - 1;
        }
        if (starts == (uint64_t{1})) {
            // A token of 64 bytes or more.
            const char* start = p;
            while (!isTokenEnd(*p)) ++p;
            reader.read(start, p);
        } else if (starts != 0) {
            p += lowestSetBit(starts);
            continue;
        } else {
            p += 64;  // separators up to the block's end
        }
        while (isListSeparator(*p)) ++p;
    }
#endif
    while (p != end && reader.room() != 0) {
#if defined(MW_TEXT_SSE2)
        if (end - p >= 16) {
            const unsigned mask = separatorMask16(p);
            const auto length = static_cast<unsigned>(std::countr_zero(mask | 0x10000u));
            if (length < 16) {
                reader.readShort(p, length);
                // Non-separators after the token: the first of them starts the next one.
                const unsigned following = ~mask & (0xFFFFu << length) & 0xFFFFu;
                if (following != 0) {
                    p += std::countr_zero(following);
                } else {
                    p += 16;
                    while (isListSeparator(*p)) ++p;
                }
                continue;
            }
        }
#endif
        const char* start = p;
        while (!isTokenEnd(*p)) ++p;
        reader.read(start, p);
        while (isListSeparator(*p)) ++p;
    }
    return p;
}

}  // namespace

bool equalsNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *b) {
        if (lower(*a) != lower(*b)) return false;
        ++a;
        ++b;
    }
    return *a == *b;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

bool equalsExact(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

size_t countTokens(const char* text) { return text ? countTokens(text, std::strlen(text)) : 0; }

float leadingFloat(std::string_view token) {
    const char* first = token.data();
    const char* last = first + token.size();
    bool negative = false;
    // from_chars takes a leading minus but not a plus.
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
        // Saturate like strtof: a negative exponent underflowed to zero, anything else
        // overflowed to infinity.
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
    // Fast path for the common token, an optional minus and at most nine digits: it cannot
    // overflow and reads exactly as the general path below.
    {
        const char* p = first;
        const bool negative = p != last && *p == '-';
        if (negative) ++p;
        const size_t digits = static_cast<size_t>(last - p);
        if (digits >= 1 && digits <= 9) {
            int32_t value = 0;
            for (; p != last && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
            if (p == last) return negative ? -value : value;
        }
    }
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

bool tokenBool(std::string_view token) {
    return !(token.size() == 5 && startsWithNoCase(token, "false"));
}

namespace {

// The readers for tokens outside the 16-byte road (long ones, those near the text's end)
// and the general readers, kept out of line: the list loops call them rarely and should not
// keep registers free for them.
[[gnu::noinline]] float readFloatToken(const char* p, const char* tokenEnd, const char* end) {
    float value;
    if (readCommonFloat(p, tokenEnd, end, value)) return value;
    return leadingFloat(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
}

[[gnu::noinline]] int32_t readIntToken(const char* p, const char* tokenEnd) {
    int32_t value;
    if (readCommonInt(p, tokenEnd, value)) return value;
    return leadingInt(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
}

#if defined(MW_TEXT_SSE2)
[[gnu::noinline, gnu::cold]] float generalFloat(const char* p, size_t length) {
    return leadingFloat(std::string_view(p, length));
}

[[gnu::noinline, gnu::cold]] int32_t generalInt(const char* p, size_t length) {
    return leadingInt(std::string_view(p, length));
}
#endif

struct FloatReader {
    const char* end;
    float* out;
    float* last;

    size_t room() const { return static_cast<size_t>(last - out); }

#if defined(MW_TEXT_SSE2)
    [[gnu::always_inline]] void readShort(const char* p, unsigned length) {
        if (!readCommonFloat16(p, length, *out)) *out = generalFloat(p, length);
        ++out;
    }
#endif
    void read(const char* p, const char* tokenEnd) { *out++ = readFloatToken(p, tokenEnd, end); }
};

struct IntReader {
    int32_t* out;
    int32_t* last;

    size_t room() const { return static_cast<size_t>(last - out); }

#if defined(MW_TEXT_SSE2)
    [[gnu::always_inline]] void readShort(const char* p, unsigned length) {
        if (!readCommonInt16(p, length, *out)) *out = generalInt(p, length);
        ++out;
    }
#endif
    void read(const char* p, const char* tokenEnd) { *out++ = readIntToken(p, tokenEnd); }
};

}  // namespace

std::vector<float> parseFloatList(const char* text) {
    if (!text) return {};
    return parseFloatList(text, std::strlen(text));
}

namespace {

// Texts up to this long (most lists' texts) are read into a buffer the thread
// keeps and copied out, which spares counting their tokens first. A token takes two bytes
// with its separator, so the buffer needs room for at most half as many values as the text
// has bytes, plus one.
constexpr size_t kScratchTextBytes = 256 * 1024;

// The values of a list text, read by the reader `makeReader(first, last)` gives for storage
// [first, last).
template <typename T, typename MakeReader>
std::vector<T> readList(const char* text, size_t length, MakeReader makeReader) {
    if (length <= kScratchTextBytes) {
        thread_local std::vector<T> scratch;
        const size_t most = length / 2 + 1;
        if (scratch.size() < most) scratch.resize(most);
        auto reader = makeReader(scratch.data(), scratch.data() + most);
        walkTokens(text, text + length, reader);
        return std::vector<T>(scratch.data(), reader.out);
    }
    // Sized by the text itself, so a big array is allocated once and without slack.
    std::vector<T> values(countTokens(text, length));
    auto reader = makeReader(values.data(), values.data() + values.size());
    walkTokens(text, text + length, reader);
    assert(reader.room() == 0);
    return values;
}

// A cut token is reviewed once it is this long; real tokens are a few dozen bytes.
constexpr size_t kReviewTokenBytes = 4096;
// Where a number ends is decided by at most the bytes up to "infinity"'s last: a number that
// ended this far before the end of what is known of its token ends there whatever follows.
// (An unclosed "nan(" payload may still be closed later; that moves the end, not the value.)
constexpr std::ptrdiff_t kSettledMargin = 16;

// Whether every token starting with `head` reads the value `head` reads as a whole.
bool valueSettled(std::string_view head, float) {
    const char* first = head.data();
    const char* last = first + head.size();
    // The sign rules of leadingFloat.
    if (first != last && (*first == '+' || *first == '-')) ++first;
    if (first != last && (*first == '+' || *first == '-')) return true;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    return last - ptr >= kSettledMargin;
}

bool valueSettled(std::string_view head, int32_t) {
    const char* first = head.data();
    const char* last = first + head.size();
    if (first != last && *first == '+') ++first;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // More digits keep an overflowing number overflowing, with the same sign.
    return ec == std::errc::result_out_of_range || last - ptr >= kSettledMargin;
}

float leadingValue(std::string_view token, float) { return leadingFloat(token); }
int32_t leadingValue(std::string_view token, int32_t) { return leadingInt(token); }

FloatReader listReader(const char* end, float* first, float* last) { return FloatReader{end, first, last}; }
IntReader listReader(const char*, int32_t* first, int32_t* last) { return IntReader{first, last}; }

// Blocks kept from one list for the next: small lists then allocate nothing.
constexpr size_t kSpareBlocks = 2;

// Leading zeros (after up to two sign characters) read as one zero whatever follows them, in
// both readers: a run of them shrinks to one.
void shortenLeadingZeros(std::string& token) {
    size_t start = 0;
    while (start < 2 && start < token.size() && (token[start] == '+' || token[start] == '-')) ++start;
    size_t end = start;
    while (end < token.size() && token[end] == '0') ++end;
    if (end - start >= 2) token.erase(start + 1, end - start - 1);
}

}  // namespace

template <typename T>
void ListTextReader<T>::add(const char* text, size_t length) {
    if (droppingToken_) {
        size_t skipped = 0;
        while (skipped < length && !isListSeparator(text[skipped])) ++skipped;
        if (skipped == length) return;
        droppingToken_ = false;
        text += skipped;
        length -= skipped;
    }
    const size_t kept = token_.size();
    token_.append(text, length);
    readCompleteTokens(kept);
}

template <typename T>
void ListTextReader<T>::readCompleteTokens(size_t newBytesFrom) {
    // The kept bytes hold no separator: only the new ones are searched, from the back.
    size_t cut = token_.size();
    while (cut > newBytesFrom && !isListSeparator(token_[cut - 1])) --cut;
    if (cut > newBytesFrom) {
        // The last separator ends the text read now; the readers stop at a null.
        token_[cut - 1] = '\0';
        read(token_.data(), cut - 1);
        token_.erase(0, cut);
        nextReview_ = 0;
    }
    if (token_.size() >= std::max(nextReview_, kReviewTokenBytes)) reviewLongToken();
}

template <typename T>
void ListTextReader<T>::reviewLongToken() {
    if (valueSettled(token_, T{})) {
        push(leadingValue(token_, T{}));
        token_.clear();
        droppingToken_ = true;
        return;
    }
    shortenLeadingZeros(token_);
    // Looked at again only when it has doubled, so a long run of digits is read in linear time.
    nextReview_ = 2 * token_.size();
}

template <typename T>
void ListTextReader<T>::read(const char* text, size_t length) {
    const char* p = text;
    const char* end = text + length;
    while (p != end) {
        if (blocks_.empty() || lastFill_ == kBlockValues) addBlock();
        T* block = blocks_.back().get();
        auto reader = listReader(end, block + lastFill_, block + kBlockValues);
        p = walkTokens(p, end, reader);
        lastFill_ = static_cast<size_t>(reader.out - block);
    }
}

template <typename T>
void ListTextReader<T>::push(T value) {
    if (blocks_.empty() || lastFill_ == kBlockValues) addBlock();
    blocks_.back()[lastFill_++] = value;
}

template <typename T>
void ListTextReader<T>::addBlock() {
    if (spareBlocks_.empty()) {
        blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockValues));
    } else {
        blocks_.push_back(std::move(spareBlocks_.back()));
        spareBlocks_.pop_back();
    }
    lastFill_ = 0;
}

template <typename T>
std::vector<T> ListTextReader<T>::finish() {
    if (!droppingToken_ && !token_.empty()) read(token_.c_str(), token_.size());
    droppingToken_ = false;
    nextReview_ = 0;
    // A long token's storage is not kept for the next list.
    if (token_.capacity() > 2 * kReviewTokenBytes) {
        std::string().swap(token_);
    } else {
        token_.clear();
    }
    std::vector<T> values;
    values.reserve(blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockValues + lastFill_);
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const size_t fill = i + 1 == blocks_.size() ? lastFill_ : kBlockValues;
        values.insert(values.end(), blocks_[i].get(), blocks_[i].get() + fill);
        // Each block goes once copied, so the list is not held twice over.
        if (spareBlocks_.size() < kSpareBlocks) {
            spareBlocks_.push_back(std::move(blocks_[i]));
        } else {
            blocks_[i].reset();
        }
    }
    blocks_.clear();
    lastFill_ = 0;
    return values;
}

template class ListTextReader<float>;
template class ListTextReader<int32_t>;

std::vector<float> parseFloatList(const char* text, size_t length) {
    const char* end = text + length;
    return readList<float>(text, length, [end](float* first, float* last) { return FloatReader{end, first, last}; });
}

std::vector<int32_t> parseIntList(const char* text) {
    if (!text) return {};
    return parseIntList(text, std::strlen(text));
}

std::vector<int32_t> parseIntList(const char* text, size_t length) {
    return readList<int32_t>(text, length, [](int32_t* first, int32_t* last) { return IntReader{first, last}; });
}

std::vector<std::string> parseNameList(const char* text) {
    std::vector<std::string> values;
    forEachToken(text, [&](std::string_view token) { values.emplace_back(token); });
    return values;
}

float parseLeadingFloat(const char* text) {
    float value = 0;
    bool first = true;
    forEachToken(text, [&](std::string_view token) {
        if (first) value = leadingFloat(token);
        first = false;
    });
    return value;
}

int32_t parseLeadingInt(const char* text) {
    int32_t value = 0;
    bool first = true;
    forEachToken(text, [&](std::string_view token) {
        if (first) value = leadingInt(token);
        first = false;
    });
    return value;
}
