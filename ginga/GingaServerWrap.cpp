/*
 * Brings the service up and gives the engine plain C functions to call back. The main task creates
 * the service object, registers the callbacks with the engine, publishes the object under its
 * binder name and then turns its own thread into a binder worker. Engine notifications enter
 * through the extern "C" functions at the end, which find the object through server() and pass
 * their arguments on unchanged. The global reference is shared between the main task and the
 * engine's threads, so it is read and written under a lock.
 */
#include "GingaServerWrap.h"

#include <binder/IPCThreadState.h>
#include <binder/IServiceManager.h>
#include <binder/ProcessState.h>

#include <mutex>

#include "GingaLog.h"
#include "GingaServer.h"
#include "c_ginga.h"

#define TAG "ServerWrap"
#define MOD EN_MID_GINGA_ServerWrap_FLAG

#define GINGA_VERSION_MAJOR 2
#define GINGA_VERSION_MINOR 49

using namespace kavo_android;

volatile bool gb_Server_SupportGinga = false;

// The one service object. Engine threads take a strong reference under the lock.
static sp<GingaServer> sg_spGingaServer;
static std::mutex sg_ServerLock;

static sp<GingaServer> server() {
    std::lock_guard<std::mutex> lock(sg_ServerLock);
    return sg_spGingaServer;
}

// The tags are NULL because the entry points find their target through server(). This must run
// after the object exists, since a notification arriving earlier would find no object and be
// dropped.
static void reg_call_back_to_ginga() {
    c_ginga_reg_svc_change_cb(ginga_svc_change_nfy_fct, NULL);
    c_ginga_eng_stat_nfy_cb(ginga_eng_stat_nfy_fct, NULL);
    c_ginga_reg_app_list_cb(ginga_app_list_nfy_fct, NULL);
    c_ginga_reg_app_stat_cb(ginga_app_stat_nfy_fct, NULL);
    c_ginga_reg_resume_main_tv_cb(ginga_resume_main_tv_nfy_fct, NULL);
    c_ginga_reg_audio_source_change_cb(ginga_audio_source_change_nfy_fct);
    c_ginga_reg_video_source_change_cb(ginga_video_source_change_nfy_fct);
}

extern "C" void* GingaServer_Service_Main_Task(void* /*pParam*/) {
    GINGA_ENTER(MOD, TAG);
    printf("\n\n start ginga server service ... \n\n");
    printf("#####################################################\n");
    printf("####  Quellix Ginga Server Application           ####\n");
    printf("####  -----------------------------------------  ####\n");
    printf("####      Build Date   : %s-%s    ####\n", __DATE__, __TIME__);
    printf("####      Build Version: v%d.%d                  ####\n", GINGA_VERSION_MAJOR, GINGA_VERSION_MINOR);
    printf("####                                             ####\n");
    printf("####          QLX.GINGA                          ####\n");
    printf("#####################################################\n");
    // The banner uses plain printf, which does not flush line by line as ginga_log_printf does, so
    // it could otherwise sit in the buffer of a pipe or file.
    fflush(stdout);

    Set_log_level_by_file("/system/com.qlx.ginga/log.ini");

    {
        std::lock_guard<std::mutex> lock(sg_ServerLock);
        sg_spGingaServer = new GingaServer();
    }
    reg_call_back_to_ginga();

    sp<IServiceManager> sm = defaultServiceManager();
    // Without a service manager the result is UNKNOWN_ERROR. The result is only logged, and the
    // thread pool starts either way. The last argument, false, keeps isolated processes from
    // reaching the service.
    status_t ret = sm != nullptr ? sm->addService(String16(GingaServer::getServiceName()), server(), false)
                                 : static_cast<status_t>(UNKNOWN_ERROR);
    GINGA_LOG(MOD, GINGA_LVL_DEBUG, TAG, "server addservice return %d \n\n", ret);

    ProcessState::self()->startThreadPool();
    // startThreadPool() adds binder threads, and this call makes the current thread serve as well,
    // so it normally blocks here and the lines below are not reached.
    IPCThreadState::self()->joinThreadPool(true);
    GINGA_EXIT(MOD, TAG);
    return NULL;
}

// Each entry point hands the notification to the service object when there is one.
extern "C" void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    // The sp declared in the condition lives until the end of the if statement, which keeps the
    // object alive for the whole forwarded call. With no object the notification is dropped
    // without an error line.
    if (sp<GingaServer> s = server()) s->ginga_svc_change_nfy_fct(pt_nw_svc_select, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

extern "C" void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num, GINGA_APP_INFO_T* pt_app_list,
                                       void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    if (sp<GingaServer> s = server()) s->ginga_app_list_nfy_fct(e_cond, ui4_app_num, pt_app_list, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

extern "C" void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    if (sp<GingaServer> s = server()) s->ginga_app_stat_nfy_fct(s_app_id, e_cond, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

extern "C" void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    if (sp<GingaServer> s = server()) s->ginga_eng_stat_nfy_fct(b_ok, e_cond, pv_tag);
    GINGA_EXIT(MOD, TAG);
}

extern "C" INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag) {
    GINGA_ENTER(MOD, TAG);
    // Kept when there is no service object. GingaServer returns the same code when it has no
    // client, so the engine sees one result for both cases.
    INT32 ret = GINGA_IPC_ERR_NO_CALLBACK;
    if (sp<GingaServer> s = server()) ret = s->ginga_resume_main_tv_nfy_fct(pv_tag);
    GINGA_EXIT(MOD, TAG);
    return ret;
}

extern "C" fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(MOD, TAG);
    // Also the value GingaServer gives for a source change without a client; the video entry point
    // starts from it too.
    fpi_error ret = 0;
    if (sp<GingaServer> s = server()) ret = s->ginga_audio_source_change_nfy_fct(enSrc);
    GINGA_EXIT(MOD, TAG);
    return ret;
}

extern "C" fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(MOD, TAG);
    fpi_error ret = 0;
    if (sp<GingaServer> s = server()) ret = s->ginga_video_source_change_nfy_fct(enSrc);
    GINGA_EXIT(MOD, TAG);
    return ret;
}
