// What the calling thread is serving: the innermost incoming transaction and the link it
// came on. A synchronous call from inside it to the process that is waiting for its reply
// goes back over that same link, where the waiting thread serves it (nested call-backs need
// no free pool thread).
#pragma once

#include <sys/types.h>

#include <vector>

namespace kavo_android {

struct Link;

struct ServingContext {
    Link* link;
    bool replyExpected;  // the sender waits on the link: it reads what we send there

    static std::vector<ServingContext>& stack() {
        thread_local std::vector<ServingContext> s;
        return s;
    }
    static const ServingContext* innermost() { return stack().empty() ? nullptr : &stack().back(); }

    class Scope {
    public:
        Scope(Link& link, bool replyExpected) { stack().push_back(ServingContext{&link, replyExpected}); }
        ~Scope() { stack().pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace kavo_android
