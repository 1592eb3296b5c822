/*
 * Decides whether the programme on air is blocked by its rating and announces changes of that
 * state. sim_parental_check takes the current service, looks up its rating in the programme guide
 * and passes it to sim_rating_blocked, which splits it at commas and tests each part against the
 * limits in force until one blocks. The result is kept in st.rated, so callers hold the state
 * lock. The rest supplies the rating region tables and parses a downloaded one from the words of a
 * channel file.
 */
#include "sim_parental.h"

#include <cstdlib>

#include "AICN_api.h"
#include "sim_epg.h"
#include "sim_events.h"

namespace {

SimParental g_parental;

// Index of `word` in `names`, or -1.
template <size_t N>
int index_of(const char* const (&names)[N], const std::string& word) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

// Limit 0 means no limit; otherwise the limit itself and the levels above it are blocked. An
// unknown text has level -1 and a list's first entry has level 0, so neither can reach a limit of
// 1 or more.
bool locks(uint32_t limit, int level) { return limit != 0 && level >= static_cast<int>(limit); }

// US TV: "TV-PG-DV", "TV-Y7-FV".
bool tv_blocked(const AIPC_us_rating_t& us, const std::string& rest) {
    // Positions in these lists are compared directly with the API's limits and AIPC_TV_Y7, so the
    // order must follow the API's level numbers. The empty first entry keeps 0 for "no level".
    static const char* const main_levels[] = {"", "G", "PG", "14", "MA"};
    static const char* const child_levels[] = {"", "Y", "Y7"};
    // TV-PG-DV arrives as "PG-DV" and splits into level PG (2) and letters DV. With us_tv 3 the
    // level alone passes, but us_dia 2 blocks it through the letter D.
    size_t dash = rest.find('-');
    std::string level = rest.substr(0, dash), letters = dash == std::string::npos ? "" : rest.substr(dash + 1);
    int child = index_of(child_levels, level);
    if (child > 0) return locks(us.us_child, letters == "FV" && child == AIPC_TV_Y7 ? AIPC_TV_Y7_FV : child);
    int tv = index_of(main_levels, level);
    if (tv <= 0) return false;
    bool blocked = locks(us.us_tv, tv);
    for (char c : letters) {
        uint32_t limit = c == 'D' ? us.us_dia : c == 'L' ? us.us_lan : c == 'S' ? us.us_sex : c == 'V' ? us.us_vio : 0;
        blocked = blocked || locks(limit, tv);
    }
    return blocked;
}

bool part_blocked(const SimState& st, const SimParental& p, const std::string& part) {
    static const char* const mpaa[] = {"", "NA", "G", "PG", "PG-13", "R", "NC-17", "X", "NR"};
    static const char* const eng[] = {"E", "C", "C8+", "G", "PG", "14+", "18+"};
    static const char* const fra[] = {"E", "G", "8+", "13+", "16+", "18+"};
    const SimRatingLimits& l = p.in_force;
    if (part.compare(0, 3, "TV-") == 0) return tv_blocked(l.us, part.substr(3));
    if (part.compare(0, 5, "MPAA-") == 0) {
        int level = index_of(mpaa, part.substr(5));
        // NA and NR are settled by their group bits before the level comparison; NR stands last in
        // the list, so an ordinary MPAA limit would otherwise catch it as the strictest level.
        if (level == AIPC_MPAA_NA) return (p.unrated_groups & AIPC_RAT_NA) != 0;
        if (level == AIPC_MPAA_NR) return (p.unrated_groups & AIPC_RAT_NR) != 0;
        return level > 0 && locks(l.us.us_mpaa, level);
    }
    if (part.compare(0, 3, "CE-") == 0) return locks(l.can.can_eng, index_of(eng, part.substr(3)));  // exempt: 0
    if (part.compare(0, 3, "CF-") == 0) return locks(l.can.can_fra, index_of(fra, part.substr(3)));
    if (part.compare(0, 3, "DR-") == 0 && st.rrt_received) {
        // Downloaded limits are one flag per level, not a threshold: DR-1:3 is blocked only when
        // dwn[1][3] is set. Both numbers are checked against the array and the received table
        // before they index either.
        char* end = nullptr;
        unsigned long dim = strtoul(part.c_str() + 3, &end, 10);
        if (*end != ':') return false;
        unsigned long level = strtoul(end + 1, &end, 10);
        return dim < st.rrt.dimensions.size() && dim < AIPC_DWN_ROWS && level < AIPC_DWN_LEVELS &&
               level < st.rrt.dimensions[dim].abbr.size() && l.dwn[dim][level] != 0;
    }
    return false;
}

// The rating of the programme on air; empty without one (unrated).
std::string rating_on_air(const SimState& st, const SimService& s) {
    uint32_t index = 0;
    // A service with no event at this moment counts as unrated, so blocking the UR group blocks it
    // too.
    if (!sim_epg_index_at(s, st.clock_start, sim_stream_secs(st), &index)) return "";
    return sim_epg_event(s, st.clock_start, index).rating;
}

// "NAME:A=Full text|B=Other" -> a dimension with two levels.
bool parse_dimension(const std::string& text, SimRrtDimension* out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    out->name = text.substr(0, colon);
    size_t pos = colon + 1;
    // An empty level, as after a trailing '|', has no '=' and fails the whole dimension. On
    // failure *out may already hold earlier levels, so the caller passes a fresh one.
    while (pos <= text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        std::string level = text.substr(pos, end - pos);
        size_t eq = level.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == level.size()) return false;
        out->abbr.push_back(level.substr(0, eq));
        out->text.push_back(level.substr(eq + 1));
        pos = end + 1;
    }
    return out->abbr.size() <= AIPC_DWN_LEVELS;
}

