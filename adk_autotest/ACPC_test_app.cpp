// Parental control suite.
#include "ACPC_test_app.h"

#include <stdio.h>
#include <string.h>

#include "AIPC_api.h"
#include "AISRV_test_app.h"
#include "adk_params.h"

namespace {

// Parental control commands that write settings or ratings through the AIPC_ calls, read them back
// and print them, with a verdict recorded where the command has one. Most handlers are
// self-contained: they zero a record on the stack, fill it from the parameters or the middleware,
// and hand it over. Texts go through the Text helper, which lends the middleware a buffer and
// converts the result for printing. Service_Block is the exception in that it works on the shared
// service_info list and service_index. ACPC_test_init has to run before the commands can be found.
const U32 kTextSize = 100;  // caller storage of every text the middleware fills
// The two maximums are the sizes this file is ready for: the first is the length of the region
// array, the second caps the dimension loop.
const U32 kRrtDatabase = 2, kMaxRegions = 8, kMaxDimensions = 20;

// A middleware text over caller storage of kTextSize bytes.
struct Text {
    I8 buffer[kTextSize];
    // One byte longer than the raw buffer, leaving room for a terminator after a completely filled
    // text.
    I8 out[kTextSize + 1];
    multiple_lang_t lang;
    // The descriptor points into this same object and states its capacity. The zeroed buffer makes
    // a text that was never filled start out empty.
    Text() : lang{buffer, kTextSize, 0} { memset(buffer, 0, sizeof buffer); }
    // Copying is forbidden because the copied descriptor would still point at the first object's
    // buffer, and would dangle once that object is gone.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Converts afresh on each call and returns this object's own storage, so the pointer is valid
    // only while the Text lives and its contents change with the next call.
    const I8* printable() {
        ConvertString(&lang, out, sizeof out);
        return out;
    }
};

void enable_parental_block(U32* /*no_of_test_parm*/) {
    U32 state = adk_enum_param(0);
    AIPC_details_t details;
    memset(&details, 0, sizeof details);
    // Reads the current details first, so that the preset and region are written back as they were
    // and only the enable field changes.
    AIPC_get_parental_details(&details);
    // Exactly 1 switches the block on and any other value switches it off. The command prints its
    // choice but records no verdict.
    if (state == 1) {
        details.pc_enable = 1;
        printf("\n You Enabld parental block");
    } else {
        details.pc_enable = 0;
        printf("\nYou Disabled parental block");
    }
    AIPC_set_parental_details(&details);
}

void set_rating_status_nr(U32* /*no_of_test_parm*/) {
    BOOL status = adk_enum_param(0);
    U32 group = adk_enum_param(1);
    printf("status = %d , rating_groupp = %d \n", status, group);
    // Write first, then read back: the verdict depends on what the middleware reports, not on what
    // was passed in. Either call failing ends the command without a verdict.
    if (AIPC_set_rating_status_unrated_groups(status, group) != AFW_SUCCESS) {
        printf("\nFailed in setting the details");
        return;
    }
    // Overwrites the parameter with the stored state, so the prints and the test below show the
    // value read back.
    if (AIPC_get_rating_status_unrated_groups(&status, group) != AFW_SUCCESS) {
        printf("\nFailed in getting the status of unrated groups");
        return;
    }
    printf("\nSucces setting  the details");
    printf("\n\t***Succes in getting the status of unrated groups*** Status  %d \n", status);
    printf("\n-------------------------------------------------------");
    // A pass means that the group reads back as blocked.
    if (status == 1) {
        printf("\n Blocked");
        testPassFuntion();
    } else {
        printf("\n Unblocked");
        testFailFunction();
    }
}

void get_rating_status_nr(U32* /*no_of_test_parm*/) {}

void set_parental_details(U32* /*no_of_test_parm*/) {
    printf("-----------------------------------------------------------\n");
    printf("*****************Set Parental Ratings ****************\n");
    printf("-----------------------------------------------------------\n");
    AIPC_details_t details;
    memset(&details, 0, sizeof details);  // preset off, no region, block off
    // Takes no parameters: it puts the details into the known off state that get_parental_details
    // expects.
    if (AIPC_set_parental_details(&details) != AFW_SUCCESS) {
        printf("Failed to set\n");
        testFailFunction();
        return;
    }
    printf("Success in  SET PARENTAL DETAILS\n");
    printf("------------------------------------\n");
    printf("Parental Details = %d\n", details.pc_preset);
    printf("-----------------------------------\n");
    testPassFuntion();
}

void get_parental_details(U32* /*no_of_test_parm*/) {
    AIPC_details_t details;
    memset(&details, 0, sizeof details);
    if (AIPC_get_parental_details(&details) != AFW_SUCCESS) {
        printf("\nFailed to get parental details");
        return;
    }
    printf("\n\t***Succes getting  the details***");
    printf("\n--------------------------------------------");
    // Passes when the block is off, which is the state set_parental_details stores. Running
    // enable_parental_block with 1 in between makes this command fail.
    if (details.pc_enable == 1) {
        printf("\nProgram block is ON in the default state");
        testFailFunction();
    } else {
        printf("\nProgram block is OFF");
        testPassFuntion();
    }
}

void get_RRT_region_list(U32* /*no_of_test_parm*/) {
    // The count goes in as the array's capacity and comes back as the number of regions found. The
    // first region stays 0 until its details have been read.
    U32 regions[kMaxRegions] = {0}, count = kMaxRegions, first = 0;
    printf("\n\n get_RRT_region_list-----ENTERED--\n");
    if (AIPC_get_RRT_regions(kRrtDatabase, &count, regions) != AFW_SUCCESS) {
        printf("\n\n AIPC_get_RRT_regions-----FAILED--so returning\n");
        return;
    }
    testPassFuntion();
    printf("\n\n AIPC_get_RRT_regions-----SUCCESS--\n");
    // Bounded by the array as well as by the returned count, so a count above 8 cannot lead to a
    // read past the end.
    for (U32 i = 0; i < count && i < kMaxRegions; ++i) {
        // Declared inside the loop, so each region starts with an empty name and nothing is left
        // over from the one before.
        Text name;
        AIPC_region_list_details_t details;
        details.region = 0;
        // This copies the descriptor, not the characters: the middleware writes through it into
        // the buffer of name, which must therefore outlive the call.
        details.regionName = name.lang;
        if (AIPC_get_RRT_details(kRrtDatabase, regions[i], &details) != AFW_SUCCESS) {
            printf("\n\n AIPC_get_RRT_regions-----FAILED--so Continuing\n");
            testFailFunction();
            // One bad region records a failure and the walk goes on, so a single run can record
            // several verdicts.
            continue;
        }
        printf("\nReg Details  is %d", details.region);
        testPassFuntion();
        // Only entry 0 can become the region whose dimensions are read below. If its details fail,
        // the value stays 0 even when later regions succeed.
        if (i == 0) first = regions[i];
        if (regions[i] == AIPC_REG_USA || regions[i] == AIPC_REG_CANADA)
            printf("\n\n REGION IS USA OR CANADA SO CONTINUING\n");
    }
    printf("\nGetting Region ID is done successfully..Now starting to get the name of the downloaded region \n");
    printf("\n\n Now we are going to get dimension for region ID ----->%d----\n\n", first);
    U32 dimensions = 0;
    if (AIPC_num_of_dimension(kRrtDatabase, first, &dimensions) != AFW_SUCCESS) {
        printf("\n\n AIPC_num_of_dimension-----FAILED------so returning\n");
        return;
    }
    // Caps the loop and the printed total alike; a reported 25 is shown and walked as 20.
    if (dimensions > kMaxDimensions) dimensions = kMaxDimensions;
    printf("\n\n TOTAL NO OF DIMENSION FOUND----->%d---------\n\n", dimensions);
    // One object serves all dimensions, so after the loop it still holds the last name read, and
    // the prints further down show that one.
    Text name;
    for (U32 i = 0; i < dimensions; ++i) {
        U32 levels = 0;
        if (AIPC_dimension_name(kRrtDatabase, first, i, &name.lang, &levels) != AFW_SUCCESS) {
            printf("\n\n AIPC_dimension_name-----FAILED------so returning\n");
            return;
        }
        printf("\n\n AIPC_dimension_name-----SUCCESS-->%s<----\n\n", name.printable());
    }
    printf("\n\n--------------------------GETTING RRT SUCCESS-------------------------\n");
    // The region passed is the number of regions found: the interface's original call.
    Text abbr, value;
    // Both descriptors are copied, but they still point into abbr and value, so the characters
    // land where value.printable() looks for them.
    AIPC_rating_level_text_t text = {abbr.lang, value.lang};
    if (AIPC_get_rating_value_text(-1, count, 0, 0, &text) != AFW_SUCCESS) {
        printf("BLOCKEDAIPC_dimension_name %s \n", name.printable());
        return;
    }
    printf("\n\n AIPC_dimension_name-----SUCCESS-->%s<----\n\n", name.printable());
    printf("Rating Text = %s \n", value.printable());
}

void reset_user_rating(U32* /*no_of_test_parm*/) {
    printf("***************** Resetting User Rating****************\n");
    AIPC_dime_t dime;
    memset(&dime, 0, sizeof dime);
    // Retrieved before the reset, so that the log shows the ratings about to be lost. A failed
    // retrieval only skips the print; the reset is tried regardless.
    if (AIPC_retreive_rating(&dime) == AFW_SUCCESS) {
        const AIPC_us_rating_t& us = dime.u.fixed.us;
        U32 values[] = {dime.region,
                        dime.u.fixed.can.can_eng,
                        dime.u.fixed.can.can_fra,
                        us.us_tv,
                        us.us_dia,
                        us.us_lan,
                        us.us_sex,
                        us.us_vio,
                        us.us_child,
                        us.us_mpaa};
        for (U32 v : values) printf("Retreive Rating : %d\n", v);
    }
    if (AIPC_reset_user_ratings() == AFW_SUCCESS) printf("User ratings are reset\n");
}

void get_rating_value_text(U32* /*no_of_test_parm*/) {
    // The rows hold level, region and dimension in that order, while the call below takes region,
    // dimension and level. Row 0 is not read. All three are plain unsigned values, so the compiler
    // would not notice a swap.
    U32 level = adk_number_param(1), region = adk_number_param(2), dimension = adk_number_param(3);
    printf("-----------------------------------------------------\n");
    printf("*****************Get Rating Value Text***************\n");
    printf("------------------------------------------------------\n");
    Text abbr, value;
    AIPC_rating_level_text_t text = {abbr.lang, value.lang};
    if (AIPC_get_rating_value_text(0, region, dimension, level, &text) != AFW_SUCCESS) {
        printf("Failed to get Rating information\n");
        return;
    }
    printf("Rating Text = %s \n", value.printable());
}

// Stores the US ratings as retrieved (the record the test stores is otherwise never filled).
void store_all(U32* /*no_of_test_parm*/) {
    printf("********************Store ALL Ratings****************\n");
    AIPC_dime_t rating;
    memset(&rating, 0, sizeof rating);
    // Set before the retrieval, because the record's region says whose ratings are wanted.
    rating.region = AIPC_REG_USA;
    AIPC_retreive_rating(&rating);
    // References into the record, not copies, so the prints below show the record that was handed
    // to the store call.
    const AIPC_us_rating_t& us = rating.u.fixed.us;
    const AIPC_can_rating_t& can = rating.u.fixed.can;
    if (AIPC_store_rating(rating) == AFW_SUCCESS) {
        printf("Rating : %d\n", rating.region);
        printf("Stored rating : mem: %d \t %d\t%d\t%d\t%d\t%d\t%d\n", us.us_tv, us.us_dia, us.us_lan, us.us_sex,
               us.us_vio, us.us_child, us.us_mpaa);
        printf("Stored rating : %d \t %d\n", can.can_eng, can.can_fra);
    }
    // Runs even if storing the single record failed, so the two steps are reported separately.
    // This command prints its results and records no verdict.
    if (AIPC_store_all() != AFW_SUCCESS) {
        printf("Failed to sync RRT ratings\n");
        return;
    }
    printf("Stored ALL\n");
    printf("Stored region : %d\n", rating.region);
    U32 values[] = {us.us_tv,    us.us_dia,  us.us_lan,   us.us_sex,  us.us_vio,
                    us.us_child, us.us_mpaa, can.can_eng, can.can_fra};
    for (U32 v : values) printf("Stored rating : %d\n", v);
}

// The limit of `dimension` in a US or Canadian record.
U32 fixed_limit(const AIPC_dime_t& r, U32 dimension) {
    const AIPC_us_rating_t& us = r.u.fixed.us;
    // The position in this array is the dimension number, so the order is a contract: 0 gives
    // us_tv, 6 gives us_mpaa, 7 gives can_eng and 8 gives can_fra. Reordering it would make
    // rating_encode compare the wrong limits.
    const U32 limits[] = {us.us_tv,
                          us.us_dia,
                          us.us_lan,
                          us.us_sex,
                          us.us_vio,
                          us.us_child,
                          us.us_mpaa,
                          r.u.fixed.can.can_eng,
                          r.u.fixed.can.can_fra};
    // A dimension of 9 or more yields 0 instead of reading past the array.
    return dimension < sizeof limits / sizeof limits[0] ? limits[dimension] : 0;
}

void rating_encode(U32* /*no_of_test_parm*/) {
    // Two separate records: one is changed and stored, the other is filled only by reading back,
    // so comparing them tests what the middleware kept.
    AIPC_dime_t encoded, read_back;
    memset(&encoded, 0, sizeof encoded);
    memset(&read_back, 0, sizeof read_back);
    // Both records need the region before their retrieval, so that both address the same set of
    // ratings.
    encoded.region = read_back.region = adk_enum_param(0);
    U32 dimension = adk_enum_param(1), value = adk_number_param(2);
    BOOL state = adk_enum_param(3);
    // Loads the stored limits first, since the encode step changes one dimension and the whole
    // record is stored afterwards. Without this the other dimensions would be stored as zeros.
    if (AIPC_retreive_rating(&encoded) == AFW_SUCCESS) printf("\nSuccesfully retrieved");
    // Collects failures of the encode, store and read back steps. The later steps still run after
    // a failure, so the log shows how each one went.
    bool step_failed = false;
    if (AIPC_rating_encode(&encoded, dimension, value, state) == AFW_SUCCESS) {
        printf("\nsuccesfully Encoded");
    } else {
        printf("\nFailed encoding");
        step_failed = true;
    }
    if (AIPC_store_rating(encoded) == AFW_SUCCESS) {
        printf("\nsuccesfully stored");
    } else {
        printf("\nFailed storing");
        step_failed = true;
    }
    if (AIPC_retreive_rating(&read_back) == AFW_SUCCESS) {
        printf("\nSuccesfully retrieved");
    } else {
        printf("\nFailed retrieved");
        step_failed = true;
    }
    const AIPC_us_rating_t& us = read_back.u.fixed.us;
    // Only the USA case ends in a verdict; the Canadian and downloaded regions just print, and an
    // unknown region prints nothing more.
    switch (read_back.region) {
        case AIPC_REG_USA:
            // The film rating is shown on its own; any other dimension prints all six TV limits,
            // so a side effect on a neighbouring one can be seen.
            if (dimension == AIPC_US_MPAA) {
                printf("\nUS ratings");
                printf("\n---------------");
                printf("\nMPAA Rating are locked from: %d\n", us.us_mpaa);
            } else {
                printf("\nUS TV ratings");
                printf("\n-----------------------");
                printf("\n TV Ratings(child) are locked from:%d\n", us.us_child);
                printf("\n TV Ratings (tv)are locked from:%d\n", us.us_tv);
                printf("\n TV Ratings are(vio) locked from:%d\n", us.us_vio);
                printf("\n TV Ratings are(sex) locked from:%d\n", us.us_sex);
                printf("\n TV Ratings are(lan) locked from:%d\n", us.us_lan);
                printf("\n TV Ratings are(dia) locked from:%d\n", us.us_dia);
            }
            // A failed step, or a limit read back other than the one encoded, fails.
            if (step_failed) {
                testFailFunction();
            } else if (fixed_limit(read_back, dimension) != fixed_limit(encoded, dimension)) {
                printf("\nRating encode FAIL: limit read back %d, encoded %d\n", fixed_limit(read_back, dimension),
                       fixed_limit(encoded, dimension));
                testFailFunction();
            } else {
                testPassFuntion();
            }
            break;
        case AIPC_REG_CANADA:
            printf("\nCAN rating");
            printf("\n------------------------");
            // Any dimension other than AIPC_CAN_ENG is shown as the French limit.
            if (dimension == AIPC_CAN_ENG)
                printf("\n CAN ENG:Rating are locked from %d", read_back.u.fixed.can.can_eng);
            else
                printf("\nCAN FRA: Rating are locked from %d", read_back.u.fixed.can.can_fra);
            break;
        case AIPC_REG_DWNLD_USA:
            printf("\n Downloaded RRT Region");
            printf("\n ----------------------");
            break;
        default: break;
    }
}

void Service_Block(U32* /*no_of_test_parm*/) {
    printf(">>>>>>>>>>>>>>>Locking a Particular Service  <<<<<<<<<<<<<<<<<< \n");
    printf("Service to be locked (service id) = %d\n", service_index);
    // Uses the held list if there is one and otherwise allocates a single entry. If that
    // allocation fails, the command ends without a verdict.
    if (service_info == NULL && !alloc_service_list(1)) return;
    AISRV_service_info_t* entry = &service_info[0];
    // Entry 0 is only a work record: service_index decides which service is modified, whatever
    // entry 0 held before. The list is shared, so its first entry stays changed for later
    // commands.
    entry->service_rec = service_index;
    entry->db_no = static_cast<U8>(adk_number_param(0));
    entry->major_no = static_cast<U16>(adk_number_param(1));
    // The channel numbers are cut to 16 bits and the database number above to 8, so larger
    // parameters wrap.
    entry->minor_no = static_cast<U16>(adk_number_param(2));
    entry->fav_group = adk_number_param(3);
    // Adds the lock bit with an OR, so that the entry's other flags survive; a plain assignment
    // would clear them.
    entry->service_flag |= AISRV_LOCK_FLAG;
    printf("Service id to be modified = %d \n", entry->service_rec);
    printf("New Db number  = %d \n", entry->db_no);
    printf("New major number  = %d \n", entry->major_no);
    printf("New minor number  = %d \n", entry->minor_no);
    printf("New fav group  = %d \n", entry->fav_group);
    if (ACSRV_modify_service(AISRV_UPDATE_SERVICE, entry) == AFW_SUCCESS) {
        printf("LOCKED SERVICE \n");
        testPassFuntion();
    } else {
        printf("LOCK SERVICE FAIL \n");
        testFailFunction();
    }
}

// Does no work of its own: add_service_to_fav does everything, with TRUE selecting its behaviour
// for this command.
void get_favservice_info(U32* /*no_of_test_parm*/) { add_service_to_fav(TRUE); }

}  // namespace

// Here each command name equals its handler's name, but the string alone is what gets registered,
// so renaming a function does not rename its command.
void ACPC_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "enable_parental_block", enable_parental_block);
    adk_register_command(ftr_info, "set_rating_status_nr", set_rating_status_nr);
    adk_register_command(ftr_info, "get_rating_status_nr", get_rating_status_nr);
    adk_register_command(ftr_info, "set_parental_details", set_parental_details);
    adk_register_command(ftr_info, "get_parental_details", get_parental_details);
    adk_register_command(ftr_info, "get_RRT_region_list", get_RRT_region_list);
    adk_register_command(ftr_info, "reset_user_rating", reset_user_rating);
    adk_register_command(ftr_info, "get_rating_value_text", get_rating_value_text);
    adk_register_command(ftr_info, "store_all", store_all);
    adk_register_command(ftr_info, "rating_encode", rating_encode);
    adk_register_command(ftr_info, "Service_Block", Service_Block);
    adk_register_command(ftr_info, "get_favservice_info", get_favservice_info);
}
