// Channel navigation suite: ACCN_ changes and AICN_ queries of the service on air.
#include "AICN_test_app.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AIEC_api.h"
#include "AISRV_test_app.h"
#include "OSAL_api.h"

// The commands change the service on air or query it, most of them through entry 0 of the service
// list that the service list suite owns. Several refuse to run while no list is held, whereas the
// shared service report allocates a one-entry list for itself. get_current_channel_info stores the
// major and minor numbers here, and validate_current_channel later compares them with what is
// playing, so it has to run first. Up and down share zap, which differs from the direct change in
// that it prints its outcome without counting it.
U16 gMajorNumber = 0, gMinorNumber = 0;

namespace {

// Bytes lent to the event query for each of the title and the rating.
const U32 kEventTextSize = 32;
// These waits end their commands, after the outcome is printed, and so hold back the next command
// in a script. They apply on failure too.
const U32 kChangePauseMs = 5000, kZapPauseMs = 10000, kLanguagePauseMs = 4000;
const char kNoList[] = "Please Call First N service before calling this API ";

// Rows count from 0, so enum_param(0) is the first parameter. It is for symbolic parameters; plain
// numbers go through atoi.
U32 enum_param(U32 row) { return get_enum_value(input_data[row]); }

// Prints the list's first entry, as the service-list tests do.
void print_first_entry(void) {
    // A channel change is allowed without a held list; then there is simply no entry to print.
    if (service_info != NULL) print_srv_info(&service_info[0]);
}

void direct_Channel_Change(U32* /*no_of_test_parm*/) {
    printf("************************* Direct Channel Change ******************************\n ");
    AICN_change_param_t change;
    adk_read_change_param(&change);
    AFW_errors_t result = ACCN_channel_change(&change);
    const char* banner = NULL;
    // AFW_FAILURE is ruled out by equality first, because the tests after it are bit masks that a
    // failure code could also match.
    if (result == AFW_FAILURE) {
        printf("Channel Changed Failed \n");
        testFailFunction();
    } else if (result & AFW_CHANNEL_LOCKED) {
        banner =
            "\n ************************** CHANNEL LOCKED ************************ \n"
            "Major and Minor number after Channel Up \n";
    } else if (result & AFW_CHANNEL_RATED) {
        banner = "\n***************************  CHANNEL RATED *************************\n";
    } else if (result & AFW_CHANNEL_TUN_REQUIRED) {
        banner = "\n ************************* TUNE REQUIRED *************************** \n";
    } else if (result == AFW_SUCCESS) {
        banner = "Major and Minor number after Channel Change \n";
    }
    // Locked, rated, tune required and plain success all count as a pass. The first match wins, so
    // a result carrying both the locked and the rated bit prints only the locked banner. A result
    // that matches none of them prints and counts nothing.
    if (banner != NULL) {
        printf("%s", banner);
        print_first_entry();
        testPassFuntion();
    }
    OSAL_task_delay(kChangePauseMs);
}

// The caller passes the navigation call and up selects the matching texts. Results are sorted in
// the same order as in the direct change: failure first, then the masks, then plain success.
void zap(AFW_errors_t (*call)(void), bool up) {
    printf(up ? "*******************  Channel Up - Channel Navigation Comp ********************\n "
              : "*******************  Channel Down - Channel Navigation Comp ********************\n ");
    AFW_errors_t result = call();
    bool report = true;
    if (result == AFW_FAILURE) {
        printf("\n **********************Channel up Failed<<<<<<<<<<<<<<<<<<<<<<<<<<<\n ");
        report = false;
    } else if (result & AFW_CHANNEL_LOCKED) {
        printf("\n********************* CHANNEL LOCKED ************************ \n");
        printf("Major and Minor number after Channel Up \n");
    } else if (result & AFW_CHANNEL_RATED) {
        printf("\n********************* CHANNEL RATED ************************** \n");
    } else if (result & AFW_CHANNEL_TUN_REQUIRED) {
        printf("***********************  TUNE REQUIRED ************************* \n");
    } else if (result == AFW_SUCCESS) {
        printf(up ? "\n********************  CHANNEL UP SUCCESFULL *********************\n"
                  : "\n********************  CHANNEL Down SUCCESFULL *********************\n");
        printf(up ? " Major and Minor number after Channel Up \n" : " Major and Minor number after Channel Down \n");
    } else {
        report = false;
    }
    // Up and down have no expected channel to compare with, so the check is switched off and the
    // minor number of 0 is ignored.
    if (report) service_Info_Channel_Change(ADK_NO_CHANNEL_CHECK, 0);
    OSAL_task_delay(kZapPauseMs);
}

void channel_Up_ChannelNavcomp(U32* /*no_of_test_parm*/) { zap(ACCN_chan_up, true); }
void channel_Down_ChannelNavcomp(U32* /*no_of_test_parm*/) { zap(ACCN_chan_down, false); }

void get_Current_Source(U32* /*no_of_test_parm*/) {
    printf("\n ****************** Get current input src ***********************\n ");
    // The expected source comes from the parameter and is compared with the live one. The outcome
    // is printed but not counted.
    U32 expected = enum_param(0), input = AICN_get_curr_input_source();
    if (input == expected) {
        printf("*******Get Current Source PASS ********* \n");
        printf("Input Source Returned ==> %d \n", input);
    } else {
        printf("*******Get Current Source FAIL ********* \n");
    }
}

void play_Selected_Source(U32* /*no_of_test_parm*/) {
    printf("******************* Play source ************************ \n\n ");
    enum_param(0);
    enum_param(1);
}

void change_Audio_LanguageCn(U32* /*no_of_test_parm*/) {
    printf("********************** Change Audio Language ************************\n ");
    (void)atoi(input_data[0]);  // the index is read and not used
}

void getCurrentChannelInfo(U32* /*no_of_test_parm*/) {
    printf("********************** Current Channel info ************************\n ");
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    // Overwrites entry 0 of the held list, so whatever a listing or lookup left there is gone
    // afterwards.
    if (AICN_get_current(service_info) != AFW_SUCCESS) {
        printf("AICN_get_current FAIL \n");
        testFailFunction();
        return;
    }
    printf("AICN_get_current PASS \n");
    I8 name[ADK_SERVICE_NAME_SIZE];
    ConvertString(&service_info[0].service_name, name, sizeof name);
    printf("Major NO = %d \n", service_info[0].major_no);
    printf("Minor NO = %d \n", service_info[0].minor_no);
    printf("Fav Group  = %d \n", service_info[0].fav_group);
    printf("service_flag  = %d \n", service_info[0].service_flag);
    printf("service_type  = %d \n", service_info[0].service_type);
    printf("Frequency  = %d \n", service_info[0].frequency);
    printf("Service Name = %s \n", name);
    // Reached only after a successful read, so a failed command leaves the previously remembered
    // channel for validate_current_channel.
    gMajorNumber = static_cast<U16>(service_info[0].major_no);
    gMinorNumber = static_cast<U16>(service_info[0].minor_no);
    testPassFuntion();
}

void validateCurrentChannel(U32* /*no_of_test_parm*/) {
    printf("********************** Validate Current Channel Playback ************************\n ");
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    // Option 0 expects the remembered channel and option 1 expects a different one. Other values
    // judge nothing, and text that is not a number reads as 0.
    S32 option = atoi(input_data[0]);
    if (AICN_get_current(service_info) != AFW_SUCCESS) return;
    // Both sides are compared at the 16-bit width in which the numbers were remembered. Both must
    // match: with 7-1 remembered, 7-2 counts as a different channel.
    bool same = static_cast<U16>(service_info[0].major_no) == gMajorNumber &&
                static_cast<U16>(service_info[0].minor_no) == gMinorNumber;
    if (option == 0) {
        printf(same ? "Channel Information Validation PASS \n" : "Channel Information Validation FAIL \n");
        same ? testPassFuntion() : testFailFunction();
    } else if (option == 1) {
        printf(!same ? "Channel Information Validation for different Channel PASS \n"
                     : "Channel Information Validation for different Channel FAIL \n");
        !same ? testPassFuntion() : testFailFunction();
    }
}

void setPrefAudioLanguage(U32* /*no_of_test_parm*/) {
    printf("********************** Set Audio Language ************************\n ");
    // The language is given as a symbol. The verdict rests on the call's result alone; the setting
    // is not read back here, which is what get_pref_audio_language is for.
    if (AICN_set_pref_aud_lang(enum_param(0)) == AFW_SUCCESS) {
        printf("Test: Set Prefered Audio language PASS \n");
        testPassFuntion();
    } else {
        printf("Test: Set Prefered Audio language FAIL \n");
        testFailFunction();
    }
    OSAL_task_delay(kLanguagePauseMs);
}

void getPrefAudioLanguage(U32* /*no_of_test_parm*/) {
    printf("********************** Get Pref Audio Language ************************\n ");
    U32 code = 0;
    if (AICN_get_pref_aud_lang(&code) != AFW_SUCCESS) {
        printf("Test: Get Audio language FAIL \n");
        testFailFunction();
        return;
    }
    printf("Test: Get Audio language PASS \n");
    printf("Test: Audio Language Returned = %d \n", code);
    // A successful call is not enough: the code must also lie in the range that ends at
    // AICN_LANG_CODE_SPA. The PASS line above speaks only of the call, so a code beyond that range
    // prints PASS and is still counted as a failure.
    code <= AICN_LANG_CODE_SPA ? testPassFuntion() : testFailFunction();
}

void validateAnalogChannel(U32* /*no_of_test_parm*/) {
    printf("********************** Validate Analog Channel ************************\n ");
    if (service_info == NULL) {
        printf("%s\n", kNoList);
        return;
    }
    // The order matters: after a failed read, service_type would be that of an older service, so
    // it is looked at only once the read succeeded. A failed read therefore counts the same as a
    // service that is not analog.
    if (AICN_get_current(service_info) == AFW_SUCCESS && service_info[0].service_type == AISRV_ANALOG_TELEVISION) {
        printf("Current Channel played is Analog \n");
        testPassFuntion();
    } else {
        printf("Current Channel played is not Analog\n");
        testFailFunction();
    }
}

}  // namespace

