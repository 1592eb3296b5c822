// Parental control: viewer settings, rating limits and the rating region tables (the model
// and the event rating texts are described in sim_parental.h).
#include <cstring>

#include "AIPC_api.h"
#include "sim_faults.h"
#include "sim_parental.h"

namespace {

// The group masks a caller may name; they are combined bitwise with the viewer's unrated_groups.
const uint32_t kGroups[] = {AIPC_RAT_UR, AIPC_RAT_NR, AIPC_RAT_UR_NR, AIPC_RAT_NA};
// Highest level of each AIPC_dimen_all_t dimension.
const uint32_t kMaxLevel[] = {AIPC_TV_MA,    AIPC_TV_MA,   AIPC_TV_MA,  AIPC_TV_MA, AIPC_TV_MA,
                              AIPC_TV_Y7_FV, AIPC_MPAA_NR, AIPC_ENG_18, AIPC_FRA_18};

// The group has to equal a listed mask exactly; sharing some bits with one is not enough.
bool valid_group(uint32_t group) {
    for (uint32_t g : kGroups)
        if (g == group) return true;
    return false;
}

// Maps a dimension number to its field in the caller's record. The order must match kMaxLevel and
// AIPC_dimen_all_t, with the seven US fields first and the two Canadian ones last. There is no
// bounds check here, so AIPC_rating_encode validates the dimension beforehand.
U32* fixed_field(AIPC_dime_t* r, U32 dimension) {
    AIPC_us_rating_t& us = r->u.fixed.us;
    U32* fields[] = {&us.us_tv,
                     &us.us_dia,
                     &us.us_lan,
                     &us.us_sex,
                     &us.us_vio,
                     &us.us_child,
                     &us.us_mpaa,
                     &r->u.fixed.can.can_eng,
                     &r->u.fixed.can.can_fra};
    return fields[dimension];
}

// The US limits of a preset other than off and custom.
void apply_preset(U32 preset, SimRatingLimits* limits) {
    static const AIPC_us_rating_t presets[] = {{AIPC_TV_PG, 0, 0, 0, 0, AIPC_TV_Y7, AIPC_MPAA_PG_13},  // child
                                               {AIPC_TV_14, 0, 0, 0, 0, 0, AIPC_MPAA_R},               // youth
                                               {AIPC_TV_MA, 0, 0, 0, 0, 0, AIPC_MPAA_NC_17}};          // adult
    // The row is the distance from AIPC_PRESET_CHILD, so the child preset takes row 0; the three
    // presets must keep consecutive values in the table's order. Other presets leave the limits as
    // they are, and the Canadian and downloaded limits are not touched by any preset.
    if (preset >= AIPC_PRESET_CHILD && preset <= AIPC_PRESET_ADULT) limits->us = presets[preset - AIPC_PRESET_CHILD];
}

bool digital_db(U32 db_no) { return db_no == 2 || db_no == 3; }

// Reads shared state, so the caller must already hold the state lock.
bool table_of(U32 db_no, U32 region, SimRegionTable* table) {
    return digital_db(db_no) && sim_region_table(sim_state(), region, table);
}

}  // namespace

