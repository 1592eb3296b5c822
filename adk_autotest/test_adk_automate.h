/* Driver of the harness: the command table, the automation cycle and its menus. */
#ifndef TEST_ADK_AUTOMATE_H
#define TEST_ADK_AUTOMATE_H

#include "adk_command_table.h"
#include "atsc_types.h"
#include "common_test.h"

#define ADK_FILE_NAME_SIZE 30

extern U32 config_list; /* position in the complete-automation file table */

void adkTestAutomate(void);
void listComponent(U32* list_num, BOOL* automationContinue);
void assignConfigFile(U32* list_num, I8* filename);
void completeAutomate(I8* filename, BOOL* automationContinue, U32* automate);
void Test_SingleFunction(U32 command_index, fun_ptr_t* ftr_info);

/* Reads one line of standard input into line (size bytes); an over-long line is cut and
 * the rest of it discarded. Returns 0, or -1 at the end of the input. */
S32 adk_read_line(I8* line, U32 size, U32 retry_ms);
/* Reads an integer answer as "%d" from a line of standard input: 0 when none. */
S32 adk_read_number(void);

/* Trace line before each platform step, cycle, close and the middleware exit. */
#define ADK_TRACE(step) \
    printf("\n##############################################[%s][%d]%s \n", ADK_SOURCE_FILE, __LINE__, step)

#endif
