/* The command table: every suite's named test functions, registered in a fixed order
 * before each automation cycle and looked up by name. */
#ifndef ADK_COMMAND_TABLE_H
#define ADK_COMMAND_TABLE_H

#include "atsc_types.h"
#include "common_test.h"

#define ADK_COMMAND_TABLE_SIZE 300
#define ADK_COMMAND_NAME_SIZE 35 /* names of up to 34 characters */

/* Every test function takes a pointer to the number of parameters of the current command;
 * the parameter texts are in input_data. */
typedef void (*test_function_t)(U32* no_of_test_parm);

typedef struct {
    I8 list_of_cmd[ADK_COMMAND_NAME_SIZE];
    test_function_t function_ptr;
} fun_ptr_t;

extern U32 array_index; /* next free entry of the command table */
extern fun_ptr_t adk_command_table[ADK_COMMAND_TABLE_SIZE];

/* Empties the table and registers every suite, in the order ACFRM, ACCS, ACSRC, ACCN,
 * ACEC, ACFE, ACSCH, ACSYS, ACPC, PSIP, Process. */
void adk_register_all_suites(fun_ptr_t* ftr_info, test_conf_t* test_configuration_data);
/* Appends one command at array_index; a full table refuses it with a message. */
void adk_register_command(fun_ptr_t* ftr_info, const I8* name, test_function_t function);

/* Finds the current command's name in the table: 1 with its entry in *command_index, or 0.
 * major and minor select the objective and command record and are always 0. */
U32 get_commnad_index(U32* command_index, U32 major, U32 minor, test_conf_t* test_configuration_data,
                      fun_ptr_t* ftr_info);
/* Entry of the command whose name is `name`, or -1. */
S32 adk_find_command(const fun_ptr_t* ftr_info, const I8* name);

#endif
