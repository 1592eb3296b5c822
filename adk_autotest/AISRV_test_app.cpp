// Service list suite: listings, totals, lookups by number, skip/unskip/delete, favourite
// groups, sorting and zapping checks, over the held service list buffer.
#include "AISRV_test_app.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AFW_api.h"
#include "AICN_api.h"
#include "OSAL_api.h"

// The suite keeps one heap list of services, and most commands work on it. list_first_n_service
// allocates and fills it, and many later commands refuse to run until a list exists. Entry 0
// doubles as the working record: lookups and reads of the service on air go into it, and changes
// to flags or groups are sent from it, so each such command replaces what a listing stored there.
// Tests of a change usually send it and then read or look the service up again to reach a verdict.
// Some commands only print their outcome, while others also count a pass or a fail.
AISRV_service_info_t* service_info = NULL;
// Number of entries allocated, not the number a listing found. It is 0 exactly when no list is
// held and bounds the writes of later listings.
U32 service_info_count = 0;
// Record numbers of the last service looked up and of the first one listed. Both stay at 9999
// until such a command succeeds.
U32 service_index = 9999, first_service_index = 9999;

namespace {

// Text storage for the names, one row per list entry: srv_name of entry i points at row i. The two
// blocks must therefore be allocated and freed together.
I8 (*service_names)[ADK_SERVICE_NAME_SIZE] = NULL;

const char kNoList[] = "Please Call First N service before calling this API ";
// Database for the tests that take no database parameter.
const U8 kAirDatabase = 2;
// Input numbers for the tuner mode test; the favourite group test also uses the air one for its
// starting channel.
const U32 kAirInput = 2, kCableInput = 3;

U32 enum_param(U32 row) { return get_enum_value(input_data[row]); }
// Returns a signed value, and text that is not a number gives 0. Callers narrow it to the width
// they need.
S32 number_param(U32 row) { return atoi(input_data[row]); }

void print_listing_parameters(U32 db, U32 group, const AISRV_flag_settings_t& flags, U32 frequency, U32 count) {
    printf("Dbnumber Passed = %d\n", db);
    printf("Favorite group number passed = %d \n", group);
    printf("Positive Flag Passed = %d \n", flags.positive_flag);
    printf("Negative Flag Passed = %d \n", flags.negative_flag);
    printf("Frequency Passed = %d \n", frequency);
    printf("No of Service Requested = %d \n", count);
}

// The entry the on-air service is read into: the held list's first, or a one-entry list.
AISRV_service_info_t* current_entry(void) {
    // An existing list keeps its size, and only its first entry is about to be overwritten. NULL
    // is returned only if the one-entry list could not be allocated.
    if (service_info == NULL && !alloc_service_list(1)) return NULL;
    return &service_info[0];
}

AFW_errors_t read_current(void) {
    AISRV_service_info_t* entry = current_entry();
    // A missing entry is reported as AFW_FAILURE, so callers have a single condition to test.
    return entry == NULL ? AFW_FAILURE : AICN_get_current(entry);
}

// Reads the service on air into the list's first entry; a failed read fails the step (the
// entry would still hold an older service).
bool read_current_or_fail(void) {
    if (read_current() == AFW_SUCCESS) return true;
    printf("AICN_get_current FAIL \n");
    testFailFunction();
    return false;
}

// True when a zapping call changed the service on air (it played, or is locked or rated).
bool zapped(AFW_errors_t result) {
    // AFW_FAILURE is excluded before the mask is applied, since its bits could overlap the flags.
    // A result that carries only the tune-required bit does not count as a change here, unlike in
    // the channel navigation suite.
    return result == AFW_SUCCESS || (result != AFW_FAILURE && (result & (AFW_CHANNEL_LOCKED | AFW_CHANNEL_RATED)));
}

AFW_errors_t total_services(U8 db, U32 group, AISRV_flag_settings_t* flags, U32 frequency, U32* total) {
    *total = 0;
    // The total was set to 0 first, so callers never print an uninitialised number. It also means
    // that a 0 proves nothing unless the result is checked too.
    return AISRV_get_total_services(db, group, flags, frequency, total);
}

AFW_errors_t default_total(U8 db, U32 group, U32* total) {
    AISRV_flag_settings_t flags;
    // Counts with the default flag settings and a frequency of 0, so totals taken before and after
    // a change are made on the same terms.
    ACSRV_get_default_flag_settings(&flags);
    return total_services(db, group, &flags, 0, total);
}

// Next or previous listing around a service given by number.
void list_around(U32 position, const char* title, const char* done, const char* failed) {
    U32 db = enum_param(0), group = enum_param(1);
    AISRV_flag_settings_t flags = {enum_param(2), enum_param(3)};
    U32 frequency = number_param(4), count = number_param(5);
    U16 major = static_cast<U16>(number_param(6)), minor = static_cast<U16>(number_param(7));
    printf("%s", title);
    print_listing_parameters(db, group, flags, frequency, count);
    printf("Service Index Requested = %d \n", major);
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    // Puts the given service into entry 0, which the listing below receives as its starting point.
    // The same list is also the output, so that starting entry can be replaced by the first
    // result.
    AISRV_get_service_by_no(static_cast<U8>(db), major, minor, &flags, group, &service_info[0]);
    // The list is not enlarged here: asking for 20 services with a list of 10 entries asks the
    // call for 10. A longer listing needs a larger list_first_n_service beforehand.
    if (count > service_info_count) count = service_info_count;
    // count goes in as the room available and comes back as the number found, which then bounds
    // the printing loop.
    if (AISRV_get_n_services(static_cast<U8>(db), group, position, &flags, frequency, &service_info[0], &count,
                             service_info) != AFW_SUCCESS) {
        printf("%s", failed);
        return;
    }
    printf("%s", done);
    if (position == AISRV_SERVICE_POSITION_NEXT) printf("No of Services Found = %d \n", count);
    for (U32 i = 0; i < count; ++i) print_srv_info(&service_info[i]);
}

void list_First_N_Service(U32* /*no_of_test_parm*/) {
    U32 db = enum_param(0), group = enum_param(1), frequency = number_param(4), count = number_param(5);
    // This listing uses the default flags, whereas the next and previous listings take theirs from
    // the third and fourth parameters.
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    printf("************************* List The First N Service From Service List **********************\n");
    print_listing_parameters(db, group, flags, frequency, count);
    // The earlier list is dropped before the new one is tried, so after a failure none is held.
    // Besides a lack of memory, a count of 0 or one above ADK_SERVICE_LIST_MAX ends here too.
    if (!alloc_service_list(count)) {
        printf("**************** Memory allocation failed *******************\n");
        printf("First N Service Failed \n");
        return;
    }
    // The first position needs no starting service, hence the NULL. count is both the request and
    // the answer.
    if (AISRV_get_n_services(static_cast<U8>(db), group, AISRV_SERVICE_POSITION_FIRST, &flags, frequency, NULL, &count,
                             service_info) != AFW_SUCCESS) {
        // Without this, later commands would take the empty entries for a valid list. Freed, they
        // print the request to list first.
        free_service_list();
        printf("First N Service Failed \n");
        return;
    }
    printf("Total No of Services Found =>  %d \n", count);
    printf("Get First N Servie PASS \n");
    testPassFuntion();
    print_rule('=', 58);
    printf("Total Number of Service Found = %d \n", count);
    // Bounded by the allocation as well as by the returned count, so a count larger than the
    // request cannot lead past the list.
    for (U32 i = 0; i < count && i < service_info_count; ++i) print_srv_info(&service_info[i]);
    print_rule('=', 58);
    // Entry 0 exists even if nothing was found, because a count of 0 was refused at allocation.
    first_service_index = service_info[0].service_rec;
}

void list_Next_N_Service(U32* /*no_of_test_parm*/) {
    // The starting service comes from the seventh and eighth parameters, not from where the
    // previous listing stopped. A script has to supply the last service shown in order to page
    // forward.
    list_around(AISRV_SERVICE_POSITION_NEXT,
                "************************* List The Next N Service From Service List **********************\n",
                "Next N Service Sucessfull \n", "Next N Service Failed \n");
}

void list_Previous_N_Service(U32* /*no_of_test_parm*/) {
    list_around(AISRV_SERVICE_POSITION_PREV,
                "************************* List The Previous N Service From Service List **********************\n",
                "Previous N Service Sucessfull \n", "Previous N Service Failed \n");
}

void get_Total_Service(U32* /*no_of_test_parm*/) {
    U32 db = enum_param(0), group = enum_param(1), frequency = number_param(4), expected = number_param(5), total = 0;
    AISRV_flag_settings_t flags = {enum_param(2), enum_param(3)};
    printf(" >>>>>>>>>>>>>>> Get The Total Number of Service From Serice List  <<<<<<<<<<<<<<<<<< \n");
    printf("Dbnumber Passed = %d\n", db);
    printf("Favorite group number passed = %d \n", group);
    printf("Positive Flag Passed = %d \n", flags.positive_flag);
    printf("Negative Flag Passed = %d \n", flags.negative_flag);
    printf("Frequency Passed = %d \n", frequency);
    // Three outcomes are kept apart: the call failed, the total differs from the sixth parameter,
    // or it matches. They are only printed; this command counts neither a pass nor a fail.
    if (total_services(static_cast<U8>(db), group, &flags, frequency, &total) != AFW_SUCCESS) {
        printf("AISRV_get_total_services FAIL \n");
    } else if (total != expected) {
        printf("Total Number of Service Returned is Incorrect \n");
    } else {
        printf("AISRV_get_total_services PASS \n");
        printf("Total no of Services Found = %d \n", total);
    }
}

void get_Service_By_No(U32* /*no_of_test_parm*/) {
    // The group is the sixth parameter, although it follows directly on the minor number in use.
    // The fourth and fifth are not read, since the flags are the defaults.
    U32 db = enum_param(0), group = enum_param(5);
    U16 major = static_cast<U16>(number_param(1)), minor = static_cast<U16>(number_param(2));
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    printf(">>>>>>>>>>>>>>> Return Service Information for the Major Minor Number  <<<<<<<<<<<<<<<<<<\n ");
    printf("Dbnumber Passed = %d\n", db);
    printf("Major number passed = %d \n", major);
    printf("Minor Number Passed = %d \n", minor);
    printf("Positive Flag Passed = %d \n", flags.positive_flag);
    printf("Negative Flag Passed = %d \n", flags.negative_flag);
    printf("Favorite group number passed = %d \n", group);
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    if (AISRV_get_service_by_no(static_cast<U8>(db), major, minor, &flags, group, &service_info[0]) != AFW_SUCCESS) {
        printf("AISRV_get_service_by_no FAIL \n");
        return;
    }
    printf("AISRV_get_service_by_no PASS \n");
    print_srv_info(&service_info[0]);
    // Stored only after a successful lookup, so a failed one keeps the previous record number.
    service_index = service_info[0].service_rec;
}

void deleteService(U32* /*no_of_test_parm*/) {
    printf("********************  Deleting Service From Data Base  *********************\n");
    if (service_info == NULL) {
        printf("Test: Service Id not Set, please play a channel\n");
        return;
    }
    // Marks the service entry 0 already holds, and adds the bits without touching other flags. The
    // check below reads the service on air, so the two have to be the same service for the verdict
    // to concern this one.
    service_info[0].service_flag |= AISRV_USER_DELETE_REQUEST_FLAGS;
    if (AIFW_modify_service(AISRV_UPDATE_SERVICE, &service_info[0]) == AFW_SUCCESS)
        printf("Test : Delete Service Pass \n ");
    else
        printf("Test : Delete Service FAIL \n ");
    // Replaces the local copy, in which the bits are set in any case, so that the verdict rests on
    // what the interface reports.
    if (!read_current_or_fail()) return;
    OSAL_task_delay(2000);
    // Comparing with the whole mask demands every bit in it. A plain non-zero test would accept a
    // service with just some of them set.
    if ((service_info[0].service_flag & AISRV_USER_DELETE_REQUEST_FLAGS) == AISRV_USER_DELETE_REQUEST_FLAGS) {
        testPassFuntion();
    } else {
        printf("Flag Value = %d \n", service_info[0].service_flag);
        printf("Delete Service not Set : Test FAIL \n");
        testFailFunction();
    }
}

void skipService(U32* /*no_of_test_parm*/) {
    printf("**************************** Skip Service ******************* \n");
    if (service_info == NULL) {
        printf("Test: Service Id not Set, please play a channel\n");
        return;
    }
    // Entry 0 may hold a service from an earlier lookup. Reading the one on air first makes sure
    // that the flag goes to the service being watched.
    if (!read_current_or_fail()) return;
    printf("Service Skipped Major No =  %d , minor Number = %d Fav group = %d \n", service_info[0].major_no,
           service_info[0].minor_no, service_info[0].fav_group);
    service_info[0].service_flag |= AISRV_SKIP_FLAG;
    if (AIFW_modify_service(AISRV_UPDATE_SERVICE, &service_info[0]) != AFW_SUCCESS) {
        printf("Test : Skip Service FAIL \n ");
        testFailFunction();
        return;
    }
    // The flag was set in the local copy above, so only a fresh read can show whether the update
    // took effect.
    if (!read_current_or_fail()) return;
    if (service_info[0].service_flag & AISRV_SKIP_FLAG) {
        printf("Service Selected is Skipped \n");
        testPassFuntion();
    } else {
        printf("Skip Flag Not Set : Test FAIL \n");
        testFailFunction();
    }
}

void unSkipService(U32* /*no_of_test_parm*/) {
    printf("*********************** UnSkip Service ******************* \n");
    if (service_info == NULL) {
        printf("Test: Service Id not Set, please play a channel\n");
        return;
    }
    // Clears only the skip bit and leaves the others alone. The cast makes the complement in the
    // unsigned type of the flags. The service is the one entry 0 holds, so look it up or skip it
    // just before.
    service_info[0].service_flag &= ~static_cast<U32>(AISRV_SKIP_FLAG);
    if (AIFW_modify_service(AISRV_UPDATE_SERVICE, &service_info[0]) != AFW_SUCCESS) {
        printf("Test : Skip Service FAIL \n ");
        testFailFunction();
    } else {
        printf("Test : Skip Service Pass \n ");
        printf("Major NO = %d \n", service_info[0].major_no);
        printf("Minor NO = %d \n", service_info[0].minor_no);
        print_srv_info(&service_info[0]);
    }
    if (service_info[0].service_flag & AISRV_SKIP_FLAG) {
        printf("Service Unskipped : FAIL\n");
        testFailFunction();
    } else {
        printf("Service Unskipped : PASS\n");
        testPassFuntion();
    }
}

// Counts the air services, switches to cable and back, and counts again: the round trip must not
// change the total. A count of 12 before and 12 after passes, while 12 and 0 fails.
void totalServiceCableAir(U32* /*no_of_test_parm*/) {
    U32 before = 0, after = 0;
    printf("**************************** Total Service Cable Air ******************* \n");
    // Every call must succeed: two failed totals (0 = 0) or a mode that never changed prove nothing.
    bool ok = AIFW_handle_tuner_mode_change(kAirInput) == AFW_SUCCESS;
    // Each mode change is followed by a pause before the next count or change is requested.
    OSAL_task_delay(5000);
    // The call stands left of the && so that it runs even when ok is already false. The other way
    // round, one failure would skip the remaining mode changes and could leave the tuner on cable.
    ok = default_total(kAirDatabase, AISRV_FAV_GROUP_ALL, &before) == AFW_SUCCESS && ok;
    printf("Total Number Services In Air = %d \n", before);
    ok = AIFW_handle_tuner_mode_change(kCableInput) == AFW_SUCCESS && ok;
    OSAL_task_delay(5000);
    ok = AIFW_handle_tuner_mode_change(kAirInput) == AFW_SUCCESS && ok;
    OSAL_task_delay(5000);
    ok = default_total(kAirDatabase, AISRV_FAV_GROUP_ALL, &after) == AFW_SUCCESS && ok;
    printf("Total Number Services In Air  Tuner mode Change= %d \n", after);
    // Checked before the totals, because equal numbers from failed calls must not pass.
    if (!ok) {
        printf("Test: Tuner Mode Change or Total Services FAIL\n");
        testFailFunction();
    } else if (before == after) {
        printf("Test: PASS\n");
        testPassFuntion();
    } else {
        printf("Test: No of Service are Incorrect after Tuner Mode Change\n");
        testFailFunction();
    }
}

// Looks a service up by number in a group into the list's first entry.
AFW_errors_t lookup_in_group(U32 db, U16 major, U16 minor, U32 group) {
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    // Success also means that the service belongs to the given group under the default flags,
    // which is how the favourite tests establish membership.
    return AISRV_get_service_by_no(static_cast<U8>(db), major, minor, &flags, group, &service_info[0]);
}

// Parameters of the favourite tests: database; major; minor; group.
struct FavRequest {
    U32 db, group;
    U16 major, minor;
};

// Reads the parameters and prints the title; false (with the message) while no list is held.
bool begin_fav_test(FavRequest* r) {
    r->db = enum_param(0);
    r->group = enum_param(3);
    r->major = static_cast<U16>(number_param(1));
    r->minor = static_cast<U16>(number_param(2));
    printf("**************************** Add to Fav Group  ******************* \n");
    // The request is complete even when false is returned; false says only that there is no entry
    // to look a service up into.
    if (service_info == NULL) printf("%s\n", kNoList);
    return service_info != NULL;
}

void addToFav(U32* /*no_of_test_parm*/) {
    // The shared routine does the work and the counting. The pause is skipped when it stopped
    // early, that is without a list or without the service.
    if (add_service_to_fav(FALSE)) OSAL_task_delay(5000);
}

void removeFavService(U32* /*no_of_test_parm*/) {
    FavRequest r;
    if (!begin_fav_test(&r)) return;
    // Looked up inside the group itself, since only a member can be removed. If it is not found
    // the command stops with a message and no count.
    if (lookup_in_group(r.db, r.major, r.minor, r.group) != AFW_SUCCESS) {
        printf("AISRV_get_service_by_no FAIL \n");
        return;
    }
    print_srv_info(&service_info[0]);
    service_index = service_info[0].service_rec;
    if (AISRV_modify_group(AISRV_DELETE_FROM_GROUP, r.group, &service_info[0]) != AFW_SUCCESS) {
        printf("Test: Add to Group Failed \n");
        testFailFunction();
    } else {
        printf("Test: Delete From Group PASS \n");
    }
    // The sense is reversed here: finding the service in the group again is the failure, and a
    // failed lookup is the proof of removal. If the removal call failed as well, the run counts
    // two failures.
    if (lookup_in_group(r.db, r.major, r.minor, r.group) == AFW_SUCCESS) {
        print_srv_info(&service_info[0]);
        testFailFunction();
    } else {
        printf("Service Removed From Fav list \n");
        testPassFuntion();
    }
}

void channelChangeFav(U32* /*no_of_test_parm*/) {
    U32 total = 0;
    printf("*********************** Channel Change In Fav Group ********************** \n");
    // The service on air supplies the channel numbers for the change below, so it should be a
    // member of the second favourite group before this command starts.
    if (!read_current_or_fail()) return;
    if (default_total(kAirDatabase, AISRV_FAV_GROUP_2, &total) != AFW_SUCCESS) {
        printf("Test:, No Service Found in the Group mentioned \n");
        testFailFunction();
        return;
    }
    AICN_change_param_t change;
    memset(&change, 0, sizeof change);
    change.change_mode = AICN_MAJ_MIN;
    change.change_type = AICN_NORMAL_CHANNEL_CHANGE;
    // Selects the group together with the channel, and the loop below expects the channel-up calls
    // that follow to stay within it.
    change.grp_no = AISRV_FAV_GROUP_2;
    change.input_no = kAirInput;
    change.major_num = service_info[0].major_no;
    change.minor_num = service_info[0].minor_no;
    ACCN_channel_change(&change);
    // One step more than the group has services: with 3 in the group there are 4 steps, so going
    // up one at a time passes the end of the group and comes round again.
    for (U32 i = 0; i < total + 1; ++i) {
        AFW_errors_t result = AIFW_chan_up();
        OSAL_task_delay(10000);
        if (!zapped(result)) {
            printf("Test: Channel Up FAIL \n");
            testFailFunction();
            // After a failed step the old service is still the current one, and judging it would
            // add a second verdict. Each step therefore counts exactly once.
            continue;
        }
        if (!read_current_or_fail()) continue;
        // Compares for equality, so the service must report this group value and no other.
        if (service_info[0].fav_group == AISRV_FAV_GROUP_2) {
            printf("Test: Correct Service Played from the Group \n");
            testPassFuntion();
        } else {
            printf("Test: InCorrect Service Played from the Group \n");
            testFailFunction();
        }
    }
}

void validateSkipService(U32* /*no_of_test_parm*/) {
    // Group and database only determine how many steps are made, and the channel numbers are only
    // printed. Skip the service beforehand, for instance with skip_service.
    U32 group = enum_param(2), db = enum_param(3), total = 0;
    printf("*********************** Validate Skip Service ********************** \n");
    printf("Test: Major Number Passed %d \n", number_param(0));
    printf("Test: Minor Number Passed %d \n", number_param(1));
    printf("Test: Group  Passed %d \n", group);
    printf("Test: Db Number   Passed %d \n", db);
    if (default_total(static_cast<U8>(db), group, &total) != AFW_SUCCESS) {
        printf("No Services were found in the Group \n");
        testFailFunction();
        return;
    }
    // Two steps more than the total: 3 services give 5 steps, enough to go past the end of the
    // list and come round to its start.
    for (U32 i = 0; i < total + 2; ++i) {
        AFW_errors_t result = AIFW_chan_up();
        OSAL_task_delay(5000);
        if (!zapped(result)) {
            printf("Test: Channel Up FAIL \n");  // nothing was zapped: nothing to judge
            testFailFunction();
            continue;
        }
        if (!read_current_or_fail()) continue;
        print_srv_info(&service_info[0]);
        // Any service with the skip bit fails the step, whichever one it is, because zapping
        // should have passed over it.
        if (service_info[0].service_flag & AISRV_SKIP_FLAG) {
            printf("Test: Skipped Service being played \n");
            testFailFunction();
        } else {
            printf("Test: Correct Service PLayed \n");
            testPassFuntion();
        }
    }
}

void sortService(U32* /*no_of_test_parm*/) {
    U32 db = enum_param(0), sort = enum_param(1), ascending = enum_param(2);
    printf("*********************** Sort Service ********************** \n");
    printf("Test: DB Number Passed =  %d \n", db);
    printf("Test: Sort Type =  %d \n", sort);
    printf("Test: isAscending =  %d \n", ascending);
    // The verdict is that of the call. The resulting order is not inspected here; list the
    // services afterwards to see it.
    if (AISRV_sort_services(static_cast<U8>(db), sort, ascending) == AFW_SUCCESS) {
        printf("Sort Service PASS \n");
        testPassFuntion();
    } else {
        printf("Sorting Service Failed \n");
        testFailFunction();
    }
}

void deleteAllService(U32* /*no_of_test_parm*/) {
    U32 total = 0;
    if (default_total(kAirDatabase, AISRV_FAV_GROUP_ALL, &total) != AFW_SUCCESS) {
        printf("AISRV_get_total_services FAIL \n");
        return;
    }
    printf("Total no of Services Found = %d \n", total);
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    // The number of rounds is fixed by the total taken beforehand. Each round marks one service
    // through entry 0, and the outcome of the single updates is only printed.
    for (U32 i = 0; i < total; ++i) {
        read_current();
        service_info[0].service_flag |= AISRV_USER_DELETE_REQUEST_FLAGS;
        if (AIFW_modify_service(AISRV_UPDATE_SERVICE, &service_info[0]) == AFW_SUCCESS)
            printf("Delete Service PASS \n");
        else
            printf("Delete Service Failed \n");
    }
    // The verdict comes from a fresh count. Success has to be tested along with the 0, because a
    // failed count also leaves the total at 0.
    if (default_total(kAirDatabase, AISRV_FAV_GROUP_ALL, &total) == AFW_SUCCESS && total == 0) {
        testPassFuntion();
    } else {
        printf("Service Deletio has Failed \n");
        testFailFunction();
    }
}

}  // namespace

