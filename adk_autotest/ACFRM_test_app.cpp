// Framework-level tests over the AIFW_ calls.
#include "ACFRM_test_app.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "AFW_api.h"
#include "AICN_api.h"
#include "AICN_test_app.h"
#include "AISRV_test_app.h"
#include "OSAL_api.h"
#include "adk_event_recorder.h"

namespace {

// Commands that drive the framework as a viewer would and score what comes back. A handler reads
// its parameters from input_data, makes an AIFW_ call or a simulated EAS callback, records a
// verdict where it has one, and then usually pauses so the box can settle before the next command.
// The zapping handlers share record_zap for scoring, and the update waits share wait_for_flag,
// which polls flags that other code sets. The commands that walk over all services count them in
// the database first and fail when there are none. All values here are milliseconds.
const U32 kChangePauseMs = 10000, kPowerOnPauseMs = 4000, kTunerModePauseMs = 7000, kResetPauseMs = 4000;
const S32 kUpdatePolls = 20;  // a wait polls at most 21 times, once a second
const U8 kEasDisplaySeconds = 15;
// An array rather than a pointer, so that sizeof gives the whole text with its terminating zero;
// easForced sizes its copy by it.
const char kEasTestText[] = "AFW EAS TESTING IN PROGRESS";
// 27 characters and the terminating zero make 28, which equals sizeof kEasTestText. Change it
// together with the text, or the alert would report a length other than the bytes copied.
const UI16 kEasTestTextLength = 28;  // the text and its end

// For parameters written as symbolic values: get_enum_value turns the row's text into its number.
U32 enum_param(U32 row) { return get_enum_value(input_data[row]); }
// For plain decimal parameters. atoi gives 0 for text that does not start with a number, so a
// mistyped repeat count runs nothing instead of failing.
S32 number_param(U32 row) { return atoi(input_data[row]); }

// Banners of one zapping test (channel up, channel down, recall).
struct ZapBanners {
    // The last text follows the success and locked banners only; a rated or tune required result
    // prints its own banner alone.
    const char *failed, *success, *after;
};
const ZapBanners kUpBanners = {"\n ========================= Channel up Failed =========================\n ",
                               "\n========================= CHANNEL UP SUCCESFULL =========================\n",
                               "Major and Minor number after Channel Up \n"};
const ZapBanners kDownBanners = {"\n ====================== Channel Down Failed ======================\n ",
                                 "\n========================= CHANNEL DOWN SUCCESFULL =========================\n",
                                 "Major and Minor number after Channel Down \n"};
const ZapBanners kRecallBanners = {"\n ==================== Recall Failed ====================n ",
                                   "\n========================= RECALL SUCCESFULL =========================\n",
                                   "Major and Minor number after Recall \n"};

const char kLockedBanner[] = "\n=========================  CHANNEL LOCKED ========================= \n";
const char kRatedBanner[] = "\n =========================  CHANNEL RATED ========================= \n";
const char kTuneRequiredBanner[] = "=========================  TUNE REQUIRED ========================= \n";

// Records a zapping result: -1 fails; locked, rated, tune required and 0 pass; any other
// code records nothing.
void record_zap(AFW_errors_t result, const ZapBanners& banners) {
    // Failure must be tested before the flags: -1 has all bits set, so it would otherwise match
    // the locked test below and count as a pass.
    if (result == AFW_FAILURE) {
        printf("%s", banners.failed);
        testFailFunction();
    } else if (result & AFW_CHANNEL_LOCKED) {
        // The flags are bits and may be combined, so the order of the tests decides which banner
        // shows: a channel both locked and rated is reported as locked.
        printf("%s%s", kLockedBanner, banners.after);
        testPassFuntion();
    } else if (result & AFW_CHANNEL_RATED) {
        printf("%s", kRatedBanner);
        testPassFuntion();
    } else if (result & AFW_CHANNEL_TUN_REQUIRED) {
        printf("%s", kTuneRequiredBanner);
        testPassFuntion();
    } else if (result == AFW_SUCCESS) {
        printf("%s%s", banners.success, banners.after);
        testPassFuntion();
    }
}

// Calls the given zap function and scores it once per round, with ten seconds after each so that
// the next change does not land on one still in progress. Zero or a negative count does nothing.
// Three rounds take at least 30 seconds.
void zap_times(AFW_errors_t (*zap)(void), const ZapBanners& banners, S32 times) {
    for (S32 i = 0; i < times; ++i) {
        record_zap(zap(), banners);
        OSAL_task_delay(kChangePauseMs);
    }
}

void channelUp(U32* /*no_of_test_parm*/) {
    S32 times = number_param(0);
    printf("========================= CHANNEL UP ========================= \n\n ");
    printf("No of Times the Channel Change would be Done = %d \n", times);
    zap_times(AIFW_chan_up, kUpBanners, times);
}

void channelDown(U32* /*no_of_test_parm*/) {
    printf("============================= CHANNEL DOWN ============================= \n\n ");
    zap_times(AIFW_chan_down, kDownBanners, number_param(0));
}

// Recall goes back to the previous channel, so it needs an earlier channel change to have
// something to return to. It takes no parameters and runs once.
void tuneToLastPlayed(U32* /*no_of_test_parm*/) {
    record_zap(AIFW_recall(), kRecallBanners);
    OSAL_task_delay(kChangePauseMs);
}

void directChannelChange(U32* /*no_of_test_parm*/) {
    AICN_change_param_t change;
    // Fills the whole request from the command's parameters; the same major and minor numbers are
    // used again below to print the service.
    adk_read_change_param(&change);
    AFW_errors_t result = AIFW_channel_change(&change);
    // The order is the same as in record_zap and for the same reason, since -1 would match the
    // combined flag mask. Unlike there, the outcome is only printed and no verdict is recorded.
    if (result == AFW_FAILURE) {
        printf("Channel Changed Failed \n");
    } else if (result & (AFW_CHANNEL_LOCKED | AFW_CHANNEL_RATED | AFW_CHANNEL_TUN_REQUIRED)) {
        // The mask above guarantees at least one of the three bits, so tune required is what
        // remains when neither locked nor rated is set.
        printf("%s", (result & AFW_CHANNEL_LOCKED)  ? kLockedBanner
                     : (result & AFW_CHANNEL_RATED) ? kRatedBanner
                                                    : kTuneRequiredBanner);
        service_Info_Channel_Change(change.major_num, change.minor_num);
    } else if (result == AFW_SUCCESS) {
        printf("==================== Channel Change Sucessfull ====================  \n");
        printf("Major and Minor number after Channel Change \n");
        service_Info_Channel_Change(change.major_num, change.minor_num);
    }
    OSAL_task_delay(kChangePauseMs);
}

void changeAudioLanguage(U32* /*no_of_test_parm*/) {
    // Only the low eight bits reach the framework, so 257 would select the same language as 1.
    if (AIFW_change_audio(static_cast<U8>(number_param(0) & 0xff)) == AFW_SUCCESS)
        printf("==================== AIFW_change_audio PASS ==================== \n");
    else
        printf(" ==================== AIFW_change_audio FAIL ==================== \n");
    OSAL_task_delay(kChangePauseMs);
}

// Shared by both power commands: standby is 1 to switch off and 0 to switch on. The pause follows
// a failure too, so the next command starts after the same delay in either case.
void power_transition(U32 standby, const char* name, U32 pause_ms) {
    if (AIFW_powerTransition_request(standby) == AFW_SUCCESS) {
        printf("%s PASS \n", name);
        testPassFuntion();
    } else {
        printf("%s FAIL \n", name);
        testFailFunction();
    }
    OSAL_task_delay(pause_ms);
}

// Going to standby is given ten seconds, against four for coming back on.
void powerOff(U32* /*no_of_test_parm*/) { power_transition(1, "Power Off", kChangePauseMs); }
void powerOn(U32* /*no_of_test_parm*/) { power_transition(0, "Power On", kPowerOnPauseMs); }

void changeTunerMode(U32* /*no_of_test_parm*/) {
    U32 input = enum_param(0);
    // The mode is cut to its low eight bits. Only a successful change is followed by the seven
    // second pause, because after a failure there is no new mode to settle into.
    if (AIFW_handle_tuner_mode_change(static_cast<U8>(input & 0xff)) == AFW_SUCCESS) {
        printf("Tuner Mode Change PASS \n");
        testPassFuntion();
        OSAL_task_delay(kTunerModePauseMs);
    } else {
        printf("Tuner Mode Change FAIL \n");
        testFailFunction();
    }
}

// Tunes the services of the held list one by one (parameters: input, group); the banner
// form reads the service on air after each change.
void change_all(const char* title, U32 pause_ms, bool banner) {
    AICN_change_param_t change;
    // Clears the fields not set below, so that the request holds no stack garbage; one request is
    // then reused for all services and only its channel numbers change.
    memset(&change, 0, sizeof change);
    change.change_mode = AICN_MAJ_MIN;
    change.change_type = AICN_NORMAL_CHANNEL_CHANGE;
    change.input_no = enum_param(0);
    change.grp_no = enum_param(1);
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    printf("%s", title);
    printf("Channel Mode Passed = %d \n", change.change_mode);
    printf("Input Passed  = %d \n", change.input_no);
    printf("Group Name  = %d \n", change.grp_no);
    U32 total = 0;
    // The total comes from the database, while the channel numbers come from the held list in
    // service_info. This call does not fill that list, so a listing has to be in place beforehand.
    if (AISRV_get_total_services(static_cast<U8>(change.input_no), change.grp_no, &flags, 0, &total) != AFW_SUCCESS ||
        total == 0) {
        printf(" TEST : No Service in the Data Base, retunring \n");
        testFailFunction();
        return;
    }
    printf("Total Number of Service found = %d \n", total);
    OSAL_task_delay(3000);
    // The held list may be missing or shorter than the database total, so the loop stops at
    // whichever bound comes first. With a total of 10 but only 4 entries held, k runs from 0 to 3.
    // A NULL list ends it before any change and without a verdict.
    for (U32 k = 0; k + 1 < total && service_info != NULL && k < service_info_count; ++k) {
        // Both numbers are copied out before the banner form overwrites entry 0 below. Later
        // rounds read entries from 1 on, so that overwrite does not disturb the walk.
        change.major_num = service_info[k].major_no;
        change.minor_num = service_info[k].minor_no;
        OSAL_task_delay(pause_ms);
        if (AIFW_channel_change(&change) == AFW_SUCCESS) {
            // Entry 0 of the shared list serves as the buffer here, so after the banner form it
            // holds the service on air and no longer the first one listed.
            if (banner) AICN_get_current(&service_info[0]);
            printf("AIFW_channel_change PASS \n");
            testPassFuntion();
        } else {
            printf("AIFW_channel_change FAIL \n");
            testFailFunction();
        }
    }
}

void directChannelChangeAllService(U32* /*no_of_test_parm*/) {
    change_all("******************* Direct Channel Change All Service ********************\n", 5000, false);
}

void directChannelChangeAllServiceBanner(U32* /*no_of_test_parm*/) {
    change_all("******************* Direct Channel Change All Service Banner ********************\n", 2000, true);
}

// Stricter than record_zap: any result other than AFW_SUCCESS fails, so a locked or rated channel
// counts as a failure here. The pause comes before the verdict, five seconds after a failure and
// ten after a success.
void zap_all(AFW_errors_t (*zap)(void), U32 times, const char* failed, const char* passed) {
    for (U32 i = 0; i < times; ++i) {
        if (zap() != AFW_SUCCESS) {
            printf("%s\n", failed);
            OSAL_task_delay(5000);
            testFailFunction();
        } else {
            OSAL_task_delay(10000);
            printf("%s\n", passed);
            testPassFuntion();
        }
    }
}

void channelZapAll(U32* /*no_of_test_parm*/) {
    // Input and group are read from rows 1 and 2; row 0 is not used by this command.
    U32 input = enum_param(1), group = enum_param(2), total = 0;
    AISRV_flag_settings_t flags;
    ACSRV_get_default_flag_settings(&flags);
    printf("******************* Channel Zap All ********************\n");
    if (AISRV_get_total_services(static_cast<U8>(input), group, &flags, 0, &total) != AFW_SUCCESS || total == 0) {
        printf(" TEST : No Service in the Data Base, retunring \n");
        testFailFunction();
        return;
    }
    printf("Total Number of Service found = %d \n", total);
    // One step up per service found, then as many down. With 12 services and no failure that is 24
    // changes and 240 seconds of pauses.
    zap_all(AIFW_chan_up, total, "------------ Channel up FAIL -------------- ",
            "------------ Channel up Sucess -------------- ");
    zap_all(AIFW_chan_down, total, "------------ Channel Down FAIL -------------- ",
            "------------ Channel Down Sucess -------------- ");
}

// Polls `flag` once a second, at most 21 times; true when it became 1.
bool wait_for_flag(const std::atomic<BOOL>& flag, const char* waiting) {
    // A flag that is already 1 skips the loop, so an update that arrived before the command ran
    // passes at once.
    for (S32 left = kUpdatePolls; flag != 1;) {
        OSAL_task_delay(1000);
        printf("%s\n", waiting);
        // The count starts at 20 and is tested after the decrement, so it reaches 0 on the 20th
        // poll and -1 on the 21st, which is where the wait gives up.
        if (--left < 0) {
            printf("Test: No Update Received \n");
            testFailFunction();
            return false;
        }
    }
    return true;
}

void validateServiceUpdate(U32* /*no_of_test_parm*/) {
    printf(" ==================== Validate Service Update  ==================== \n");
    // The timeout verdict has already been recorded inside the wait, so the handler just leaves.
    if (!wait_for_flag(service_update_flag, "Test: Waiting for the Service update.")) return;
    printf("Test: Service Update Received \n");
    // Cleared once seen, so that the next run of this command waits for a fresh update instead of
    // passing on the old one.
    service_update_flag = 0;
    testPassFuntion();
}

// Parental and RRT forms: their flags stay set once seen.
void validate_lasting_flag(const char* title, const std::atomic<BOOL>& flag, const char* waiting,
                           const char* received) {
    printf("%s", title);
    // The flag is not cleared afterwards, so once an update has been seen, later runs of the same
    // command pass without waiting.
    if (!wait_for_flag(flag, waiting)) return;
    printf("%s", received);
    testPassFuntion();
}

void validateParentalUpdate(U32* /*no_of_test_parm*/) {
    validate_lasting_flag("***************** Validate Parental Update  ************** \n", parental_update_flag,
                          "Test: Waiting for the Parental update.", "Test: Parental Update Received \n");
}

void validateRRTUpdate(U32* /*no_of_test_parm*/) {
    validate_lasting_flag("***************** Validate RRT Update  ************** \n", rrt_update_flag,
                          "Test: Waiting for the RRT update.", "Test: RRT Update Received \n");
}

void resetAll(U32* /*no_of_test_parm*/) {
    if (AIFW_master_reset() == AFW_SUCCESS) {
        testPassFuntion();
    } else {
        printf("Maseter Reset FAIL\n");
        testFailFunction();
    }
    // Runs after a failed reset as well, giving the framework four seconds before the next command
    // touches it.
    OSAL_task_delay(kResetPauseMs);
}

void easForced(U32* /*no_of_test_parm*/) {
    printf(" ====================  EAS SIMULAION ====================n\n");
    SEASEventInfo_t record;
    // Everything not set below stays zero, including the alert text's pointer and length when no
    // text is asked for.
    memset(&record, 0, sizeof record);
    record.stOriginalChannelInfo.usNumber1 = static_cast<UI16>(number_param(0));
    record.stOriginalChannelInfo.usNumber2 = static_cast<UI16>(number_param(1));
    record.stOriginalChannelInfo.bInband = 1;
    record.stDetailsChannelInfo.usNumber1 = static_cast<UI16>(number_param(2));
    record.stDetailsChannelInfo.usNumber2 = static_cast<UI16>(number_param(3));
    record.stDetailsChannelInfo.bInband = 1;
    record.ucAlertPriority = static_cast<UI8>(number_param(5));
    record.ucAlertDisplayDuration = kEasDisplaySeconds;
    // Local storage that the record points into. It stays valid through the callback and the
    // pause, and is gone once the handler returns.
    UI8 text[sizeof kEasTestText];
    // Parameter 4 decides both the text and the verdict: 1 attaches the text and passes, anything
    // else fails. The callback below runs in both cases, in the second one with an empty alert
    // text.
    if (number_param(4) == 1) {
        memcpy(text, kEasTestText, sizeof text);
        record.stAlertText.pucPtr = text;
        record.stAlertText.usLength = kEasTestTextLength;
        testPassFuntion();
    } else {
        testFailFunction();
    }
    printf("Original Major  number = %d \n", record.stOriginalChannelInfo.usNumber1);
    printf("Original minor number = %d \n", record.stOriginalChannelInfo.usNumber2);
    printf("New Major number = %d \n", record.stDetailsChannelInfo.usNumber1);
    printf("EAS Event no  = %d \n", EAS_CHANNEL_CHANGE);
    // Calls the framework's EAS callback directly with the hand-made record, so no broadcast alert
    // is needed.
    FW_eas_callback(EAS_CHANNEL_CHANGE, 0, &record);
    OSAL_task_delay(kChangePauseMs);
}

void easReturn(U32* /*no_of_test_parm*/) {
    printf(" ==================== EAS RETURN ==================== \n");
    // The return event carries no record, hence the NULL. It is the counterpart of eas_forced and
    // makes sense after it.
    FW_eas_callback(EAS_RETURN_TO_ORIGINAL_CHANNEL, 0, NULL);
    OSAL_task_delay(kChangePauseMs);
}

// The modulator-control server's address: the setting, or the local host.
in_addr modulator_address(void) {
    const char* text = getenv(ADK_MODULATOR_ADDRESS_ENV);
    // A variable that is set but empty counts as unset, so both cases use the local host.
    if (text == NULL || *text == '\0') text = "127.0.0.1";
    in_addr address;
    if (inet_aton(text, &address) == 0) {
        errno = EINVAL;  // inet_aton leaves errno alone
        perror("inet_aton");
        // A malformed address ends the whole test process, not just this command.
        exit(-1);
    }
    return address;
}

void changeStream(U32* /*no_of_test_parm*/) {
    const char* name = input_data[0];
    printf("Stream Name Passed = %s \n", name);
    sockaddr_in server;
    memset(&server, 0, sizeof server);
    server.sin_family = AF_INET;
    server.sin_port = htons(ADK_MODULATOR_PORT);
    server.sin_addr = modulator_address();
    // A datagram socket, so nothing is connected first and no answer is awaited. The close-on-exec
    // flag keeps the descriptor out of programs started later.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("socket");
        return;
    }
    printf("Sending Message to te Server \n");
    // The name goes out as bare characters without a terminating zero, so the datagram's size is
    // what marks its end. An error is printed, and the code still runs on to the close below.
    if (sendto(fd, name, strlen(name), 0, reinterpret_cast<sockaddr*>(&server), sizeof server) < 0) perror("sendto");
    OSAL_task_delay(kChangePauseMs);
    shutdown(fd, SHUT_RDWR);
    close(fd);
    printf("---------- Stream Changed in the Modulator -------------- \n");
}

