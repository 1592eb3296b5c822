// The kit's C interface: installed voices, handles and their open texts.
#include "vtapi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "markup.h"
#include "path_file.h"
#include "synth_stream.h"
#include "vtapi_testing.h"

// Callers hold raw pointers to these objects, so each sits in its own allocation and keeps its
// address while the engine list grows. A pointer is good until VTAPI_Init4Embedded replaces the
// list or VTAPI_Exit clears it.
struct VTAPI_ENGINE {
    vtkit::InstalledVoice voice;
    bool loaded = false;
};

struct VTAPI_HANDLE {
    VTAPI_ENGINE* engine = nullptr;
    int speed = 170;
    int commaPause = 0;
    std::shared_ptr<vtkit::SynthStream> stream;  // the open text, if any
};

namespace {

// Text rewrite the process may export for the kit (see VTAPI_BufferOpen).
using TextRewrite = char* (*)(const char*);

// 1048576 samples, which is 2 MiB of 16-bit audio or about 65 seconds at 16 kHz.
constexpr int kMaxFrameSize = 1 << 20;

// The lock guards these fields and those of every registered handle. Waiting for a buffer and
// closing a stream happen outside it, so a blocked reader cannot keep another thread from closing
// its text.
struct Kit {
    std::mutex lock;
    bool initialised = false;
    std::string engineData;
    std::vector<std::unique_ptr<VTAPI_ENGINE>> engines;
    std::set<VTAPI_HANDLE*> handles;
    // Set once a stream has started and cleared by close, release or exit. Reaching the end of the
    // audio does not clear it, so other handles get VTAPI_ERR_BUSY until the text is closed.
    VTAPI_HANDLE* speaking = nullptr;  // the handle whose text is open
    TextRewrite rewrite = nullptr;
};

Kit& kit() {
    static Kit instance;
    return instance;
}

bool knownEngine(Kit& k, VTAPI_ENGINE* engine) {
    return engine != nullptr && std::any_of(k.engines.begin(), k.engines.end(),
                                            [&](const std::unique_ptr<VTAPI_ENGINE>& e) { return e.get() == engine; });
}

bool knownHandle(Kit& k, VTAPI_HANDLE* handle) { return handle != nullptr && k.handles.count(handle) != 0; }

VTAPI_ENGINE* findEngine(Kit& k, const std::string& name, const std::string& type) {
    for (auto& e : k.engines)
        if (e->voice.name == name && e->voice.type == type) return e.get();
    return nullptr;
}

void report(const std::string& what) { std::fprintf(stderr, "vtapi: %s\n", what.c_str()); }

// The text the engine reads: the process's rewrite of it when there is one.
bool rewriteText(TextRewrite rewrite, const std::string& text, std::string* out) {
    if (rewrite == nullptr) {
        *out = text;
        return true;
    }
    // The result must come from malloc, since it is freed below. The call runs under the kit lock,
    // which is not recursive, so a rewrite that calls back into a function taking that lock would
    // deadlock.
    char* rewritten = rewrite(text.c_str());
    if (rewritten == nullptr) return false;
    *out = rewritten;
    std::free(rewritten);
    return true;
}

// Detaches the handle's open text under the kit lock; the caller closes it outside.
std::shared_ptr<vtkit::SynthStream> detachStream(Kit& k, VTAPI_HANDLE* handle) {
    if (k.speaking == handle) k.speaking = nullptr;
    // The move leaves handle->stream empty, which is what makes a second close return
    // VTAPI_ERR_NOT_OPEN and lets the handle open its next text.
    return std::move(handle->stream);
}

}  // namespace

extern "C" {

int VTAPI_Init4Embedded(const char* pathFile) {
    if (pathFile == nullptr) return VTAPI_ERR_INVALID_ARG;
    vtkit::PathFile file;
    std::string error;
    bool ok = vtkit::readPathFile(pathFile, &file, &error);
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (k.speaking != nullptr) return VTAPI_ERR_BUSY;
    // The old engines must outlive the loop over the handles below, which reads the voice name and
    // type through pointers into them. They are destroyed on return, when no handle points to them
    // any more.
    std::vector<std::unique_ptr<VTAPI_ENGINE>> old = std::move(k.engines);
    k.engines.clear();
    // A refused file still replaces the previous installation: no handle can be created and no
    // engine loaded until a later call succeeds.
    k.initialised = ok;
    k.engineData = file.engineData;
    for (const vtkit::InstalledVoice& v : file.voices) {
        k.engines.push_back(std::make_unique<VTAPI_ENGINE>());
        // The new entry starts with loaded false, so even a handle that keeps its voice gets
        // VTAPI_ERR_NOT_LOADED until VTAPI_LoadEngine runs again.
        k.engines.back()->voice = v;
    }
    // Handles keep their voice when it is installed again.
    for (VTAPI_HANDLE* h : k.handles)
        h->engine = h->engine ? findEngine(k, h->engine->voice.name, h->engine->voice.type) : nullptr;
    // Looked up on each initialisation only, so a rewrite that enters the process later is not
    // used before the next one. Null when the process exports none, and texts then pass unchanged.
    k.rewrite = reinterpret_cast<TextRewrite>(dlsym(RTLD_DEFAULT, "ProcHashTag"));
    dlerror();  // a missing rewrite is no error; leave no stale loader error behind
    if (!ok) {
        report(error);
        return VTAPI_ERR_PATH_FILE;
    }
    return VTAPI_SUCCESS;
}

VTAPI_ENGINE* VTAPI_GetFirstInstalledEngine(void) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return k.engines.empty() ? nullptr : k.engines.front().get();
}

