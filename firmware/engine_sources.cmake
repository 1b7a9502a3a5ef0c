# Engine sources, shared by the native and the WebAssembly builds.
set(VORNA_ENGINE_SOURCES
  app/api/engine_api.cpp
  app/api/pending_api.cpp
  app/curve.cpp
  app/engine/note_queue.cpp
  app/engine/output_stage.cpp
  app/engine/transport.cpp
  app/envelope.cpp
  app/fixed.cpp
  app/fx/fx_switch.cpp
  app/lfo/chaos.cpp
  app/lfo/lfo.cpp
  app/lfo/lfo_curve.cpp
  app/lfo/stock_shapes.cpp
  app/synth/choice_lists.cpp
  app/synth/edit_state.cpp
  app/synth/exchange.cpp
  app/synth/matrix_slots.cpp
  app/synth/mpe_routing.cpp
  app/synth/param_table.cpp
  app/synth/param_text.cpp
  app/synth/param_value.cpp
  app/synth/patch_records.cpp
  app/synth/synth.cpp
  app/wavetable/table_catalog.cpp
)
file(GLOB_RECURSE VORNA_ENGINE_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/app/*.h ${CMAKE_CURRENT_LIST_DIR}/app/*.inc ${CMAKE_CURRENT_LIST_DIR}/app/*.def)
