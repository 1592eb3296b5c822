/*
 * Opens a connection with a transaction on the service port, then sends sentences and commands on
 * the request port named in the reply. Notifications come back through a Port object, which
 * appends them to mNotes under mMutex, and the waiting and counting methods read that same list.
 * open() must have succeeded before a request is sent, because mRequests is null until then and
 * again after close().
 */
#include "speech_test_client.h"

#include <cstdlib>
#include <cstring>

#include "qtts_protocol.h"

SpeechTestClient::~SpeechTestClient() {
    if (isOpen()) close();
}

int SpeechTestClient::Port::onTransact(unsigned code, ConnParam& in, ConnParam*, unsigned) {
    int32_t words[2] = {0, 0};
    in.read(words, sizeof words);
    std::lock_guard<std::mutex> lock(mOwner->mMutex);
    // Notes are never removed, not even by close(), so a wait that starts after the arrival still
    // finds its note.
    mOwner->mNotes.push_back({code, words[0], words[1]});
    mOwner->mCond.notify_all();
    return 0;
}

int SpeechTestClient::open(const std::string& request) {
    TTSConnClient service(QTTS_SERVICE_PORT);
    // An empty request still goes out as one byte, its NUL.
    ConnParam in(request.c_str(), static_cast<unsigned>(request.size() + 1)), out;
    out.resize(QTTS_OPEN_REPLY_ROOM);
    int result = service.transact(QTTS_CODE_OPEN, in, &out, 0);
    if (result != 0 || out.size() == 0) return result;
    mReply.assign(static_cast<const char*>(out.data()), strnlen(static_cast<const char*>(out.data()), out.size()));
    // The id is hexadecimal text: "1a" gives 26. mReply must be filled first, since field()
    // searches it.
    mId = static_cast<uint32_t>(strtoul(field("id").c_str(), nullptr, 16));
    mPort = std::make_unique<Port>(field("out").c_str(), this);
    mRequests = std::make_unique<TTSConnClient>(field("in").c_str());
    return result;
}

int SpeechTestClient::close() {
    TTSConnClient service(QTTS_SERVICE_PORT);
    ConnParam in(&mId, sizeof mId);
    // Sent while the notification port is still served, so notifications that arrive during the
    // close are recorded too. The ports are dropped whatever the result.
    int result = service.transact(QTTS_CODE_CLOSE, in, nullptr, 0);
    mPort.reset();
    mRequests.reset();
    mReply.clear();
    return result;
}

std::string SpeechTestClient::field(const std::string& key) const {
    char value[QTTS_OPEN_REPLY_ROOM];
    qtts_field(mReply.c_str(), mReply.size(), (key + ":").c_str(), value, sizeof value);
    return value;
}

int SpeechTestClient::raw(unsigned code, const std::string& bytes, ConnParam* reply) {
    ConnParam in(bytes.data(), static_cast<unsigned>(bytes.size()));
    return mRequests->transact(code, in, reply, 0);
}

static std::string words(uint32_t a, uint32_t b) {
    uint32_t w[2] = {a, b};
    return std::string(reinterpret_cast<const char*>(w), sizeof w);
}

// Two header words, then the text and its NUL: "Hi." makes 8 + 3 + 1 = 12 bytes.
int SpeechTestClient::speak(uint32_t mid, const std::string& text) {
    return raw(QTTS_CODE_SENTENCE, words(mid, QTTS_SAY_SPEAK) + text + std::string(1, '\0'));
}

int SpeechTestClient::silence(uint32_t mid, uint32_t ms) {
    return raw(QTTS_CODE_SENTENCE, words(mid, QTTS_SAY_SILENCE) + std::string(reinterpret_cast<const char*>(&ms), 4));
}

int SpeechTestClient::flush(uint32_t mid) { return raw(QTTS_CODE_SENTENCE, words(mid, QTTS_SAY_FLUSH)); }

int SpeechTestClient::command(int32_t command, int32_t value, int32_t reply[2]) {
    ConnParam out;
    out.resize(8);
    int result = raw(QTTS_CODE_COMMAND, words(static_cast<uint32_t>(command), static_cast<uint32_t>(value)), &out);
    // A reply of another size leaves the caller's words untouched.
    if (reply && out.size() == 8) out.read(reply, 8);
    return result;
}

std::vector<Notification> SpeechTestClient::notifications() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNotes;
}

// Counts from the construction of the client, so notes from before the call are part of n.
bool SpeechTestClient::waitCount(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCond.wait_for(lock, timeout, [&] { return mNotes.size() >= n; });
}

// Matches on the two words alone; the transaction code is ignored, as in count().
bool SpeechTestClient::waitFor(int32_t type, int32_t value, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCond.wait_for(lock, timeout, [&] {
        for (const auto& n : mNotes)
            if (n.type == type && n.value == value) return true;
        return false;
    });
}

size_t SpeechTestClient::count(int32_t type, int32_t value) {
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    for (const auto& note : mNotes)
        if (note.type == type && note.value == value) ++n;
    return n;
}
