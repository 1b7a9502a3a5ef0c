// Patch records: one parameter's bytes, a whole patch as records, applying them, fitting a size.
#pragma once

#include <stdint.h>

// Data bytes of parameter p's record (global parameters carry their plain value in 4 bytes).
int32_t record_data_size(int32_t p);
// Writes p's record at `out` (room for 52 bytes); returns its length, 0 for invalid p.
int32_t write_record(int32_t p, uint8_t* out);

// The encoded patch: the records of every field that differs from the default sound, in number
// order. Skips the first `skip` bytes of the stream and writes at most `room` bytes to `out`;
// returns the whole stream's length.
int32_t encode_patch(uint8_t* out, int32_t skip, int32_t room);

// Applies n bytes of records. With `exact`, a record that restates the stored value leaves no
// mark. Returns 0, or -1 when a record runs past the end (the records before it stay applied).
int32_t apply_records(const uint8_t* bytes, int32_t n, bool exact);

// Replaces the patch by the records (default sound first); every parameter is marked.
int32_t decode_patch(const uint8_t* bytes, int32_t n);
// What follows every whole-patch replacement: the MPE routing rule, every parameter marked, the
// generation advanced.
void finish_whole_patch();
// Applies records to the patch, after resetting it to the default sound when `reset`.
int32_t apply_patch(const uint8_t* bytes, int32_t n, bool reset);

// Sets parts of the patch back to their defaults until it encodes in `max` bytes. Bit k-1: LFO k
// was set back; bit 4: matrix aux settings were; bit 5: the patch still does not fit. The caller
// publishes the patch when anything was set back.
int32_t fit_patch(int32_t max);
constexpr int32_t FIT_SET_BACK = 0x1f;  // bits 0..4
constexpr int32_t FIT_TOO_BIG = 0x20;   // bit 5

uint32_t layout_hash();

// Oscillator osc's table follows its stored TABLE NAME: the highest loaded user table of that
// name, table 0 when none has it; nothing when the name is empty. Returns whether TABLE changed.
bool find_table_by_name(int32_t osc);

