// Configuration file reader and parameter splitting.
//
// Fixed buffers are never overrun. What does not fit is cut or rejected, with a note on
// the console:
// - an objective text longer than 99 characters is cut to 98 and its newline;
// - a command name longer than 34 characters, or a parameter line longer than 199
//   characters, rejects the whole command line (it then runs as an invalid command);
// - a parameter longer than 49 characters is cut to 49;
// - parameters after the 20th are dropped.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "common_test.h"

I8 input_data[ADK_MAX_PARAMETERS][ADK_PARAMETER_SIZE];
I8 buff_str[256];
FILE* ft = NULL;
U32 read_conf_ret = 0;

namespace {

// Reads the next blank-separated token of the open file into buff_str and leaves the
// blank after it unread. Returns its full length (0 at the end of the file); a token
// longer than buff_str holds is kept cut.
size_t read_token(void) {
    int c;
    do { c = getc(ft); } while (c != EOF && isspace(c));
    size_t length = 0;
    while (c != EOF && !isspace(c)) {
        if (length < sizeof buff_str - 1) buff_str[length] = static_cast<I8>(c);
        ++length;
        c = getc(ft);
    }
    if (c != EOF) ungetc(c, ft);
    buff_str[length < sizeof buff_str ? length : sizeof buff_str - 1] = '\0';
    return length;
}

// Reads the rest of the current line, newline included, into out (size bytes). Returns
// false when the line did not fit; the rest of it is then read and dropped.
bool read_rest_of_line(I8* out, size_t size) {
    out[0] = '\0';
    if (fgets(out, static_cast<int>(size), ft) == NULL) return true;
    size_t n = strlen(out);
    if (n > 0 && out[n - 1] == '\n') return true;
    int c = getc(ft);
    if (c == EOF) return true;
    while (c != '\n' && c != EOF) c = getc(ft);
    return false;
}

void end_file(void) {
    close_objective_result();
    fclose(ft);
    ft = NULL;
    read_conf_ret = static_cast<U32>(-1);
}

void reject_command(test_conf_t* conf, const char* why) {
    printf("\t\tCOMMAND LINE REJECTED (%s): %.40s \t\n", why, buff_str);
    conf->local_test_info.command_to_exe[0] = '\0';
    conf->local_test_info.test_data[0] = '\0';
}

}  // namespace

U32 read_configuration(const I8* filename, test_conf_t* test_configuration_data) {
    if (ft == NULL) {
        ft = fopen(filename, "r");
        if (ft == NULL) {
            printf("%s %d\tFILE CANNOT BE OPENED \t\n", ADK_SOURCE_FILE, __LINE__);
            read_conf_ret = static_cast<U32>(-1);
            return static_cast<U32>(-1);
        }
    }
    size_t length = read_token();
    // An objective directly followed by another "#" ends without a step; the next one starts.
    while (length == 1 && buff_str[0] == '#') {
        restart_actual_file();
        close_objective_result();
        I8* objective = test_configuration_data->test_objective;
        if (!read_rest_of_line(objective, ADK_OBJECTIVE_SIZE)) {
            objective[ADK_OBJECTIVE_SIZE - 2] = '\n';
            printf("\t\tOBJECTIVE TEXT CUT TO %d CHARACTERS \t\n", ADK_OBJECTIVE_SIZE - 2);
        }
        print_objective(test_configuration_data);
        length = read_token();
    }
    if (length == 0 || strcmp(buff_str, "@") == 0) {
        end_file();
        return static_cast<U32>(-1);
    }
    local_test_info_t* info = &test_configuration_data->local_test_info;
    bool name_fits = length < sizeof info->command_to_exe;
    if (name_fits) memcpy(info->command_to_exe, buff_str, length + 1);
    if (!read_rest_of_line(info->test_data, sizeof info->test_data))
        reject_command(test_configuration_data, "parameters longer than 199 characters");
    else if (!name_fits)
        reject_command(test_configuration_data, "command name longer than 34 characters");
    read_conf_ret = 0;
    return 0;
}

U32 adk_split_parameters(I8* line, BOOL trim_last_newline) {
    memset(input_data, 0, sizeof input_data);
    I8* tokens[ADK_MAX_PARAMETERS];
    U32 count = 0, dropped = 0;
    I8 *save = NULL, *last = NULL;
    for (I8* token = strtok_r(line, " ", &save); token != NULL; token = strtok_r(NULL, " ", &save)) {
        if (count < ADK_MAX_PARAMETERS)
            tokens[count++] = token;
        else
            ++dropped;
        last = token;
    }
    if (trim_last_newline && last != NULL) {
        size_t n = strlen(last);
        if (n > 0 && last[n - 1] == '\n') last[n - 1] = '\0';
    }
    if (dropped != 0) printf("\t\t%u PARAMETERS AFTER THE %dTH DROPPED \t\n", dropped, ADK_MAX_PARAMETERS);
    for (U32 i = 0; i < count; ++i) {
        if (strlen(tokens[i]) >= ADK_PARAMETER_SIZE)
            printf("\t\tPARAMETER %u CUT TO %d CHARACTERS \t\n", i + 1, ADK_PARAMETER_SIZE - 1);
        snprintf(input_data[i], ADK_PARAMETER_SIZE, "%s", tokens[i]);
    }
    return count;
}

void get_test_data(U32* /*major*/, U32* /*minor*/, U32* no_of_test_parm, test_conf_t* test_configuration_data) {
    *no_of_test_parm = adk_split_parameters(test_configuration_data->local_test_info.test_data, TRUE);
}
