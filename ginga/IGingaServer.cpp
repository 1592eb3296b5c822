// Wire form of IGingaServer: BpGingaServer writes each request and reads the reply,
// BnGingaServer reads the request, calls the service object and writes the reply.
#include "IGingaServer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GingaLog.h"

namespace kavo_android {

// Carries Ginga engine calls from a client process to the service and their results back. A proxy
// method writes the token and its arguments, waits for the transaction and reads the reply;
// BnGingaServer::onTransact reads the arguments in the same order, calls the method of the same
// name on the service object and writes the result. Most replies are one integer, while the
// greeting, connect, app list, property and version replies have layouts of their own. Where a
// proxy method returns an engine result, a failed transaction appears as GINGA_IPC_ERR_REMOTE.
// Engine callbacks are not sent; a client hands over an IGingaCallBack through connect instead.
#define BP_TAG "BpGingaServer"
#define BN_TAG "BnGingaServer"
#define BN_MODULE EN_MID_GINGA_BnGingaServer_FLAG

// The descriptor string is what startRequest writes and checkInterface compares, so both processes
// must be built with the same one.
IMPLEMENT_META_INTERFACE(GingaServer, "com.qlx.ginga")

namespace {

// Must be the first write of every request, because the stub checks the token before it reads any
// argument.
void startRequest(Parcel& data) { data.writeInterfaceToken(IGingaServer::descriptor); }

// Largest ADD_PROPERTY length the stub hands to the engine.
constexpr SIZE_T MAX_PROPERTY_LEN = 65536;

const char* serverCodeName(uint32_t code) {
    static const char* const names[] = {"SAY_HELLO",
                                        "CONNECT",
                                        "SEND_NETWORK_EVENT",
                                        "LOAD",
                                        "INITIALIZE",
                                        "ACTIVE",
                                        "DEACTIVE",
                                        "UNINITIALIZE",
                                        "UNLOAD",
                                        "GET_STATE",
                                        "GET_APP_LIST",
                                        "START_APP",
                                        "STOP_APP",
                                        "SET_APP_AUTO_START",
                                        "SEND_KEY_EVENT",
                                        "SEND_NETWORK_EVENT_EX",
                                        "ADD_PROPERTY",
                                        "GET_PROPERTY",
                                        "SCREEN_SETRESOLUTION",
                                        "SET_COUNTRY",
                                        "SET_LOG_LEVEL",
                                        "GET_VERSION"};
    // Code 1 is index 0 and code 22, GET_VERSION, is index 21. The table must follow the order of
    // the codes, and onTransact rejects other values before it calls this.
    return names[code - 1];
}

}  // namespace

// ---------------------------------------------------------------- proxy

BpGingaServer::BpGingaServer(const sp<IBinder>& impl) : BpInterface<IGingaServer>(impl) {}

bool BpGingaServer::call(uint32_t code, const Parcel& data, Parcel* reply) {
    // Flags of 0 make the call synchronous, so the reply is filled when this returns true. The
    // exact transport error is dropped here; sayhello and connect call transact themselves because
    // they use it.
    return remote()->transact(code, data, reply, 0) == NO_ERROR;
}

void BpGingaServer::sayhello(const char* name) {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    data.writeCString(name);
    const status_t err = remote()->transact(SAY_HELLO, data, &reply, 0);
    if (err != NO_ERROR) {
        GINGA_PRINT(BP_TAG, "\n remote transcat err: %d\n", err);
        return;
    }
    // The stub echoes the name it received. The text is only traced, and the caller learns nothing
    // of success or failure.
    const char* ret = reply.readCString();
    GINGA_PRINT(BP_TAG, "in BpGingaServer.ret_name=%s \n\n", ret != nullptr ? ret : "");
    GINGA_PRINT(BP_TAG, " Exit>>\n");
}

status_t BpGingaServer::connect(const sp<IGingaCallBack>& callback) {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    // Sends a reference to the client's callback object, not its contents; through it the server
    // can later call back into this process.
    data.writeStrongBinder(IInterface::asBinder(callback.get()));
    const status_t err = remote()->transact(CONNECT, data, &reply, 0);
    // Returns the transport's own error rather than -12, so a caller sees transport errors and the
    // service's status in the same value.
    if (err != NO_ERROR) return err;
    const status_t status = reply.readInt32();
    // The stub writes a 1 after the status. A reply without this second integer reads as 0, which
    // only suppresses the trace.
    if (reply.readInt32() != 0) GINGA_PRINT(BP_TAG, "BpGingaServer::connect status=%d \n\n", status);
    GINGA_PRINT(BP_TAG, " Exit>>\n");
    return status;
}

// Forms the whole body of a proxy method whose reply is a single integer. It declares data, reply
// and ret and ends in a return, so it can be used once per function and nothing may follow it.
// Several writes must be wrapped in parentheses and joined by the comma operator, which keeps them
// one macro argument and runs them left to right, in wire order. A request without arguments
// passes (void)0.
#define BP_SIMPLE_CALL(CODE, WRITE_FIELDS)                                                 \
    GINGA_PRINT(BP_TAG, "<<Enter\n");                                                      \
    Parcel data, reply;                                                                    \
    startRequest(data);                                                                    \
    WRITE_FIELDS;                                                                          \
    const INT32 ret = call(CODE, data, &reply) ? reply.readInt32() : GINGA_IPC_ERR_REMOTE; \
    GINGA_PRINT(BP_TAG, " Exit>>\n");                                                      \
    return ret

INT32 BpGingaServer::c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) {
    BP_SIMPLE_CALL(SEND_NETWORK_EVENT, data.writeInt32(e_code));
}

