// Reference counting, parcels and in-process transactions.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <binder/Binder.h>
#include <binder/Parcel.h>

using namespace kavo_android;

namespace {

// Adds one to a shared counter when built and takes one off when destroyed, so a test can read how
// many objects exist. The counter is borrowed and must outlive the objects.
class Counted : public RefBase {
public:
    explicit Counted(std::atomic<int>* alive) : mAlive(alive) { ++*mAlive; }
    ~Counted() override { --*mAlive; }

private:
    std::atomic<int>* mAlive;
};

TEST(RefBase, LastStrongReferenceDestroysAndWeakCanNoLongerPromote) {
    std::atomic<int> alive{0};
    wp<Counted> weak;
    {
        sp<Counted> a = new Counted(&alive);
        weak = a;
        sp<Counted> b = a;
        // Now b is the only strong reference, so the object stays and can be promoted until the
        // block ends.
        a.clear();
        EXPECT_EQ(alive.load(), 1);
        EXPECT_NE(weak.promote(), nullptr);
    }
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(weak.promote(), nullptr);
}

TEST(RefBase, ObjectOnlyWeaklyHeldGoesWithItsLastWeakReference) {
    std::atomic<int> alive{0};
    {
        // No sp ever holds this object, so the end of the weak reference alone has to delete it.
        wp<Counted> weak(new Counted(&alive));
        EXPECT_EQ(alive.load(), 1);
    }
    EXPECT_EQ(alive.load(), 0);
}

TEST(RefBase, PromoteRacingWithReleaseNeverResurrects) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> alive{0};
        sp<Counted> strong = new Counted(&alive);
        wp<Counted> weak = strong;
        std::thread t([&] {
            for (int i = 0; i < 50; ++i) {
                sp<Counted> p = weak.promote();
                // A successful promote holds a strong reference, so the destructor cannot have run
                // while p lives.
                if (p != nullptr) { EXPECT_EQ(alive.load(), 1); }
            }
        });
        strong.clear();
        // Join before counting: p in the thread may be the last strong reference, which keeps the
        // object past strong.clear().
        t.join();
        EXPECT_EQ(alive.load(), 0);
        EXPECT_EQ(weak.promote(), nullptr);
    }
}

TEST(String16, ComparesWithStrzcmp16) {
    const String16 a("com.qlx.ginga"), b("com.qlx.gingacallback"), c("com.qlx.ginga");
    EXPECT_EQ(strzcmp16(a.string(), a.size(), c.string(), c.size()), 0);
    // The 13 characters of a are a prefix of b, so only the length decides the order.
    EXPECT_LT(strzcmp16(a.string(), a.size(), b.string(), b.size()), 0);
    EXPECT_GT(strzcmp16(b.string(), b.size(), a.string(), a.size()), 0);
    EXPECT_EQ(a.toString8(), "com.qlx.ginga");
}

TEST(Parcel, ValuesReadBackInOrder) {
    Parcel p;
    p.writeInterfaceToken(String16("tok"));
    p.writeInt32(-5);
    p.writeCString("abc");
    const uint8_t raw[5] = {1, 2, 3, 4, 5};
    p.write(raw, sizeof raw);
    p.writeInt32(7);
    // Rewinds to the first value; the reads below must follow the order of the writes. The final 7
    // comes back only if the five raw bytes move the read position as far as they moved the write
    // position.
    p.setDataPosition(0);
    EXPECT_TRUE(p.enforceInterface(String16("tok")));
    EXPECT_EQ(p.readInt32(), -5);
    EXPECT_STREQ(p.readCString(), "abc");
    uint8_t back[5] = {};
    EXPECT_EQ(p.read(back, sizeof back), NO_ERROR);
    EXPECT_EQ(std::memcmp(raw, back, sizeof raw), 0);
    EXPECT_EQ(p.readInt32(), 7);
}

TEST(Parcel, ReadsPastTheEndAreBounded) {
    Parcel p;
    p.writeInt32(9);
    p.setDataPosition(0);
    EXPECT_EQ(p.readInt32(), 9);
    EXPECT_EQ(p.readInt32(), 0);
    // Starts nonzero so that the check for 0 shows that a failed read overwrites the output.
    int32_t v = 123;
    EXPECT_EQ(p.readInt32(&v), NOT_ENOUGH_DATA);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(p.readCString(), nullptr);
    uint8_t buf[8];
    EXPECT_NE(p.read(buf, 1), NO_ERROR);
    EXPECT_EQ(p.readStrongBinder(), nullptr);
    EXPECT_EQ(p.readString16().size(), 0u);
}

TEST(Parcel, UnterminatedStringAndShortRawReadsFail) {
    const uint8_t bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    Parcel p;
    p.setData(bytes, sizeof bytes);
    EXPECT_EQ(p.readCString(), nullptr);
    uint8_t out[7];
    EXPECT_EQ(p.read(out, 7), NOT_ENOUGH_DATA);
    // All six bytes are still there, so the two failed reads above must not have moved the
    // position.
    EXPECT_EQ(p.read(out, 6), NO_ERROR);
    // The largest size_t wraps when added to a position (6 plus it gives 5), so the bounds check
    // has to hold without relying on that sum.
    EXPECT_EQ(p.read(out, static_cast<size_t>(-1)), NOT_ENOUGH_DATA);
}

TEST(Parcel, BytesCannotForgeAnObjectReference) {
    Parcel written;
    written.writeStrongBinder(new BBinder);
    Parcel copy;
    copy.setData(written.data(), written.dataSize());  // same bytes, no object table
    EXPECT_EQ(copy.readStrongBinder(), nullptr);
    // The original parcel still yields the binder, which shows that the null above comes from the
    // lost object table and not from the bytes.
    written.setDataPosition(0);
    EXPECT_NE(written.readStrongBinder(), nullptr);
}

TEST(Parcel, WrongTokenIsRefused) {
    Parcel p;
    // The two tokens are longer and shorter than the expected one and share its beginning, so a
    // prefix match in either direction must be refused.
    p.writeInterfaceToken(String16("com.qlx.gingacallback"));
    p.setDataPosition(0);
    EXPECT_FALSE(p.enforceInterface(String16("com.qlx.ginga")));
    Parcel shorter;
    shorter.writeInterfaceToken(String16("com.qlx.gin"));
    shorter.setDataPosition(0);
    EXPECT_FALSE(shorter.enforceInterface(String16("com.qlx.ginga")));
}

TEST(BBinder, DefaultTransactionsAnswerPingAndInterfaceElseUnknown) {
    sp<BBinder> b = new BBinder;
    Parcel data, reply;
    EXPECT_EQ(b->transact(IBinder::PING_TRANSACTION, data, &reply), NO_ERROR);
    EXPECT_EQ(b->transact(IBinder::INTERFACE_TRANSACTION, data, &reply), NO_ERROR);
    EXPECT_EQ(reply.readString16().size(), 0u);
    EXPECT_EQ(b->transact(77, data, &reply), UNKNOWN_TRANSACTION);
    EXPECT_EQ(b->localBinder(), b.get());
    EXPECT_EQ(b->remoteBinder(), nullptr);
}

}  // namespace
