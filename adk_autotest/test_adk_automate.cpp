// The automation cycle: command registration, middleware start, menus, complete
// automation and the single-function mode.
#include "test_adk_automate.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AFW_api.h"
#include "ATSC_service.h"
#include "OSAL_api.h"
#include "adk_event_recorder.h"

// Drives one automation cycle: it registers the commands, starts the middleware, then repeatedly
// picks a configuration file and runs the commands in it. The file comes from the menus or, in
// complete automation, from a fixed table walked one row per pass. Each command is looked up in
// adk_command_table and called with its parameter count, so registration has to come first.
// Single-function mode uses the same table but takes its command lines from standard input. The
// file name buffer and config_list carry the state from one pass to the next.
U32 config_list = 0;

namespace {

const U32 kListExitChoice = 99, kSingleFunctionChoice = 98, kCompleteAutomationChoice = 10;
const U32 kCompleteRunFiles = 13;  // one complete run covers the first 13 rows
// completeAutomate starts over after row 12, "psip", so a complete run leaves out the last two
// rows; menu items 8 and 9 run those files. A name may have at most 29 characters, as the buffer
// it is copied to holds 30 with the terminator.
const char kCompleteAutomationFiles[15][ADK_FILE_NAME_SIZE] = {
    "channel_search", "channel_nav", "service_list1", "service_list2",  "service_list3",
    "mpaa",           "tv_ratings",  "canadian",      "drrt",           "service",
    "event_list",     "eas_config",  "psip",          "systime_config", "schedule_config"};

// Filled by read_configuration for each command and then read by the lookup and the parameter
// splitting. The suites are given its address at registration, so it has to outlive a cycle.
test_conf_t test_configuration_data;

void start_middleware(void) {
    ADK_TRACE("AIFW_init");
    AIFW_init(0);
    ST_ATSC_SERVICE_DATA data;
    // Zero means "not set" below, so fields that ATSC_Service_init leaves alone must not hold
    // stack garbage.
    memset(&data, 0, sizeof data);
    ADK_TRACE("ATSC_Service_init");
    ATSC_Service_init(&data);
    if (data.block_play_after_scan == 1) ACFW_QLX_set_custom_para(EN_CUS_PARA_BLOCK_PLAY_AFTER_SCAN, 1);
    const U32 custom[] = {data.tuner_lock_wait_in_ms, data.tuner_cable_vsb_wait_in_ms, data.DBB_wait_time_in_ms,
                          data.customized_flow};
    // The parameter id is the position in custom plus one: a nonzero DBB_wait_time_in_ms is index
    // 2 and goes out as id 3. Reordering the array would send values under the wrong ids.
    for (U32 id = 1; id <= 4; ++id)
        if (custom[id - 1] != 0) ACFW_QLX_set_custom_para(id, custom[id - 1]);
    ADK_TRACE("ATSC_Service_db_init");
    ATSC_Service_db_init();
    ATSC_Service_set_app_listener(AppFrmCallback);  // events reach the recorder through the service layer
    // The listener is set before this registration, so it is in place when the framework begins to
    // deliver events. A failure is reported and the start goes on.
    if (AIFW_register_frmwrk_app_cb(ATSC_Service_event_cb) != 0)
        printf("\n%s -- %d : Error ... AIFW_register_frmwrk_app_cb()\n", ADK_SOURCE_FILE, __LINE__);
    OSAL_task_delay(2000);
}

void run_configuration_file(const I8* filename) {
    U32 command_index = 0, numTestParm = 0, major = 0, minor = 0;
    // The same name is passed on each turn, so the reader itself keeps the position in the file. A
    // nonzero return ends the run of this file.
    while (read_configuration(filename, &test_configuration_data) == 0) {
        U32 found = get_commnad_index(&command_index, 0, 0, &test_configuration_data, adk_command_table);
        get_test_data(&major, &minor, &numTestParm, &test_configuration_data);
        // command_index is meaningful only when the lookup succeeded; otherwise it may still hold
        // the command before. An unknown command is reported and the next one is read.
        if (found)
            adk_command_table[command_index].function_ptr(&numTestParm);
        else
            printf("\t\tINVALID COMMAND \t\n");
    }
}

const char kFrame[] = "------------------------------------------------------------ \n";

// A component's description between frame lines.
void print_frame(const char* const* lines, size_t count, const char* closing) {
    printf("%s", kFrame);
    for (size_t i = 0; i < count; ++i) printf("%s\n", lines[i]);
    printf("%s", closing);
}

void choose_file(I8* filename, const char* name, bool bold) {
    // filename must have room for ADK_FILE_NAME_SIZE characters; a longer name would be cut to
    // fit.
    snprintf(filename, ADK_FILE_NAME_SIZE, "%s", name);
    if (sr != NULL) fprintf(sr, bold ? "<td><B>%s</B></td>" : "<td>%s</td>", filename);
}

// Sub-menu of a component: its lines, then a choice of 1 to count picks files[choice - 1].
void choose_from_sub_menu(const char* const* lines, const char* const* files, S32 count, const char* invalid,
                          I8* filename) {
    // count is the length of both arrays, so each description line needs its file at the same
    // index. In the parental menu, choice 2 picks files[1], "mpaa". An invalid choice leaves
    // filename as it was.
    print_frame(lines, static_cast<size_t>(count), kFrame);
    S32 choice = adk_read_number();
    if (choice >= 1 && choice <= count)
        choose_file(filename, files[choice - 1], false);
    else
        printf("%s", invalid);
}

}  // namespace