// The engine's state callback and tag cannot cross processes: they are not sent.
INT32 BpGingaServer::c_ginga_load(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(LOAD, (void)0); }
INT32 BpGingaServer::c_ginga_initialize(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(INITIALIZE, (void)0); }
INT32 BpGingaServer::c_ginga_active(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(ACTIVE, (void)0); }
INT32 BpGingaServer::c_ginga_deactive(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(DEACTIVE, (void)0); }
INT32 BpGingaServer::c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(UNINITIALIZE, (void)0); }
INT32 BpGingaServer::c_ginga_unload(x_ginga_eng_stat_nfy_fct, void*) { BP_SIMPLE_CALL(UNLOAD, (void)0); }

GINGA_MW_STATE_T BpGingaServer::c_ginga_get_state() {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    // -12 is no state: the call failed.
    const INT32 ret = call(GET_STATE, data, &reply) ? reply.readInt32() : GINGA_IPC_ERR_REMOTE;
    GINGA_PRINT(BP_TAG, " Exit>>\n");
    return static_cast<GINGA_MW_STATE_T>(ret);
}

// The reply is the result, the count and then all 10 records, whatever the count: 4 + 4 + 7960 =
// 7968 bytes. The caller supplies the memory: *ppt_app_list must already point to room for 7960
// bytes, and the pointer itself is not changed. If the transaction fails, neither output is
// touched.
INT32 BpGingaServer::c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    INT32 ret = GINGA_IPC_ERR_REMOTE;
    if (call(GET_APP_LIST, data, &reply)) {
        ret = reply.readInt32();
        const UINT32 count = reply.readUint32();
        if (pui4_app_num != nullptr) *pui4_app_num = count;
        // The caller's buffer holds the 10 records of a full list.
        GINGA_APP_INFO_T* list = ppt_app_list != nullptr ? *ppt_app_list : nullptr;
        const bool whole = list != nullptr ? reply.read(list, GINGA_APP_LIST_BYTES) == NO_ERROR
                                           : reply.dataAvail() >= GINGA_APP_LIST_BYTES;
        // A reply too short for the full list turns the result into -12 even if the engine
        // reported success. The count has already been stored by then, so callers must check the
        // result first.
        if (!whole) ret = GINGA_IPC_ERR_REMOTE;
    }
    GINGA_PRINT(BP_TAG, " Exit>>\n");
    return ret;
}

