/*
 * Turns a text file into a SimBroadcast, one line at a time. sim_read_channel_file joins the
 * chunks of a line, split_words cuts it into words, and parse_record picks a parser by the first
 * word. The parsers of whole records put the reason for a refusal in *why, while the small value
 * parsers just return false and leave the message to their caller. The clock record has to come
 * before the first "at" record, because change times are resolved against it. The first error ends
 * the reading, and the caller's object is assigned only after the whole file has passed.
 */
#include "sim_channel_file.h"

#include <cstdio>
#include <cstdlib>

#include "sim_civil_time.h"
#include "sim_time_zones.h"

namespace {

// Splits a line into blank-separated words; double quotes keep blanks inside a word.
bool split_words(const std::string& line, std::vector<std::string>* words, std::string* why) {
    std::string word;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // Setting in_word here makes "" count as an empty word. A quote may also open inside a
            // word, so name="A B" becomes the single word name=A B.
            quoted = in_word = true;
        } else if (c == '#') {
            // A comment starts even in the middle of a word, so a#b yields a; inside quotes the
            // sign is an ordinary character.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (in_word) words->push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        *why = "unterminated quote";
        return false;
    }
    // The loop stores a word only when a blank follows it, so one that ends at the line's end or
    // at a # is stored here.
    if (in_word) words->push_back(word);
    return true;
}

// Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "010" is 8. The whole text
// must be used up, which also refuses text without digits. A leading minus is refused explicitly
// because strtoul would take it and wrap the value round.
bool parse_number(const std::string& text, uint32_t max, uint32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long value = strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || text[0] == '-' || value > max) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool parse_clock(const std::vector<std::string>& words, uint32_t* out, std::string* why) {
    SimCivilTime t;
    if (words.size() != 3 || sscanf(words[1].c_str(), "%d-%u-%u", &t.year, &t.month, &t.day) != 3 ||
        sscanf(words[2].c_str(), "%u:%u:%u", &t.hour, &t.min, &t.sec) != 3) {
        *why = "clock wants YYYY-MM-DD HH:MM:SS";
        return false;
    }
    int64_t secs = 0;
    // sscanf checks only the shape; the field ranges, such as 30 February, are checked by
    // sim_civil_to_secs. A date before 1970 gives negative seconds and one after the U32 range is
    // too large, so both are refused. For example, 1970-01-02 00:00:10 gives 86410.
    if (!sim_civil_to_secs(t, &secs) || secs < 0 || secs > UINT32_MAX) {
        *why = "clock out of range";
        return false;
    }
    *out = static_cast<uint32_t>(secs);
    return true;
}

// The position in the table is the stored value, so the order of the names matters: "tv" gives 1,
// which is also SimService's default.
bool parse_type(const std::string& text, uint32_t* out) {
    static const char* names[] = {"analog", "tv", "audio", "data"};
    for (uint32_t i = 0; i < 4; ++i)
        if (text == names[i]) {
            *out = i;
            return true;
        }
    return false;
}

// Takes group numbers 1 to 8 separated by commas; group n sets bit n + 3. For example, "1,3" gives
// 16 | 64 = 80.
bool parse_fav(const std::string& text, uint32_t* out) {
    *out = 0;
    size_t pos = 0;
    // With <= an empty piece at the end is still visited, so "1," and an empty text reach
    // parse_number and fail there.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        uint32_t n = 0;
        if (!parse_number(text.substr(pos, end - pos), 8, &n) || n == 0) return false;
        *out |= 16u << (n - 1);
        pos = end + 1;
    }
    return true;
}

// "TV-PG|TV-14-V": the events' ratings taken in turn, each of up to 28 characters.
bool rating_ok(const std::string& text) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        // Only the length is checked, so an empty piece passes: "TV-PG||TV-14" leaves the second
        // event without a rating.
        if (end - pos > 28) return false;
        pos = end + 1;
    }
    return true;
}

