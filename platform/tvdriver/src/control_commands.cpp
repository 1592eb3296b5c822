/*
 * Turns one text line into a board action and a text answer. The line is split at white space, and
 * the command word together with the word count selects the branch; the window number and the
 * board's initialised flag are checked before any of them runs. State and set reach the window
 * through the shared field table, while event goes through the registered callback. Each step
 * takes the board lock for itself, so none may be called with it held.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "control.h"

namespace tvdriver {
namespace {

const char kHelp[] =
    "commands:\n"
    "  event <window> <value>        raise a video-input event (value 0 to 2147483647)\n"
    "  state <window>                print the board and the window state\n"
    "  set <window> <field> <value>  change one window field (names as \"state\" prints them)\n"
    "  help\n";

// Accepts a whole decimal number within lo to hi and leaves *out alone on failure. The empty check
// is needed because strtol would give 0 with nothing left over. "12x" fails because *end is 'x'.
bool parseLong(const std::string& text, long lo, long hi, long* out) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an old error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parseWindow(const std::string& text, unsigned char* out) {
    long v = 0;
    // With two windows, "1" passes and "2" fails, so the cast below loses nothing.
    if (!parseLong(text, 0, kWindowCount - 1, &v)) return false;
    *out = static_cast<unsigned char>(v);
    return true;
}

std::string windowError(const std::string& text) {
    return "error: no window \"" + text + "\" (the board has windows 0 to " + std::to_string(kWindowCount - 1) + ")\n";
}

std::string stateOf(unsigned char id) {
    std::ostringstream out;
    // Held until the text is built, so all the values come from one moment.
    std::lock_guard<std::mutex> lock(boardMutex());
    const Board& b = board();
    // os_type, like the window id below, is widened to unsigned because a stream prints 8-bit
    // values as characters.
    out << "board.initialised=" << b.initialised << "\n"
        << "board.os_type=" << unsigned(b.osType) << "\n"
        << "board.area=" << b.area << "\n"
        << "board.external_init=" << b.externalInit << "\n"
        << "board.host_audio_callbacks=" << b.hostAudioCallbacks << "\n"
        << "board.host_handle_message=" << b.hostHandleMessage << "\n"
        << "board.callback_registered=" << (b.callback != nullptr) << "\n"
        << "demux.count=" << b.demuxCount << "\n";
    for (uint32_t d = 0; d < b.demuxCount && d < kMaxDemux; ++d)
        out << "demux" << d << ".ts_path=" << b.demuxPath[d] << "\n"
            << "demux" << d << ".source_type=" << b.demuxSource[d] << "\n";
    out << "window=" << unsigned(id) << "\n";
    size_t n = 0;
    const WindowField* fields = windowFields(&n);
    for (size_t i = 0; i < n; ++i) out << fields[i].name << "=" << fields[i].get(b.windows[id]) << "\n";
    return out.str();
}

// Writes just the named member: setting "source" does not load that source's timing profile. The
// range check comes before the cast in the setter, so "set 0 nr 2" is refused and changes nothing.
std::string setField(unsigned char id, const std::string& name, const std::string& value) {
    size_t n = 0;
    const WindowField* fields = windowFields(&n);
    for (size_t i = 0; i < n; ++i) {
        if (name != fields[i].name) continue;
        long v = 0;
        if (!parseLong(value, fields[i].min, fields[i].max, &v))
            return "error: " + name + " takes a number from " + std::to_string(fields[i].min) + " to " +
                   std::to_string(fields[i].max) + "\n";
        std::lock_guard<std::mutex> lock(boardMutex());
        fields[i].set(board().windows[id], v);
        return "ok\n";
    }
    return "error: unknown field \"" + name + "\"\n";
}

}  // namespace

std::string handleControlCommand(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0] == "help") return kHelp;

    const std::string& cmd = words[0];
    if ((cmd == "event" && words.size() == 3) || (cmd == "state" && words.size() == 2) ||
        (cmd == "set" && words.size() == 4)) {
        unsigned char id = 0;
        if (!parseWindow(words[1], &id)) return windowError(words[1]);
        {
            // The lock is released at the end of this block because stateOf, setField and
            // raiseEvent lock the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(boardMutex());
            if (!board().initialised) return "error: board not initialised\n";
        }
        if (cmd == "state") return stateOf(id);
        if (cmd == "set") return setField(id, words[2], words[3]);
        long value = 0;
        // The number need not match a named event; it reaches the callback as given.
        if (!parseLong(words[2], 0, INT_MAX, &value))
            return "error: event value \"" + words[2] + "\" is not a number from 0 to 2147483647\n";
        if (!raiseEvent(id, static_cast<EN_PLAT_VIN_EVENT>(value))) return "error: no event callback registered\n";
        return "ok\n";
    }
    return "error: bad command \"" + line + "\"\n" + kHelp;
}

}  // namespace tvdriver
