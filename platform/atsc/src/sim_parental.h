// Parental control model: the viewer's settings, the rating limits stored and in force, the
// rating region tables, and whether the programme on air is blocked by its rating.
//
// Event ratings (the channel file's rating= texts) are comma-separated parts:
//   TV-<Y|Y7|G|PG|14|MA>[-<letters>]  US TV, content letters D L S V (FV with TV-Y7)
//   MPAA-<G|PG|PG-13|R|NC-17|X|NR|NA>
//   CE-<E|C|C8+|G|PG|14+|18+>          Canadian English
//   CF-<E|G|8+|13+|16+|18+>            Canadian French
//   DR-<dimension>:<level>             the downloaded region (dimension and level numbers)
// An empty rating is unrated (group UR); MPAA NR and NA are the groups NR and NA.
#pragma once

#include <string>

#include "AIPC_api.h"
#include "sim_state.h"

struct SimRatingLimits {
    AIPC_us_rating_t us = {};
    AIPC_can_rating_t can = {};
    uint8_t dwn[AIPC_DWN_ROWS][AIPC_DWN_LEVELS] = {};
};

// Viewer settings; they outlive loads of the channel data. Guarded by sim_lock().
struct SimParental {
    AIPC_details_t details = {};
    uint32_t unrated_groups = 0;  // AIPC_rating_group_t bits blocked
    SimRatingLimits stored;       // what AIPC_store_rating kept
    SimRatingLimits in_force;     // what AIPC_store_all put in force: blocking uses these
};

SimParental& sim_parental();

// True when `rating` is blocked under the settings in force (whatever the block switch).
bool sim_rating_blocked(const SimState& st, const SimParental& p, const std::string& rating);

// Evaluates the programme on air and keeps st.rated; posts PARENTAL_BLOCKED_EVENT or
// PARENTAL_UNBLOCKED_EVENT `delay_ms` from now when the state changes, and always
// PARENTAL_BLOCKED_EVENT for a tune (`tune`) to a blocked programme. Returns st.rated.
bool sim_parental_check(SimState& st, bool tune, uint64_t delay_ms);
// After a change of the settings in force: evaluates and announces PARENTAL_UPDATE_EVENT.
void sim_parental_changed(SimState& st);

// The fixed rating region tables (USA, Canada) or the downloaded one; null when absent.
struct SimRegionTable {
    std::string name;
    std::vector<SimRrtDimension> dimensions;
};
bool sim_region_table(const SimState& st, uint32_t region, SimRegionTable* out);
