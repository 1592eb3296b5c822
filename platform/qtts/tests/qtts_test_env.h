// Per-test runtime directory for the transport: every port of a test lives in its own
// folder, so parallel tests never meet.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "kavo_test_support.h"

class QttsRuntimeDir {
public:
    QttsRuntimeDir() : mDir("qtts") {
        mPath = mDir.file("run");
        setenv("QTTS_RUNTIME_DIR", mPath.c_str(), 1);
    }
    ~QttsRuntimeDir() { unsetenv("QTTS_RUNTIME_DIR"); }
    const std::string& path() const { return mPath; }
    std::string env() const { return "QTTS_RUNTIME_DIR=" + mPath; }

private:
    kavo_test::TempDir mDir;
    std::string mPath;
};

// A test with qtts_fake_service running in its own runtime folder.
class WithFakeService : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        service =
            std::make_unique<kavo_test::Process>(std::vector<std::string>{kavo_test::binPath("qtts_fake_service")},
                                                 kavo_test::ProcessOptions{{runtime.env()}, "", false});
        ASSERT_TRUE(service->waitForOutput("ready", 5s)) << service->output();
    }
    QttsRuntimeDir runtime;
    std::unique_ptr<kavo_test::Process> service;
};