S32 adk_read_line(I8* line, U32 size, U32 retry_ms) {
    // Prompts such as "Please Select Item No." end without a newline, so a line-buffered stdout
    // would hold them back while the read waits.
    fflush(stdout);
    for (;;) {
        // Cleared before each attempt, so the caller finds an empty string when the input has
        // ended.
        line[0] = '\0';
        if (fgets(line, static_cast<int>(size), stdin) != NULL) break;
        if (feof(stdin)) return -1;
        clearerr(stdin);  // nothing to read yet (a non-blocking or interrupted input)
        OSAL_task_delay(retry_ms);
    }
    size_t n = strlen(line);
    // No newline means the line was cut or is the last one of the input. Reading on to the newline
    // keeps the tail of a cut line from being taken as the next answer.
    if (n > 0 && line[n - 1] != '\n') {
        int c;
        while ((c = getchar()) != EOF && c != '\n') {}
    }
    return 0;
}

// The end of the input, a blank line and text without a leading number all give 0. The callers
// treat 0 as a refusal: it is outside the range of a sub-menu and does not continue the run in
// main.
S32 adk_read_number(void) {
    I8 line[256];
    int value = 0;
    if (adk_read_line(line, sizeof line, 200) != 0 || sscanf(line, "%d", &value) != 1) return 0;
    return value;
}

// Sets automationContinue for item 10 and never clears it; completeAutomate does that after its
// last file.
void listComponent(U32* list_num, BOOL* automationContinue) {
    printf(
        " ==================== Select the List of Component from where the configuration files needs to be Picked "
        "====================n");
    printf("%d. Channel Search \n", 1);
    printf("%d. Channel Tuning \n", 2);
    printf("%d. Service Listing \n", 3);
    printf("%d. Parental Testing \n", 4);
    printf("%d. Event Listing \n", 5);
    printf("%d. EAS Testing \n", 6);
    printf("%d. PSIP Testing \n", 7);
    printf("%d. SYS Time Testing \n", 8);
    printf("%d. Scheduler Testing \n", 9);
    printf("%d. Complete Automation \n", 10);
    printf("========================\n");
    printf("98. Single Function Test \n");
    printf("%d. Exit \n", 99);
    printf("======================================================================== \n");
    printf("Please Select Item No.");
    I8 line[255];
    if (adk_read_line(line, sizeof line, 200) != 0) {
        // Mapped to the exit item, since a closed input would otherwise bring the menu back
        // without end.
        printf("\nEnd of input: leaving the menu\n");
        *list_num = kListExitChoice;
        return;
    }
    *list_num = static_cast<U32>(strtol(line, NULL, 10));
    // Text without digits has become 0, which assignConfigFile rejects. A negative number has
    // become a very large unsigned one, which sends adkTestAutomate back to the menu.
    if (*list_num == kCompleteAutomationChoice) {
        *automationContinue = TRUE;
        printf("=================== STARTING COMPLETE AUTOMATION =============== \n");
    }
}

void assignConfigFile(U32* list_num, I8* filename) {
    // Items with one description line and one file.
    static const struct {
        U32 item;
        const char *line, *closing, *file;
        bool bold;
    } kSingle[] = {
        {1, "1: Perform Testing on Manual Auto and Analog ",
         "-------------------------------------------------------------\n", "channel_search", false},
        {2, "1. Perform Channe Tuning, from Service List and Channel up/ Down ", kFrame, "channel_nav", false},
        {5, "1. Test all the Sceanrios based on Event , like Listingf, Reminders etc ", kFrame, "event_list", false},
        {6, "1. Test all the EAS Scenarios ", kFrame, "eas_config", false},
        {7, "1. Test all the PSIP Streams ", kFrame, "psip", true},
        {8, "1. Test all the SYSTIME Scenarios ", kFrame, "systime_config", false},
        {9, "1. Test all the SCHEDULER Scenarios ", kFrame, "schedule_config", false},
    };
    for (const auto& row : kSingle)
        if (row.item == *list_num) {
            // The single description is passed as an array of one line.
            print_frame(&row.line, 1, row.closing);
            choose_file(filename, row.file, row.bold);
            return;
        }
    if (*list_num == 3) {
        const char* lines[] = {"1. Testing Basic Service Listing and Fav Group ",
                               "2. Testing Skip, Delete, Sort and Fav group ",
                               "3. Testing Delete Servie additional Scenarios \n "};
        const char* files[] = {"service_list1", "service_list2", "service_list3"};
        choose_from_sub_menu(lines, files, 3, "Invalid Entry Passed \n", filename);
    } else if (*list_num == 4) {
        const char* lines[] = {"  1: MPAA NA/NR",       "  2: MPAA Ratings",     "  3: TV Ratings",
                               "  4: Canadian Ratings", "  5: Downloadable RRT", "  6: Service Lock"};
        const char* files[] = {"parental", "mpaa", "tv_ratings", "canadian", "drrt", "service"};
        choose_from_sub_menu(lines, files, 6, "Invalid entry", filename);
    } else {
        printf(" Invalid Entry \n");
    }
}

