/*
 * Turns calls that arrive at the two stubs into text lines and fixed answers, so a test can
 * compare what crossed binder with what was sent. A handler formats its arguments through record,
 * which passes the line to the sink, and those with a result then return a recognisable value.
 * Lines are written before output arguments are overwritten, so they show what came in. Apart from
 * the sinks, the one state kept is the callback from the last connect, which the EXIT key calls
 * before its own line is recorded.
 */
#include "RecordingGinga.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace kavo_android;

namespace ginga_test {

namespace {
std::string format(const char* fmt, va_list args) {
    // Longer lines are cut to 511 characters plus the NUL.
    char line[512];
    std::vsnprintf(line, sizeof line, fmt, args);
    return line;
}
// Addresses differ from run to run, so a line says just whether a pointer was given.
const char* ptr(const void* p) { return p == nullptr ? "null" : "set"; }
}  // namespace

std::string describeTag(const void* pv_tag) {
    if (pv_tag == nullptr) return "tag=null";
    // Compared before the read below, because SENDER_TAG is a bare number and not an address that
    // can be read.
    if (pv_tag == SENDER_TAG) return "tag=sender";
    const auto* b = static_cast<const uint8_t*>(pv_tag);  // four bytes, checked by ASan
    return (b[0] | b[1] | b[2] | b[3]) == 0 ? "tag=fresh" : "tag=other";
}

void fillApps(GINGA_APP_INFO_T* list, UINT32 n) {
    for (UINT32 i = 0; i < n; ++i) {
        // Records cross as raw bytes, and the tests pass uninitialised arrays, so the whole record
        // is cleared first. The zeros also end w2s_name after its single letter.
        std::memset(&list[i], 0, sizeof list[i]);
        std::snprintf(list[i].s_id, sizeof list[i].s_id, "app%u", i);
        std::snprintf(list[i].s_name, sizeof list[i].s_name, "Application %u", i);
        list[i].w2s_name[0] = u'A';
        list[i].e_ctrl_code = GINGA_APP_CC_AUTOSTART;
        list[i].b_user_visible = TRUE;
    }
}

void RecordingServer::record(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    mSink(format(fmt, args));
    va_end(args);
}

void RecordingServer::sayhello(const char* name) { record("sayhello(%s)", name); }

status_t RecordingServer::connect(const sp<IGingaCallBack>& callback) {
    // Replaces the earlier callback. The strong reference keeps it usable after this call returns,
    // and a null one turns the EXIT call back off.
    mCallback = callback;
    record("connect(%s)", ptr(callback.get()));
    return NO_ERROR;
}

INT32 RecordingServer::c_ginga_send_network_event(GINGA_EVENT_CODE_T e_code) {
    record("c_ginga_send_network_event(%d)", e_code);
    // The code makes the answer differ per operation, 1000 + 3 = 1003 here, so a request routed to
    // the wrong method shows in the result too.
    return RESULT_BASE + IGingaServer::SEND_NETWORK_EVENT;
}

// #NAME becomes part of the format string and CODE picks the answer: load with two null arguments
// records c_ginga_load(null,null) and returns 1004.
#define LIFE_CYCLE(NAME, CODE)                                            \
    INT32 RecordingServer::NAME(x_ginga_eng_stat_nfy_fct pf, void* tag) { \
        record(#NAME "(%s,%s)", pf ? "set" : "null", ptr(tag));           \
        return RESULT_BASE + IGingaServer::CODE;                          \
    }
LIFE_CYCLE(c_ginga_load, LOAD)
LIFE_CYCLE(c_ginga_initialize, INITIALIZE)
LIFE_CYCLE(c_ginga_active, ACTIVE)
LIFE_CYCLE(c_ginga_deactive, DEACTIVE)
LIFE_CYCLE(c_ginga_uninitialize, UNINITIALIZE)
LIFE_CYCLE(c_ginga_unload, UNLOAD)
#undef LIFE_CYCLE

GINGA_MW_STATE_T RecordingServer::c_ginga_get_state() {
    record("c_ginga_get_state()");
    return GINGA_MW_STATE_HIDDEN;
}

INT32 RecordingServer::c_ginga_get_app_list(UINT32* pui4_app_num, GINGA_APP_INFO_T** ppt_app_list) {
    // The incoming count is logged first, since it is replaced below. The list must have room for
    // APP_COUNT records; the count is not used as a limit.
    record("c_ginga_get_app_list(count=%u)", *pui4_app_num);
    fillApps(*ppt_app_list, APP_COUNT);
    *pui4_app_num = APP_COUNT;
    return RESULT_BASE + IGingaServer::GET_APP_LIST;
}

INT32 RecordingServer::c_ginga_start_app(const CHAR* s_app_id, BOOL b_sync) {
    record("c_ginga_start_app(%s,%d)", s_app_id, b_sync);
    return RESULT_BASE + IGingaServer::START_APP;
}

INT32 RecordingServer::c_ginga_stop_app(const CHAR* s_app_id, BOOL b_sync) {
    record("c_ginga_stop_app(%s,%d)", s_app_id, b_sync);
    return RESULT_BASE + IGingaServer::STOP_APP;
}

INT32 RecordingServer::c_ginga_set_app_auto_start(BOOL b_enable) {
    record("c_ginga_set_app_auto_start(%d)", b_enable);
    return RESULT_BASE + IGingaServer::SET_APP_AUTO_START;
}

INT32 RecordingServer::c_ginga_send_key_event(GINGA_KEY_CODE_T e_key, UINT32 ui4_key_code, IOM_NFY_COND_T e_cond) {
    if (e_key == GINGA_KEY_EXIT && mCallback != nullptr) {
        // EXIT hands the screen back to the TV: ask the client, synchronously, inside this call.
        const INT32 resumed = mCallback->ginga_resume_main_tv_nfy_fct(nullptr);
        // Recorded after the nested call has returned, so that the line can hold its result,
        // resume=5 with the recording callback.
        record("c_ginga_send_key_event(%d,%u,%d) resume=%d", e_key, ui4_key_code, e_cond.i, resumed);
        return resumed;
    }
    record("c_ginga_send_key_event(%d,%u,%d)", e_key, ui4_key_code, e_cond.i);
    return RESULT_BASE + IGingaServer::SEND_KEY_EVENT;
}

INT32 RecordingServer::c_ginga_send_network_event_ex(GINGA_EVENT_CODE_T e_code, UINT16 on_id, UINT16 ts_id,
                                                     UINT16 rc_key_id, UINT16 svc_id, UINT32 comp_tag) {
    record("c_ginga_send_network_event_ex(%d,0x%x,0x%x,0x%x,0x%x,0x%x)", e_code, on_id, ts_id, rc_key_id, svc_id,
           comp_tag);
    return RESULT_BASE + IGingaServer::SEND_NETWORK_EVENT_EX;
}

INT32 RecordingServer::c_ginga_add_property(const CHAR* s_name, UINT8* value, SIZE_T len, BOOL for_engine,
                                            BOOL for_native) {
    // Reads the whole stated length, as an engine may.
    size_t nonzero = 0;
    // Counts nonzero bytes over the full length, where %s stops at the first NUL: abc in a
    // 128-byte buffer gives nz=3, which shows the rest arrived as zeros.
    for (SIZE_T i = 0; i < len; ++i) nonzero += value[i] != 0;
    record("c_ginga_add_property(%s,%s,%d,%d,%d,nz=%zu)", s_name, reinterpret_cast<const char*>(value), len, for_engine,
           for_native, nonzero);
    return RESULT_BASE + IGingaServer::ADD_PROPERTY;
}

INT32 RecordingServer::c_ginga_get_property(const CHAR* s_name, UINT8* buf, SIZE_T len, UINT32* pui4_remain) {
    record("c_ginga_get_property(%s,%d)", s_name, len);
    if (std::strcmp(s_name, "nul") == 0) {
        const char value[] = "ab\0cd";
        // Copies six bytes when they fit: ab, a NUL, cd and the closing NUL, so the reader meets a
        // NUL in mid-value.
        std::memcpy(buf, value, std::min<size_t>(sizeof value, static_cast<size_t>(len)));
    } else {
        std::memset(buf, 'x', static_cast<size_t>(len));  // fills the whole length it was given
    }
    *pui4_remain = PROPERTY_REMAIN;
    return RESULT_BASE + IGingaServer::GET_PROPERTY;
}

INT32 RecordingServer::c_ginga_screen_setResolution(UINT32 width, UINT32 height) {
    record("c_ginga_screen_setResolution(%u,%u)", width, height);
    return RESULT_BASE + IGingaServer::SCREEN_SETRESOLUTION;
}

INT32 RecordingServer::c_ginga_set_country(GINGA_COUNTRY_CODE_T e_country_code) {
    record("c_ginga_set_country(%d)", e_country_code);
    return RESULT_BASE + IGingaServer::SET_COUNTRY;
}

INT32 RecordingServer::c_ginga_get_version(UINT32* pVersion1, UINT32* pVersion2) {
    record("c_ginga_get_version(%u,%u)", *pVersion1, *pVersion2);
    *pVersion1 = VERSION_1;
    *pVersion2 = VERSION_2;
    return RESULT_BASE + IGingaServer::GET_VERSION;
}

INT32 RecordingServer::c_ginga_set_log_level(u32 module, u32 level) {
    record("c_ginga_set_log_level(%u,%u)", module, level);
    return RESULT_BASE + IGingaServer::SET_LOG_LEVEL;
}

void RecordingCallBack::record(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    mSink(format(fmt, args));
    va_end(args);
}

void RecordingCallBack::notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) {
    record("notifyCallback(%d,%d,%d)", msgType, ext1, ext2);
}

void RecordingCallBack::ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* s, void* pv_tag) {
    record("ginga_svc_change_nfy_fct(%u,%u,%s)", s->ui2_svl_id, s->ui2_svl_rec_id, describeTag(pv_tag).c_str());
}