int VTAPI_GetEngineInfoField(VTAPI_ENGINE* engine, char* name, char* type) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!knownEngine(k, engine) || name == nullptr || type == nullptr) return VTAPI_ERR_INVALID_ARG;
    // Both arrays must hold VTAPI_INFO_FIELD_SIZE bytes. A longer value is cut to fit and still
    // terminated.
    std::snprintf(name, VTAPI_INFO_FIELD_SIZE, "%s", engine->voice.name.c_str());
    std::snprintf(type, VTAPI_INFO_FIELD_SIZE, "%s", engine->voice.type.c_str());
    return VTAPI_SUCCESS;
}

VTAPI_ENGINE* VTAPI_GetEngine(const char* name, const char* type) {
    if (name == nullptr || type == nullptr) return nullptr;
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return findEngine(k, name, type);
}

int VTAPI_LoadEngine(VTAPI_ENGINE* engine) {
    Kit& k = kit();
    std::unique_lock<std::mutex> lock(k.lock);
    if (!k.initialised) return VTAPI_ERR_NOT_INITIALIZED;
    if (!knownEngine(k, engine)) return VTAPI_ERR_INVALID_ARG;
    // Copies, because once the lock is dropped another thread may re-initialise the kit and
    // destroy the engine object.
    const std::string data = k.engineData;
    const vtkit::InstalledVoice voice = engine->voice;
    // The engine may be busy with an open text whose reader needs the kit lock: load without it.
    lock.unlock();
    std::string why;
    int result = vtkit::engineLoad(data, voice.engineVoice, &why);
    lock.lock();
    if (result != VTAPI_SUCCESS) report("cannot load " + voice.name + "/" + voice.type + ": " + why);
    if (!knownEngine(k, engine)) return VTAPI_ERR_INVALID_ARG;  // the kit was re-initialised meanwhile
    // A failed reload also clears the flag, so handles already bound to this engine can no longer
    // open a text.
    engine->loaded = result == VTAPI_SUCCESS;
    return result;
}

VTAPI_HANDLE* VTAPI_CreateHandle(void) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!k.initialised) return nullptr;
    auto* handle = new (std::nothrow) VTAPI_HANDLE;
    if (handle != nullptr) k.handles.insert(handle);
    return handle;
}

int VTAPI_SetEngineHandle(VTAPI_HANDLE* handle, VTAPI_ENGINE* engine) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!knownHandle(k, handle) || !knownEngine(k, engine)) return VTAPI_ERR_INVALID_ARG;
    if (!engine->loaded) return VTAPI_ERR_NOT_LOADED;
    handle->engine = engine;
    return VTAPI_SUCCESS;
}

int VTAPI_SetAttr(VTAPI_HANDLE* handle, int attribute, int value) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!knownHandle(k, handle)) return VTAPI_ERR_INVALID_ARG;
    switch (attribute) {
        case VTAPI_ATTR_SPEED:
            // Both ends are allowed: 80 and 450 pass, 79 and 451 do not. The value is copied into
            // the request at VTAPI_BufferOpen, so a change leaves an open text as it is.
            if (value < 80 || value > 450) return VTAPI_ERR_INVALID_ARG;
            handle->speed = value;
            return VTAPI_SUCCESS;
        case VTAPI_ATTR_COMMA_PAUSE:
            if (value < 0 || value > 5000) return VTAPI_ERR_INVALID_ARG;
            handle->commaPause = value;
            return VTAPI_SUCCESS;
        case VTAPI_ATTR_READ_MODE:
        case VTAPI_ATTR_PAREN_CHARS: return VTAPI_SUCCESS;  // nothing in this engine to apply them to
        default: return VTAPI_ERR_INVALID_ARG;
    }
}

int VTAPI_SetOutputBuffer(VTAPI_HANDLE* handle, int mode) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!knownHandle(k, handle) || mode != VTAPI_OUTPUT_BUFFER) return VTAPI_ERR_INVALID_ARG;
    return VTAPI_SUCCESS;
}

