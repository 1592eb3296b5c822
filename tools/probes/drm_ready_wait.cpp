// drm_ready_wait: waits up to about one second for the DRM service's completion marker.
#include <unistd.h>

#include <cstdio>

int main() {
    static const char kMarker[] = "/tmp/qlxndpdrm_completed";
    for (int check = 0; check < 10; ++check) {
        if (access(kMarker, R_OK) == 0) {
            std::printf("qlxndpdrm ready\n");
            break;
        }
        usleep(100 * 1000);
    }
    return 0;
}
