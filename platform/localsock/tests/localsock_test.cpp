// The listening policy and the bounded waits of the common socket library.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "kavo_test_support.h"
#include "localsock.h"

using namespace kavo_test;

namespace {

TEST(LocalSock, ListenTakesOverOnlyFromADeadOwner) {
    TempDir dir("localsock");
    const std::string path = dir.file("srv");

    const int live = localsock::listenAt(path, 4);
    ASSERT_GE(live, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A live owner keeps its socket.
    errno = 0;
    EXPECT_EQ(localsock::listenAt(path, 4), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    const int client = localsock::connectTo(path, 1000);
    EXPECT_GE(client, 0);
    ::close(client);

    // Its file, once the owner is gone, is taken over.
    ::close(live);
    const int next = localsock::listenAt(path, 4);
    EXPECT_GE(next, 0);
    ::close(next);

    // Anything but a socket is never removed.
    ASSERT_TRUE(writeFile(dir.file("plain"), "data"));
    errno = 0;
    EXPECT_EQ(localsock::listenAt(dir.file("plain"), 4), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir.file("plain")), "data");
}

TEST(LocalSock, ConnectAndReadsAreBounded) {
    TempDir dir("localsock");
    const std::string path = dir.file("srv");
    EXPECT_EQ(localsock::connectTo(path, 100), -1);
    EXPECT_EQ(errno, ENOENT);

    // A listener that never accepts: the backlog fills, then connecting times out.
    const int srv = localsock::listenAt(path, 1);
    ASSERT_GE(srv, 0);
    std::vector<int> held;
    int fd;
    while ((fd = localsock::connectTo(path, 100)) >= 0 && held.size() < 64) held.push_back(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    ASSERT_FALSE(held.empty());

    // Nothing to read: a bounded read says so; whole buffers arrive whole.
    char byte;
    EXPECT_FALSE(localsock::readFull(held[0], &byte, 1, 50));
    EXPECT_EQ(errno, ETIMEDOUT);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string big(300000, 'x');
    std::thread writer([&] { EXPECT_TRUE(localsock::writeFull(pair[0], big.data(), big.size(), 5000)); });
    std::string got(big.size(), '\0');
    EXPECT_TRUE(localsock::readFull(pair[1], &got[0], got.size(), 5000));
    writer.join();
    EXPECT_EQ(got, big);
    ::close(pair[0]);
    EXPECT_FALSE(localsock::readFull(pair[1], &byte, 1, 1000));  // end of stream
    ::close(pair[1]);
    for (int h : held) ::close(h);
    ::close(srv);
}

TEST(LocalSock, RuntimeFolderIsPrivate) {
    TempDir dir("localsock");
    const std::string sub = dir.file("run");
    ASSERT_TRUE(localsock::prepareDir(sub));
    struct stat st {};
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
    EXPECT_TRUE(localsock::prepareDir(sub));  // tightened
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::symlink(sub.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(localsock::prepareDir(dir.file("link")));  // never through a link
}

}  // namespace
