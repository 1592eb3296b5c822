// Wire form of IGingaCallBack: BpGingaCallBack writes each notification, BnGingaCallBack
// reads it back and calls the client's handler.
#include "IGingaCallBack.h"

#include <cstdint>
#include <memory>

#include "GingaLog.h"

namespace kavo_android {

// Carries engine notifications from the service to its client over binder. Each proxy method
// writes the interface token, then its fields in a fixed order, and sends them under its own code.
// BnGingaCallBack::onTransact checks the token, reads the fields in the same order and calls the
// virtual method of the same name. A parcel holds no field names, so a change to one side's order
// or widths must be made on the other too. Codes 1 to 5 are one-way and their transact status is
// not looked at; codes 6 to 8 bring back the handler's value.
#define BP_TAG "BpGingaCallBack"
#define BN_TAG "BnGingaCallBack"
#define BP_MODULE EN_MID_GINGA_BpGingaCallBack_FLAG

IMPLEMENT_META_INTERFACE(GingaCallBack, "com.qlx.gingacallback")

namespace {

// The tag block: a length, then the sender's own tag pointer value (low 32 bits), which
// means nothing in the receiving process.
void writeTagBlock(Parcel& data, void* pv_tag) {
    // The block is 8 bytes whatever the sender's pointer size: a length of 4, then the value. A
    // 64-bit pointer 0x7f12345678 goes out as 0x12345678.
    const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pv_tag));
    data.writeInt32(sizeof value);
    data.write(&value, sizeof value);
}

// Receiving half of the tag block: the handler gets a fresh zeroed 4-byte buffer, released
// when the handler returns. Only the length is read; whatever length came, the buffer is
// the 4 bytes this system's senders announce.
class TagScratch {
public:
    // Reading the length moves the parcel position, so the object must be created after the fields
    // before it are read. The 4 value bytes stay unread, which works because the tag block is the
    // last thing in a request.
    explicit TagScratch(const Parcel& data) : mBuf(new uint8_t[4]()) { data.readInt32(); }
    void* get() const { return mBuf.get(); }

private:
    std::unique_ptr<uint8_t[]> mBuf;
};

}  // namespace

BpGingaCallBack::BpGingaCallBack(const sp<IBinder>& impl) : BpInterface<IGingaCallBack>(impl) {}

void BpGingaCallBack::notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    Parcel data, reply;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    data.writeInt32(msgType);
    data.writeInt32(ext1);
    data.writeInt32(ext2);
    // One-way: the call returns without waiting for the handler, so the reply stays empty.
    remote()->transact(NOTIFY_CALLBACK, data, &reply, IBinder::FLAG_ONEWAY);
    GINGA_EXIT(BP_MODULE, BP_TAG);
}

void BpGingaCallBack::ginga_svc_change_nfy_fct(GINGA_NW_SVC_SELECT_T* pt_nw_svc_select, void* pv_tag) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    Parcel data, reply;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    // A null pointer is sent as a zeroed record, so the receiver gets 4 bytes in either case and
    // cannot tell the two apart.
    GINGA_NW_SVC_SELECT_T record{};
    if (pt_nw_svc_select != nullptr) record = *pt_nw_svc_select;
    data.write(&record, sizeof record);
    writeTagBlock(data, pv_tag);
    remote()->transact(SVC_SELECT, data, &reply, IBinder::FLAG_ONEWAY);
    GINGA_EXIT(BP_MODULE, BP_TAG);
}

void BpGingaCallBack::ginga_app_list_nfy_fct(GINGA_APP_LIST_STATE_T e_cond, UINT32 ui4_app_num,
                                             GINGA_APP_INFO_T* pt_app_list, void* pv_tag) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    // A list holds at most 10 records; never read beyond them from the engine's list.
    UINT32 count = ui4_app_num > GINGA_APP_LIST_MAX ? GINGA_APP_LIST_MAX : ui4_app_num;
    // With no list the announced count must be 0 too, because the receiver reads as many records
    // as it is told. For example 12 apps with a list become 10 records, 7960 bytes; 12 apps with a
    // null list become a count of 0 and no record bytes.
    if (pt_app_list == nullptr) count = 0;
    Parcel data, reply;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    data.writeInt32(e_cond);
    data.writeInt32(static_cast<int32_t>(count));
    if (count > 0) data.write(pt_app_list, count * sizeof(GINGA_APP_INFO_T));
    writeTagBlock(data, pv_tag);
    remote()->transact(APP_LIST, data, &reply, IBinder::FLAG_ONEWAY);
    GINGA_EXIT(BP_MODULE, BP_TAG);
}