// Finds the service among all groups, since it need not be in the wanted group yet, then adds it
// and looks it up again inside that group. print_found only decides whether the service is listed
// after the second lookup. One run can count two failures, one for the addition and one for the
// lookup.
BOOL add_service_to_fav(BOOL print_found) {
    FavRequest r;
    if (!begin_fav_test(&r)) return FALSE;
    // Without the service the entry holds another one: changing its groups would be wrong.
    if (lookup_in_group(r.db, r.major, r.minor, AISRV_FAV_GROUP_ALL) != AFW_SUCCESS) {
        printf("AISRV_get_service_by_no FAIL \n");
        testFailFunction();
        return FALSE;
    }
    printf("Get Service By Number PASS \n");
    service_index = service_info[0].service_rec;
    if (AISRV_modify_group(AISRV_ADD_TO_GROUP, r.group, &service_info[0]) != AFW_SUCCESS) {
        printf("Test: Add to Group Failed \n");
        testFailFunction();
    } else {
        printf("Test: Add to Group PASS \n");
    }
    // Confirms membership independently of the result of the addition. A service that was already
    // in the group passes here even if adding it again was refused.
    if (lookup_in_group(r.db, r.major, r.minor, r.group) != AFW_SUCCESS) {
        printf("AISRV_get_service_by_no FAIL \n");
        testFailFunction();
    } else {
        if (print_found) print_srv_info(&service_info[0]);
        testPassFuntion();
    }
    // TRUE means that the service was found and the addition attempted, not that it succeeded. The
    // counters hold that verdict.
    return TRUE;
}

