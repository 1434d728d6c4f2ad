// Text helpers shared by the element classes: letter-case-free keyword comparison and the
// splitting of number and name lists.
//
// Lists are split at whitespace (space, tab, line feed, carriage return, vertical tab, form
// feed) and commas; runs of separators count as one. A numeric token is read by its longest
// leading decimal number, trailing characters ignored; a token without one reads 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ASCII letter case ignored; two nulls are equal, null and non-null are not.
bool equalsNoCase(const char* a, const char* b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}
// Case-sensitive; two nulls are equal.
bool equalsExact(const char* a, const char* b);
// Whether an element's text holds anything besides spaces, tabs and line feeds; the reader
// gives only such texts to the element.
inline bool hasNonBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') return true;
    }
    return false;
}

// The list separators as a byte table: one load per character in the splitting loops.
inline constexpr auto kListSeparators = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f', ','}) table[c] = true;
    return table;
}();

inline bool isListSeparator(char c) { return kListSeparators[static_cast<unsigned char>(c)]; }

// Calls `visit(token)` for each token of `text` (null text has none).
template <typename Visit>
void forEachToken(const char* text, Visit&& visit) {
    if (!text) return;
    auto separator = [](char c) { return isListSeparator(c); };
    const char* p = text;
    while (*p) {
        while (*p && separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !separator(*p)) ++p;
        visit(std::string_view(start, static_cast<size_t>(p - start)));
    }
}

size_t countTokens(const char* text);
float leadingFloat(std::string_view token);
// Saturates to the int32 range, so an oversized index stays out of range instead of wrapping.
int32_t leadingInt(std::string_view token);
// True unless the token equals "false" (case ignored).
bool tokenBool(std::string_view token);

std::vector<float> parseFloatList(const char* text);
std::vector<int32_t> parseIntList(const char* text);
// The same for a text of known length; text[length] must be its terminating null.
std::vector<float> parseFloatList(const char* text, size_t length);
std::vector<int32_t> parseIntList(const char* text, size_t length);
std::vector<std::string> parseNameList(const char* text);
// Leading number of the whole text (0 for null or no number).
float parseLeadingFloat(const char* text);
int32_t parseLeadingInt(const char* text);