void BpGingaCallBack::ginga_app_stat_nfy_fct(const CHAR* s_app_id, GINGA_APP_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    Parcel data, reply;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    // The string goes with its terminator and is padded to a multiple of 4: a 5-character id takes
    // 8 bytes, and the state follows.
    data.writeCString(s_app_id);
    data.writeInt32(e_cond);
    writeTagBlock(data, pv_tag);
    remote()->transact(APP_STAT, data, &reply, IBinder::FLAG_ONEWAY);
    GINGA_EXIT(BP_MODULE, BP_TAG);
}

void BpGingaCallBack::ginga_eng_stat_nfy_fct(BOOL b_ok, GINGA_MW_STATE_T e_cond, void* pv_tag) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    Parcel data, reply;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    data.writeInt32(b_ok);
    data.writeInt32(e_cond);
    writeTagBlock(data, pv_tag);
    remote()->transact(ENG_STAT, data, &reply, IBinder::FLAG_ONEWAY);
    GINGA_EXIT(BP_MODULE, BP_TAG);
}

namespace {
// Codes 6 to 8 wait for the client's answer.
INT32 callForResult(IBinder* remote, uint32_t code, const Parcel& data) {
    Parcel reply;
    // Every transaction failure becomes -12, including a token refused by the receiver. The caller
    // cannot tell this from a handler that returned -12 itself.
    if (remote->transact(code, data, &reply, 0) != NO_ERROR) return GINGA_IPC_ERR_REMOTE;
    return reply.readInt32();
}

// Shared by the audio and video notifications, which differ only in their code. The request is the
// token and one integer, with no tag block.
INT32 sourceChange(IBinder* remote, uint32_t code, EN_PLAT_SRCIN_HAL enSrc) {
    Parcel data;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    data.writeInt32(enSrc);
    return callForResult(remote, code, data);
}
}  // namespace

// Blocks the calling thread until the client's handler has answered, as do the two source-change
// calls below.
INT32 BpGingaCallBack::ginga_resume_main_tv_nfy_fct(void* pv_tag) {
    GINGA_ENTER(BP_MODULE, BP_TAG);
    Parcel data;
    data.writeInterfaceToken(IGingaCallBack::descriptor);
    writeTagBlock(data, pv_tag);
    const INT32 ret = callForResult(remote(), RESUME_MAIN_TV, data);
    GINGA_EXIT(BP_MODULE, BP_TAG);
    return ret;
}

fpi_error BpGingaCallBack::ginga_audio_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(BP_MODULE, BP_TAG);  // traces name this function: the call stays here
    const INT32 ret = sourceChange(remote(), AUDIO_SOURCE_CHANGE, enSrc);
    GINGA_EXIT(BP_MODULE, BP_TAG);
    return ret;
}

fpi_error BpGingaCallBack::ginga_video_source_change_nfy_fct(EN_PLAT_SRCIN_HAL enSrc) {
    GINGA_ENTER(BP_MODULE, BP_TAG);  // traces name this function: the call stays here
    const INT32 ret = sourceChange(remote(), VIDEO_SOURCE_CHANGE, enSrc);
    GINGA_EXIT(BP_MODULE, BP_TAG);
    return ret;
}

namespace {
const char* callbackCodeName(uint32_t code) {
    static const char* const names[] = {
        "NOTIFY_CALLBACK", "SVC_SELECT",          "APP_LIST",           "APP_STAT", "ENG_STAT",
        "RESUME_MAIN_TV",  "AUDIO_SOURCE_CHANGE", "VIDEO_SOURCE_CHANGE"};
    // Code 1 is index 0 and code 8 is index 7. There is no check here: the caller must have ruled
    // out other codes, and the table must keep the order of the enum.
    return names[code - 1];
}
}  // namespace

