// Timing the board measures for each kind of source: what a real front end would
// report once it locks onto a typical signal of that kind.
#include "board.h"

namespace tvdriver {
namespace {

struct Profile {
    ST_PLAT_VIN_MODE_PARAM mode;
    ST_PLAT_VIN_MODE_INFO info;
    ST_PLAT_VIN_SYNC_INFO sync;
    uint16_t overscanH, overscanV;
};

// mode: current = default at lock time; info: width, height, fps x 100, interlace;
// sync: kHz x 10, Hz x 10, totals, polarities; overscan in 1/10 %.
const Profile kDigital = {
    {192, 192, 41, 41, 2200, 2200, 0, 0}, {1920, 1080, 6000, false}, {675, 600, 2200, 1125, true, true}, 24, 18};
const Profile kAnalogue = {
    {132, 132, 22, 22, 864, 864, 0, 0}, {720, 576, 5000, true}, {156, 500, 864, 625, false, false}, 36, 30};
const Profile kComponent = {
    {260, 260, 25, 25, 1650, 1650, 8, 8}, {1280, 720, 6000, false}, {450, 600, 1650, 750, true, true}, 24, 18};
const Profile kHdmi = {
    {192, 192, 41, 41, 2200, 2200, 0, 0}, {1920, 1080, 6000, false}, {675, 600, 2200, 1125, true, true}, 0, 0};
const Profile kVga = {
    {296, 296, 35, 35, 1344, 1344, 16, 16}, {1024, 768, 6000, false}, {484, 600, 1344, 806, false, false}, 0, 0};

const Profile& profileOf(EN_PLAT_SRCIN_HAL source) {
    if (source >= EN_PLAT_SRCIN_HAL_YPBPR1 && source <= EN_PLAT_SRCIN_HAL_YPBPR4) return kComponent;
    if (source >= EN_PLAT_SRCIN_HAL_HDMI1 && source <= EN_PLAT_SRCIN_HAL_HDMI5) return kHdmi;
    if (source == EN_PLAT_SRCIN_HAL_DP) return kHdmi;
    if (source == EN_PLAT_SRCIN_HAL_VGA) return kVga;
    if (source == EN_PLAT_SRCIN_HAL_TV || (source >= EN_PLAT_SRCIN_HAL_CVBS1 && source <= EN_PLAT_SRCIN_HAL_SVIDEO2) ||
        source == EN_PLAT_SRCIN_HAL_SCART1 || source == EN_PLAT_SRCIN_HAL_SCART2)
        return kAnalogue;
    return kDigital;
}

}  // namespace

void applySourceProfile(Window& w, EN_PLAT_SRCIN_HAL source) {
    const Profile& p = profileOf(source);
    w.source = source;
    w.mode = p.mode;
    w.info = p.info;
    w.sync = p.sync;
    w.overscanInfoH = p.overscanH;
    w.overscanInfoV = p.overscanV;
}

}  // namespace tvdriver
