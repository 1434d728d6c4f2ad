#include "collada/text_parse.h"

#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bits set in a 16-bit mask, inline: without a popcount instruction in the target the
// library call would cost more than the block it counts.
unsigned popcount16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

size_t countTokens(const char* text) {
    if (!text) return 0;
    // A token starts wherever a non-separator follows a separator or the start of the text.
    // This pass sizes every number list of a document, so it runs over 16 bytes at a time
    // where the processor allows.
    const size_t length = std::strlen(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    unsigned previousSeparator = 1;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i belowTab = _mm_set1_epi8('\t' - 1);
    const __m128i aboveReturn = _mm_set1_epi8('\r' + 1);
    for (; i + 16 <= length; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // Tab to carriage return is one range; bytes from 0x80 compare negative and fall outside.
        __m128i separator = _mm_or_si128(_mm_cmpeq_epi8(c, space), _mm_cmpeq_epi8(c, comma));
        separator = _mm_or_si128(separator, _mm_and_si128(_mm_cmpgt_epi8(c, belowTab), _mm_cmplt_epi8(c, aboveReturn)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(separator));
        const unsigned starts = ((mask << 1) | previousSeparator) & ~mask & 0xFFFFu;
        n += static_cast<size_t>(popcount16(starts));
        previousSeparator = (mask >> 15) & 1u;
    }
#endif
    for (; i < length; ++i) {
        const unsigned char c = bytes[i];
        const unsigned separator = kListSeparators[c] ? 1u : 0u;
        n += previousSeparator & (separator ^ 1u);
        previousSeparator = separator;
    }
    return n;
}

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

std::vector<float> parseFloatList(const char* text) {
    std::vector<float> values;
    // Sized by the text itself, so a big array is allocated once and without slack.
    values.reserve(countTokens(text));
    forEachToken(text, [&](std::string_view token) { values.push_back(leadingFloat(token)); });
    return values;
}

std::vector<int32_t> parseIntList(const char* text) {
    std::vector<int32_t> values;
    values.reserve(countTokens(text));
    if (!text) return values;
    auto separator = [](char c) { return isListSeparator(c); };
    // Index lists are the bulk of a document: the common token (an optional minus and at
    // most nine digits) is read in the same pass that finds it; any other token goes
    // through leadingInt, so both read alike.
    const char* p = text;
    for (;;) {
        while (separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        int digits = 0;
        int32_t value = 0;
        for (unsigned digit; digits < 9 && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p, ++digits) {
            value = value * 10 + static_cast<int32_t>(digit);
        }
        if (digits > 0 && (!*p || separator(*p))) {
            values.push_back(negative ? -value : value);
            continue;
        }
        while (*p && !separator(*p)) ++p;
        values.push_back(leadingInt(std::string_view(start, static_cast<size_t>(p - start))));
    }
    return values;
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
