// Text helpers shared by the element classes: letter-case-free keyword comparison and the
// splitting of number and name lists.
//
// Lists are split at whitespace (space, tab, line feed, carriage return, vertical tab, form
// feed) and commas; runs of separators count as one. A numeric token is read by its longest
// leading decimal number, trailing characters ignored; a token without one reads 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Reads a number list (T is float or int32_t) whose text arrives in parts, as an XML parser
// hands it over: each part is read as it comes, and only a token cut at a part's end is kept
// for the next. The values are exactly those parseFloatList / parseIntList read from the
// whole text.
//
// A cut token is kept whole while its value may still depend on what follows; each byte is
// looked at once for separators, and the kept token again only when it has doubled. Once the
// value is settled (the number in it ended, or a run of leading zeros can be shortened) the
// rest of the token is dropped as it comes, so a hostile endless token costs no memory
// unless it is one endless run of digits.
template <typename T>
class ListTextReader {
public:
    void add(const char* text, size_t length);
    // The values of all parts; the reader is empty again afterwards.
    std::vector<T> finish();
    // Bytes of a cut token kept for the next part.
    size_t keptBytes() const { return token_.size(); }

private:
    // Reads the tokens of token_ that end before its last separator.
    void readCompleteTokens(size_t newBytesFrom);
    // Settles or shortens a long cut token.
    void reviewLongToken();
    // Reads the tokens of `length` bytes of text (text[length] is a null) into the blocks.
    void read(const char* text, size_t length);
    void push(T value);
    void addBlock();

    // The values in blocks, the last one filled up to lastFill_: they are joined once, by
    // finish(), into a vector of the exact size, without growing one vector as parts come.
    static constexpr size_t kBlockValues = 16384;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<std::unique_ptr<T[]>> spareBlocks_;  // kept for the next list
    size_t lastFill_ = 0;
    std::string token_;           // the cut token, then the next part while it is read
    size_t nextReview_ = 0;       // kept-token size at which to review it
    bool droppingToken_ = false;  // the cut token's value is read: skip to its end
};

extern template class ListTextReader<float>;
extern template class ListTextReader<int32_t>;
