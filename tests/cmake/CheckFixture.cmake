# Configures the fixture (a run of cmake) and checks what its configuration said.
file(REMOVE_RECURSE "${BUILD}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${BUILD}" "-DRK720N_LOGIC_ONLY=${LOGIC_ONLY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE said)
set(failures)
if(result EQUAL 0)
  list(APPEND failures "the configuration did not stop")
endif()
foreach(expected
    "direct is logic only but includes window code:"
    "src/logic/Direct.cpp includes \"ui/Window.h\", a header of the window library window"
    "through is logic only but includes window code:"
    "src/logic/Bridge.h includes \"logic/ui/Window.h\", a header of the window library window (reached from src/logic/Through.cpp)"
    "widgets is logic only but includes window code:"
    "src/logic/Widgets.cpp includes <QWidget>, a header of QtWidgets"
    "src/logic/Widgets.cpp includes <QtWidgets/QWidget>, a header of QtWidgets"
    "logic_test is logic only but links the window library window"
    "helperwindow is logic only but holds a window:"
    "src/logic/HelperWindow.h declares Chooser, a QDialog")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "not said: ${expected}")
  endif()
endforeach()
foreach(clean "base is logic only" "helpers is logic only" "declares Filter" "declares Heard" "Clean.h" "QString" "moc_")
  string(FIND "${said}" "${clean}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "said of a clean case: ${clean}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\n--- the configuration said:\n${said}")
endif()
