// Lists read beside the parse must come out as the whole texts read at once, each under its
// own number, whether a run was read by the side thread or by the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collada/number_list_reading.h"
#include "collada/text_parse.h"

namespace {

using Kind = NumberListReading::Kind;

std::string numbers(int count, const char* pattern) {
    std::string text;
    char token[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(token, sizeof token, pattern, i % 977 - 400, (i * 37) % 1000);
        text += token;
    }
    return text;
}

struct ListCase {
    Kind kind;
    std::string text;
    size_t part;  // bytes handed over at a time, as a parser would
};

}  // namespace

TEST(NumberListReadingTest, ListsReadAsTheirWholeTexts) {
    const std::vector<ListCase> lists = {
        {Kind::Floats, "1 2.5 -3e2", 4},
        {Kind::Indices, numbers(60000, "%d %d "), 300},  // passes a run: the side thread starts
        {Kind::Indices, "", 1},
        {Kind::Floats, numbers(40000, "%d.%03d,\r\n") + std::string(9000, '7') + " 1e3", 301},
        {Kind::Floats, "4 5", 1},
        {Kind::Indices, "7 8 9" + std::string(100000, ' '), 70000},
    };
    NumberListReading reading;
    std::vector<size_t> numbersGiven;
    for (const ListCase& list : lists) {
        numbersGiven.push_back(reading.begin(list.kind));
        for (size_t at = 0; at < list.text.size(); at += list.part) {
            reading.add(list.text.data() + at, std::min(list.part, list.text.size() - at));
        }
        reading.end();
    }
    ASSERT_TRUE(reading.finish());
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(numbersGiven[i], i);
        const std::string& text = lists[i].text;
        if (lists[i].kind == Kind::Floats) {
            EXPECT_EQ(reading.takeFloats(i), parseFloatList(text.c_str(), text.size())) << i;
        } else {
            EXPECT_EQ(reading.takeIndices(i), parseIntList(text.c_str(), text.size())) << i;
        }
    }
}

TEST(NumberListReadingTest, StopsCleanlyWithListsUnread) {
    // A parse that fails part-way leaves a list open and runs queued.
    NumberListReading reading;
    reading.begin(Kind::Floats);
    const std::string text = numbers(200000, "%d.%03d ");
    for (size_t at = 0; at < text.size(); at += 300) reading.add(text.data() + at, std::min<size_t>(300, text.size() - at));
}