// The BOOL argument is not sent, here or in c_ginga_stop_app; the stub calls the service with
// FALSE in its place.
INT32 BpGingaServer::c_ginga_start_app(const CHAR* s_app_id, BOOL) {
    BP_SIMPLE_CALL(START_APP, data.writeCString(s_app_id));
}

INT32 BpGingaServer::c_ginga_stop_app(const CHAR* s_app_id, BOOL) {
    BP_SIMPLE_CALL(STOP_APP, data.writeCString(s_app_id));
}

INT32 BpGingaServer::c_ginga_set_app_auto_start(BOOL b_enable) {
    BP_SIMPLE_CALL(SET_APP_AUTO_START, data.writeInt32(b_enable));
}

INT32 BpGingaServer::c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) {
    // The condition travels as its integer member i, and the stub rebuilds it through the same
    // member.
    BP_SIMPLE_CALL(SEND_KEY_EVENT, (data.writeInt32(e_key), data.writeUint32(ui4_key_code), data.writeInt32(e_cond.i)));
}

INT32 BpGingaServer::c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                                   UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) {
    // Each 16-bit id takes a full 32-bit word, and the stub cuts it back to 16 bits.
    BP_SIMPLE_CALL(SEND_NETWORK_EVENT_EX,
                   (data.writeInt32(e_code), data.writeUint32(ui2_on_id), data.writeUint32(ui2_ts_id),
                    data.writeUint32(ui2_rc_key_id), data.writeUint32(ui2_svc_id), data.writeUint32(ui4_comp_tag)));
}

INT32 BpGingaServer::c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                                          BOOL b_const_4_engine, BOOL b_const_4_native) {
    // The value travels as a C string: up to its first NUL, and never beyond the stated
    // length when one is given.
    std::string value;
    if (aui1_buf_def_val != nullptr) {
        const char* v = reinterpret_cast<const char*>(aui1_buf_def_val);
        // Without a positive length the buffer must be NUL-terminated, because strlen sets the
        // end. With one, strnlen stops at the limit, so an unterminated buffer of exactly that
        // length will do.
        value.assign(v, z_buf_def_val_len > 0 ? strnlen(v, static_cast<size_t>(z_buf_def_val_len)) : std::strlen(v));
    }
    // The length goes out as the caller gave it, not as the length of the shortened text. The
    // bytes 'abc', NUL, 'xyz' with length 7 are sent as the string 'abc' and the number 7.
    BP_SIMPLE_CALL(ADD_PROPERTY,
                   (data.writeCString(s_name), data.writeCString(value.c_str()), data.writeInt32(z_buf_def_val_len),
                    data.writeInt32(b_const_4_engine ? 1 : 0), data.writeInt32(b_const_4_native ? 1 : 0)));
}

INT32 BpGingaServer::c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len,
                                          UINT32* pui4_remain) {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    data.writeCString(s_name);
    data.writeInt32(z_buf_len);
    INT32 ret = GINGA_IPC_ERR_REMOTE;
    if (call(GET_PROPERTY, data, &reply)) {
        ret = reply.readInt32();
        // Must be read even when the caller passed no buffer, because it moves the position on to
        // the remaining count behind it.
        const char* value = reply.readCString();
        if (value != nullptr && aui1_buf_val != nullptr && z_buf_len > 0) {
            // Copies the terminator along when it fits: 'abc' puts 4 bytes into a 10-byte buffer,
            // while a 2-byte buffer receives just 'ab'.
            const size_t n = std::min(std::strlen(value) + 1, static_cast<size_t>(z_buf_len));
            std::memcpy(aui1_buf_val, value, n);
        }
        const UINT32 remain = reply.readUint32();
        if (pui4_remain != nullptr) *pui4_remain = remain;
    }
    GINGA_PRINT(BP_TAG, " Exit>>\n");
    return ret;
}

