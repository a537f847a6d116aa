# Runs at install time (see CMakeLists.txt): writes the autostart entry for the prefix being
# installed to and installs it.
#
# The folders given relative are taken under CMAKE_INSTALL_PREFIX as GNUInstallDirs does,
# including its rule for the system configuration folder: /etc for a /usr prefix,
# /etc/opt/... for a prefix under /opt, else <prefix>/etc.

function(dawnrun_full_dir relative out)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

function(dawnrun_full_sysconfdir relative out)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  elseif(relative STREQUAL "etc" AND CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set(${out} "/etc" PARENT_SCOPE)
  elseif(relative STREQUAL "etc" AND CMAKE_INSTALL_PREFIX MATCHES "^/opt/(.*)")
    set(${out} "/etc/opt/${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

# An Exec= argument as readers of desktop entries parse it: quoted when it holds
# anything but plain path characters, with ", `, $ and \ escaped inside the quotes, and
# every backslash doubled once more for the string value; % is doubled everywhere.
function(dawnrun_exec_argument text out)
  string(REPLACE "%" "%%" text "${text}")
  if(text MATCHES "^[A-Za-z0-9_/.,+%-]+$")
    set(${out} "${text}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "`" "\\`" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# A plain string value: backslashes and line ends escaped.
function(dawnrun_string_value text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

dawnrun_full_dir("${DAWNRUN_BINDIR}" bindir)
dawnrun_full_dir("${DAWNRUN_DATADIR}" datadir)
dawnrun_full_sysconfdir("${DAWNRUN_SYSCONFDIR}" sysconfdir)
dawnrun_exec_argument("${bindir}/dawnrun-dock" DOCK_EXECUTABLE)
# TryExec= is a plain string naming the file, not an Exec= argument.
dawnrun_string_value("${bindir}/dawnrun-dock" DOCK_PROGRAM)

file(READ "${DAWNRUN_AUTOSTART_TEMPLATE}" template)
string(CONFIGURE "${template}" entry @ONLY)
# Written in a folder of this prefix's own: installs to two prefixes at once (the tests do)
# must not install each other's entry.
string(MD5 prefix_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(output "${DAWNRUN_AUTOSTART_OUTPUT_DIR}/${prefix_key}/dawnrun-dock.desktop")
file(WRITE "${output}" "${entry}")
file(INSTALL DESTINATION "${sysconfdir}/xdg/autostart" TYPE FILE FILES "${output}")
file(INSTALL DESTINATION "${datadir}/dawnrun" TYPE FILE FILES "${output}")
