# vorant_find_python(VARIABLE MODULE...): the python3 that runs a script of
# this tree, into the cache variable VARIABLE: the first on the PATH that has
# every MODULE (Debian's python3-pyatspi, python3-pefile, python3-olefile),
# so that the Python of a virtual environment or a version manager that
# lacks them is passed over. Without one that has them, the first python3,
# and the script says which module is missing (the tests that need one skip).
function(vorant_python_has_modules result candidate)
  execute_process(
    COMMAND ${candidate} -c
            "import importlib.util, sys; sys.exit(any(importlib.util.find_spec(m) is None for m in sys.argv[1:]))"
            ${vorant_python_modules}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(vorant_find_python variable)
  set(vorant_python_modules ${ARGN})
  find_program(${variable} NAMES python3 VALIDATOR vorant_python_has_modules)
  if(NOT ${variable})
    find_program(${variable} NAMES python3 REQUIRED)
  endif()
endfunction()
