#include <gtest/gtest.h>
#include "log_collector.h"
TEST(LogUnit, Placeholder) { EXPECT_EQ(log_usb_free_kib(4096, 65536), 262144ULL); }
