/*
 * Maps text names to members of a window record, with the limits and accessors for each. The state
 * command walks the table to print values, and the set command searches it by name, checks the
 * limits and calls the setter. A new row therefore appears in both commands without a change to
 * either.
 */
#include <limits>

#include "control.h"

namespace tvdriver {
namespace {

// Upper limit of a member's type as a long, the type the table uses for every value; uint8_t gives
// 255 and uint16_t gives 65535.
template <class T>
constexpr long maxOf() {
    return static_cast<long>(std::numeric_limits<T>::max());
}
// Lower limit for the signed members; int16_t gives -32768. Unsigned members use a plain 0.
template <class T>
constexpr long minOf() {
    return static_cast<long>(std::numeric_limits<T>::min());
}

// name, bounds accepted by "set", and accessors of one Window member.
#define KAVO_FIELD(label, member, lo, hi)                                            \
    {                                                                                \
        label, lo, hi, [](const Window& w) { return static_cast<long>(w.member); },  \
            [](Window& w, long v) { w.member = static_cast<decltype(w.member)>(v); } \
    }
// Row order is the order in which state prints. The lambdas capture nothing, which lets them
// convert to the plain function pointers in WindowField. The setters cast without checking, so the
// limits must fit the member: flags stop at 1, and enumerations stop one below their closing count
// value. The limits differ by sign too: "vep.h_start" takes -5, while "overscan.h" refuses it. The
// three counters at the end can be set as well, so writing 0 to "sync_reads" starts a fresh count.
const WindowField kFields[] = {
    KAVO_FIELD("source", source, 0, EN_PLAT_SRCIN_HAL_TOTAL - 1),
    KAVO_FIELD("mode.u16HStart", mode.u16HStart, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u16HStartDefault", mode.u16HStartDefault, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u16VStart", mode.u16VStart, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u16VStartDefault", mode.u16VStartDefault, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u16ADCClock", mode.u16ADCClock, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u16ADCClockDefault", mode.u16ADCClockDefault, 0, maxOf<uint16_t>()),
    KAVO_FIELD("mode.u8ADCPhase", mode.u8ADCPhase, 0, maxOf<uint8_t>()),
    KAVO_FIELD("mode.u8ADCPhaseDefault", mode.u8ADCPhaseDefault, 0, maxOf<uint8_t>()),
    KAVO_FIELD("info.u16Width", info.u16Width, 0, maxOf<uint16_t>()),
    KAVO_FIELD("info.u16Height", info.u16Height, 0, maxOf<uint16_t>()),
    KAVO_FIELD("info.u16FrameRate", info.u16FrameRate, 0, maxOf<uint16_t>()),
    KAVO_FIELD("info.bInterlace", info.bInterlace, 0, 1),
    KAVO_FIELD("sync.u16HFreq", sync.u16HFreq, 0, maxOf<uint16_t>()),
    KAVO_FIELD("sync.u16VFreq", sync.u16VFreq, 0, maxOf<uint16_t>()),
    KAVO_FIELD("sync.u16HTotal", sync.u16HTotal, 0, maxOf<uint16_t>()),
    KAVO_FIELD("sync.u16VTotal", sync.u16VTotal, 0, maxOf<uint16_t>()),
    KAVO_FIELD("nr", noiseReduction, 0, 1),
    KAVO_FIELD("overscan.info_h", overscanInfoH, 0, maxOf<uint16_t>()),
    KAVO_FIELD("overscan.info_v", overscanInfoV, 0, maxOf<uint16_t>()),
    KAVO_FIELD("overscan.h", overscanH, 0, maxOf<uint16_t>()),
    KAVO_FIELD("overscan.v", overscanV, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.enScalingMode", scaler.enScalingMode, 0, EN_PLAT_VPU_SCALING_MODE_NUM - 1),
    KAVO_FIELD("scaler.u16Zoom1TopBarPercent", scaler.u16Zoom1TopBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16Zoom1BottomBarPercent", scaler.u16Zoom1BottomBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16Zoom2TopBarPercent", scaler.u16Zoom2TopBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16Zoom2BottomBarPercent", scaler.u16Zoom2BottomBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16SubtitleTopBarPercent", scaler.u16SubtitleTopBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16SubtitleBottomBarPercent", scaler.u16SubtitleBottomBarPercent, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16PositionXratio", scaler.u16PositionXratio, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16Br2ratio", scaler.u16Br2ratio, 0, maxOf<uint16_t>()),
    KAVO_FIELD("scaler.u16Br3ratio", scaler.u16Br3ratio, 0, maxOf<uint16_t>()),
    KAVO_FIELD("blue_screen", blueScreen, 0, 1),
    KAVO_FIELD("vep.h_start", vepHStart, minOf<int16_t>(), maxOf<int16_t>()),
    KAVO_FIELD("vep.v_start", vepVStart, minOf<int16_t>(), maxOf<int16_t>()),
    KAVO_FIELD("set_mode_count", setModeCount, 0, maxOf<uint32_t>()),
    KAVO_FIELD("sync_reads", syncReads, 0, maxOf<uint32_t>()),
    KAVO_FIELD("events_raised", eventsRaised, 0, maxOf<uint32_t>()),
};

}  // namespace

// Hands out the table itself, not a copy; count must not be null. The entries are constant and
// last as long as the process, so callers need no lock to search them, only to use the accessors
// on a window.
const WindowField* windowFields(size_t* count) {
    *count = sizeof kFields / sizeof kFields[0];
    // The count comes from the array size, so it follows added or removed rows.
    return kFields;
}

}  // namespace tvdriver