SimRrtDimension fixed_dimension(const char* name, std::initializer_list<const char*> levels) {
    SimRrtDimension d;
    d.name = name;
    for (const char* level : levels) {
        d.abbr.push_back(level);
        d.text.push_back(level);
    }
    return d;
}

}  // namespace

SimParental& sim_parental() { return g_parental; }

// One blocked part is enough: with TV-G,MPAA-R an MPAA limit at R blocks although TV-G passes. The
// UR group applies only to a wholly empty rating.
bool sim_rating_blocked(const SimState& st, const SimParental& p, const std::string& rating) {
    if (rating.empty()) return (p.unrated_groups & AIPC_RAT_UR) != 0;
    size_t pos = 0;
    while (pos <= rating.size()) {
        size_t end = rating.find(',', pos);
        if (end == std::string::npos) end = rating.size();
        if (part_blocked(st, p, rating.substr(pos, end - pos))) return true;
        pos = end + 1;
    }
    return false;
}

bool sim_parental_check(SimState& st, bool tune, uint64_t delay_ms) {
    // Reads the service from st.current_rec, so a tune must set that first. A locked service never
    // counts as rated here, nor does anything while pc_enable is 0.
    const SimService* s = sim_current(st);
    bool rated = s != nullptr && (s->flags & AISRV_LOCK_FLAG) == 0 && g_parental.details.pc_enable != 0 &&
                 sim_rating_blocked(st, g_parental, rating_on_air(st, *s));
    if (rated && (tune || !st.rated))
        sim_events_post(PARENTAL_BLOCKED_EVENT, delay_ms);
    else if (!rated && st.rated)
        sim_events_post(PARENTAL_UNBLOCKED_EVENT, delay_ms);
    st.rated = rated;
    return rated;
}

void sim_parental_changed(SimState& st) {
    sim_parental_check(st, false, 0);
    sim_events_post(PARENTAL_UPDATE_EVENT, 0);
}

// When it returns false, *out is left as it was.
bool sim_region_table(const SimState& st, uint32_t region, SimRegionTable* out) {
    if (region == AIPC_REG_USA) {
        out->name = "U.S. (50 states + possessions)";
        out->dimensions.clear();
        for (const char* name : {"Entire Audience", "Dialogue", "Language", "Sex", "Violence"})
            out->dimensions.push_back(fixed_dimension(name, {"None", "TV-G", "TV-PG", "TV-14", "TV-MA"}));
        out->dimensions.push_back(fixed_dimension("Children", {"None", "TV-Y", "TV-Y7", "TV-Y7-FV"}));
        out->dimensions.push_back(
            fixed_dimension("MPAA", {"None", "N/A", "G", "PG", "PG-13", "R", "NC-17", "X", "NR"}));
        return true;
    }
    if (region == AIPC_REG_CANADA) {
        out->name = "Canada";
        out->dimensions = {fixed_dimension("Canadian English", {"E", "C", "C8+", "G", "PG", "14+", "18+"}),
                           fixed_dimension("Canadian French", {"E", "G", "8 ans+", "13 ans+", "16 ans+", "18 ans+"})};
        return true;
    }
    if (region == AIPC_REG_DWNLD_USA && st.rrt_received && !st.rrt.region_name.empty()) {
        out->name = st.rrt.region_name;
        out->dimensions = st.rrt.dimensions;
        return true;
    }
    return false;
}

bool sim_parse_rrt(const std::vector<std::string>& words, size_t first, SimRrt* out, std::string* why) {
    for (size_t i = first; i < words.size(); ++i) {
        // Only the first '=' separates the key, so dimension=MOOD:A=Calm keeps "MOOD:A=Calm" as
        // its value for parse_dimension.
        size_t eq = words[i].find('=');
        std::string key = words[i].substr(0, eq), value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
        SimRrtDimension d;
        if (key == "name" && !value.empty() && value.size() <= 48) {
            out->region_name = value;
        } else if (key == "dimension" && parse_dimension(value, &d) && out->dimensions.size() < 20) {
            out->dimensions.push_back(d);
        } else {
            *why = "bad rrt word \"" + words[i] + "\"";
            return false;
        }
    }
    if (out->region_name.empty() || out->dimensions.empty()) {
        *why = "an rrt needs name= and at least one dimension=";
        return false;
    }
    return true;
}