// Replaces the held list with an empty one of count entries. The old list goes first, so pointers
// into it become invalid and its contents are lost even if the request is then refused.
BOOL alloc_service_list(U32 count) {
    free_service_list();
    // Refusing 0 guarantees that a held list has an entry 0, on which the commands rely. The upper
    // limit keeps a mistyped parameter from asking for a huge block.
    if (count == 0 || count > ADK_SERVICE_LIST_MAX) return FALSE;
    service_info = static_cast<AISRV_service_info_t*>(calloc(count, sizeof *service_info));
    service_names = static_cast<I8(*)[ADK_SERVICE_NAME_SIZE]>(calloc(count, ADK_SERVICE_NAME_SIZE));
    // If either block is missing, both are released, so a list without name storage never exists.
    if (service_info == NULL || service_names == NULL) {
        free_service_list();
        return FALSE;
    }
    for (U32 i = 0; i < count; ++i) {
        // Each entry gets its own row to receive a name. The calls fill these buffers through the
        // pointer, so it has to be set before the list is passed to any of them.
        service_info[i].service_name.srv_name = service_names[i];
        service_info[i].service_name.length = ADK_SERVICE_NAME_LENGTH;
    }
    // Set last, so that a count above 0 stands for a list that is complete.
    service_info_count = count;
    return TRUE;
}

