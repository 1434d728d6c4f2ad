// Running zumview and zumdump as a user would, and comparing pictures within a tolerance that
// software rasterisers of different versions stay inside.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/image_io.h"

namespace viewertest {

struct RunResult {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` and waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& arguments);

struct PictureDifference {
    bool sameSize = false;
    double mean = 0;  // mean absolute difference per channel, 0..255
    double changedShare = 0;  // share of pixels with a channel more than 48 apart
};
PictureDifference compare(const viewer::Image& a, const viewer::Image& b);
// Close enough to be the same drawing: the same size, a small mean difference and few pixels
// far apart (edges may fall on neighbouring pixels).
bool looksAlike(const PictureDifference& d);

// True when a display with OpenGL is there to draw on.
bool haveDisplay();

// Compares `picture` with the committed reference `name` under tests/data/viewer; with
// MW_UPDATE_VIEWER_REFERENCES=1 in the environment the reference is written instead.
::testing::AssertionResult matchesReference(const viewer::Image& picture, const std::string& name);

}  // namespace viewertest
