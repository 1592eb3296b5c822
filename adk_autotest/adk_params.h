/* The current command's parameters (rows of input_data) as numbers and as symbols of the
 * enumeration database. */
#ifndef ADK_PARAMS_H
#define ADK_PARAMS_H

#include <stdlib.h>

#include "common_test.h"

inline U32 adk_enum_param(U32 row) { return get_enum_value(input_data[row]); }
inline S32 adk_number_param(U32 row) { return atoi(input_data[row]); }

#endif