// "30:News|Weather" -> 30 minutes, two titles.
bool parse_epg(const std::string& text, SimService* s) {
    size_t colon = text.find(':');
    // The length is 1 to 1440 minutes. Zero is refused because it stands for "no schedule"
    // elsewhere, and parse_change relies on that to notice a missing epg= key.
    if (colon == std::string::npos || !parse_number(text.substr(0, colon), 24 * 60, &s->epg_minutes) ||
        s->epg_minutes == 0)
        return false;
    size_t pos = colon + 1;
    while (pos <= text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        if (end == pos) return false;
        s->titles.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return true;
}

// "0x20|0x25" -> genre codes, at most 31.
bool parse_genres(const std::string& text, std::vector<uint8_t>* genres) {
    // Clearing first lets a repeated genre= key replace the earlier list instead of adding to it.
    genres->clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        uint32_t code = 0;
        // The size is tested before the push, so the 31st code is accepted and a 32nd fails the
        // whole value.
        if (!parse_number(text.substr(pos, end - pos), 0xFF, &code) || genres->size() == 31) return false;
        genres->push_back(static_cast<uint8_t>(code));
        pos = end + 1;
    }
    return true;
}

// "zone NAME [dst]": the system clock's time zone and daylight saving at load.
bool parse_zone(const std::vector<std::string>& words, SimBroadcast* result, std::string* why) {
    // The word count is tested first so that words[1] and words[2] are read only when they exist.
    if (words.size() < 2 || words.size() > 3 || !sim_time_zone_by_name(words[1].c_str(), &result->time_zone) ||
        (words.size() == 3 && words[2] != "dst")) {
        *why = "zone wants a zone name and optionally dst";
        return false;
    }
    result->dst = words.size() == 3;
    return true;
}

// Reads key=value words from index `first` on, in any order: 1 skips "service", 3 skips "at
// HH:MM:SS verb". With need_name false the keys may merely identify an existing service by db,
// major and minor.
bool parse_service(const std::vector<std::string>& words, SimService* s, std::string* why, size_t first = 1,
                   bool need_name = true) {
    bool have_db = false, have_major = false, have_minor = false, have_name = false;
    for (size_t i = first; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
            *why = "expected key=value, got \"" + words[i] + "\"";
            return false;
        }
        std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        bool ok = true;
        uint32_t n = 0;
        if (key == "db") {
            // The double assignment notes that the key was given with a valid value and passes the
            // same result to the common check below. A failed parse stores 0, but the function
            // then returns false.
            ok = have_db = parse_number(value, 3, &n);
            s->db = static_cast<uint8_t>(n);
        } else if (key == "major") {
            ok = have_major = parse_number(value, 0xFFFF, &n);
            s->major = static_cast<uint16_t>(n);
        } else if (key == "minor") {
            ok = have_minor = parse_number(value, 0xFFFF, &n);
            s->minor = static_cast<uint16_t>(n);
        } else if (key == "name") {
            ok = have_name = !value.empty() && value.size() <= 48;
        } else if (key == "type") {
            ok = parse_type(value, &s->type);
        } else if (key == "freq") {
            ok = parse_number(value, 0xFFFFFFFFu, &s->freq);
        } else if (key == "flags") {
            ok = parse_number(value, 0xFF, &s->flags);
        } else if (key == "fav") {
            ok = parse_fav(value, &s->fav);
        } else if (key == "id") {
            // An id of 0 is refused because parse_record takes 0 to mean that no id was given.
            ok = parse_number(value, 0xFFFFFFFFu, &s->rec) && s->rec != 0;
        } else if (key == "epg") {
            ok = parse_epg(value, s);
        } else if (key == "genre") {
            ok = parse_genres(value, &s->genres);
        } else if (key == "rating") {
            ok = rating_ok(value);
            s->rating = value;
        } else {
            *why = "unknown key \"" + key + "\"";
            return false;
        }
        if (key == "name") s->name = value;
        if (!ok) {
            *why = "bad value for " + key + ": \"" + value + "\"";
            return false;
        }
    }
    // Required keys can be checked only after the loop, since their order is free.
    if (!have_db || !have_major || !have_minor || (need_name && !have_name)) {
        *why = need_name ? "a service needs db, major, minor and name" : "a change needs db, major and minor";
        return false;
    }
    return true;
}