// May be called with no list held, since free accepts NULL. Resetting the pointers matters as much
// as the release: the commands test service_info against NULL to tell whether there is a list.
void free_service_list(void) {
    free(service_info);
    free(service_names);
    service_info = NULL;
    service_names = NULL;
    service_info_count = 0;
}

void print_srv_info(AISRV_service_info_t* service) {
    I8 name[ADK_SERVICE_NAME_SIZE];
    // The stored name goes through ConvertString into a local buffer first, as it is not printed
    // directly as text. The service itself is only read for the numbers below.
    ConvertString(&service->service_name, name, sizeof name);
    printf("Major NO = %d \n", service->major_no);
    printf("Minor NO = %d \n", service->minor_no);
    printf("Fav Group  = %d \n", service->fav_group);
    printf("service_flag  = %d \n", service->service_flag);
    printf("service_type  = %d \n", service->service_type);
    printf("Frequency  = %d \n", service->frequency);
    printf("Service Name = %s \n", name);
    print_rule('=', 58);
}

// Binds the script names to the commands. Registering touches no service data: the list stays
// empty until a command allocates it.
void ACSRC_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "list_first_n_service", list_First_N_Service);
    adk_register_command(ftr_info, "list_next_n_service", list_Next_N_Service);
    adk_register_command(ftr_info, "list_previous_n_service", list_Previous_N_Service);
    adk_register_command(ftr_info, "get_total_service", get_Total_Service);
    adk_register_command(ftr_info, "get_service_by_no", get_Service_By_No);
    adk_register_command(ftr_info, "delete_service", deleteService);
    adk_register_command(ftr_info, "skip_service", skipService);
    adk_register_command(ftr_info, "unskip_service", unSkipService);
    adk_register_command(ftr_info, "total_service_cable_air", totalServiceCableAir);
    adk_register_command(ftr_info, "add_to_fav", addToFav);
    adk_register_command(ftr_info, "remove_fav_service", removeFavService);
    adk_register_command(ftr_info, "channel_change_fav", channelChangeFav);
    adk_register_command(ftr_info, "validate_skip_service", validateSkipService);
    adk_register_command(ftr_info, "sort_service", sortService);
    adk_register_command(ftr_info, "delete_all_service", deleteAllService);
}
