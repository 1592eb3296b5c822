// Collects what the code under test prints to standard output.
#pragma once

#include <string>

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string text();  // everything printed since construction

private:
    int mSaved;
    std::string mPath;
};
