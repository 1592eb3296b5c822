/*
 * Collects whole texts from the kit as PCM and measures them, and brings the process-wide kit up
 * and down around each test. The fixture follows the order the kit demands: initialise, load the
 * engine, create a handle, bind it. speakAll then opens, drains and closes one text on such a
 * handle.
 */
#include <gtest/gtest.h>

#include "kit_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace vtkit_test {

std::string shippedPathFile() { return kavo_test::sourceDir() + "/platform/vtapi/ttsdata/data/vtpath.ini"; }

int Spoken::peak() const {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

double Spoken::longestQuietSeconds() const {
    size_t run = 0, longest = 0;
    for (int16_t s : pcm) {
        // One sample at 300 or above ends a run, so 16000 quieter ones in a row count as one
        // second.
        run = std::abs(static_cast<int>(s)) < 300 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest / 16000.0;
}

Spoken speakAll(VTAPI_HANDLE* handle, const std::string& text, int frameSize) {
    Spoken spoken;
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferOpen(handle, text.c_str(), -1, 0, frameSize));
    void* buffer = nullptr;
    int bytes;
    while ((bytes = VTAPI_GetBuffer(handle, &buffer)) > 0) {
        const int16_t* samples = static_cast<const int16_t*>(buffer);
        size_t count = static_cast<size_t>(bytes) / 2;
        spoken.pcm.insert(spoken.pcm.end(), samples, samples + count);
        spoken.largestBuffer = std::max(spoken.largestBuffer, count);
        ++spoken.buffers;
        VTAPI_FreeBuffer(buffer);
    }
    // Kept for the caller to check, since the loop ends alike on the end of the text and on an
    // error.
    spoken.end = bytes;
    EXPECT_EQ(VTAPI_SUCCESS, VTAPI_BufferClose(handle));
    return spoken;
}

void KitTest::SetUp() {
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_Init4Embedded(shippedPathFile().c_str()));
    mEngine = VTAPI_GetEngine("paul", "m16");
    ASSERT_NE(nullptr, mEngine);
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_LoadEngine(mEngine));
    mHandle = VTAPI_CreateHandle();
    ASSERT_NE(nullptr, mHandle);
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_SetEngineHandle(mHandle, mEngine));
    ASSERT_EQ(VTAPI_SUCCESS, VTAPI_SetOutputBuffer(mHandle, VTAPI_OUTPUT_BUFFER));
}

// Runs even when an ASSERT in SetUp failed, so the next test starts from an empty kit.
void KitTest::TearDown() {
    VTAPI_Exit();
    EXPECT_EQ(0, VTKIT_OpenTexts());
}

}  // namespace vtkit_test
