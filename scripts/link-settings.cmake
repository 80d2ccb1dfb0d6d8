# Checks the link settings of the window and stops with a message that names
# the bad one:
#   GALVORANCE_COMMUNITY_URL, GALVORANCE_WEBSITE_URL   http:// or https:// addresses
#   GALVORANCE_SCOREBOARD_HOST                         a host name, optionally with :port
# The build includes it before it writes links.h; on its own it checks the
# values given with -D:
#   cmake -DGALVORANCE_COMMUNITY_URL=... -DGALVORANCE_SCOREBOARD_HOST=... \
#         -DGALVORANCE_WEBSITE_URL=... -P scripts/link-settings.cmake

# Letters, digits and hyphens, at most 63, with no hyphen at either end.
set(_galvorance_label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
string(REPEAT "[A-Za-z0-9-]" 64 _galvorance_long_label)

# Sets out to TRUE when value is a host name (dot-separated labels), optionally
# followed by ":port" with a port from 1 to 65535.
function(galvorance_is_host value out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT "${value}" MATCHES "^(${_galvorance_label}(\\.${_galvorance_label})*)(:([0-9]+))?$")
    return()
  endif()
  set(host "${CMAKE_MATCH_1}")
  set(port "${CMAKE_MATCH_6}")
  string(LENGTH "${host}" length)
  string(LENGTH "${port}" port_length)
  if(length GREATER 253 OR "${host}" MATCHES "${_galvorance_long_label}"
     OR port_length GREATER 5)
    return()
  endif()
  if(NOT "${port}" STREQUAL "" AND (port LESS 1 OR port GREATER 65535))
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Sets out to TRUE when value is an http:// or https:// address: a host name
# (see above), then optionally a path, query or fragment of the characters an
# address may carry unescaped, but no quote; "%" only as an escape of two hex digits.
function(galvorance_is_web_address value out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT "${value}" MATCHES "^https?://([^/?#]*)(.*)$")
    return()
  endif()
  set(rest "${CMAKE_MATCH_2}")
  galvorance_is_host("${CMAKE_MATCH_1}" host_ok)
  if(NOT host_ok OR NOT "${rest}" MATCHES "^[-A-Za-z0-9._~:/?#@!$&()*+,=%]*$")
    return()
  endif()
  string(REGEX REPLACE "%[0-9A-Fa-f][0-9A-Fa-f]" "" unescaped "${rest}")
  if("${unescaped}" MATCHES "%")
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

foreach(name GALVORANCE_COMMUNITY_URL GALVORANCE_WEBSITE_URL)
  galvorance_is_web_address("${${name}}" ok)
  if(NOT ok)
    message(FATAL_ERROR "${name} is '${${name}}', which is no web address: it must "
      "start with http:// or https:// and a host name, and may hold only letters, "
      "digits and the characters -._~:/?#@!$&()*+,=% (no blanks, quotes or backslashes).")
  endif()
endforeach()

galvorance_is_host("${GALVORANCE_SCOREBOARD_HOST}" ok)
if(NOT ok)
  message(FATAL_ERROR "GALVORANCE_SCOREBOARD_HOST is '${GALVORANCE_SCOREBOARD_HOST}', "
    "which is no host name: it must be labels of letters, digits and hyphens joined "
    "by dots, optionally followed by a port from 1 to 65535, such as "
    "scores.example.org or scores.example.org:8443.")
endif()
