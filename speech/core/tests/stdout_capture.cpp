/*
 * Points file descriptor 1 at a temporary file for the object's lifetime, which catches raw writes
 * as well as printf output.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "kavo_test_support.h"

StdoutCapture::StdoutCapture() {
    char path[] = "/tmp/speech_stdout_XXXXXX";
    int fd = mkstemp(path);
    mPath = path;
    // Text buffered before the capture must go to the old output, not into the file.
    fflush(stdout);
    mSaved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

StdoutCapture::~StdoutCapture() {
    fflush(stdout);
    dup2(mSaved, STDOUT_FILENO);
    close(mSaved);
    unlink(mPath.c_str());
}

std::string StdoutCapture::text() {
    fflush(stdout);
    return kavo_test::readFile(mPath);
}
