// The "Msg" worker through its public operations and a recording Listener.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kavo_test_support.h"
#include "message_thread.h"
#include "recording_listener.h"

using namespace std::chrono_literals;
using Delivery = RecordingListener::Delivery;

namespace {

sentence_id id(uint32_t mid, uint32_t sid) { return sentence_id{mid, sid, {0, 0, 0}}; }

// listener is declared before msg and so is destroyed after it; the worker's pointer stays valid
// for as long as msg exists.
class MessageThreadTest : public ::testing::Test {
protected:
    void start() {
        msg.setListener(&listener);
        msg.Start();
        ASSERT_TRUE(kavo_test::waitFor([&] { return msg.isRunning(); }, 5s));
    }
    void TearDown() override {
        // Release comes first: a delivery still held in the listener would keep the worker from
        // ending, and joinThread would hang. After a test that has already joined, this stop and
        // join run a second time and must do no harm.
        listener.release();
        msg.stop();
        msg.joinThread();
    }

    RecordingListener listener;
    MessageThread msg;
};

TEST_F(MessageThreadTest, EachTypeReachesItsListenerOperationInOrder) {
    start();
    // The mid is 100 plus the type, so each expected entry shows which message reached which
    // operation. Eight messages go in and seven come out; the closing SAID with mid 200 proves
    // that the worker carries on after the ignored type 6.
    for (int type = 0; type <= 6; type++) msg.queueMessage(static_cast<_QTTS_RESPONSE_TYPE>(type), id(100 + type, 9));
    msg.queueMessage(QTTS_RESPONSE_SAID, id(200, 9));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 7; }, 5s));
    // type 6 is taken out and ignored
    EXPECT_EQ((std::vector<Delivery>{
                  {0, 100, 9}, {1, 101, 9}, {2, 102, 9}, {3, 103, 9}, {4, 104, 9}, {5, 105, 9}, {1, 200, 9}}),
              listener.deliveries());
}

// Only the order within one sid is fixed; the three producers may interleave in any way. That is
// why the check keeps a separate expected mid for each sid, with index 0 unused.
TEST_F(MessageThreadTest, ProducersOnManyThreadsKeepTheirOrder) {
    start();
    std::vector<std::thread> producers;
    for (uint32_t sid = 1; sid <= 3; sid++)
        producers.emplace_back([&, sid] {
            for (uint32_t mid = 0; mid < 200; mid++) msg.queueMessage(QTTS_RESPONSE_SAYING, id(mid, sid));
        });
    for (auto& p : producers) p.join();
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 600; }, 10s));
    uint32_t next[4] = {0, 0, 0, 0};
    for (const Delivery& d : listener.deliveries()) {
        ASSERT_GE(d.sid, 1u);
        EXPECT_EQ(next[d.sid], d.mid);
        // Taken from the mid just seen, so a single gap is reported once and not for all later
        // messages.
        next[d.sid] = d.mid + 1;
    }
}

TEST_F(MessageThreadTest, MessagesBeforeStartAreLost) {
    msg.queueMessage(QTTS_RESPONSE_SAID, id(1, 1));
    start();
    // Serves as the marker: had mid 1 been kept, it would stand ahead of mid 2 and be delivered
    // first.
    msg.queueMessage(QTTS_RESPONSE_SAID, id(2, 1));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 1; }, 5s));
    EXPECT_EQ((std::vector<Delivery>{{1, 2, 1}}), listener.deliveries());
}

TEST_F(MessageThreadTest, RemovalWaitsForTheClientsDeliveryAndDropsTheRest) {
    start();
    listener.hold(7);
    msg.queueMessage(QTTS_RESPONSE_SAYING, id(1, 7));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.holding(); }, 5s));
    // These three wait behind the held delivery. They have to be queued before the remover starts,
    // because the flush holds the queue lock while it waits. It then drops the two for client 7
    // and leaves mid 5 of client 8.
    msg.queueMessage(QTTS_RESPONSE_SAID, id(1, 7));
    msg.queueMessage(QTTS_RESPONSE_SAID, id(5, 8));
    msg.queueMessage(QTTS_RESPONSE_SAYING, id(2, 7));

    std::thread remover([&] {
        // Only the sid selects what is removed; the mid of 0 plays no part.
        msg.flushMessageBySID(id(0, 7));
        listener.mark("flushed");
    });
    // the removal cannot finish while the delivery to client 7 is in the listener
    EXPECT_FALSE(kavo_test::waitFor([&] { return listener.marks().back() == "flushed"; }, 200ms));
    listener.release();
    remover.join();
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 2; }, 5s));

    EXPECT_EQ((std::vector<Delivery>{{0, 1, 7}, {1, 5, 8}}), listener.deliveries());
    auto marks = listener.marks();
    auto released = std::find(marks.begin(), marks.end(), "released 1");
    auto flushed = std::find(marks.begin(), marks.end(), "flushed");
    ASSERT_NE(marks.end(), released);
    ASSERT_NE(marks.end(), flushed);
    // The position in the marks gives the order in time: the held delivery left the listener
    // before the flush returned.
    EXPECT_LT(released, flushed);
}

TEST_F(MessageThreadTest, RemovalOfAnIdleClientDoesNotWaitForOthers) {
    start();
    listener.hold(7);
    msg.queueMessage(QTTS_RESPONSE_SAYING, id(1, 7));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.holding(); }, 5s));
    msg.queueMessage(QTTS_RESPONSE_SAID, id(3, 8));
    msg.flushMessageBySID(id(0, 8));  // returns while client 7's delivery is still held
    EXPECT_TRUE(listener.holding());
    listener.release();
    msg.queueMessage(QTTS_RESPONSE_SAID, id(4, 7));
    // Mid 3 of client 8 stood ahead of mid 4, so once mid 4 has arrived as the second delivery,
    // mid 3 was really removed and is not just late.
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.count() == 2; }, 5s));
    EXPECT_EQ((std::vector<Delivery>{{0, 1, 7}, {1, 4, 7}}), listener.deliveries());
}

TEST_F(MessageThreadTest, StopDuringADeliveryFinishesThePassThenEnds) {
    start();
    listener.hold(7);
    msg.queueMessage(QTTS_RESPONSE_SAYING, id(1, 7));
    ASSERT_TRUE(kavo_test::waitFor([&] { return listener.holding(); }, 5s));
    msg.queueMessage(QTTS_RESPONSE_SAID, id(1, 7));
    msg.stop();
    // Still accepted after stop, since queueMessage tests mRunning and not mStop. The worker is
    // inside a pass and empties the queue before it looks at mStop, so this message is delivered
    // too.
    msg.queueMessage(QTTS_RESPONSE_SAID, id(2, 8));
    listener.release();
    msg.joinThread();
    EXPECT_EQ((std::vector<Delivery>{{0, 1, 7}, {1, 1, 7}, {1, 2, 8}}), listener.deliveries());
}

// Covers both timings: the worker may already be waiting and be woken by the signal, or arrive
// later and find mStop set before it waits.
TEST_F(MessageThreadTest, StopWhileIdleEndsTheWorker) {
    start();
    msg.stop();
    EXPECT_EQ(0, msg.joinThread());
    EXPECT_EQ(0u, listener.count());
}

}  // namespace