INT32 BpGingaServer::c_ginga_screen_setResolution(UINT32 width, UINT32 height) {
    BP_SIMPLE_CALL(SCREEN_SETRESOLUTION, (data.writeUint32(width), data.writeUint32(height)));
}

INT32 BpGingaServer::c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) {
    BP_SIMPLE_CALL(SET_COUNTRY, data.writeInt32(e_country_code));
}

// The request holds only the token, so the stub starts both numbers at 0. If the transaction
// fails, the caller's variables keep their old values.
INT32 BpGingaServer::c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) {
    GINGA_PRINT(BP_TAG, "<<Enter\n");
    Parcel data, reply;
    startRequest(data);
    INT32 ret = GINGA_IPC_ERR_REMOTE;
    if (call(GET_VERSION, data, &reply)) {
        ret = reply.readInt32();
        // Both numbers are read before either pointer is tested, so a null first pointer does not
        // shift the second value.
        const UINT32 v1 = reply.readUint32();
        const UINT32 v2 = reply.readUint32();
        if (pVersion1 != nullptr) *pVersion1 = v1;
        if (pVersion2 != nullptr) *pVersion2 = v2;
    }
    GINGA_PRINT(BP_TAG, " Exit>>\n");
    return ret;
}

INT32 BpGingaServer::c_ginga_set_log_level(u32 module, u32 level) {
    BP_SIMPLE_CALL(SET_LOG_LEVEL, (data.writeUint32(module), data.writeUint32(level)));
}

// ---------------------------------------------------------------- stub

