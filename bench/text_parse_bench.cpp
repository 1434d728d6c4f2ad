// Throughput of the number-list readers on texts shaped like exporter output: five-decimal
// floats ("0.12345 -0.54321 1.00000 ..."), nine-digit floats with exponents, and index lists
// ("123 4567 89 ..."). Each is read whole, and in parts as the XML parser hands text over
// (ListTextReader). Prints MB/s of text read, best of three runs each.
// Usage: text_parse_bench [megabytes per text, default 64]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "collada/text_parse.h"

namespace {

// A linear congruential generator modulo 2^64 with a fixed seed, so repeated runs of one build
// measure the same texts. next() returns the top 31 bits, since the low bits of such a generator
// repeat after short periods; unit() divides them by 2^31 and so stays below 1.
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    double unit() { return next() / 2147483648.0; }  // [0, 1)
};

// Appends whole tokens until the size is reached, so the text may run past `bytes` by part of a
// token but never ends inside a number.
std::string fiveDecimalFloats(size_t bytes) {
    Random random;
    std::string text;
    char token[32];
    while (text.size() < bytes) {
        std::snprintf(token, sizeof token, "%.5f ", random.unit() * 2.0 - 1.0);
        text += token;
    }
    return text;
}

std::string scientificFloats(size_t bytes) {
    Random random;
    std::string text;
    char token[32];
    while (text.size() < bytes) {
        // About a quarter of the values are scaled to within 1e-5 of zero, which makes negative
        // exponents common; the others lie within 100. The format is drawn separately, so both
        // scales occur in both formats, and the separators mix newlines with spaces.
        const double value = (random.unit() * 2.0 - 1.0) * (random.next() % 4 == 0 ? 1e-5 : 100.0);
        std::snprintf(token, sizeof token, random.next() % 2 ? "%.9g\n" : "%.6e ", value);
        text += token;
    }
    return text;
}

std::string indices(size_t bytes) {
    Random random;
    std::string text;
    while (text.size() < bytes) {
        const uint32_t digits = 1 + random.next() % 5;
        uint32_t limit = 1;
        // Three digits give limit 1000 and so values from 0 to 999. Shorter numbers therefore turn
        // up for each digit count above one.
        for (uint32_t i = 0; i < digits; ++i) limit *= 10;
        text += std::to_string(random.next() % limit);
        text += ' ';
    }
    return text;
}

// `parse` takes a null-terminated text and returns something with size().
template <typename Parse>
void measure(const char* name, const std::string& text, Parse&& parse) {
    double best = 1e30;
    size_t count = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The parsed list is a temporary destroyed at the end of this statement, so its release is
        // timed along with the parsing.
        count = parse(text.c_str()).size();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (seconds.count() < best) best = seconds.count();
    }
    // Megabytes are decimal here as in main: 64,000,000 bytes in 0.5 s print as 128.0 MB/s.
    std::printf("%-38s %8.1f MB/s  (%zu values, %.1f MB)\n", name, static_cast<double>(text.size()) / best / 1e6, count,
                static_cast<double>(text.size()) / 1e6);
}

}  // namespace

// The text handed to a list reader in parts of `partBytes`, without a null behind any part.
template <typename T>
auto inParts(size_t partBytes) {
    return [partBytes](const char* text) {
        // A new reader for each call, so that the three runs share no state.
        ListTextReader<T> reader;
        const size_t length = std::strlen(text);
        // A length of 1000 in parts of 300 gives 300, 300, 300 and 100. partBytes must not be 0,
        // or `at` would never advance.
        for (size_t at = 0; at < length; at += partBytes) reader.add(text + at, std::min(partBytes, length - at));
        return reader.finish();
    };
}

int main(int argc, char** argv) {
    // strtoul yields 0 for an argument that is not a number, which leaves the three texts empty.
    const size_t megabytes = argc > 1 ? static_cast<size_t>(std::strtoul(argv[1], nullptr, 10)) : 64;
    const size_t bytes = megabytes * 1000 * 1000;
    auto floats = [](const char* text) { return parseFloatList(text); };
    auto ints = [](const char* text) { return parseIntList(text); };
    const std::string five = fiveDecimalFloats(bytes);
    const std::string scientific = scientificFloats(bytes);
    const std::string integers = indices(bytes);
    measure("floats 0.12345", five, floats);
    measure("floats %.9g / %.6e", scientific, floats);
    measure("ints 123 4567 89", integers, ints);
    for (size_t partBytes : {size_t(300), size_t(4000), size_t(65536)}) {
        const std::string parts = " in " + std::to_string(partBytes) + " B parts";
        measure(("floats 0.12345" + parts).c_str(), five, inParts<float>(partBytes));
        measure(("floats %.9g / %.6e" + parts).c_str(), scientific, inParts<float>(partBytes));
        measure(("ints 123 4567 89" + parts).c_str(), integers, inParts<int32_t>(partBytes));
    }
    return 0;
}