void RecordingCallBack::ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 n, GINGA_APP_INFO_T* list,
                                               void* pv_tag) {
    std::string ids;
    for (UINT32 i = 0; i < n; ++i) {
        // The id may fill its field without a NUL, so its length is bounded by the field. With n
        // at 0 the list is not touched and may be null.
        ids += std::string(i ? "," : "") + std::string(list[i].s_id, strnlen(list[i].s_id, sizeof list[i].s_id));
    }
    record("ginga_app_list_nfy_fct(%d,%u,[%s],%s)", e_cond, n, ids.c_str(), describeTag(pv_tag).c_str());
}

void RecordingCallBack::ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) {
    record("ginga_app_stat_nfy_fct(%s,%d,%s)", s_app_id, e_cond, describeTag(pv_tag).c_str());
}

void RecordingCallBack::ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) {
    record("ginga_eng_stat_nfy_fct(%d,%d,%s)", b_ok, e_cond, describeTag(pv_tag).c_str());
}

INT32 RecordingCallBack::ginga_resume_main_tv_nfy_fct(void* pv_tag) {
    record("ginga_resume_main_tv_nfy_fct(%s)", describeTag(pv_tag).c_str());
    return RESUME_RESULT;
}

fpi_error RecordingCallBack::ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    record("ginga_audio_source_change_nfy_fct(%d)", enSrc);
    // Added as unsigned because an arbitrary source number can arrive, and a signed sum could
    // overflow. Source 14 gives 114; the video handler works the same way from 200.
    return static_cast<fpi_error>(static_cast<uint32_t>(AUDIO_BASE) + static_cast<uint32_t>(enSrc));
}

fpi_error RecordingCallBack::ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    record("ginga_video_source_change_nfy_fct(%d)", enSrc);
    return static_cast<fpi_error>(static_cast<uint32_t>(VIDEO_BASE) + static_cast<uint32_t>(enSrc));
}

}  // namespace ginga_test
