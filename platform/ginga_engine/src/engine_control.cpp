// Control channel of the simulated engine: a Unix stream socket at $KAVO_GINGA_ENGINE_CTL.
// Each line is a command, answered by one line. The engine raises the notification on the
// channel's own thread and answers with the result the host program returned:
//     resume                 resume-main-TV notification       -> "resume <result>"
//     audio <source>         audio-source-change notification  -> "audio <result>"
//     video <source>         video-source-change notification  -> "video <result>"
//     svc <svl id> <rec id>  service-change notification       -> "svc ok"
//     applist                application-list notification     -> "applist <count>"
//     appstat <id> <state>   application-state notification    -> "appstat ok"
//     engstat <ok> <state>   engine-status notification        -> "engstat ok"
//     status                 the engine's state                -> "state=.. ts=.. ... mng=0|1"
//     property <name>        a property's value                -> "property <value>" | "property none"
// A notification without a registered callback answers "<command> none".
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "engine.h"
#include "localsock.h"

namespace ginga_sim {

static std::string execute(const std::string& line) {
    Engine& e = engine();
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::unique_lock<std::mutex> lock(e.mutex);
    Callbacks cb = e.cb;
    if (cmd == "status") {
        std::ostringstream out;
        out << "state=" << stateOf(e.phase) << " ts=" << e.tsSelected << " country=" << e.country << " res=" << e.width
            << "x" << e.height << " autostart=" << e.autoStart << " lastkey=" << e.lastKey << " apps=" << e.apps.size()
            << " properties="
            << e.properties.size()
            // The engine's image decoders come from the host program's global scope.
            << " mng=" << (dlsym(RTLD_DEFAULT, "mng_initialize") != nullptr);
        return out.str();
    }
    if (cmd == "property") {
        std::string name;
        in >> name;
        auto it = e.properties.find(name);
        return it == e.properties.end() ? "property none" : "property " + it->second.value;
    }
    GINGA_APP_INFO_T list[GINGA_APP_LIST_MAX];
    memset(list, 0, sizeof list);
    UINT32 n = 0;
    bool ready = e.tsSelected;
    if (ready)
        for (const App& a : e.apps) list[n++] = a.info;
    lock.unlock();  // notifications run without the engine lock, as on the engine thread

    int a = 0, b = 0;
    if (cmd == "resume") {
        if (!cb.resume) return "resume none";
        int r = cb.resume(cb.resumeTag);
        trace("resume_main_tv (control) -> %d", r);
        return "resume " + std::to_string(r);
    }
    if (cmd == "audio" || cmd == "video") {
        if (!(in >> a)) return cmd + " error";
        auto fn = cmd == "audio" ? cb.audio : cb.video;
        if (!fn) return cmd + " none";
        int r = fn(static_cast<EN_PLAT_SRCIN_HAL>(a));
        trace("%s_source_change %d (control) -> %d", cmd.c_str(), a, r);
        return cmd + " " + std::to_string(r);
    }
    if (cmd == "svc") {
        if (!(in >> a >> b)) return "svc error";
        if (!cb.svcChange) return "svc none";
        GINGA_NW_SVC_SELECT_T svc = {static_cast<UINT16>(a), static_cast<UINT16>(b)};
        cb.svcChange(&svc, cb.svcChangeTag);
        return "svc ok";
    }
    if (cmd == "applist") {
        if (!cb.appList) return "applist none";
        cb.appList(ready ? GINGA_APP_LIST_READY : GINGA_APP_LIST_NOT_READY, n, list, cb.appListTag);
        return "applist " + std::to_string(n);
    }
    if (cmd == "appstat") {
        std::string id;
        if (!(in >> id >> a)) return "appstat error";
        if (!cb.appStat) return "appstat none";
        cb.appStat(id.c_str(), static_cast<GINGA_APP_STATE_T>(a), cb.appStatTag);
        return "appstat ok";
    }
    if (cmd == "engstat") {
        if (!(in >> a >> b)) return "engstat error";
        if (!cb.engStat) return "engstat none";
        cb.engStat(a != 0, static_cast<GINGA_MW_STATE_T>(b), cb.engStatTag);
        return "engstat ok";
    }
    return "error unknown command";
}

static void serveClient(int fd) {
    std::string pending;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string reply = execute(pending.substr(0, nl)) + "\n";
            pending.erase(0, nl + 1);
            if (!localsock::writeFull(fd, reply.data(), reply.size())) break;
        }
        if (pending.size() > 4096) break;  // no line is that long
    }
    close(fd);
}

void startControl() {
    const char* path = getenv("KAVO_GINGA_ENGINE_CTL");
    if (!path || !*path) return;
    // The channel drives the engine: owner only (mode 0600); a live engine's channel is
    // never taken over.
    const int fd = localsock::listenAt(path, 4);
    if (fd < 0) {
        fprintf(stderr, "ginga engine: cannot open control channel %s: %s\n", path, strerror(errno));
        return;
    }
    std::thread([fd] {
        for (;;) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) std::thread(serveClient, c).detach();
        }
    }).detach();
}

}  // namespace ginga_sim
