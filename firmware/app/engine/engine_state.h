// The engine's whole state, listed in one place, and the one reset that starts it afresh.
#pragma once

// Every piece of state the engine keeps from one call to the next, each owned by its module and
// reset here, in this order (a new piece joins this list):
//   wavetable store   slots, loaders, user bank images and directories       table_store_reset
//   table hook        the warp renderer the additive tables draw with         additive_set_warp_render
//   edit state        the edited patch, its marks and counters, settings      EditState
//   publication       the generation last handed to the render side           take_generation_as_published
//   synthesizer       working and published patches, generations, tempo       SynthPatches, SynthTempo
//   render side       buses, fades, master volume, controllers, MPE channels, render_reset
//                     note queue, transport, output stage (DC blockers),
//                     kept set-ups, the AMP gain, the effects rack and its
//                     delay memory pool, the arpeggiator
//   voice engine      voices (ENV1, oscillator phases, noise seeds, glides),  voice_engine_reset
//                     ENV2, ENV3, unison tables, mono stack, random streams
//   oscillator memos  the pitch reference, the rate memo, the read cache       osc_init
//   modulation        the four LFOs and two chaos sources, the matrix set-up, modulation_init
//                     smoothers, warp slews, bend, note sources, last sums,
//                     the effects parameters with their modulation
//   note input        the keys held and the notes they sound                  note_input_forget
//   live readout      the snapshot the readout's getters read                 live_reset
//   MIDI map          the controller assignments and their generation         midimap_reset
//   control changes   the NRPN/RPN selection, data entry, last moved          cc_input_reset
// The sequencer's lanes sit above the engine and start afresh beside it in sw_init (seq_reset).
// Tables built once on first use and constant after (the matrix curves' power steps, each
// destination's parameter) need no reset.
// Counters that only tell changes apart (table generations, read-cache stamps, unison-table
// generations) go on counting: a value is never given twice, so nothing kept from before a start
// matches after it. What holds no state between calls is left alone: the exchange buffer (the
// caller's bytes), the text and picture buffers handed out, the table builders' work arrays.
void engine_state_reset();
