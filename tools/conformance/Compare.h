// Judging a run against the corpus' expectations: the trace text line by line (numbers within
// the approximations' epsilon), and a picture pixel by pixel against each check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Corpus.h"
#include "Png.h"

namespace conformance {

struct TraceVerdict {
    bool Pass = true;
    size_t Line = 0;  // the first differing line, from 1
    std::optional<std::string> Expected, Actual;  // nothing: the text ended before that line
};

TraceVerdict CompareTrace(std::string_view Expected, std::string_view Actual, const std::optional<Approximations>& A);

struct PictureVerdict {
    bool Pass = true;
    std::string SizeMismatch;  // "ours 100x100, expected 200x200"; then nothing else was compared
    int LargestDifference = 0;  // in any channel of any pixel
    // Per check: pixels that differ by more than its tolerance.
    std::vector<long> Outliers;
    long Pixels = 0, Within16 = 0;  // compared, and within 16 levels in every channel
};

// Compares the RGB channels of two pictures.
PictureVerdict ComparePictures(const TPicture& Ours, const TPicture& Expected, const std::vector<ImageCheck>& Checks);

// Ours, the expected picture and their differences beyond Tolerance (red), side by side.
TPicture SideBySide(const TPicture& Ours, const TPicture& Expected, int Tolerance);

}  // namespace conformance
