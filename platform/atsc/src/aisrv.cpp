// Service list queries and changes over the loaded channel databases.
#include <algorithm>
#include <vector>

#include "AFW_api.h"
#include "AISRV_api.h"
#include "sim_events.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// Changes to groups, order or flags are announced this long after the call that made them, not
// from within it.
const uint64_t kServiceUpdateDelayMs = 500;

// Collects the services that pass both the group and the flag test, in database order. The
// pointers lead into the database vector itself, so use them only under the state lock and before
// anything sorts or reloads it.
std::vector<SimService*> matching(SimState& st, U8 db_no, U32 group, const AISRV_flag_settings_t* flags,
                                  U32 frequency) {
    std::vector<SimService*> found;
    for (SimService& s : st.db[db_no])
        if (sim_group_match(s, group, frequency) && sim_flags_match(s, flags)) found.push_back(&s);
    return found;
}

// Gives the index in the whole database, not in a filtered list, so a service can be placed even
// when the filters leave it out. An unknown record gives -1.
int position_of(const std::vector<SimService>& db, U32 rec) {
    for (size_t i = 0; i < db.size(); ++i)
        if (db[i].rec == rec) return static_cast<int>(i);
    return -1;
}

}  // namespace

extern "C" {

// Nothing is demanded and both kinds of deleted service are excluded. It reads no shared state and
// so takes no lock.
AFW_errors_t ACSRV_get_default_flag_settings(AISRV_flag_settings_t* flags) {
    if (flags == nullptr) return AFW_FAILURE;
    flags->positive_flag = 0;
    flags->negative_flag = AISRV_USRDELETED_FLAG | AISRV_TSDELETED_FLAG;
    return AFW_SUCCESS;
}

// `count` goes in as the capacity of `list` and comes out as the number of entries filled; on
// failure it keeps its old value. The filters pick the candidates, `position` picks which run of
// them is returned, and `ref` matters only for NEXT and PREV.
AFW_errors_t AISRV_get_n_services(U8 db_no, U32 group, U32 position, AISRV_flag_settings_t* flags, U32 frequency,
                                  AISRV_service_info_t* ref, U32* count, AISRV_service_info_t* list) {
    SIM_FAULT_RETURN("AISRV_get_n_services");
    auto lock = sim_lock();
    SimState& st = sim_state();
    // A null list is accepted only together with a count of zero, which then succeeds without
    // looking at the other arguments.
    if (!st.loaded || db_no >= AISRV_MAX_DB || count == nullptr || (*count != 0 && list == nullptr)) return AFW_FAILURE;
    if (*count == 0) return AFW_SUCCESS;
    std::vector<SimService*> found = matching(st, db_no, group, flags, frequency);
    size_t from = 0, to = found.size();  // the slice handed back
    if (position == AISRV_SERVICE_POSITION_NEXT || position == AISRV_SERVICE_POSITION_PREV) {
        if (ref == nullptr) return AFW_FAILURE;
        int at = position_of(st.db[db_no], ref->service_rec);
        if (at < 0) return AFW_FAILURE;
        // `split` counts the matches standing at or before the reference in database order. With
        // records 10, 20, 30, 40, of which 10, 30 and 40 match, reference 20 gives 1: NEXT starts
        // at 30 and PREV ends with 10.
        size_t split = 0;
        while (split < found.size() && position_of(st.db[db_no], found[split]->rec) <= at) ++split;
        if (position == AISRV_SERVICE_POSITION_NEXT) {
            from = split;
        } else {
            to = split;
            // When the reference is itself a match it is the last one counted, and it must not be
            // returned as its own predecessor. In the example above, reference 30 gives a split of
            // 2, and this step leaves only 10.
            if (to > 0 && found[to - 1]->rec == ref->service_rec) --to;
            // PREV hands back the matches nearest the reference, still in database order: with 5
            // before it and room for 2, indices 3 and 4. The test keeps the unsigned subtraction
            // from wrapping when fewer exist.
            from = to > *count ? to - *count : 0;
        }
    } else if (position == AISRV_SERVICE_POSITION_LAST) {
        from = to > *count ? to - *count : 0;
    } else if (position != AISRV_SERVICE_POSITION_FIRST) {
        return AFW_FAILURE;
    }
    // FIRST and NEXT still reach to the end of the matches here, so the slice is cut to the
    // caller's capacity before anything is written to the list.
    if (to - from > *count) to = from + *count;
    // An empty slice is a failure, whether nothing matched or NEXT or PREV ran off the end. A
    // caller paging through the list can take this as its stop.
    if (from >= to) return AFW_FAILURE;
    for (size_t i = from; i < to; ++i) sim_fill_info(*found[i], &list[i - from]);
    *count = static_cast<U32>(to - from);
    return AFW_SUCCESS;
}

// Finding no match is a success with a total of 0 here, unlike in AISRV_get_n_services.
AFW_errors_t AISRV_get_total_services(U8 db_no, U32 group, AISRV_flag_settings_t* flags, U32 frequency, U32* total) {
    SIM_FAULT_RETURN("AISRV_get_total_services");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || db_no >= AISRV_MAX_DB || total == nullptr) return AFW_FAILURE;
    *total = static_cast<U32>(matching(st, db_no, group, flags, frequency).size());
    return AFW_SUCCESS;
}

