// Arbitrary requests into both stubs' onTransact. Input layout:
//   byte 0   bit 0: 0 = BnGingaServer, 1 = BnGingaCallBack
//   byte 1   transaction code (a few beyond each table's last code included)
//   byte 2   bit 0: start with the stub's right interface token
//   rest     the request's bytes after the (optional) token
#include <cstdio>
#include <vector>

#include "RecordingGinga.h"

using namespace kavo_android;

namespace {
const ginga_test::Sink ignore = [](const std::string&) {};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The stubs log every request; keep the fuzzer's own output readable and fast.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 3) return 0;
    static const sp<BBinder> server = new ginga_test::RecordingServer(ignore);
    static const sp<BBinder> callback = new ginga_test::RecordingCallBack(ignore);
    const bool toCallback = input[0] & 1;
    const uint32_t code =
        input[1] % (toCallback ? IGingaCallBack::VIDEO_SOURCE_CHANGE + 3 : IGingaServer::GET_VERSION + 3);
    Parcel token;
    if (input[2] & 1) token.writeInterfaceToken(toCallback ? IGingaCallBack::descriptor : IGingaServer::descriptor);
    std::vector<uint8_t> bytes(token.data(), token.data() + token.dataSize());
    bytes.insert(bytes.end(), input + 3, input + size);
    Parcel data, reply;
    data.setData(bytes.data(), bytes.size());
    (toCallback ? callback : server)->transact(code, data, &reply, input[2] & 2 ? IBinder::FLAG_ONEWAY : 0);
    return 0;
}