int VTAPI_BufferOpen(VTAPI_HANDLE* handle, const char* text, int length, int flags, int frameSize) {
    if (text == nullptr || length < -1 || flags != 0 || frameSize <= 0 || frameSize > kMaxFrameSize)
        return VTAPI_ERR_INVALID_ARG;
    // A length of -1 takes the whole string; otherwise it is an upper bound in bytes that also
    // stops at the terminator. "Hello there" with 5 gives "Hello", and with 100 the whole text.
    std::string raw = length < 0 ? std::string(text) : std::string(text, strnlen(text, length));
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    if (!knownHandle(k, handle)) return VTAPI_ERR_INVALID_ARG;
    if (handle->engine == nullptr || !handle->engine->loaded) return VTAPI_ERR_NOT_LOADED;
    if (handle->stream) return VTAPI_ERR_ALREADY_OPEN;
    if (k.speaking != nullptr) return VTAPI_ERR_BUSY;
    std::string spoken;
    // Comes after the checks above, so a refused open never calls the rewrite.
    if (!rewriteText(k.rewrite, raw, &spoken)) return VTAPI_ERR_NO_MEMORY;

    vtkit::SpeakRequest request;
    request.dataDir = k.engineData;
    request.engineVoice = handle->engine->voice.engineVoice;
    request.rate = handle->speed;
    request.markup = vtkit::toEngineMarkup(spoken, handle->commaPause);
    request.frameSize = frameSize;
    auto stream = std::make_shared<vtkit::SynthStream>(request);
    int result = stream->start();
    // Neither the handle nor k.speaking has been touched yet, so after a failed start the stream
    // is simply dropped and the caller may open again.
    if (result != VTAPI_SUCCESS) return result;
    handle->stream = std::move(stream);
    k.speaking = handle;
    return VTAPI_SUCCESS;
}

int VTAPI_GetBuffer(VTAPI_HANDLE* handle, void** buffer) {
    if (buffer == nullptr) return VTAPI_ERR_INVALID_ARG;
    std::shared_ptr<vtkit::SynthStream> stream;
    {
        Kit& k = kit();
        std::lock_guard<std::mutex> lock(k.lock);
        if (!knownHandle(k, handle)) return VTAPI_ERR_INVALID_ARG;
        // This second owner keeps the stream alive while next() waits without the kit lock, even
        // if another thread closes the text and drops the handle's own reference meanwhile.
        stream = handle->stream;
    }
    if (!stream) return VTAPI_ERR_NOT_OPEN;
    *buffer = nullptr;
    return stream->next(buffer);
}

void VTAPI_FreeBuffer(void* buffer) { std::free(buffer); }

int VTAPI_BufferClose(VTAPI_HANDLE* handle) {
    std::shared_ptr<vtkit::SynthStream> stream;
    {
        Kit& k = kit();
        std::lock_guard<std::mutex> lock(k.lock);
        if (!knownHandle(k, handle)) return VTAPI_ERR_INVALID_ARG;
        if (!handle->stream) return VTAPI_ERR_NOT_OPEN;
        stream = detachStream(k, handle);
    }
    stream->close();
    return VTAPI_SUCCESS;
}

int VTAPI_ReleaseHandle(VTAPI_HANDLE* handle) {
    std::shared_ptr<vtkit::SynthStream> stream;
    {
        Kit& k = kit();
        std::lock_guard<std::mutex> lock(k.lock);
        if (!knownHandle(k, handle)) return VTAPI_ERR_INVALID_ARG;
        // Unregistering under the lock comes first: from here on other calls refuse the handle, so
        // none can reach it while its stream closes and it is deleted.
        k.handles.erase(handle);
        stream = detachStream(k, handle);
    }
    if (stream) stream->close();
    delete handle;
    return VTAPI_SUCCESS;
}

void VTAPI_Exit(void) {
    std::set<VTAPI_HANDLE*> handles;
    {
        Kit& k = kit();
        std::lock_guard<std::mutex> lock(k.lock);
        // Taking the whole set makes every handle unknown at once, so the slow closing and the
        // deletes can run without the lock. With nothing initialised the set is empty and the call
        // does nothing more, so repeating it is harmless.
        handles.swap(k.handles);
        k.speaking = nullptr;
        k.engines.clear();
        k.initialised = false;
    }
    for (VTAPI_HANDLE* h : handles) {
        if (h->stream) h->stream->close();
        delete h;
    }
}

long VTKIT_ProducedSamples(VTAPI_HANDLE* handle) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return knownHandle(k, handle) && handle->stream ? handle->stream->producedSamples() : -1;
}

int VTKIT_EngineRunning(VTAPI_HANDLE* handle) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return knownHandle(k, handle) && handle->stream && handle->stream->engineRunning() ? 1 : 0;
}

int VTKIT_OpenTexts(void) { return vtkit::SynthStream::alive(); }

}  // extern "C"
