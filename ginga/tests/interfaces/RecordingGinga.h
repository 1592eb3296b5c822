// Fakes behind the two stubs: each call is written as one line ("c_ginga_load(null,null)")
// to a sink, and answers with fixed, recognisable results.
#pragma once

#include <functional>
#include <string>

#include "IGingaCallBack.h"
#include "IGingaServer.h"

namespace ginga_test {

using Sink = std::function<void(const std::string&)>;

// Results the fakes answer with. The server fake, given the EXIT key while a callback is
// connected, calls the client's resume-main-TV back inside the call and answers its result.
constexpr INT32 RESULT_BASE = 1000;  // operation of code N answers RESULT_BASE + N
constexpr UINT32 APP_COUNT = 3;
constexpr UINT32 PROPERTY_REMAIN = 7;
constexpr UINT32 VERSION_1 = 2, VERSION_2 = 49;
constexpr INT32 RESUME_RESULT = 5;
constexpr INT32 AUDIO_BASE = 100, VIDEO_BASE = 200;  // plus the source number

class RecordingServer : public kavo_android::BnGingaServer {
public:
    explicit RecordingServer(Sink sink) : mSink(std::move(sink)) {}

    void sayhello(const char* name) override;
    kavo_android::status_t connect(const kavo_android::sp<kavo_android::IGingaCallBack>& callback) override;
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

    // The callback installed by the last CONNECT.
    kavo_android::sp<kavo_android::IGingaCallBack> callback() const { return mCallback; }

private:
    void record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    Sink mSink;
    kavo_android::sp<kavo_android::IGingaCallBack> mCallback;
};

class RecordingCallBack : public kavo_android::BnGingaCallBack {
public:
    explicit RecordingCallBack(Sink sink) : mSink(std::move(sink)) {}

    void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) override;
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) override;
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num, GINGA_APP_INFO_T* pt_app_list,
                                void* pv_tag) override;
    void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) override;
    void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) override;
    INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag) override;
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;

private:
    void record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    Sink mSink;
};

// Describes a tag pointer as a handler sees it: "tag=fresh" for a zeroed 4-byte buffer that
// is not the sender's pointer value, else "tag=null" or "tag=other".
std::string describeTag(const void* pv_tag);
// Tag value the tests' senders pass; it must never reach a handler.
void* const SENDER_TAG = reinterpret_cast<void*>(0x5a5a5a5a);

// Fills n records: id "app<i>", name "Application <i>", control code AUTOSTART.
void fillApps(GINGA_APP_INFO_T* list, UINT32 n);

}  // namespace ginga_test