void testSleep(U32* /*no_of_test_parm*/) {
    S32 seconds = number_param(0);
    printf("No Process of Further Command for = %d Sec \n", seconds);
    // Negative values become 0 before the cast; -1 cast directly would turn into a huge unsigned
    // delay.
    OSAL_task_delay(static_cast<U32>(seconds > 0 ? seconds : 0) * 1000);
    printf("Test Resuming \n");
}

}  // namespace

// Pairs each command name with its handler. The names differ from the function names, so a renamed
// handler leaves the command as it was, while a changed string changes the command itself.
void ACFRM_test_init(fun_ptr_t* ftr_info, test_conf_t* /*test_configuration_data*/) {
    adk_register_command(ftr_info, "channel_up", channelUp);
    adk_register_command(ftr_info, "channel_down", channelDown);
    adk_register_command(ftr_info, "channel_change", directChannelChange);
    adk_register_command(ftr_info, "change_audio_language", changeAudioLanguage);
    adk_register_command(ftr_info, "tune_to_last_played", tuneToLastPlayed);
    adk_register_command(ftr_info, "poweroff", powerOff);
    adk_register_command(ftr_info, "poweron", powerOn);
    adk_register_command(ftr_info, "change_tuner_mode", changeTunerMode);
    adk_register_command(ftr_info, "direct_channel_change_all", directChannelChangeAllService);
    adk_register_command(ftr_info, "direct_channel_change_all_banner", directChannelChangeAllServiceBanner);
    adk_register_command(ftr_info, "channel_zap_all", channelZapAll);
    adk_register_command(ftr_info, "validate_service_update", validateServiceUpdate);
    adk_register_command(ftr_info, "validate_parental_update", validateParentalUpdate);
    adk_register_command(ftr_info, "validate_RRT_update", validateRRTUpdate);
    adk_register_command(ftr_info, "reset_all", resetAll);
    adk_register_command(ftr_info, "eas_forced", easForced);
    adk_register_command(ftr_info, "eas_return", easReturn);
    adk_register_command(ftr_info, "change_stream", changeStream);
    adk_register_command(ftr_info, "test_sleep", testSleep);
}
