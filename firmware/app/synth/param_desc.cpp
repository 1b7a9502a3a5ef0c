// Parameter descriptors as the settings and the patch shape them: labels and texts that follow the
// filter type and the reverb mode, and the source list that grows with MPE.
#include "param_desc.h"

#include "bytes.h"
#include "edit_state.h"

namespace {

bool mpe_on() { return edit().settings[param_offset(MIDI_CH)] == MIDI_CH_MPE; }

struct FatForm {
    const char* label;
    uint8_t format;
};

// Label and text of the FAT knob by filter type (0..75; -1 is the effects filter switched off).
FatForm fat_form(int32_t type) {
    if (type < 0) return {"FAT", F_PERCENT};
    if (type >= 55 && type <= 67) return {"FREQ", F_FAT_FREQ};
    if (type >= 68 && type <= 75) return {"MORPH", F_PERCENT};
    switch (type) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 12: case 13: case 14: case 15:
        case 16: case 17: case 18: case 19: return {"FAT", F_PERCENT};
        case 7: case 9: return {"SMOOTH", F_PERCENT};
        case 8: return {"PAIN", F_PERCENT};
        case 10: return {"BOEUF", F_PERCENT};
        case 20: return {"WIDTH", F_PERCENT};
        case 21: case 22: return {"DAMP", F_PERCENT};
        case 25: case 26: case 33: case 34: case 47: case 48: return {"LP FRQ", F_PERCENT};
        case 27: case 28: case 35: case 36: case 49: case 50: return {"HP FRQ", F_PERCENT};
        case 29: case 30: case 37: case 38: case 51: case 52: case 53: case 54: return {"HL WID", F_PERCENT};
        default: return {"-", F_PERCENT};  // LP 6, HP 6, the plain combs, flanges and phases
    }
}

constexpr uint8_t kReverbPlate = 1;

}  // namespace

ParamDesc param_desc_fixed(int32_t p) {
    ParamDesc d = param_table_desc(p);
    if (p == FAT || p == FXF_FAT) d.label = fat_form(0).label, d.format = fat_form(0).format;
    if (d.names == NL_MATRIX_SOURCES) d.max = mpe_on() ? SOURCE_COUNT_MPE : SOURCE_COUNT;
    return d;
}

ParamDesc param_desc(int32_t p) {
    ParamDesc d = param_desc_fixed(p);
    const uint8_t* img = edit().image;
    if (p == FAT || p == FXF_FAT) {
        int32_t type = p == FAT ? img[param_offset(FILTER_MODE)]
                                : int32_t(get_u16(img + param_offset(FXF_MODE))) - 1;
        FatForm form = fat_form(type);
        d.label = form.label;
        d.format = form.format;
    }
    if ((p == REVERB_DECAY || p == REVERB_SPIN) && img[param_offset(REVERB_MODE)] == kReverbPlate) {
        if (p == REVERB_DECAY) {
            d.label = "PREDELAY";
            d.format = F_PREDELAY;
            d.dest = 0;
        } else {
            d.label = "DAMP";
            d.offset = param_offset(REVERB_DAMP);
            d.dest = param_table_desc(REVERB_DECAY).dest;
        }
    }
    return d;
}