void adk_read_change_param(AICN_change_param_t* change) {
    // Leaves no stray values in fields that have no parameter.
    memset(change, 0, sizeof *change);
    change->change_mode = static_cast<S32>(enum_param(0));
    change->change_type = enum_param(1);
    change->grp_no = enum_param(2);
    change->input_no = enum_param(3);
    // The first four parameters are symbols, but the channel numbers are plain decimal text. Both
    // are narrowed to 16 bits before being printed, so the log shows what the change will carry.
    change->major_num = static_cast<UI16>(atoi(input_data[4]));
    change->minor_num = static_cast<UI16>(atoi(input_data[5]));
    printf("channel_change.change_mode = %d \n", change->change_mode);
    printf("channel_change.change_type = %d \n", change->change_type);
    printf("channel_change.grp_no = %d \n", change->grp_no);
    printf("channel_change.input no  = %d \n", change->input_no);
    printf("Major Number Passed = [%d] , Minor Number Passed = [%d] \n", change->major_num, change->minor_num);
}

void service_Info_Channel_Change(U16 major, U16 minor) {
    // Needs one entry to read into. A list already held is kept, but its entry 0 is overwritten
    // below; without memory the function returns silently.
    if (service_info == NULL && !alloc_service_list(1)) return;
    I8 title[kEventTextSize], rating[kEventTextSize];
    memset(title, 0, sizeof title);
    memset(rating, 0, sizeof rating);
    AIEC_event_details_t* event = static_cast<AIEC_event_details_t*>(calloc(1, sizeof(AIEC_event_details_t)));
    if (event == NULL) return;
    // The event record only points at these stack buffers. They must outlive the query and the
    // conversion below, and must not be freed with the record.
    event->evnt_title.srv_name = title;
    event->evnt_title.length = kEventTextSize;
    event->evnt_rating.srv_name = rating;
    event->evnt_rating.length = kEventTextSize;
    // One byte more than the rating buffer lent to the query, leaving room for a terminator after
    // 32 characters. Both texts start empty so that the report can print them even if a read below
    // fails.
    I8 name[ADK_SERVICE_NAME_SIZE], printable_rating[kEventTextSize + 1];
    name[0] = '\0';
    printable_rating[0] = '\0';
    if (AICN_get_current(service_info) == AFW_SUCCESS) ConvertString(&service_info[0].service_name, name, sizeof name);
    // The list pointer stands for its entry 0, the service just read. Having no event is not an
    // error: the report goes on with an empty rating.
    if (AIEC_get_curr_event(service_info, event) != AFW_SUCCESS)
        printf("No Event Found \n");
    else
        ConvertString(&event->evnt_rating, printable_rating, sizeof printable_rating);
    print_rule('-', 68);
    printf("\nnMajor Number = %d     Minor Number = %d    Service Name = %s , Event Ratind = %s  \n\n ",
           service_info[0].major_no, service_info[0].minor_no, name, printable_rating);
    print_rule('-', 68);
    // With 7 and 1 passed, only a service reading 7-1 passes. Major 1000 is taken by the no-check
    // marker, so a real channel with that number cannot be verified this way.
    if (major != ADK_NO_CHANNEL_CHECK) {
        if (service_info[0].major_no == major && service_info[0].minor_no == minor)
            printf("\n**************  Channel Change PASS ******************** \n");
        else
            printf("\n**************  Channel Change FAIL - Wrong Channel Played ******************** \n");
    }
    // Once the record is allocated there is no early return, so this single release covers every
    // path.
    free(event);
}

void ACCN_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "direct_channel_change", direct_Channel_Change);
    adk_register_command(ftr_info, "channel_up_channelNavcomp", channel_Up_ChannelNavcomp);
    adk_register_command(ftr_info, "channel_down_channelnavcomp", channel_Down_ChannelNavcomp);
    adk_register_command(ftr_info, "get_current_source", get_Current_Source);
    adk_register_command(ftr_info, "play_selected_source", play_Selected_Source);
    adk_register_command(ftr_info, "change_audio_languageCn", change_Audio_LanguageCn);
    adk_register_command(ftr_info, "get_current_channel_info", getCurrentChannelInfo);
    adk_register_command(ftr_info, "validate_current_channel", validateCurrentChannel);
    adk_register_command(ftr_info, "set_pref_audio_language", setPrefAudioLanguage);
    adk_register_command(ftr_info, "get_pref_audio_language", getPrefAudioLanguage);
    adk_register_command(ftr_info, "validate_analog_channel", validateAnalogChannel);
}