// Each call handles one file: it copies the name at config_list, writes the component cell and
// moves on. The caller runs the file afterwards.
void completeAutomate(I8* filename, BOOL* automationContinue, U32* automate) {
    static const struct {
        const char *file, *cell;
    } kCells[] = {
        {"channel_nav", "Channel Navigation"},   {"service_list1", "Service Component"},
        {"mpaa", "Parental component"},          {"event_list", "Event component"},
        {"eas_config", "EAS component"},         {"psip", "PSIP Component"},
        {"systime_config", "SYSTIME Component"}, {"schedule_config", "Schedule Component"},
    };
    snprintf(filename, ADK_FILE_NAME_SIZE, "%s", kCompleteAutomationFiles[config_list]);
    if (sr != NULL) {
        if (strcmp(filename, "channel_search") == 0) {
            fputs("<br>", sr);
            fputs("<td><b><font face= \"Calibri\">Channel Search</font></b></td>", sr);
        } else {
            fputs("<tr>", sr);
            const char* cell = NULL;
            // A component spread over several files is titled at its first one. service_list2 or
            // tv_ratings, for example, has no row here and gets an empty cell.
            for (const auto& row : kCells)
                if (strcmp(filename, row.file) == 0) cell = row.cell;
            if (cell != NULL)
                fprintf(sr, "<td><b><font face= \"Calibri\">%s</font></b></td>", cell);
            else
                fputs("<td></td>", sr);
        }
    }
    printf("Configuartion File Under Test = %s \n", filename);
    ++config_list;
    // Reached while "psip" is being prepared, with config_list just raised from 12 to 13. Clearing
    // automate ends the caller's loop only after that file has run, and the reset lets the next
    // cycle begin at channel_search.
    if (config_list == kCompleteRunFiles) {
        *automationContinue = FALSE;
        *automate = 0;
        config_list = 0;
    }
}

void Test_SingleFunction(U32 /*command_index*/, fun_ptr_t* ftr_info) {
    I8 line[200];
    for (;;) {
        if (adk_read_line(line, sizeof line, 100) != 0) {
            printf("\nEnd of input: leaving the single function test\n");
            return;
        }
        size_t n = strlen(line);
        // A full buffer without a newline is a cut line. 198 characters and their newline just fit
        // into the 199 available; running a longer line would pass a shortened parameter.
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            printf("\t\tLINE LONGER THAN %zu CHARACTERS SKIPPED \t\n", sizeof line - 2);
            continue;
        }
        I8* save = NULL;
        I8* name = strtok_r(line, " ", &save);
        if (name == NULL) continue;
        size_t name_length = strlen(name);
        // A command without parameters still carries the newline, and neither "99" nor a table
        // name would match with it.
        if (name_length > 0 && name[name_length - 1] == '\n') name[name_length - 1] = '\0';
        if (strcmp(name, "99") == 0) return;
        S32 entry = adk_find_command(ftr_info, name);
        if (entry < 0) continue;
        // After the first strtok_r call, save points at the rest of the line behind the name,
        // which is the parameter text.
        U32 count = adk_split_parameters(save != NULL ? save : const_cast<I8*>(""), TRUE);
        ftr_info[entry].function_ptr(&count);
    }
}

void adkTestAutomate(void) {
    U32 automate = 1, list_num = 0;
    BOOL automationContinue = FALSE;
    adk_register_all_suites(adk_command_table, &test_configuration_data);
    build_enum_data_base();
    start_middleware();
    // Zeroed, so the name is an empty string until a menu or the table fills it.
    I8* filename = static_cast<I8*>(calloc(ADK_FILE_NAME_SIZE, 1));
    if (filename == NULL) return;
    while (automate != 0) {
        // In a complete run the menu is passed over and list_num stays 10, which the checks below
        // let through.
        if (!automationContinue) listComponent(&list_num, &automationContinue);
        printf("\n[QLX][%s][%d]%s %d\n", ADK_SOURCE_FILE, __LINE__, "\tlist_num =", list_num);
        if (list_num == kListExitChoice) break;
        // 98 is tested before the range check, which would otherwise send it back to the menu like
        // 11 to 97 and 100 upwards.
        if (list_num == kSingleFunctionChoice)
            Test_SingleFunction(0, adk_command_table);
        else if (list_num > kCompleteAutomationChoice)
            continue;
        if (automationContinue) {
            automate = 1;
            completeAutomate(filename, &automationContinue, &automate);
        } else {
            assignConfigFile(&list_num, filename);
        }
        run_configuration_file(filename);
    }
    free(filename);
}
