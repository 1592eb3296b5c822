// IGingaServer: the binder interface of the Ginga service, "GingaServer". The client
// library calls it through BpGingaServer; the service object derives from BnGingaServer.
#pragma once

#include <binder/IInterface.h>
#include <binder/Parcel.h>

#include "GingaTypes.h"
#include "IGingaCallBack.h"

namespace kavo_android {

// Calls are copied through a Parcel, so an implementation behind the stub can see something other
// than what the caller passed. The notes below give the differences to expect.
class IGingaServer : public IInterface {
public:
    DECLARE_META_INTERFACE(GingaServer)

    // Transaction codes; they do not follow the order of the operations below.
    enum {
        // Values follow from position, and client and service must agree on them. Inserting a code
        // in the middle renumbers those after it, so a client and service built at different times
        // would run the wrong operation. A code added at the end has to replace GET_VERSION as the
        // upper bound in the tests and the fuzzer.
        SAY_HELLO = IBinder::FIRST_CALL_TRANSACTION,  // 1
        CONNECT,                                      // 2
        SEND_NETWORK_EVENT,                           // 3
        LOAD,                                         // 4
        INITIALIZE,                                   // 5
        ACTIVE,                                       // 6
        DEACTIVE,                                     // 7
        UNINITIALIZE,                                 // 8
        UNLOAD,                                       // 9
        GET_STATE,                                    // 10
        GET_APP_LIST,                                 // 11
        START_APP,                                    // 12
        STOP_APP,                                     // 13
        SET_APP_AUTO_START,                           // 14
        SEND_KEY_EVENT,                               // 15
        SEND_NETWORK_EVENT_EX,                        // 16
        ADD_PROPERTY,                                 // 17
        GET_PROPERTY,                                 // 18
        SCREEN_SETRESOLUTION,                         // 19
        SET_COUNTRY,                                  // 20
        SET_LOG_LEVEL,                                // 21
        GET_VERSION,                                  // 22
    };

    // Size of the value buffer GET_PROPERTY answers with.
    static constexpr int PROPERTY_VALUE_BYTES = 64;

    // The reply carries the name back and the proxy prints it. A request without a name reaches
    // the implementation as an empty string.
    virtual void sayhello(const char* name) = 0;
    // The callback travels as a binder object, so the service can call into the client even while
    // the client is blocked in one of the calls below.
    virtual status_t connect(const sp<IGingaCallBack>& callback) = 0;
    virtual INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) = 0;
    // The pointers mean nothing in another process: the implementation receives null for both,
    // here and in the five calls that follow.
    virtual INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) = 0;
    virtual GINGA_MW_STATE_T c_ginga_get_state() = 0;
    // The caller supplies room for GINGA_APP_LIST_MAX records even if fewer applications exist:
    // the reply carries ten records of 796 bytes, the unused ones zeroed. The count is output
    // only; a caller's 99 reaches the implementation as 0.
    virtual INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) = 0;
    // b_sync does not cross: TRUE arrives as 0, for stop as well. A request without an id is
    // answered with -1 and the implementation is not called.
    virtual INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) = 0;
    virtual INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) = 0;
    virtual INT32 c_ginga_set_app_auto_start(BOOL b_enable) = 0;
    virtual INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) = 0;
    // The four ids keep their low 16 bits, so 0x12345 in a request arrives as 0x2345; ui4_comp_tag
    // keeps all 32.
    virtual INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                                UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) = 0;
    virtual INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                                       BOOL b_const_4_engine, BOOL b_const_4_native) = 0;
    // A length above PROPERTY_VALUE_BYTES is cut to it: 100 reaches the implementation as 64. A
    // value that fills the buffer has no terminating NUL, so a caller reading it as text needs a
    // zero byte after it.
    virtual INT32 c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len,
                                       UINT32* pui4_remain) = 0;
    virtual INT32 c_ginga_screen_setResolution(UINT32 width, UINT32 height) = 0;
    virtual INT32 c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) = 0;
    virtual INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) = 0;
    virtual INT32 c_ginga_set_log_level(u32 module, u32 level) = 0;
};

// Wraps a remote binder, or a local stub when both marshalling directions are to be exercised in
// one process.
class BpGingaServer : public BpInterface<IGingaServer> {
public:
    explicit BpGingaServer(const sp<IBinder>& impl);

    void sayhello(const char* name) override;
    status_t connect(const sp<IGingaCallBack>& callback) override;
    INT32 c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) override;
    INT32 c_ginga_load(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_initialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_active(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_deactive(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_uninitialize(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    INT32 c_ginga_unload(x_ginga_eng_stat_nfy_fct pf_nfy, void* pv_tag) override;
    GINGA_MW_STATE_T c_ginga_get_state() override;
    INT32 c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) override;
    INT32 c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) override;
    INT32 c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) override;
    INT32 c_ginga_set_app_auto_start(BOOL b_enable) override;
    INT32 c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) override;
    INT32 c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 ui2_on_id, UINT16 ui2_ts_id,
                                        UINT16 ui2_rc_key_id, UINT16 ui2_svc_id, UINT32 ui4_comp_tag) override;
    INT32 c_ginga_add_property(const CHAR* s_name, UINT8* aui1_buf_def_val, SIZE_T z_buf_def_val_len,
                               BOOL b_const_4_engine, BOOL b_const_4_native) override;
    INT32 c_ginga_get_property(const CHAR* s_name, UINT8* aui1_buf_val, SIZE_T z_buf_len, UINT32* pui4_remain) override;
    INT32 c_ginga_screen_setResolution(UINT32 width, UINT32 height) override;
    INT32 c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) override;
    INT32 c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) override;
    INT32 c_ginga_set_log_level(u32 module, u32 level) override;

private:
    // Sends the request; true when the transaction went through and the reply can be read.
    bool call(uint32_t code, const Parcel& data, Parcel* reply);
};

class BnGingaServer : public BnInterface<IGingaServer> {
public:
    // Status and result are separate. A known code with a wrong token gives PERMISSION_DENIED and
    // an empty reply; an unknown code goes to the default handler, which needs no token. When an
    // operation runs, its own result is in the reply.
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) override;
};

}  // namespace kavo_android