AFW_errors_t AISRV_get_service_by_no(U8 db_no, U16 major, U16 minor, AISRV_flag_settings_t* flags, U32 group,
                                     AISRV_service_info_t* out) {
    SIM_FAULT_RETURN("AISRV_get_service_by_no");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || db_no >= AISRV_MAX_DB || out == nullptr) return AFW_FAILURE;
    // If several services share the number, the first in database order wins, so an earlier sort
    // can change which one is returned.
    for (SimService* s : matching(st, db_no, group, flags, 0))
        if (s->major == major && s->minor == minor) {
            sim_fill_info(*s, out);
            return AFW_SUCCESS;
        }
    return AFW_FAILURE;
}

AFW_errors_t AISRV_modify_group(U32 request, U32 group, AISRV_service_info_t* service) {
    SIM_FAULT_RETURN("AISRV_modify_group");
    auto lock = sim_lock();
    SimState& st = sim_state();
    U32 bits = group & AISRV_FAV_GROUP_MASK;
    SimService* s = service == nullptr ? nullptr : sim_find_rec(st, service->service_rec);
    // A group value with any bit outside the favourites mask is refused whole rather than trimmed
    // to the valid bits.
    if (s == nullptr || bits == 0 || bits != group) return AFW_FAILURE;
    if (request == AISRV_ADD_TO_GROUP) {
        s->fav |= bits;
    } else if (request == AISRV_DELETE_FROM_GROUP) {
        // Removal is all or nothing: a service in group bit 1 only, asked to leave bits 1 and 2,
        // fails and stays in 1. Adding a group it already has succeeds.
        if ((s->fav & bits) != bits) return AFW_FAILURE;
        s->fav &= ~bits;
    } else {
        return AFW_FAILURE;
    }
    // The caller's record is brought up to date, so it can be used again without a new query.
    service->fav_group = s->fav;
    sim_events_post(SERVICE_UPDATE_EVENT, kServiceUpdateDelayMs);
    return AFW_SUCCESS;
}

// Reorders the database itself, so later listings, positions and lookups by number follow the new
// order.
AFW_errors_t AISRV_sort_services(U8 db_no, U32 sort_type, BOOL ascending) {
    SIM_FAULT_RETURN("AISRV_sort_services");
    auto lock = sim_lock();
    SimState& st = sim_state();
    if (!st.loaded || db_no >= AISRV_MAX_DB || ascending > 1) return AFW_FAILURE;
    auto by_no = [](const SimService& a, const SimService& b) {
        // The minor number decides only between equal majors, and both compare as numbers: 5.2,
        // 5.10, 6.1.
        return a.major != b.major ? a.major < b.major : a.minor < b.minor;
    };
    auto by_name = [](const SimService& a, const SimService& b) { return a.name < b.name; };
    auto by_id = [](const SimService& a, const SimService& b) { return a.rec < b.rec; };
    std::vector<SimService>& db = st.db[db_no];
    switch (sort_type) {
        case AISRV_SORTBY_NO: std::stable_sort(db.begin(), db.end(), by_no); break;
        case AISRV_SORTBY_NAME: std::stable_sort(db.begin(), db.end(), by_name); break;
        case AISRV_SORTBY_SERVICE_ID: std::stable_sort(db.begin(), db.end(), by_id); break;
        default: return AFW_FAILURE;
    }
    // Reversing after a stable sort also reverses ties. Two services of the same name keep their
    // earlier order when ascending and swap it when descending.
    if (!ascending) std::reverse(db.begin(), db.end());
    sim_events_post(SERVICE_UPDATE_EVENT, kServiceUpdateDelayMs);
    return AFW_SUCCESS;
}

// Updates take the flags of the record; the favourite groups, the numbers and the name
// belong to the broadcast. An update carrying AISRV_USER_DELETE_REQUEST_FLAGS deletes the
// service for the user: it leaves every listing made with the default flags and zapping
// passes it by, but a service deleted while on air stays on air until the next tune.
static AFW_errors_t modify_service(U32 request, AISRV_service_info_t* service) {
    auto lock = sim_lock();
    SimState& st = sim_state();
    SimService* s = service == nullptr ? nullptr : sim_find_rec(st, service->service_rec);
    if (s == nullptr) return AFW_FAILURE;
    if (request == AISRV_UPDATE_SERVICE) {
        // Favourite groups change through AISRV_modify_group only: a lock or skip made from a
        // record holding a type group (or none) keeps the service in its favourites.
        s->flags = service->service_flag & 0xFF;
        service->fav_group = s->fav;
        // Every bit of the request mask must be set; a record carrying only part of it is an
        // ordinary flag update.
        if ((s->flags & AISRV_USER_DELETE_REQUEST_FLAGS) == AISRV_USER_DELETE_REQUEST_FLAGS)
            s->flags |= AISRV_USRDELETED_FLAG;
    } else if (request == AISRV_DELETE_SERVICE) {
        // Deletion only marks the record. It stays in the database, where its flags keep it out of
        // filtered listings.
        s->flags |= AISRV_USRDELETED_FLAG;
    } else {
        return AFW_FAILURE;
    }
    sim_events_post(SERVICE_UPDATE_EVENT, kServiceUpdateDelayMs);
    return AFW_SUCCESS;
}

// Shares its whole behaviour with AIFW_modify_service; the two differ only in the name under which
// a fault can be injected.
AFW_errors_t ACSRV_modify_service(U32 request, AISRV_service_info_t* service) {
    SIM_FAULT_RETURN("ACSRV_modify_service");
    return modify_service(request, service);
}

AFW_errors_t AIFW_modify_service(U32 request, AISRV_service_info_t* service) {
    SIM_FAULT_RETURN("AIFW_modify_service");
    return modify_service(request, service);
}

}  // extern "C"
