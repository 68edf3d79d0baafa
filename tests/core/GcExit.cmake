# GC::Exit ends the collector's run (and destroys the process-wide task queues with it), so its
# tests live in a program of their own.
velmor_test(core_gc_exit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/exit/GCExitTest.cpp DEPENDS velmor_core)
