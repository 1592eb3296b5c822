// Status codes of the binder runtime: 0 is success, everything else a negative errno-style code.
#pragma once

#include <cerrno>
#include <cstdint>

namespace kavo_android {

typedef int32_t status_t;

enum {
    OK = 0,
    NO_ERROR = 0,
    UNKNOWN_ERROR = (-2147483647 - 1),
    PERMISSION_DENIED = -EPERM,  // -1: a stub refuses a request with the wrong interface token
    NAME_NOT_FOUND = -ENOENT,
    NO_MEMORY = -ENOMEM,
    INVALID_OPERATION = -ENOSYS,
    BAD_VALUE = -EINVAL,
    BAD_TYPE = (UNKNOWN_ERROR + 1),
    DEAD_OBJECT = -EPIPE,        // the process owning the object is gone
    NOT_ENOUGH_DATA = -ENODATA,  // a read asked for more bytes than the parcel holds
    UNKNOWN_TRANSACTION = -EBADMSG,
    FAILED_TRANSACTION = (UNKNOWN_ERROR + 2),
    TIMED_OUT = -ETIMEDOUT,
};

}  // namespace kavo_android