status_t BnGingaCallBack::onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    GINGA_PRINT(BN_TAG, "<<Enter \n");
    // Must come before the trace, which uses the code as a table index. Codes outside 1 to 8 go to
    // the base class, which answers binder's own requests.
    if (code < NOTIFY_CALLBACK || code > VIDEO_SOURCE_CHANGE) { return BBinder::onTransact(code, data, reply, flags); }
    if (code == NOTIFY_CALLBACK) {
        GINGA_PRINT(BN_TAG, "--------------------BnGingaCallBack::onTransact recv NOTIFY_CALLBACK !!!!!!!\n");
    } else {
        GINGA_PRINT(BN_TAG, "--------------------BnGingaCallBack::onTransact recv %s!\n", callbackCodeName(code));
    }
    // Also moves the read position past the token, so the cases below start at their first field.
    if (!data.checkInterface(this)) return PERMISSION_DENIED;
    Parcel unused;
    // Gives the cases that write a result a parcel to write to when the caller passed none.
    if (reply == nullptr) reply = &unused;

    switch (code) {
        case NOTIFY_CALLBACK: {
            const int32_t msgType = data.readInt32();
            const int32_t ext1 = data.readInt32();
            const int32_t ext2 = data.readInt32();
            notifyCallback(msgType, ext1, ext2);
            break;
        }
        case SVC_SELECT: {
            GINGA_NW_SVC_SELECT_T record{};
            // A request with fewer than 4 bytes left ends here and the handler is not called.
            const status_t err = data.read(&record, sizeof record);
            if (err != NO_ERROR) return err;
            TagScratch tag(data);
            ginga_svc_change_nfy_fct(&record, tag.get());
            break;
        }
        case APP_LIST: {
            const auto e_cond = static_cast<GINGA_APP_LIST_STATE_T>(data.readInt32());
            const UINT32 count = data.readUint32();
            GINGA_APP_INFO_T apps[GINGA_APP_LIST_MAX] = {};
            // More than 10 records would not fit the receive array: refused.
            const status_t err = count > GINGA_APP_LIST_MAX ? BAD_VALUE : data.read(apps, count * sizeof apps[0]);
            GINGA_PRINT(BN_TAG, "The number of ginga app is %d\n", static_cast<int>(count));
            if (err != NO_ERROR) return err;
            // Runs only after a successful read, so it prints just the records that arrived. With
            // a count of 0 nothing is read or printed.
            for (UINT32 i = 0; i < count; ++i) {
                // Bounded by the fields' sizes: a sender may leave them unterminated.
                GINGA_PRINT(BN_TAG, "[%d] id:%.*s, name:%.*s.\n", static_cast<int>(i),
                            static_cast<int>(sizeof apps[i].s_id), apps[i].s_id,
                            static_cast<int>(sizeof apps[i].s_name), apps[i].s_name);
            }
            TagScratch tag(data);
            ginga_app_list_nfy_fct(e_cond, count, apps, tag.get());
            break;
        }
        case APP_STAT: {
            // The pointer refers to the parcel's own memory, so a handler that needs the id later
            // must copy it.
            const char* s_app_id = data.readCString();
            const auto e_cond = static_cast<GINGA_APP_STATE_T>(data.readInt32());
            if (s_app_id == nullptr) return BAD_VALUE;  // no id: the handler is not called
            TagScratch tag(data);
            GINGA_PRINT(BN_TAG, "[Ginga app state] id:%s, state:%d\n", s_app_id, static_cast<int>(e_cond));
            ginga_app_stat_nfy_fct(s_app_id, e_cond, tag.get());
            break;
        }
        case ENG_STAT: {
            // Any nonzero integer becomes TRUE, so handlers see just the two BOOL values.
            const BOOL b_ok = data.readInt32() != 0 ? TRUE : FALSE;
            const auto e_cond = static_cast<GINGA_MW_STATE_T>(data.readInt32());
            TagScratch tag(data);
            ginga_eng_stat_nfy_fct(b_ok, e_cond, tag.get());
            break;
        }
        case RESUME_MAIN_TV: {
            TagScratch tag(data);
            // The handler's value is the whole reply, the one integer that callForResult reads.
            reply->writeInt32(ginga_resume_main_tv_nfy_fct(tag.get()));
            break;
        }
        case AUDIO_SOURCE_CHANGE:
            reply->writeInt32(ginga_audio_source_change_nfy_fct(static_cast<EN_PLAT_SRCIN_HAL>(data.readInt32())));
            break;
        case VIDEO_SOURCE_CHANGE:
            reply->writeInt32(ginga_video_source_change_nfy_fct(static_cast<EN_PLAT_SRCIN_HAL>(data.readInt32())));
            break;
    }
    // Reports that the request was delivered. A handler's own error travels in the reply and does
    // not change this status.
    return NO_ERROR;
}

}  // namespace kavo_android
