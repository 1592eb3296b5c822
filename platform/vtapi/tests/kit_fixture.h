// Shared pieces of the kit tests: the shipped path file, path files of our own, and
// synthesising a whole text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavo_test_support.h"
#include "vtapi.h"
#include "vtapi_testing.h"

namespace vtkit_test {

std::string shippedPathFile();  // <source>/platform/vtapi/ttsdata/data/vtpath.ini

struct Spoken {
    std::vector<int16_t> pcm;
    size_t buffers = 0;
    size_t largestBuffer = 0;  // samples
    int end = 0;               // the last VTAPI_GetBuffer result (0 or an error)
    double seconds() const { return pcm.size() / 16000.0; }
    int peak() const;
    double longestQuietSeconds() const;  // longest run of near-silent samples
};

// Opens text on handle, takes every buffer and closes.
Spoken speakAll(VTAPI_HANDLE* handle, const std::string& text, int frameSize = 10000);

// Kit initialised from the shipped path file with "paul"/"m16" loaded and one handle bound.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    VTAPI_ENGINE* mEngine = nullptr;
    VTAPI_HANDLE* mHandle = nullptr;
    kavo_test::TempDir mDir{"vtapi"};
};

}  // namespace vtkit_test
