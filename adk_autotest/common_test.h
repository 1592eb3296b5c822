/* Configuration files, the enumeration database and result recording, shared by every
 * test suite of the harness. */
#ifndef COMMON_TEST_H
#define COMMON_TEST_H

#include <stdio.h>

#include <atomic>

#include "atsc_types.h"

#ifdef __FILE_NAME__
#define ADK_SOURCE_FILE __FILE_NAME__
#else
#define ADK_SOURCE_FILE __FILE__
#endif

#define ADK_OBJECTIVE_SIZE 100 /* objective texts of up to 99 characters */
#define ADK_TEST_DATA_SIZE 200 /* a command's parameter line, newline included */
#define ADK_MAX_PARAMETERS 20
#define ADK_PARAMETER_SIZE 50 /* parameters of up to 49 characters */
#define ADK_ENUM_ROWS 200
#define ADK_ENUM_NAME_SIZE 50

typedef struct {
    I8 command_to_exe[35];
    I8 test_data[ADK_TEST_DATA_SIZE];
    U32 test_data_count;
} local_test_info_t;

typedef struct {
    I8 test_objective[ADK_OBJECTIVE_SIZE];
    U32 no_of_cmd_per_obj;
    local_test_info_t local_test_info;
} test_conf_t;

typedef struct {
    I8 enum_string[ADK_ENUM_NAME_SIZE];
    U32 enum_value;
} enum_value_t;

/* Parameters of the command being run, row 0 first. */
extern I8 input_data[ADK_MAX_PARAMETERS][ADK_PARAMETER_SIZE];
extern I8 buff_str[256];
extern FILE* ft;
extern U32 read_conf_ret;
extern enum_value_t enumdatabase[ADK_ENUM_ROWS];

/* Results: objectives announced, passed and failed; steps of the current objective (also
 * counted by the framework callback on a middleware thread). */
extern U32 totalTestCases, totalPass, totalFail;
extern std::atomic<U32> testPassLocal, testFailLocal;
extern FILE* sr;    /* "Test_Summary_ADK.html" */
extern FILE* ac_fp; /* "Actual.txt" */

/* Configuration reader: 0 when a command is ready, -1 when the file is done. */
U32 read_configuration(const I8* filename, test_conf_t* test_configuration_data);
/* Splits a parameter line in place into input_data; returns the count. When
 * trim_last_newline is set, a newline ending the last token is removed. */
U32 adk_split_parameters(I8* line, BOOL trim_last_newline);
void get_test_data(U32* major, U32* minor, U32* no_of_test_parm, test_conf_t* test_configuration_data);

void build_enum_data_base(void);
U32 get_enum_value(const I8* data_array);

/* Recorders of the current objective and the report. */
void testPassFuntion(void);
void testFailFunction(void);
void LogPassResult(void);
void LogFailResult(void);
void print_objective(test_conf_t* test_configuration_data);
/* Writes PASS or FAIL for the objective just ended (or nothing without steps). */
void close_objective_result(void);
/* Starts "Actual.txt" afresh for a new objective. */
void restart_actual_file(void);
void Compare(void);
void write_report_head(void);
void write_report_tail(void);

/* Makes a middleware text printable: its `length` bytes without NUL bytes. */
void ConvertString(const multiple_lang_t* text, I8* out, U32 out_size);
/* Prints a line of `count` copies of c. */
void print_rule(char c, U32 count);

#endif