status_t BnGingaServer::onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    GINGA_ENTER(BN_MODULE, BN_TAG);
    // Keeps serverCodeName inside its table and leaves binder's own requests to the base class.
    if (code < SAY_HELLO || code > GET_VERSION) return BBinder::onTransact(code, data, reply, flags);
    const char* name = serverCodeName(code);
    // The two traces differ only in the space before the exclamation mark. The comparison relies
    // on the numeric order of the codes.
    if (code <= ACTIVE) {
        GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute !\n", name);
    } else {
        GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute!\n", name);
    }
    // A wrong token fails the transaction itself, so the proxy reports -12. The cases below
    // instead write PERMISSION_DENIED into the reply for bad arguments, and the proxy returns that
    // value as the result.
    if (!data.checkInterface(this)) return PERMISSION_DENIED;
    Parcel unused;
    if (reply == nullptr) reply = &unused;

    // Cases that break leave their result here for the common write after the switch. Cases with
    // another reply layout write it all themselves and return, since a second result would follow
    // their data.
    INT32 ret = 0;
    switch (code) {
        case SAY_HELLO: {
            // A missing name is greeted (and echoed) as an empty one.
            const char* s = data.readCString();
            if (s == nullptr) s = "";
            sayhello(s);
            reply->writeCString(s);
            GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed!\n", name);
            return NO_ERROR;
        }
        case CONNECT: {
            // For a client in another process, asInterface wraps the received binder in a
            // BpGingaCallBack, so calls on it become transactions back to that client.
            const status_t status = connect(IGingaCallBack::asInterface(data.readStrongBinder()));
            reply->writeInt32(status);
            reply->writeInt32(1);
            GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! status:%d\n", name, status);
            return NO_ERROR;
        }
        case SEND_NETWORK_EVENT:
            ret = c_ginga_send_network_event(static_cast<GINGA_EVENT_CODE_T>(data.readInt32()));
            break;
        // No callback or tag came with the request, so this and the five other state-changing
        // calls pass null for both.
        case LOAD: ret = c_ginga_load(nullptr, nullptr); break;
        case INITIALIZE:
            ginga_log_printf("\n <BnGingaServer> Excute Func: %s 2! \n", __FUNCTION__);
            ret = c_ginga_initialize(nullptr, nullptr);
            break;
        case ACTIVE: ret = c_ginga_active(nullptr, nullptr); break;
        case DEACTIVE: ret = c_ginga_deactive(nullptr, nullptr); break;
        case UNINITIALIZE: ret = c_ginga_uninitialize(nullptr, nullptr); break;
        case UNLOAD: ret = c_ginga_unload(nullptr, nullptr); break;
        case GET_STATE: ret = c_ginga_get_state(); break;
        case GET_APP_LIST: {
            // The engine fills a zeroed 10-record list that lies in the reply itself, after
            // the result and the count written once it has answered. The reply always
            // carries that list, whatever the engine does with the pointer it was given.
            reply->writeInt32(0);
            // The two zeros reserve the first 8 bytes, so that the list starts at its final offset
            // before the result and count are known.
            reply->writeUint32(0);
            auto* buffer = static_cast<GINGA_APP_INFO_T*>(reply->writeInplace(GINGA_APP_LIST_BYTES));
            // Remembers the end of the full reply, 7968 bytes. Nothing may be appended while the
            // engine works on the list, because a growing parcel can move its memory and leave the
            // pointer dangling.
            const size_t end = reply->dataPosition();
            UINT32 count = 0;
            // A separate variable is handed over, so the engine may change the pointer without
            // affecting the reply.
            GINGA_APP_INFO_T* list = buffer;
            ret = c_ginga_get_app_list(&count, &list);
            // The list has 10 slots, so a reported 12 is sent as 10.
            if (count > GINGA_APP_LIST_MAX) count = GINGA_APP_LIST_MAX;
            reply->setDataPosition(0);
            reply->writeInt32(ret);
            reply->writeUint32(count);
            // After the first 8 bytes have been overwritten, the position returns to the end so
            // that the parcel is left positioned after the list.
            reply->setDataPosition(end);
            GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! ret:%d\n", name, ret);
            return NO_ERROR;
        }
        case START_APP:
        case STOP_APP: {
            const char* id = data.readCString();
            if (id == nullptr) {
                ret = PERMISSION_DENIED;  // invalid argument: no id
            } else {
                ret = code == START_APP ? c_ginga_start_app(id, FALSE) : c_ginga_stop_app(id, FALSE);
            }
            break;
        }
        // Any nonzero value counts as TRUE.
        case SET_APP_AUTO_START: ret = c_ginga_set_app_auto_start(data.readInt32() != 0 ? TRUE : FALSE); break;
        case SEND_KEY_EVENT: {
            const auto e_key = static_cast<GINGA_KEY_CODE_T>(data.readInt32());
            const UINT32 key_code = data.readUint32();
            IOM_NFY_COND_T cond;
            cond.i = data.readInt32();
            ret = c_ginga_send_key_event(e_key, key_code, cond);
            break;
        }
        case SEND_NETWORK_EVENT_EX: {
            const auto e_code = static_cast<GINGA_EVENT_CODE_T>(data.readInt32());
            // Only the low 16 bits are used: a word of 0x00012345 gives 0x2345. All words are read
            // into locals first, because the order in which function arguments are evaluated is
            // not fixed.
            const auto on_id = static_cast<UINT16>(data.readUint32() & 0xffff);
            const auto ts_id = static_cast<UINT16>(data.readUint32() & 0xffff);
            const auto rc_key_id = static_cast<UINT16>(data.readUint32() & 0xffff);
            const auto svc_id = static_cast<UINT16>(data.readUint32() & 0xffff);
            const UINT32 comp_tag = data.readUint32();
            ret = c_ginga_send_network_event_ex(e_code, on_id, ts_id, rc_key_id, svc_id, comp_tag);
            break;
        }
        case ADD_PROPERTY: {
            const char* s_name = data.readCString();
            const char* value = data.readCString();
            const SIZE_T len = data.readInt32();
            const BOOL for_engine = data.readInt32() != 0 ? TRUE : FALSE;
            const BOOL for_native = data.readInt32() != 0 ? TRUE : FALSE;
            // Tested before the buffer is allocated: a negative length would become a huge size_t,
            // and a large one would claim that much memory. 65536 is still accepted, 65537 is
            // refused.
            if (s_name == nullptr || value == nullptr || len < 0 || len > MAX_PROPERTY_LEN) {
                ret = PERMISSION_DENIED;  // invalid argument
                break;
            }
            // The engine may read `len` bytes: give it a zero-padded copy at least that long.
            std::vector<UINT8> buf(std::max<size_t>(std::strlen(value) + 1, static_cast<size_t>(len)), 0);
            // The terminator need not be copied, as the buffer is already zero. 'abc' with length
            // 7 gives max(4, 7) = 7 bytes, the text and four zeros; with length 0 it gives 4
            // bytes.
            std::memcpy(buf.data(), value, std::strlen(value));
            // The engine receives the stated length, which can be smaller than the buffer.
            ret = c_ginga_add_property(s_name, buf.data(), len, for_engine, for_native);
            break;
        }
        case GET_PROPERTY: {
            const char* s_name = data.readCString();
            const SIZE_T len = data.readInt32();
            // 64 value bytes plus a terminator the engine never gets to write.
            UINT8 value[PROPERTY_VALUE_BYTES + 1] = {};
            UINT32 remain = 0;
            if (s_name == nullptr) {
                ret = PERMISSION_DENIED;  // invalid argument
            } else {
                GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "name: %s, len: %d\n\n", s_name, len);
                // Limits the requested length to 0 to 64: -5 becomes 0, 10 stays 10 and 200
                // becomes 64. The last byte of the array therefore lies beyond the length given to
                // the engine, and writeCString finds its terminator there.
                const SIZE_T bounded = std::min<SIZE_T>(std::max<SIZE_T>(len, 0), PROPERTY_VALUE_BYTES);
                ret = c_ginga_get_property(s_name, value, bounded, &remain);
            }
            // The layout is the same when the name was missing: the error, an empty value and a
            // remaining count of 0. The proxy can therefore read the three fields without looking
            // at the result first.
            reply->writeInt32(ret);
            reply->writeCString(reinterpret_cast<const char*>(value));
            reply->writeUint32(remain);
            GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! ret:%d\n", name, ret);
            return NO_ERROR;
        }
        case SCREEN_SETRESOLUTION: {
            // Read into locals first so that width is taken before height, as the proxy wrote
            // them.
            const UINT32 width = data.readUint32();
            const UINT32 height = data.readUint32();
            ret = c_ginga_screen_setResolution(width, height);
            break;
        }
        case SET_COUNTRY: ret = c_ginga_set_country(static_cast<GINGA_COUNTRY_CODE_T>(data.readInt32())); break;
        case SET_LOG_LEVEL: {
            const u32 module = data.readUint32();
            const u32 level = data.readUint32();
            ret = c_ginga_set_log_level(module, level);
            break;
        }
        case GET_VERSION: {
            UINT32 v1 = data.readUint32();  // 0 when the request carries no starting values
            UINT32 v2 = data.readUint32();
            // The numbers are passed by address and written back even if the call reports an
            // error; the proxy then stores whatever they hold.
            ret = c_ginga_get_version(&v1, &v2);
            reply->writeInt32(ret);
            reply->writeUint32(v1);
            reply->writeUint32(v2);
            GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! ret:%d\n", name, ret);
            return NO_ERROR;
        }
    }
    // The single result integer that BP_SIMPLE_CALL and c_ginga_get_state read.
    reply->writeInt32(ret);
    if (code == INITIALIZE || code == ACTIVE) {
        GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! ret:%d \n", name, ret);
    } else {
        GINGA_LOG(BN_MODULE, GINGA_LVL_DEBUG, BN_TAG, "%s Excute Completed! ret:%d\n", name, ret);
    }
    // Means only that the request was handled. Engine errors are in the reply, so the proxy can
    // tell them from a failed transaction.
    return NO_ERROR;
}

}  // namespace kavo_android