// "time to=HH:MM:SS [dst=0|1]": the stream's system time jumps to the first such time at or
// after the change's own.
bool parse_time_change(const std::vector<std::string>& words, uint32_t at, SimChange* change, std::string* why) {
    // The hour stays -1 until a to= word has been read, which is how its absence is noticed after
    // the loop.
    int h = -1, m = 0, sec = 0;
    char tail = 0;
    for (size_t i = 3; i < words.size(); ++i) {
        if (words[i].compare(0, 3, "to=") == 0 &&
            sscanf(words[i].c_str() + 3, "%d:%d:%d%c", &h, &m, &sec, &tail) == 3 && h >= 0 && h <= 23 && m >= 0 &&
            m <= 59 && sec >= 0 && sec <= 59)
            continue;
        if (words[i] == "dst=0" || words[i] == "dst=1") {
            change->dst = words[i][4] - '0';
            continue;
        }
        *why = "time wants to=HH:MM:SS and dst=0 or dst=1, got \"" + words[i] + "\"";
        return false;
    }
    if (h < 0) {
        *why = "time wants to=HH:MM:SS";
        return false;
    }
    // Midnight of the change's day plus the wanted time, moved on a day if that has already
    // passed. With at = 169200 (23:00 on the second day) and to=01:00:00, the sum is 90000, so the
    // result is 176400, 01:00 on the third day. An equal time stays as it is.
    uint32_t to = at / 86400 * 86400 + h * 3600 + m * 60 + sec;
    change->time_to = to < at ? to + 86400 : to;
    return true;
}

// "at HH:MM:SS verb key=value..": the first such time at or after the clock's start.
bool parse_change(const std::vector<std::string>& words, uint32_t clock_start, SimChange* change, std::string* why) {
    int h = 0, m = 0, sec = 0;
    char tail = 0;
    if (words.size() < 3 || sscanf(words[1].c_str(), "%d:%d:%d%c", &h, &m, &sec, &tail) != 3 || h < 0 || h > 23 ||
        m < 0 || m > 59 || sec < 0 || sec > 59) {
        *why = "at wants HH:MM:SS and a change";
        return false;
    }
    // A change has no date, so a time earlier in the day than the clock's start means the next
    // day. With a start of 72000 (20:00), "at 06:00:00" gives 21600, which becomes 108000.
    uint32_t day = clock_start / 86400 * 86400, at = day + h * 3600 + m * 60 + sec;
    change->at = at < clock_start ? at + 86400 : at;
    change->verb = words[2];
    // time and rrt have words of their own that parse_service would refuse, so they branch off
    // before the service keys are read.
    if (change->verb == "time") return parse_time_change(words, change->at, change, why);
    if (change->verb == "rrt") return sim_parse_rrt(words, 3, &change->rrt, why);
    static const char* const verbs[] = {"rename", "add", "remove", "epg", "ett", "version", "renumber"};
    bool known = false;
    for (const char* verb : verbs) known = known || change->verb == verb;
    if (!known) {
        *why = "unknown change \"" + change->verb + "\"";
        return false;
    }
    // Works on a copy because renumber removes its to= word, which parse_service would reject as
    // an unknown key.
    std::vector<std::string> keys = words;
    if (change->verb == "renumber") {  // "to=MAJOR-MINOR" is the change's own key
        unsigned major = 0, minor = 0;
        char tail = 0;
        bool have_to = false;
        for (size_t i = 3; i < keys.size() && !have_to; ++i)
            if (keys[i].compare(0, 3, "to=") == 0) {
                // "to=7-2" gives major 7 and minor 2; the %c again makes trailing text fail the
                // count.
                have_to = sscanf(keys[i].c_str() + 3, "%u-%u%c", &major, &minor, &tail) == 2 && major <= 0xFFFF &&
                          minor <= 0xFFFF;
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            }
        if (!have_to) {
            *why = "renumber wants to=MAJOR-MINOR";
            return false;
        }
        change->to_major = static_cast<uint16_t>(major);
        change->to_minor = static_cast<uint16_t>(minor);
    }
    // Only these two verbs bring a new name; the others find their service by its numbers.
    bool need_name = change->verb == "rename" || change->verb == "add";
    if (!parse_service(keys, &change->service, why, 3, need_name)) return false;
    if (change->verb == "epg" && change->service.epg_minutes == 0) {
        *why = "an epg change needs epg=";
        return false;
    }
    return true;
}

