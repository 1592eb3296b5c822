// binder_service: looks at the service manager from the command line.
//   binder_service list           names of the published services
//   binder_service check NAME     whether NAME is published, and its interface
//   binder_service ping NAME [N]  N round trips (default 1000) to NAME, with the mean time
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <binder/IServiceManager.h>
#include <binder/Parcel.h>

using namespace kavo_android;

namespace {

int usage() {
    std::fprintf(stderr, "usage: binder_service list | check NAME | ping NAME [COUNT]\n");
    return 2;
}

int list() {
    const auto names = defaultServiceManager()->listServices();
    std::printf("%zu services:\n", names.size());
    for (const String16& n : names) std::printf("  %s\n", n.toString8().c_str());
    return 0;
}

int check(const char* name) {
    const sp<IBinder> b = defaultServiceManager()->checkService(String16(name));
    if (b == nullptr) {
        std::printf("Service %s: not found\n", name);
        return 1;
    }
    std::printf("Service %s: found, interface \"%s\"\n", name, b->getInterfaceDescriptor().toString8().c_str());
    return 0;
}

int ping(const char* name, long count) {
    const sp<IBinder> b = defaultServiceManager()->getService(String16(name));
    if (b == nullptr) {
        std::printf("Service %s: not found\n", name);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const status_t st = b->pingBinder();
        if (st != NO_ERROR) {
            std::printf("ping %ld of %s failed: %d\n", i + 1, name, st);
            return 1;
        }
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
    std::printf("%ld round trips to %s, %.1f us each\n", count, name, us);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return list();
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "ping") == 0) {
        const long count = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 1000;
        return count > 0 ? ping(argv[2], count) : usage();
    }
    return usage();
}
