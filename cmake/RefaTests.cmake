# refa_add_test(<name> SOURCES <files...> LIBS <libs...> [TIMEOUT <seconds>] [REGLAS])
# REGLAS: the test links the rules libraries it names and the support without screens
# (tests/support, built with REFA_PRUEBA_REGLAS), not the whole program.
# tests/Enlaces.cmake may name, per test, less to link than its folder gives: rules alone
# (REGLAS), some screens without the shared dialogs (PANTALLAS), or some screens and the
# shared dialogs without the main window (DIALOGOS).
# Every test runs offscreen, with Qt's test mode for standard paths, and a timeout so
# that a modal window left open fails the test instead of hanging the run.
function(refa_add_test name)
  cmake_parse_arguments(T "REGLAS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(T_PANTALLAS FALSE)
  set(T_DIALOGOS FALSE)
  get_property(enlaces GLOBAL PROPERTY REFA_ENLACES_${name})
  if(enlaces)
    list(POP_FRONT enlaces modo)
    set(T_LIBS ${enlaces})
    set(T_REGLAS FALSE)
    if(modo STREQUAL "REGLAS")
      set(T_REGLAS TRUE)
    elseif(modo STREQUAL "PANTALLAS")
      set(T_PANTALLAS TRUE)
    elseif(modo STREQUAL "DIALOGOS")
      set(T_DIALOGOS TRUE)
    else()
      message(FATAL_ERROR "tests/Enlaces.cmake: ${name} dice ${modo}, no REGLAS, PANTALLAS ni DIALOGOS.")
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_REGLAS)
    target_link_libraries(${name} PRIVATE testsupport_reglas ${T_LIBS} Qt6::Test)
  elseif(T_PANTALLAS)
    target_link_libraries(${name} PRIVATE testsupport_pantallas ${T_LIBS} Qt6::Test)
  elseif(T_DIALOGOS)
    target_link_libraries(${name} PRIVATE testsupport_dialogos ${T_LIBS} Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE testsupport ${T_LIBS} Qt6::Test)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;REFA_SALIDA_PDF=;LC_ALL=C.UTF-8")
endfunction()
