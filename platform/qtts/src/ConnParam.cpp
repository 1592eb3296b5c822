/*
 * Keeps a message as one byte vector with a read offset that never passes its end; writing appends
 * and leaves the offset alone.
 */
#include "ConnParam.h"

#include <string.h>

#include "qtts_status.h"

ConnParam::ConnParam(const void* data, unsigned size) { write(data, size); }

int ConnParam::write(const void* data, unsigned size) {
    // Cannot wrap below zero, as write and resize both hold mData to the limit.
    if (size > QTTS_MAX_MESSAGE - mData.size()) return QTTS_ERR_TOO_BIG;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    mData.insert(mData.end(), p, p + size);
    return QTTS_OK;
}

int ConnParam::read(void* data, unsigned size) {
    unsigned take = size < remaining() ? size : remaining();
    if (take) memcpy(data, mData.data() + mReadPos, take);
    mReadPos += take;
    if (take == size) return 0;
    memset(static_cast<unsigned char*>(data) + take, 0, size - take);
    return -1;
}

int ConnParam::resize(unsigned size) {
    if (size > QTTS_MAX_MESSAGE) return QTTS_ERR_TOO_BIG;
    mData.resize(size, 0);
    // Without this, remaining() would wrap to a huge value after shrinking.
    if (mReadPos > size) mReadPos = size;
    return QTTS_OK;
}
