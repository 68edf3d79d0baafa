# GC::Exit ends the collector's run, so its tests live in a program of their own that never
# starts the process-wide task queues.
velmor_test(core_gc_exit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/exit/GCExitTest.cpp DEPENDS velmor_core)