extern "C" {

AFW_errors_t AIPC_get_parental_details(AIPC_details_t* details) {
    SIM_FAULT_RETURN("AIPC_get_parental_details");
    if (details == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    *details = sim_parental().details;
    // The rated status is live and comes from the channel state; the copy kept with the settings
    // is held at 0 by AIPC_set_parental_details.
    details->pc_rated = sim_state().rated ? 1 : 0;
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_set_parental_details(AIPC_details_t* details) {
    SIM_FAULT_RETURN("AIPC_set_parental_details");
    if (details == nullptr || details->pc_preset > AIPC_PRESET_CUSTOM || details->pc_reg_id > AIPC_REG_DWNLD_USA ||
        details->pc_enable > 1)
        return AFW_FAILURE;
    auto lock = sim_lock();
    SimParental& p = sim_parental();
    // This must be compared before the new details overwrite the old. Limits are rewritten only
    // when the preset changes, so saving other settings under the same preset keeps limits the
    // viewer has edited. A new preset goes into both the stored and the active limits and needs no
    // AIPC_store_all.
    if (details->pc_preset != p.details.pc_preset) {
        apply_preset(details->pc_preset, &p.stored);
        apply_preset(details->pc_preset, &p.in_force);
    }
    p.details = *details;
    // Whatever rated status the caller passed in is discarded.
    p.details.pc_rated = 0;
    // Called last, so that it works on the complete new settings.
    sim_parental_changed(sim_state());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_set_rating_status_unrated_groups(BOOL status, U32 group) {
    SIM_FAULT_RETURN("AIPC_set_rating_status_unrated_groups");
    if (status > 1 || !valid_group(group)) return AFW_FAILURE;
    auto lock = sim_lock();
    SimParental& p = sim_parental();
    // Only the named bits change. With bits 1 and 2 set, switching off 2 leaves 1, and switching
    // on 4 gives 1, 2 and 4.
    p.unrated_groups = status ? (p.unrated_groups | group) : (p.unrated_groups & ~group);
    sim_parental_changed(sim_state());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_get_rating_status_unrated_groups(BOOL* status, U32 group) {
    SIM_FAULT_RETURN("AIPC_get_rating_status_unrated_groups");
    if (status == nullptr || !valid_group(group)) return AFW_FAILURE;
    // A mask of several bits reads TRUE only when all of them are on; a partly enabled group reads
    // FALSE.
    auto lock = sim_lock();
    *status = (sim_parental().unrated_groups & group) == group ? TRUE : FALSE;
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_retreive_rating(AIPC_dime_t* rating) {
    SIM_FAULT_RETURN("AIPC_retreive_rating");
    if (rating == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    // Returns the stored limits, not those in force, so a caller sees its own edits before
    // AIPC_store_all applies them.
    const SimRatingLimits& stored = sim_parental().stored;
    switch (rating->region) {
        // These three regions give the same answer, the US and Canadian limits together.
        // AIPC_REG_NONE can be read this way but AIPC_store_rating refuses it.
        case AIPC_REG_NONE:
        case AIPC_REG_USA:
        case AIPC_REG_CANADA:
            rating->u.fixed.us = stored.us;
            rating->u.fixed.can = stored.can;
            return AFW_SUCCESS;
        case AIPC_REG_DWNLD_USA:
            // Downloaded limits have a meaning only beside a received region table, so without one
            // the caller's record is left alone.
            if (!sim_state().rrt_received || sim_state().rrt.region_name.empty()) return AFW_FAILURE;
            memcpy(rating->u.dwn_mem, stored.dwn, sizeof stored.dwn);
            return AFW_SUCCESS;
        default: return AFW_FAILURE;
    }
}

// Edits one dimension in the caller's record and nothing else. The usual sequence is to retrieve,
// encode as often as needed, pass the record to AIPC_store_rating and then put it in force with
// AIPC_store_all.
AFW_errors_t AIPC_rating_encode(AIPC_dime_t* rating, U32 dimension, U32 value, BOOL state) {
    SIM_FAULT_RETURN("AIPC_rating_encode");
    if (rating == nullptr || state > 1) return AFW_FAILURE;
    if (rating->region == AIPC_REG_DWNLD_USA) {
        // Only this branch takes the lock, because it consults the shared region table; the fixed
        // regions below touch just the caller's record and constants.
        auto lock = sim_lock();
        SimRegionTable table;
        if (!sim_region_table(sim_state(), AIPC_REG_DWNLD_USA, &table) || dimension >= table.dimensions.size() ||
            value >= table.dimensions[dimension].abbr.size())
            return AFW_FAILURE;
        // Downloaded dimensions keep a separate flag for each level, whereas a fixed dimension
        // holds a single level.
        rating->u.dwn_mem[dimension][value] = static_cast<U8>(state);
        return AFW_SUCCESS;
    }
    bool us = rating->region == AIPC_REG_USA && dimension <= AIPC_US_MPAA;
    bool can = rating->region == AIPC_REG_CANADA && dimension >= AIPC_CAN_ENG && dimension <= AIPC_CAN_FRA;
    // The dimension must belong to the record's region, so a Canadian dimension in a US record is
    // refused. This is tested first because it also keeps the index into kMaxLevel in range. The
    // level is checked even when state is 0, although 0 is then written instead.
    if ((!us && !can) || value > kMaxLevel[dimension]) return AFW_FAILURE;
    *fixed_field(rating, dimension) = state ? value : 0;
    return AFW_SUCCESS;
}

// Saves only the part of the record that its region names. The limits in force do not change until
// AIPC_store_all.
AFW_errors_t AIPC_store_rating(AIPC_dime_t rating) {
    SIM_FAULT_RETURN("AIPC_store_rating");
    auto lock = sim_lock();
    SimRatingLimits& stored = sim_parental().stored;
    switch (rating.region) {
        case AIPC_REG_USA: stored.us = rating.u.fixed.us; return AFW_SUCCESS;
        case AIPC_REG_CANADA: stored.can = rating.u.fixed.can; return AFW_SUCCESS;
        case AIPC_REG_DWNLD_USA:
            if (!sim_state().rrt_received || sim_state().rrt.region_name.empty()) return AFW_FAILURE;
            memcpy(stored.dwn, rating.u.dwn_mem, sizeof stored.dwn);
            return AFW_SUCCESS;
        default: return AFW_FAILURE;
    }
}

AFW_errors_t AIPC_store_all(void) {
    SIM_FAULT_RETURN("AIPC_store_all");
    auto lock = sim_lock();
    // All regions are copied at once, so edits stored separately for the US, Canada and the
    // downloaded table take effect together.
    sim_parental().in_force = sim_parental().stored;
    sim_parental_changed(sim_state());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_reset_user_ratings(void) {
    SIM_FAULT_RETURN("AIPC_reset_user_ratings");
    auto lock = sim_lock();
    // Both sets are cleared, so no AIPC_store_all is needed. The preset and the unrated groups in
    // the viewer's settings stay as they were.
    sim_parental().stored = SimRatingLimits();
    sim_parental().in_force = SimRatingLimits();
    sim_parental_changed(sim_state());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_get_RRT_regions(U32 db_no, U32* count, U32* regions) {
    SIM_FAULT_RETURN("AIPC_get_RRT_regions");
    if (count == nullptr || regions == nullptr || !digital_db(db_no)) return AFW_FAILURE;
    auto lock = sim_lock();
    U32 found = 0;
    SimRegionTable table;
    // On entry count is the room in the caller's array, on return the number written. The
    // downloaded region comes first, so it survives when space is short: with room for 2 and all
    // three tables present, the downloaded and US regions are returned, without an error.
    for (U32 region :
         {static_cast<U32>(AIPC_REG_DWNLD_USA), static_cast<U32>(AIPC_REG_USA), static_cast<U32>(AIPC_REG_CANADA)})
        if (sim_region_table(sim_state(), region, &table) && found < *count) regions[found++] = region;
    *count = found;
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_get_RRT_details(U32 db_no, U32 region, AIPC_region_list_details_t* details) {
    SIM_FAULT_RETURN("AIPC_get_RRT_details");
    if (details == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    SimRegionTable table;
    if (!table_of(db_no, region, &table)) return AFW_FAILURE;
    details->region = region;
    // The caller must have attached storage to regionName beforehand.
    sim_copy_text(table.name, &details->regionName);
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_num_of_dimension(U32 db_no, U32 region, U32* dimensions) {
    SIM_FAULT_RETURN("AIPC_num_of_dimension");
    if (dimensions == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    SimRegionTable table;
    if (!table_of(db_no, region, &table)) return AFW_FAILURE;
    *dimensions = static_cast<U32>(table.dimensions.size());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_dimension_name(U32 db_no, U32 region, U32 dimension, multiple_lang_t* name, U32* levels) {
    SIM_FAULT_RETURN("AIPC_dimension_name");
    if (name == nullptr || levels == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    SimRegionTable table;
    // The level count given below is the number of abbreviations; valid levels for
    // AIPC_get_rating_value_text run from 0 to one less.
    if (!table_of(db_no, region, &table) || dimension >= table.dimensions.size()) return AFW_FAILURE;
    sim_copy_text(table.dimensions[dimension].name, name);
    *levels = static_cast<U32>(table.dimensions[dimension].abbr.size());
    return AFW_SUCCESS;
}

AFW_errors_t AIPC_get_rating_value_text(S32 /*reserved*/, U32 region, U32 dimension, U32 level,
                                        AIPC_rating_level_text_t* text) {
    SIM_FAULT_RETURN("AIPC_get_rating_value_text");
    if (text == nullptr) return AFW_FAILURE;
    auto lock = sim_lock();
    SimRegionTable table;
    // No database number is given here, so the digital database check of the other table queries
    // does not apply. The level is checked against the abbreviations alone, so each dimension's
    // list of full texts must be just as long.
    if (!sim_region_table(sim_state(), region, &table) || dimension >= table.dimensions.size() ||
        level >= table.dimensions[dimension].abbr.size())
        return AFW_FAILURE;
    sim_copy_text(table.dimensions[dimension].abbr[level], &text->abbr_rating_value);
    sim_copy_text(table.dimensions[dimension].text[level], &text->rating_value);
    return AFW_SUCCESS;
}

}  // extern "C"