// One record of the file into result.
bool parse_record(const std::vector<std::string>& words, SimBroadcast* result, bool* have_clock, std::string* why) {
    // The assignment returns the result and also opens the way for "at" records.
    if (words[0] == "clock") return *have_clock = parse_clock(words, &result->clock_start, why);
    if (words[0] == "zone") return parse_zone(words, result, why);
    if (words[0] == "at") {
        SimChange change;
        if (!*have_clock) {
            *why = "at before the clock record";
            return false;
        }
        if (!parse_change(words, result->clock_start, &change, why)) return false;
        result->changes.push_back(change);
        return true;
    }
    if (words[0] == "rrt") return sim_parse_rrt(words, 1, &result->rrt, why);
    if (words[0] != "service") {
        *why = "unknown record \"" + words[0] + "\"";
        return false;
    }
    SimService s;
    if (!parse_service(words, &s, why)) return false;
    // A service without id= gets its place in the file, counted from 1. This happens before the
    // duplicate check, so a first service with id=2 followed by one without an id is reported as
    // id 2 used twice.
    if (s.rec == 0) s.rec = static_cast<uint32_t>(result->services.size() + 1);
    for (const SimService& other : result->services) {
        if (other.rec == s.rec) {
            *why = "id " + std::to_string(s.rec) + " used twice";
            return false;
        }
        // The same channel numbers may appear in different databases, but only once within one.
        if (other.db == s.db && other.major == s.major && other.minor == s.minor) {
            *why = "channel " + std::to_string(s.major) + "-" + std::to_string(s.minor) + " twice in database " +
                   std::to_string(s.db);
            return false;
        }
    }
    result->services.push_back(s);
    return true;
}

}  // namespace

// Returns true with *out replaced, or false with *error set and *out as it was.
bool sim_read_channel_file(const std::string& path, SimBroadcast* out, std::string* error) {
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr) {
        *error = path + ": cannot open";
        return false;
    }
    SimBroadcast result;
    bool have_clock = false;
    std::string line, why;
    char chunk[512];
    unsigned number = 0;
    bool ok = true;
    std::vector<std::string> words;
    while (ok && fgets(chunk, sizeof chunk, f) != nullptr) {
        line += chunk;
        if (line.back() != '\n' && !feof(f)) continue;  // a line longer than the chunk: keep reading it
        // Counts whole lines, not chunks, and includes blank and comment lines, so the number in
        // an error matches the file.
        ++number;
        words.clear();
        ok = split_words(line, &words, &why);
        line.clear();
        // Blank and comment-only lines yield no words and must stop here, since parse_record reads
        // words[0].
        if (!ok || words.empty()) continue;
        ok = parse_record(words, &result, &have_clock, &why);
    }
    fclose(f);
    // Checked only when nothing failed before, so an earlier error keeps its own message. Line
    // number 0 marks an error of the file as a whole.
    if (ok && !have_clock) {
        why = "no clock record";
        ok = false;
        number = 0;
    }
    if (!ok) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    }
    *out = result;
    return true;
}
