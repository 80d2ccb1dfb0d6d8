# Checks a language's catalog and compiles it for the program.
#   cmake -DMSGFMT=msgfmt -DPO=data/po/de.po -DMO=de.mo -P compile-catalog.cmake
# The compiled catalog names no charset ("CHARSET", gettext's placeholder):
# a toolkit built without its font mapper cannot decode by name and reads a
# named UTF-8 as Latin-1 or the system's code page, while one that names none
# it reads with the conversion the program sets (UTF-8, the catalogs' own).
execute_process(COMMAND ${MSGFMT} --check -o - ${PO}
  OUTPUT_QUIET ERROR_VARIABLE problems RESULT_VARIABLE failed)
if(failed OR problems)
  message(FATAL_ERROR "${PO} does not compile cleanly:\n${problems}")
endif()
file(READ "${PO}" text)
string(REPLACE "\"Content-Type: text/plain; charset=UTF-8\\n\""
               "\"Content-Type: text/plain; charset=CHARSET\\n\"" unnamed "${text}")
if(unnamed STREQUAL text)
  message(FATAL_ERROR "${PO} is not declared UTF-8")
endif()
file(WRITE "${MO}.po" "${unnamed}")
# msgfmt warns that CHARSET is no encoding; the bytes stay as they are.
execute_process(COMMAND ${MSGFMT} -o ${MO} ${MO}.po
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE failed)
file(REMOVE "${MO}.po")
if(failed)
  message(FATAL_ERROR "msgfmt could not compile ${PO}")
endif()
