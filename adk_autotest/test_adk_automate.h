/* Driver of the harness: the command table, the automation cycle and its menus. */
#ifndef TEST_ADK_AUTOMATE_H
#define TEST_ADK_AUTOMATE_H

#include "atsc_types.h"
#include "common_test.h"

#define ADK_COMMAND_TABLE_SIZE 300
#define ADK_COMMAND_NAME_SIZE 35  /* names of up to 34 characters */
#define ADK_FILE_NAME_SIZE 30

/* Every test function takes a pointer to the number of parameters of the current command;
 * the parameter texts are in input_data. */
typedef void (*test_function_t)(U32 *no_of_test_parm);

typedef struct {
    I8 list_of_cmd[ADK_COMMAND_NAME_SIZE];
    test_function_t function_ptr;
} fun_ptr_t;

extern U32 array_index; /* next free entry of the command table */
extern U32 config_list; /* position in the complete-automation file table */
extern fun_ptr_t adk_command_table[ADK_COMMAND_TABLE_SIZE];

/* Appends one command at array_index; a full table refuses it with a message. */
void adk_register_command(fun_ptr_t *ftr_info, const I8 *name, test_function_t function);

void adkTestAutomate(void);
void listComponent(U32 *list_num, BOOL *automationContinue);
void assignConfigFile(U32 *list_num, I8 *filename);
void completeAutomate(I8 *filename, BOOL *automationContinue, U32 *automate);
void Test_SingleFunction(U32 command_index, fun_ptr_t *ftr_info);

/* Finds the current command's name in the table: 1 with its entry in *command_index, or 0.
 * major and minor select the objective and command record and are always 0. */
U32 get_commnad_index(U32 *command_index, U32 major, U32 minor, test_conf_t *test_configuration_data,
                      fun_ptr_t *ftr_info);
/* Entry of the command whose name is `name`, or -1. */
S32 adk_find_command(const fun_ptr_t *ftr_info, const I8 *name);

/* Reads one line of standard input into line (size bytes); an over-long line is cut and
 * the rest of it discarded. Returns 0, or -1 at the end of the input. */
S32 adk_read_line(I8 *line, U32 size, U32 retry_ms);
/* Reads an integer answer as "%d" from a line of standard input: 0 when none. */
S32 adk_read_number(void);

#ifdef __FILE_NAME__
#define ADK_SOURCE_FILE __FILE_NAME__
#else
#define ADK_SOURCE_FILE __FILE__
#endif
/* Trace line before each platform step, cycle, close and the middleware exit. */
#define ADK_TRACE(step) \
    printf("\n##############################################[%s][%d]%s \n", ADK_SOURCE_FILE, __LINE__, step)

#endif
