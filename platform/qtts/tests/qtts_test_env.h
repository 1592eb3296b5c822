// Per-test runtime directory for the transport: every port of a test lives in its own
// folder, so parallel tests never meet.
#pragma once

#include <stdlib.h>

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
