// IGingaCallBack: the interface through which the service pushes engine notifications to
// its one connected client. The client implements BnGingaCallBack; the service calls it
// through BpGingaCallBack.
#pragma once

#include <binder/IInterface.h>
#include <binder/Parcel.h>

#include "GingaTypes.h"

namespace kavo_android {

// Defines the eight calls of the notification channel and the transaction codes that both ends
// share. BpGingaCallBack turns a call into a parcel, and BnGingaCallBack::onTransact turns the
// parcel back into the same virtual call, so a class derived from BnGingaCallBack only has to
// supply the handlers. The first five calls return nothing and do not wait; the last three block
// the sender until the handler's value is back.
class IGingaCallBack : public IInterface {
public:
    DECLARE_META_INTERFACE(GingaCallBack)

    enum {
        // These values are the wire contract: inserting or moving an entry renumbers those after
        // it, and both processes must then change together. The receiver's range check and its
        // table of names also depend on the order.
        NOTIFY_CALLBACK = IBinder::FIRST_CALL_TRANSACTION,  // 1, one-way
        SVC_SELECT,                                         // 2, one-way
        APP_LIST,                                           // 3, one-way
        APP_STAT,                                           // 4, one-way
        ENG_STAT,                                           // 5, one-way
        RESUME_MAIN_TV,                                     // 6, sync
        AUDIO_SOURCE_CHANGE,                                // 7, sync
        VIDEO_SOURCE_CHANGE,                                // 8, sync
    };

    virtual void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) = 0;
    // In a handler called from onTransact, the record, list, id and tag pointers are valid only
    // until the handler returns; copy whatever must outlive the call.
    virtual void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) = 0;
    virtual void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                        GINGA_APP_INFO_T* pt_app_list, void* pv_tag) = 0;
    virtual void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) = 0;
    virtual void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) = 0;
    // Through the proxy this can also return GINGA_IPC_ERR_REMOTE, when the transaction failed.
    virtual INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag) = 0;
    virtual fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) = 0;
    virtual fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) = 0;
};

class BpGingaCallBack : public BpInterface<IGingaCallBack> {
public:
    explicit BpGingaCallBack(const sp<IBinder>& impl);

    void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) override;
    void ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) override;
    void ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num, GINGA_APP_INFO_T* pt_app_list,
                                void* pv_tag) override;
    void ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) override;
    void ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) override;
    INT32 ginga_resume_main_tv_nfy_fct(void* pv_tag) override;
    fpi_error ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;
    fpi_error ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) override;
};

class BnGingaCallBack : public BnInterface<IGingaCallBack> {
public:
    // Runs the handler on the thread that delivers the transaction, so a slow handler for codes 6
    // to 8 holds up the sender.
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) override;
};

}  // namespace kavo_android
