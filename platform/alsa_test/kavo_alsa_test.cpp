/*
 * Generates the ALSA configuration text that defines the test devices, and parses the files those
 * devices leave behind. A test fills a Config, writeConfig saves its text and returns the
 * environment setting, and after the program under test has run, the readers turn the WAV, event
 * log and mixer log into plain structs. The readers share no state with the writer; they depend
 * only on the line and header formats the plugins produce.
 */
#include "kavo_alsa_test.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavo_alsa_test {

namespace {

// ALSA_CONFIG_PATH replaces the default path, so the system file has to be listed again to keep
// its stock definitions.
const char* kSystemConfig = "/usr/share/alsa/alsa.conf";

// Escapes quotes and backslashes so that a path or name stays one ALSA string: a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The top byte is widened to unsigned before the shift, since shifting a byte of 128 or more by 24
// would overflow int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

}  // namespace

std::string configText(const Config& config) {
    std::string dir = config.pluginDir.empty() ? KAVO_ALSA_PLUGIN_DIR : config.pluginDir;
    std::ostringstream out;
    out << "# Private test configuration: read after the system one through ALSA_CONFIG_PATH.\n";
    out << "pcm_type.kavotest { lib " << quoted(dir + "/libasound_module_pcm_kavotest.so") << " }\n";
    out << "ctl_type.kavotest { lib " << quoted(dir + "/libasound_module_ctl_kavotest.so") << " }\n";
    for (const PcmDevice& p : config.pcms) {
        out << "pcm." << quoted(p.name) << " {\n  type kavotest\n";
        if (!p.record.empty()) out << "  record " << quoted(p.record) << "\n";
        if (!p.events.empty()) out << "  events " << quoted(p.events) << "\n";
        if (!p.faults.empty()) out << "  faults " << quoted(p.faults) << "\n";
        out << "  speed " << p.speed << "\n}\n";
    }
    for (const CtlDevice& c : config.ctls) {
        out << "ctl." << quoted(c.name) << " {\n  type kavotest\n";
        if (!c.state.empty()) out << "  state " << quoted(c.state) << "\n";
        if (!c.log.empty()) out << "  log " << quoted(c.log) << "\n";
        out << "  controls {\n";
        // The index gives each element its own key (c0, c1, ...); the plugin ignores these keys
        // and goes by "name".
        for (size_t i = 0; i < c.controls.size(); i++) {
            const MixerControl& m = c.controls[i];
            out << "    c" << i << " { name " << quoted(m.name) << " channels " << m.channels << " min " << m.min
                << " max " << m.max << " value " << m.value << " }\n";
        }
        out << "  }\n}\n";
    }
    for (const FileDevice& f : config.files) {
        out << "pcm." << quoted(f.name) << " {\n  type file\n  slave.pcm \"null\"\n  file " << quoted(f.wav)
            << "\n  format \"wav\"\n  perm 0644\n}\n";
    }
    return out.str();
}

std::string writeConfig(const std::string& path, const Config& config) {
    std::ofstream out(path, std::ios::trunc);
    out << configText(config);
    // Closing flushes the buffer, so the check below also catches a write that fails only at that
    // point, such as on a full disk.
    out.close();
    if (!out) return "";
    return std::string("ALSA_CONFIG_PATH=") + kSystemConfig + ":" + path;
}

// Leaves ok false unless a "data" chunk follows a "fmt " chunk with at least one channel. Files
// that are not 16-bit can still be ok, with their format fields set and samples empty.
Wav readWav(const std::string& path) {
    Wav wav;
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 12 || memcmp(p, "RIFF", 4) || memcmp(p + 8, "WAVE", 4)) return wav;
    // walk the chunks: "fmt " then "data" (ALSA's file device may add others)
    size_t pos = 12;
    while (pos + 8 <= data.size()) {
        uint32_t size = le32(p + pos + 4);
        const unsigned char* body = p + pos + 8;
        // The fields read below reach 16 bytes into the body, so both the declared size and the
        // real file length must cover them.
        if (!memcmp(p + pos, "fmt ", 4) && size >= 16 && pos + 8 + 16 <= data.size()) {
            wav.format = le16(body);
            wav.channels = le16(body + 2);
            wav.rate = le32(body + 4);
            wav.bits = le16(body + 14);
        } else if (!memcmp(p + pos, "data", 4)) {
            size_t avail = data.size() - pos - 8;
            // a header not yet updated (device still open) counts what is there
            size_t bytes = size > avail || size == 0 ? avail : size;
            if (wav.bits == 16) {
                // Halving drops an odd last byte, so a partly written sample is not read.
                wav.samples.resize(bytes / 2);
                memcpy(wav.samples.data(), body, wav.samples.size() * 2);
            }
            wav.ok = wav.channels > 0;
            return wav;
        }
        // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return wav;
}

// Splits lines such as "xrun at=12.5 frame=480" into what "xrun", at 12.5 and frame 480. Fields
// are searched from the right because the plugin appends them after the event's own text. A
// missing file gives an empty list, and a missing field keeps its default.
std::vector<Event> readEvents(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Event e;
        e.line = line;
        e.what = line.substr(0, line.find(' '));
        size_t f = line.rfind(" frame=");
        if (f != std::string::npos) e.frame = std::stoull(line.substr(f + 7));
        size_t at = line.rfind(" at=");
        if (at != std::string::npos) e.at = std::stod(line.substr(at + 4));
        events.push_back(e);
    }
    return events;
}

std::vector<std::vector<long>> readMixerLog(const std::string& path, const std::string& control) {
    std::vector<std::vector<long>> writes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Values hold no '=', so the last one ends the name even when the name contains one.
        size_t eq = line.rfind('=');
        if (eq == std::string::npos || line.compare(0, eq, control) != 0 || eq != control.size()) continue;
        std::vector<long> values;
        std::istringstream rest(line.substr(eq + 1));
        std::string v;
        while (std::getline(rest, v, ',')) values.push_back(std::stol(v));
        writes.push_back(values);
    }
    return writes;
}

}  // namespace kavo_alsa_test
