// ginga_client: an interactive client of ginga_service built on GingaClient. One command a
// line on standard input; every result and every notification is printed on standard output.
// Commands (numbers are decimal):
//   hello <name>        connect            reboot              quit
//   load | init | active | deactive | uninit | unload          state
//   apps                start <id>         stop <id>           autostart <0|1>
//   key <key> [code] [cond]                net <event>
//   netex <event> <on id> <ts id> <rc key id> <svc id> <comp tag>
//   addprop <name> <value> [len] [const engine] [const native]
//   getprop <name> [buffer length]         res <width> <height>
//   country <code>      loglevel <module> <level>              version
//   reply resume|audio|video <n>     what the application's handler answers (default 0)
//   unreg all|svc|applist|appstat|engstat|resume|audio|video    reg (all handlers again)
#include <binder/ProcessState.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "GingaClient.h"

using namespace kavo_android;

namespace {

// Atomic because the reply command writes them on the main thread while the handlers read them on
// binder threads.
std::atomic<int> gResumeReply{0}, gAudioReply{0}, gVideoReply{0};

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Flushes after each message, since standard output is fully buffered when it is a pipe and a
// program waiting for a line would not see it. One vprintf() call per message keeps lines from
// different threads whole.
void say(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
    fflush(stdout);
}

void onSvc(GINGA_NW_SVC_SELECT_T* s, void*) {
    say("NOTIFY svc_change svl=%u rec=%u\n", s->ui2_svl_id, s->ui2_svl_rec_id);
}
void onAppList(GINGA_APP_LIST_STATE_T cond, UINT32 n, GINGA_APP_INFO_T* list, void*) {
    std::string ids;
    // Stops at n or GINGA_APP_LIST_MAX, whichever is smaller, while the printed count stays n. A
    // count above the maximum therefore shows more applications than ids.
    for (UINT32 i = 0; i < n && i < GINGA_APP_LIST_MAX; ++i) ids += std::string(" ") + list[i].s_id;
    say("NOTIFY app_list cond=%d count=%u%s\n", cond, n, ids.c_str());
}
void onAppStat(const CHAR* id, GINGA_APP_STATE_T st, void*) { say("NOTIFY app_stat id=%s state=%d\n", id, st); }
void onEngStat(BOOL ok, GINGA_MW_STATE_T st, void*) { say("NOTIFY eng_stat ok=%d state=%d\n", ok, st); }
// The value set by "reply resume" travels back as the result of the notification; onAudio() and
// onVideo() work the same way with their own reply.
INT32 onResume(void*) {
    say("NOTIFY resume_main_tv -> %d\n", gResumeReply.load());
    return gResumeReply;
}
fpi_error onAudio(EN_PLAT_SRCIN_HAL src) {
    say("NOTIFY audio_source src=%d -> %d\n", src, gAudioReply.load());
    return gAudioReply;
}
fpi_error onVideo(EN_PLAT_SRCIN_HAL src) {
    say("NOTIFY video_source src=%d -> %d\n", src, gVideoReply.load());
    return gVideoReply;
}

class ToolClient : public GingaClient {
public:
    void binderDied(const wp<IBinder>& who) override {
        // The base class does its own handling first, so the event line appears only after that
        // has returned.
        GingaClient::binderDied(who);
        say("EVENT service died\n");
    }
};

// Registers this tool's handlers (on) or unregisters them: "all" or one of
// svc, applist, appstat, engstat, resume, audio, video.
void setHandlers(GingaClient& c, const std::string& which, bool on) {
    // A name that matches nothing selects no handler, and the call then changes nothing.
    auto pick = [&](const char* name) { return which == "all" || which == name; };
    // Passing a null handler is how a registration is withdrawn; the same holds for the lines
    // below.
    if (pick("svc")) c.c_ginga_reg_svc_change_cb(on ? onSvc : nullptr, nullptr);
    if (pick("applist")) c.c_ginga_reg_app_list_cb(on ? onAppList : nullptr, nullptr);
    if (pick("appstat")) c.c_ginga_reg_app_stat_cb(on ? onAppStat : nullptr, nullptr);
    if (pick("engstat")) c.c_ginga_eng_stat_nfy_cb(on ? onEngStat : nullptr, nullptr);
    if (pick("resume")) c.c_ginga_reg_resume_main_tv_cb(on ? onResume : nullptr, nullptr);
    if (pick("audio")) c.c_ginga_reg_audio_source_change_cb(on ? onAudio : nullptr);
    if (pick("video")) c.c_ginga_reg_video_source_change_cb(on ? onVideo : nullptr);
}

// Runs one command line; false when the session ends.
bool execute(GingaClient& c, const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    // Blank lines and lines starting with # are skipped and the session goes on.
    if (!(in >> cmd) || cmd[0] == '#') return true;
    // Numbers start at 0 because an extraction at the end of the line leaves its variable as it
    // was. "key 5" thus sends key 5 with code 0 and condition 0.
    long a = 0, b = 0, d = 0, e = 0, f = 0, g = 0;
    std::string s1, s2;
    INT32 r = 0;
    if (cmd == "quit") return false;
    // Commands that have no result to show print "done" after the call, so a reader waiting for
    // that text knows the call has returned.
    if (cmd == "hello") {
        in >> s1;
        c.sayhello(s1.c_str());
        say("hello done\n");
        return true;
    }
    if (cmd == "connect") {
        c.connect();
        say("connect done\n");
        return true;
    }
    if (cmd == "reboot") {
        c.reboot_gingaserver();
        say("reboot done\n");
        return true;
    }
    if (cmd == "reg") {
        setHandlers(c, "all", true);
        say("reg done\n");
        return true;
    }
    if (cmd == "unreg") {
        in >> s1;
        // A bare "unreg" withdraws all handlers.
        setHandlers(c, s1.empty() ? "all" : s1, false);
        say("unreg done\n");
        return true;
    }
    // "reply audio 5" makes onAudio() answer 5 from then on. A name other than resume or audio
    // sets the video reply, and a missing number sets 0.
    if (cmd == "reply") {
        in >> s1 >> a;
        (s1 == "resume" ? gResumeReply : s1 == "audio" ? gAudioReply : gVideoReply) = static_cast<int>(a);
        say("reply done\n");
        return true;
    }
    if (cmd == "load")
        r = c.c_ginga_load(nullptr, nullptr);
    else if (cmd == "init")
        r = c.c_ginga_initialize(nullptr, nullptr);
    else if (cmd == "active")
        r = c.c_ginga_active(nullptr, nullptr);
    else if (cmd == "deactive")
        r = c.c_ginga_deactive(nullptr, nullptr);
    else if (cmd == "uninit")
        r = c.c_ginga_uninitialize(nullptr, nullptr);
    else if (cmd == "unload")
        r = c.c_ginga_unload(nullptr, nullptr);
    else if (cmd == "state")
        r = c.c_ginga_get_state();
    else if (cmd == "apps") {
        // p points at this array and the rows below are printed from the array itself, so they
        // show what was written in place. Zeroing it first makes untouched entries print as empty
        // strings.
        GINGA_APP_INFO_T list[GINGA_APP_LIST_MAX];
        memset(list, 0, sizeof list);
        GINGA_APP_INFO_T* p = list;
        UINT32 n = 0;
        r = c.c_ginga_get_app_list(&n, &p);
        say("apps -> %d count=%u\n", r, n);
        // n comes from the call, so the loop is also bounded by the size of the array.
        for (UINT32 i = 0; i < n && i < GINGA_APP_LIST_MAX; ++i)
            say("  app %s \"%s\" ctrl=%d\n", list[i].s_id, list[i].s_name, list[i].e_ctrl_code);
        return true;
    } else if (cmd == "start" || cmd == "stop") {
        in >> s1;
        r = cmd == "start" ? c.c_ginga_start_app(s1.c_str(), TRUE) : c.c_ginga_stop_app(s1.c_str(), TRUE);
    } else if (cmd == "autostart") {
        in >> a;
        r = c.c_ginga_set_app_auto_start(a != 0);
    } else if (cmd == "key") {
        in >> a >> b >> d;
        r = c.c_ginga_send_key_event(static_cast<GINGA_KEY_CODE_T>(a), static_cast<UINT32>(b),
                                     IOM_NFY_COND_T{static_cast<INT32>(d)});
    } else if (cmd == "net") {
        in >> a;
        r = c.c_ginga_send_network_event(static_cast<GINGA_EVENT_CODE_T>(a));
    } else if (cmd == "netex") {
        in >> a >> b >> d >> e >> f >> g;
        r = c.c_ginga_send_network_event_ex(static_cast<GINGA_EVENT_CODE_T>(a), static_cast<UINT16>(b),
                                            static_cast<UINT16>(d), static_cast<UINT16>(e), static_cast<UINT16>(f),
                                            static_cast<UINT32>(g));
    } else if (cmd == "addprop") {
        in >> s1 >> s2;
        // The default length is that of the value without its terminator. "addprop k abc" passes
        // 3, "addprop k abc 2" passes 2; the default has to be set before the optional number is
        // read.
        a = static_cast<long>(s2.size());
        in >> a >> b >> d;
        // The value parameter is a non-const pointer, hence &s2[0] rather than c_str(). It is
        // valid for an empty string too, where it refers to the terminator.
        r = c.c_ginga_add_property(s1.c_str(), reinterpret_cast<UINT8*>(&s2[0]), static_cast<SIZE_T>(a), b != 0,
                                   d != 0);
    } else if (cmd == "getprop") {
        in >> s1;
        // Stands when the line gives no length.
        a = 64;
        in >> a;
        // Lengths outside 1 to 4096 fall back to 64, so both 0 and 5000 give 64. Text that is not
        // a number reads as 0 and ends up there as well.
        if (a < 1 || a > 4096) a = 64;
        // One zero byte more than the call is told about. With a length of 4 the buffer has 5
        // bytes, so a value that fills all 4 still ends in a terminator when printed with %s.
        std::string buf(static_cast<size_t>(a) + 1, '\0');
        UINT32 remain = 0;
        r = c.c_ginga_get_property(s1.c_str(), reinterpret_cast<UINT8*>(&buf[0]), static_cast<SIZE_T>(a), &remain);
        say("getprop -> %d value=\"%s\" remain=%u\n", r, buf.c_str(), remain);
        return true;
    } else if (cmd == "res") {
        in >> a >> b;
        r = c.c_ginga_screen_setResolution(static_cast<UINT32>(a), static_cast<UINT32>(b));
    } else if (cmd == "country") {
        in >> a;
        r = c.c_ginga_set_country(static_cast<GINGA_COUNTRY_CODE_T>(a));
    } else if (cmd == "loglevel") {
        in >> a >> b;
        r = c.c_ginga_set_log_level(static_cast<u32>(a), static_cast<u32>(b));
    } else if (cmd == "version") {
        UINT32 v1 = 0, v2 = 0;
        r = c.c_ginga_get_version(&v1, &v2);
        say("version -> %d v1=0x%08x v2=%u\n", r, v1, v2);
        return true;
    } else {
        say("unknown command: %s\n", cmd.c_str());
        return true;
    }
    // Common ending of the commands whose only output is a result, for instance "state -> 0".
    // Branches that print something else have returned before this point.
    say("%s -> %d\n", cmd.c_str(), r);
    return true;
}

}  // namespace

int main() {
    ProcessState::self()->startThreadPool();  // notifications and death notices arrive on it
    sp<ToolClient> client = new ToolClient();
    // Handlers are in place before the ready line, so a program that waits for it can send
    // "connect" at once and have notifications printed.
    setHandlers(*client, "all", true);
    say("ginga_client ready\n");
    std::string line;
    // End of input and "quit" both leave the loop and reach the goodbye line.
    while (std::getline(std::cin, line))
        if (!execute(*client, line)) break;
    say("ginga_client bye\n");
    // Pool threads may still be delivering; leave without tearing the runtime down under them.
    fflush(stdout);
    // _exit() runs no static destructors and does not flush stdio, which is why the flush has to
    // come before it.
    _exit(0);
}
